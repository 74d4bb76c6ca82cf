/*
 * Builds a logger on the platform log, tagged with the application's bundle identifier and the
 * service's category; platform.log must be set.
 */
#include "activation/service_logger.h"

#include "app/values/bundle_values.h"
#include "platform/platform.h"

namespace quillop {

Logger serviceLogger(const Platform& platform, std::string category) {
    return Logger(*platform.log, applicationBundleIdentifier(platform.mainBundle),
                  std::move(category));
}

}  // namespace quillop
