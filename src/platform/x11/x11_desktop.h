#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace quillop {

class FeedUpdater;
class Log;
class Output;
class PreferencesStore;
class QtApplicationService;
class QtPasteboard;
class QtRunLoop;
class QtStatusBar;
class QtSystemSound;
class StoredNamedHotKeys;
class ThreadPoolQueue;
class X11Backend;
class X11ScriptRunner;
class X11SingleInstance;
class X11WindowShapes;

// Quillop's whole platform on a Linux X11 desktop: the X11 backend with Qt's run loop, status
// bar, clipboard, application object and sound, the update feed's reader, panels cut to what
// they draw, the system log, the
// preferences under XDG_CONFIG_HOME, and the main bundle of the running executable.
class X11Desktop {
  public:
    // A desktop when an X display is reachable; call before the Qt application exists, which
    // it then makes draw on X11 too.
    static std::unique_ptr<X11Desktop> reachable();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // True when a Quillop already runs on this display and has been asked to reopen: this
    // process should end. Otherwise later starts call `onReopen`. Needs the Qt application.
    bool handOverToRunningInstance(std::function<void()> onReopen);
    // Makes every service and returns them installed; needs the Qt application.
    const Platform& start();

  private:
    X11Desktop() = default;

    std::unique_ptr<QtRunLoop> runLoop_;
    std::unique_ptr<ThreadPoolQueue> background_;
    std::unique_ptr<Output> output_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<PreferencesStore> preferences_;
    std::unique_ptr<X11Backend> backend_;
    std::unique_ptr<X11ScriptRunner> scriptRunner_;
    std::unique_ptr<QtStatusBar> statusBar_;
    std::unique_ptr<StoredNamedHotKeys> namedHotKeys_;
    std::unique_ptr<QtSystemSound> sound_;
    std::unique_ptr<QtApplicationService> application_;
    std::unique_ptr<QtPasteboard> pasteboard_;
    std::unique_ptr<FeedUpdater> updater_;
    std::unique_ptr<X11WindowShapes> windowShapes_;
    std::unique_ptr<X11SingleInstance> instance_;
    Platform platform_;
};

}  // namespace quillop
