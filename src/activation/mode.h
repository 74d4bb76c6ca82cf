#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/ax_reader.h"
#include "activation/ui_element.h"
#include "platform/geometry.h"
#include "platform/platform.h"
#include "platform/running_application.h"

namespace quillop {

class FloatingPanel;
class HeldKeys;
class PickerViewFactory;
class QtPopover;
class Screens;
class SettingsKeys;

// The picker mode: opens the emoji picker in a popover at the text caret of the frontmost
// application, and closes it again. One instance per application, built from the installed
// Platform (its workspace, accessibility, screens, system sound, output and event monitors;
// without one of the first three the picker cannot open); main thread only. The platform and
// the settings must outlive the mode.
class Mode {
  public:
    // `views` makes the popover's content; it must outlive the mode.
    Mode(const Platform& platform, SettingsKeys& settings, PickerViewFactory& views);
    ~Mode();
    Mode(const Mode&) = delete;
    Mode& operator=(const Mode&) = delete;

    // Opens the picker at the caret of the frontmost application's focused element; false, with
    // a printed reason and a beep, when it cannot be placed; false without either when the
    // picker is already open or opening. `triggerPhrase` is the typed trigger (none for the toggle
    // hot key), `input` the query typed so far.
    bool activate(std::optional<std::string> triggerPhrase, std::string input);
    // Closes the popover and the anchor; does nothing when the picker is not open.
    void deactivate();
    // The popover's close notification.
    void popoverDidClose();

    bool active() const { return active_; }
    const std::optional<RunningApplication>& frontmostApp() const { return frontmostApp_; }
    const std::shared_ptr<UIElement>& frontmostWindow() const { return frontmostWindow_; }
    const std::shared_ptr<UIElement>& focusedElement() const { return focusedElement_; }
    FloatingPanel* inputPanel() const { return inputPanel_.get(); }
    QtPopover* inputPopover() const { return inputPopover_.get(); }
    FloatingPanel* debugPanel() const { return debugPanel_.get(); }

    // The caret rectangle in top-left coordinates for window `window` and the focused element
    // `element`: the selection, a 1-point caret beside a plausible character, the element's
    // visible frame, or the window's; none when no rectangle is usable.
    std::optional<Rect> caretRect(const UIElement& window, UIElement* element) const;
    // Draws the outlines of the focused window, element, selection and character bounds.
    void showDebugPanel();

    // `element` and its ancestors through "AXParent", nearest first; ends at a failed read, at an
    // element seen before or at one without role, position or size.
    static std::vector<std::shared_ptr<UIElement>> ancestors(const AXReader& reader,
                                                             std::shared_ptr<UIElement> element);
    // Whether `bounds` can be a character of `element`: inside its visible frame, and not an
    // answer that spans the element from its left edge.
    static bool isPlausibleCharacterBounds(const Rect& bounds, const UIElement* element);
    // `rect` from top-left coordinates to screen coordinates (bottom-left of the primary
    // screen); none when the system reports no screen.
    static std::optional<Rect> axToScreen(const Screens& screens, const Rect& rect);

  private:
    void readSelection(UIElement& element) const;
    void printDiagnostics(const UIElement& element) const;
    void fail(const char* message) const;
    // The reads and the windows of activate(), while the picker's keys are held in `held`.
    bool open(std::optional<std::string> triggerPhrase, std::string input,
              const std::shared_ptr<HeldKeys>& held);
    void showPicker(const Rect& screenRect, std::optional<std::string> triggerPhrase,
                    std::string input, const std::shared_ptr<HeldKeys>& held);

    const Platform& platform_;
    SettingsKeys& settings_;
    std::optional<AXReader> reader_;  // none without an accessibility interface
    PickerViewFactory& views_;

    bool active_ = false;
    // Between the start of activate() and its end: a trigger seen meanwhile opens nothing.
    bool opening_ = false;
    // The hold of the last opening, for a picker closed before it took it over to release.
    std::shared_ptr<HeldKeys> heldKeys_;
    std::optional<RunningApplication> frontmostApp_;
    std::shared_ptr<UIElement> frontmostWindow_;
    std::shared_ptr<UIElement> focusedElement_;
    std::unique_ptr<QtPopover> inputPopover_;
    std::unique_ptr<FloatingPanel> inputPanel_;
    // The popover and the anchor of the last picker, hidden and empty, for the next one: a
    // native window made anew costs several milliseconds of every opening, and the popover's
    // first paint as many again.
    std::unique_ptr<QtPopover> sparePopover_;
    std::unique_ptr<FloatingPanel> spareAnchor_;
    std::unique_ptr<FloatingPanel> debugPanel_;
};

}  // namespace quillop
