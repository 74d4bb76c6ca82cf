#pragma once

#include <memory>
#include <vector>

#include "platform/status_bar.h"

class QMenu;

namespace quillop {

class CurrentEvent;
class Log;

// Replaces the actions of `menu` with `items`; a key equivalent becomes Control with that key.
void fillStatusMenu(QMenu& menu, const std::vector<StatusMenuItem>& items);

// The status bar of any desktop with a system tray, over QSystemTrayIcon. Opening an item's menu
// is the current event, with the modifier keys held at that moment. Main thread only.
class QtStatusBar final : public StatusBar {
  public:
    QtStatusBar(CurrentEvent& currentEvent, Log& log);
    // Null, with a log line, when the desktop shows no system tray.
    std::unique_ptr<StatusItem> makeSquareItem() override;

  private:
    CurrentEvent& currentEvent_;
    Log& log_;
};

}  // namespace quillop
