#include "activation/service_logger.h"

#include "platform/platform.h"

namespace quillop {

Logger serviceLogger(const Platform& platform, std::string category) {
    std::string subsystem = "Quillop";
    if (platform.mainBundle) {
        if (auto identifier = platform.mainBundle->bundleIdentifier()) subsystem = *identifier;
    }
    return Logger(*platform.log, std::move(subsystem), std::move(category));
}

}  // namespace quillop
