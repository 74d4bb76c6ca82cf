#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/current_event.h"
#include "platform/hot_key_actions.h"
#include "platform/log.h"

union _XEvent;

namespace quillop {

class X11Connection;
class X11EventMonitors;
class X11Keyboard;

// Hot keys as passive key grabs on the root window, one grab per combination for every state of
// Caps Lock and Num Lock. The keyboard freezes at a grabbed press until Quillop decides: a press
// a handler takes is swallowed, any other is replayed to the focused window and shown to the
// global monitors.
class X11HotKeyActions final : public HotKeyActions {
  public:
    X11HotKeyActions(X11Connection& connection, X11Keyboard& keyboard, X11EventMonitors& monitors,
                     CurrentEvent& currentEvent, Log& log);
    ~X11HotKeyActions() override;

    bool add(const std::shared_ptr<HotKeyAction>& action) override;
    // The grabs of all new combinations wait for one round trip together.
    std::vector<bool> addAll(const std::vector<std::shared_ptr<HotKeyAction>>& actions) override;
    void remove(const std::shared_ptr<HotKeyAction>& action) override;

    // Whether a press of `xKeyCode` with Quillop's `flags` is grabbed.
    bool grabs(unsigned xKeyCode, std::uint64_t flags) const;

  private:
    using Combination = std::pair<unsigned, unsigned>;  // X key code, X modifier mask
    std::optional<Combination> combinationOf(const HotKeyAction& action) const;
    std::vector<unsigned> lockVariants() const;
    // Grabs each combination, one round trip for all: whether each is taken now. A combination
    // another client holds is let go again and logged.
    std::vector<bool> grab(const std::vector<Combination>& combinations);
    void ungrab(const Combination& combination);
    void grabRequests(const Combination& combination) const;
    void ungrabRequests(const Combination& combination) const;
    void handle(_XEvent& event);

    X11Connection& connection_;
    X11Keyboard& keyboard_;
    X11EventMonitors& monitors_;
    CurrentEvent& currentEvent_;
    Logger logger_;
    // Newest action last.
    std::map<Combination, std::vector<std::shared_ptr<HotKeyAction>>> actions_;
};

}  // namespace quillop
