#include "app/values/exceptional_app.h"

#include "app/values/bundle_values.h"

namespace quillop {

std::optional<ExceptionalApp> ExceptionalApp::fromBundle(const Bundle& bundle,
                                                         Workspace& workspace) {
    std::optional<std::string> name = appNameIfPresent(bundle);
    if (!name) return std::nullopt;
    std::string path = bundle.path().string();
    // An application bundle, or on Linux the desktop entry that stands for one.
    if (!path.ends_with(".app") && !path.ends_with(".desktop")) return std::nullopt;
    ImageRef icon = workspace.iconForFile(path);
    return ExceptionalApp{std::move(*name), std::move(path), std::move(icon)};
}

}  // namespace quillop
