#pragma once

#include <memory>
#include <string>

#include "activation/mode.h"
#include "activation/picker_view_factory.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_mouse.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_system_sound.h"
#include "platform/sim/sim_text_editor.h"
#include "sim_environment.h"

namespace quillop::testing {

// Keeps the arguments of every picker view it makes, and makes placeholder views.
class RecordingViewFactory final : public PickerViewFactory {
  public:
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override;
    std::vector<PickerViewArguments> made;
};

// The simulated desktop with what the picker mode needs besides: a 1920 by 1080 primary screen,
// the accessibility of other applications, the alert sound and the mouse.
struct ModeEnvironment : SimEnvironment {
    ModeEnvironment();

    // Launches a text editor "<name>.app" and makes it frontmost.
    SimTextEditor& launchEditor(const std::string& name = "TextEdit",
                                SimTextEditor::Layout layout = {});
    // A fresh mode on this desktop.
    std::unique_ptr<Mode> makeMode();

    RecordingViewFactory views;
};

}  // namespace quillop::testing
