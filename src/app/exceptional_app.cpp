/*
 * Makes an ExceptionalApp record only when the bundle has a name and its path ends in ".app". The
 * icon is the one the workspace gives for that path.
 */
#include "app/exceptional_app.h"

#include "app/bundle_values.h"

namespace quillop {

std::optional<ExceptionalApp> ExceptionalApp::fromBundle(const Bundle& bundle,
                                                         Workspace& workspace) {
    std::optional<std::string> name = appNameIfPresent(bundle);
    if (!name) return std::nullopt;
    std::string path = bundle.path().string();
    if (!path.ends_with(".app")) return std::nullopt;
    ImageRef icon = workspace.iconForFile(path);
    return ExceptionalApp{std::move(*name), std::move(path), std::move(icon)};
}

}  // namespace quillop
