#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/running_application.h"

class QWidget;

namespace quillop {

class UIElement;

// What the picker's content view is made with, for each activation.
struct PickerViewArguments {
    RunningApplication frontmostApp;
    std::shared_ptr<UIElement> focusedElement;  // null when none was found
    bool isKey = false;                         // true for a picker opened without a trigger phrase
    std::optional<std::string> triggerPhrase;
    std::string input;
    bool deletedTriggerPhrase = false;
};

// Makes the content view of the picker popover; the picker subsystem supplies it.
class PickerViewFactory {
  public:
    virtual ~PickerViewFactory() = default;
    // A new view, owned by the caller; never null.
    virtual std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) = 0;
    // Called on the main thread once the catalogue is built: starts, in the background, what
    // makes the first pickers open fast. Nothing by default.
    virtual void prewarm() {}
};

}  // namespace quillop
