/*
 * Builds the workspace's RunningApplication record from the process identifier and identity;
 * without a bundle path the bundle URL stays unset.
 */
#include "platform/sim/sim_application.h"

namespace quillop {

RunningApplication SimApplication::runningApplication() const {
    RunningApplication app;
    app.processIdentifier = pid_;
    if (identity_.bundlePath) app.bundleURL = Url::fromFilePath(identity_.bundlePath->string());
    app.bundleIdentifier = identity_.bundleIdentifier;
    app.localizedName = identity_.localizedName;
    return app;
}

}  // namespace quillop
