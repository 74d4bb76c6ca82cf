#pragma once

#include <functional>

#include "platform/image.h"

namespace quillop {

// The platform's activation policies, with its values.
enum class ActivationPolicy { regular = 0, accessory = 1 };

// Quillop's own application object: how it shows itself on the desktop. The event it is
// handling is `Platform::currentEvent`. Main thread only.
class ApplicationService {
  public:
    virtual ~ApplicationService() = default;

    virtual ActivationPolicy activationPolicy() const = 0;
    // Regular shows Quillop as an ordinary application (a task-bar or Dock entry); accessory
    // hides it there. Does nothing where the desktop has no such distinction.
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Makes Quillop the active application even when another one is active.
    virtual void activateIgnoringOtherApps() = 0;
    // Ends the process: the run loop stops, then the program returns from its entry.
    virtual void terminate() = 0;
    // Quillop's own icon; never null (a generic icon when none ships).
    virtual ImageRef applicationIconImage() const = 0;

    // The answer to "showSettingsWindow:": opens the settings window, or raises it when it is
    // already open. Set once by the application object; until then the action does nothing.
    virtual void setShowSettingsWindowHandler(std::function<void()> handler) = 0;
    virtual void showSettingsWindow() = 0;
};

}  // namespace quillop
