/*
 * Assembles the picker test desktop: a mode drawing recorded placeholder views, and a
 * current-website service whose check repeats every 0.3 seconds on the simulated run loop.
 */
#include "picker_environment.h"

#include "platform/run_loop.h"
#include "qt_application.h"

namespace quillop::testing {

PickerEnvironment::PickerEnvironment() {
    ensureQApplication();
    mode = std::make_unique<Mode>(platform, settings, views);
    website = CurrentWebsiteService::create(platform, settings);
    // The callback captures this, which is why the destructor invalidates the timer before
    // anything else.
    website->timer = runLoop.scheduleRepeating(0.3, [this] { website->checkAsync(); });
}

PickerEnvironment::~PickerEnvironment() {
    website->timer->invalidate();
    mode->deactivate();
}

}  // namespace quillop::testing
