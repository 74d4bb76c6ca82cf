#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/url.h"

namespace quillop {

// Another running application as the workspace reports it.
struct RunningApplication {
    std::int32_t processIdentifier = 0;
    std::optional<Url> bundleURL;  // no value for an application without a bundle
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;

    bool operator==(const RunningApplication& other) const {
        return processIdentifier == other.processIdentifier;
    }
};

}  // namespace quillop
