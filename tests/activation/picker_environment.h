#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/picker_view_factory.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_system_sound.h"
#include "platform/sim/sim_text_editor.h"
#include "sim_environment.h"

namespace quillop::testing {

// Keeps the arguments of every picker view made, and makes plain views of a fixed size.
class RecordingPickerViews final : public PickerViewFactory {
  public:
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override;
    const std::vector<PickerViewArguments>& made() const { return made_; }

  private:
    std::vector<PickerViewArguments> made_;
};

// The simulated desktop with accessibility, screens and sound, a picker mode whose views are
// recorded, and the current-website poller polling every 0.3 seconds as the application shell
// sets it up, under a Qt application drawing offscreen.
struct PickerEnvironment : SimEnvironment {
    PickerEnvironment();
    ~PickerEnvironment();

    SimAccessibility accessibility{desktop};
    SimScreens screens;
    SimSystemSound sound;
    RecordingPickerViews views;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
};

}  // namespace quillop::testing
