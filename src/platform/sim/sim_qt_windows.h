#pragma once

#include <memory>

#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_mouse.h"

namespace quillop {

class CurrentEvent;
class Screens;

// Quillop's own Qt windows on the simulated desktop, for its keyboard and mouse. The window that
// has the keyboard is an open menu, else Qt's focus window; it gets key presses as Qt key events.
// The pointer over a window (or anywhere while a menu is open, which holds the mouse) reaches the
// widget under it as Qt mouse events; a click in an ordinary window makes it key and moves the
// focus to the widget clicked, as a window system does. A window that lost the keyboard to
// another application gets it back when it is clicked or an ordinary window is opened (shown
// again after a close, too). Without a Qt application there are no such windows. Qt
// types stay in this file and its source: the rest of the simulated desktop does not see them.
class SimQtWindows {
  public:
    explicit SimQtWindows(const Screens& screens);
    ~SimQtWindows();

    SimKeyboard::KeyWindowReceiver keyWindow() const;
    SimMouse::QuillopWindows mouseWindows() const;
    // Another application became active: the window that had the keyboard has it no more, until
    // a person clicks one of Quillop's ordinary windows or one opens.
    void resignKey();

  private:
    const Screens& screens_;
    struct Resigned;
    std::unique_ptr<Resigned> resigned_;
};

}  // namespace quillop
