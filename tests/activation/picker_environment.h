#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "mode_environment.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_system_sound.h"
#include "platform/sim/sim_text_editor.h"
#include "sim_environment.h"

namespace quillop::testing {

// The simulated desktop with accessibility, screens and sound, a picker mode whose views are
// recorded, and the current-website poller polling every 0.3 seconds as the application shell
// sets it up, under a Qt application drawing offscreen.
struct PickerEnvironment : SimEnvironment {
    PickerEnvironment();
    ~PickerEnvironment();

    RecordingViewFactory views;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
};

}  // namespace quillop::testing
