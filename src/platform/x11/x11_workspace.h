#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/workspace.h"
#include "platform/x11/desktop_entries.h"

union _XEvent;

namespace quillop {

class X11Connection;

// The workspace from the window manager's _NET_ACTIVE_WINDOW: the frontmost application is the
// process (_NET_WM_PID) of the active window, described by its desktop entry. Quillop's own
// windows and the moments without an active window leave the last application frontmost, so
// neither makes Quillop frontmost nor posts an activation.
// The frontmost application may be asked from any thread; everything else is main-thread only.
class X11Workspace final : public Workspace {
  public:
    explicit X11Workspace(X11Connection& connection);

    std::optional<RunningApplication> frontmostApplication() const override;
    std::unique_ptr<Subscription> observeActivations(ActivationObserver observer) override;
    ImageRef iconForFile(const std::string& path) override;
    bool openUrl(const Url& url) override;

    // Gives the input focus back to the frontmost application's window when it is elsewhere
    // (on a focused picker, say), so that posted keys reach it.
    void focusFrontmostWindow();
    // The application behind process `pid` with the window `window`.
    RunningApplication describe(std::int32_t pid, unsigned long window) const;

  private:
    struct Active {
        unsigned long window = 0;
        RunningApplication application;
    };
    // Reads _NET_ACTIVE_WINDOW; updates `active_` unless it names no window, a window without a
    // process, or one of Quillop's.
    void refresh() const;
    void handle(_XEvent& event);

    X11Connection& connection_;
    unsigned long activeWindowAtom_;
    unsigned long pidAtom_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    // Guards active_ against readers off the main thread; only the main thread writes it.
    mutable std::mutex activeMutex_;
    mutable std::optional<Active> active_;
    mutable std::map<std::int32_t, RunningApplication> known_;
    std::optional<std::int32_t> lastNotified_;
    std::map<std::uint64_t, ActivationObserver> observers_;
    std::uint64_t nextObserver_ = 1;
};

}  // namespace quillop
