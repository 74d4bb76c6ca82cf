#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/bundle.h"
#include "platform/image.h"
#include "platform/workspace.h"

namespace quillop {

// An application on which the trigger is ignored. Only `path` is stored; the record is rebuilt
// from it when shown.
struct ExceptionalApp {
    std::string name;
    std::string path;
    ImageRef icon;

    // From an application bundle: no record when it has no textual "CFBundleName" or its path
    // does not end with ".app".
    static std::optional<ExceptionalApp> fromBundle(const Bundle& bundle, Workspace& workspace);

    // Equal names and paths, and the very same icon object.
    bool operator==(const ExceptionalApp&) const = default;
};

}  // namespace quillop

// By path alone: records that differ only in name or icon hash alike.
template <>
struct std::hash<quillop::ExceptionalApp> {
    std::size_t operator()(const quillop::ExceptionalApp& app) const noexcept {
        return std::hash<std::string>{}(app.path);
    }
};
