#pragma once

#include <memory>
#include <string>

#include "platform/current_event.h"
#include "platform/log.h"

namespace quillop {

class AtspiAccessibility;
class EventMonitors;
class PostedKeys;
class QtLocalMonitors;
class QtScreens;
class X11Connection;
class X11EventMonitors;
class X11EventPoster;
class X11HotKeyActions;
class X11Keyboard;
class X11Workspace;
struct Platform;

// The services of a Linux X11 desktop with AT-SPI: input monitors, hot keys, key posting, the
// workspace, accessibility and screens. Needs a Qt GUI application on the xcb platform.
class X11Backend {
  public:
    // No backend when no X display (DISPLAY) can be reached.
    static std::unique_ptr<X11Backend> connect(Log& log);
    ~X11Backend();
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    // Installs the backend's services in `platform`; the current event is the backend's own.
    void install(Platform& platform);

    CurrentEvent currentEvent;
    X11Connection& connection() { return *connection_; }
    X11Workspace& workspace() { return *workspace_; }
    AtspiAccessibility& accessibility() { return *accessibility_; }
    X11HotKeyActions& hotKeyActions() { return *hotKeys_; }
    X11EventMonitors& eventMonitors() { return *monitors_; }
    X11EventPoster& eventPoster() { return *poster_; }

  private:
    X11Backend(std::unique_ptr<X11Connection> connection, Log& log);

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Keyboard> keyboard_;
    std::unique_ptr<QtLocalMonitors> localMonitors_;
    std::unique_ptr<PostedKeys> posted_;
    std::unique_ptr<X11EventMonitors> monitors_;
    std::unique_ptr<X11HotKeyActions> hotKeys_;
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<X11EventPoster> poster_;
    std::unique_ptr<AtspiAccessibility> accessibility_;
    std::unique_ptr<QtScreens> screens_;
};

}  // namespace quillop
