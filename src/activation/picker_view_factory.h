#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/held_keys.h"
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
    // The keys that came while the picker opened, held for the view to take over once shown;
    // null when none are held.
    std::shared_ptr<HeldKeys> heldKeys;
};

// Makes the content view of the picker popover; the picker subsystem supplies it.
class PickerViewFactory {
  public:
    virtual ~PickerViewFactory() = default;
    // A new view, owned by the caller; never null.
    virtual std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) = 0;
    // The key combinations a picker opened by the trigger takes as hot keys once shown; held from
    // the moment the trigger matched. None by default.
    virtual std::vector<KeyCombination> commandKeys() const { return {}; }
    // Called on the main thread once the catalogue is built: starts, in the background, what
    // makes the first pickers open fast. Nothing by default.
    virtual void prewarm() {}
};

}  // namespace quillop
