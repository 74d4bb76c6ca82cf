#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/event_monitors.h"

namespace quillop {

// The event monitors of the simulated desktop. SimKeyboard feeds them; monitors added while an
// event is being delivered see the next event, and a monitor removed meanwhile sees no more.
class SimEventMonitors final : public EventMonitors {
  public:
    SimEventMonitors();
    ~SimEventMonitors() override;

    [[nodiscard]] std::unique_ptr<Subscription> addGlobalMonitor(EventMask mask,
                                                                 GlobalHandler handler) override;
    [[nodiscard]] std::unique_ptr<Subscription> addLocalMonitor(EventMask mask,
                                                                LocalHandler handler) override;

    // Shows `event`, which goes to another application, to the global monitors of its type,
    // oldest first.
    void deliverGlobal(const Event& event);
    // Passes `event`, which goes to one of Quillop's windows, through the local monitors of its
    // type, oldest first, each getting what the one before returned. No value when one consumed
    // it.
    std::optional<Event> deliverLocal(const Event& event);

    std::size_t globalMonitorCount() const { return global_->size(); }
    std::size_t localMonitorCount() const { return local_->size(); }

  private:
    template <class Handler>
    using Registry = std::map<std::uint64_t, std::pair<EventMask, Handler>>;

    template <class Handler>
    std::unique_ptr<Subscription> add(const std::shared_ptr<Registry<Handler>>& registry,
                                      EventMask mask, Handler handler);

    std::uint64_t nextId_ = 0;
    std::shared_ptr<Registry<GlobalHandler>> global_;
    std::shared_ptr<Registry<LocalHandler>> local_;
};

}  // namespace quillop
