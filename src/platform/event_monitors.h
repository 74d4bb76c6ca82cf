#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/event.h"
#include "platform/subscription.h"

namespace quillop {

// A set of event types: the bit 1 << type for each type it holds, as the desktop platform
// writes masks.
using EventMask = std::uint64_t;

constexpr EventMask eventMaskOf(EventType type) {
    return EventMask{1} << static_cast<std::uint32_t>(type);
}

// Monitors of the input events the desktop delivers. Handlers run on the main thread; add and
// remove monitors there too.
class EventMonitors {
  public:
    virtual ~EventMonitors() = default;

    // Calls `handler` with each event of a type in `mask` that goes to another application; the
    // events of Quillop's own windows never reach it, and it cannot change or consume an event.
    // Destroying the result removes the monitor. Null when the desktop offers no such monitor
    // (the events are then never seen).
    using GlobalHandler = std::function<void(const Event&)>;
    [[nodiscard]] virtual std::unique_ptr<Subscription> addGlobalMonitor(EventMask mask,
                                                                         GlobalHandler handler) = 0;

    // Calls `handler` with each event of a type in `mask` that goes to one of Quillop's own
    // windows, before the window gets it. The handler returns the event to deliver (possibly
    // changed), or no value to consume it. Destroying the result removes the monitor. Null when
    // the desktop offers no such monitor.
    using LocalHandler = std::function<std::optional<Event>(const Event&)>;
    [[nodiscard]] virtual std::unique_ptr<Subscription> addLocalMonitor(EventMask mask,
                                                                        LocalHandler handler) = 0;
};

}  // namespace quillop
