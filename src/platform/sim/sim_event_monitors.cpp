/*
 * Keeps global and local event monitors in two shared registries under ids from one counter, and
 * delivers events to the monitors whose mask includes the event's type. Global delivery only
 * notifies; local delivery passes the event through the matching handlers, each of which may
 * replace it or swallow it by returning no value.
 */
#include "platform/sim/sim_event_monitors.h"

namespace quillop {

SimEventMonitors::SimEventMonitors()
    : global_(std::make_shared<Registry<GlobalHandler>>()),
      local_(std::make_shared<Registry<LocalHandler>>()) {}

SimEventMonitors::~SimEventMonitors() = default;

template <class Handler>
std::unique_ptr<Subscription> SimEventMonitors::add(
    const std::shared_ptr<Registry<Handler>>& registry, EventMask mask, Handler handler) {
    const std::uint64_t id = nextId_++;
    registry->emplace(id, std::make_pair(mask, std::move(handler)));
    std::weak_ptr<Registry<Handler>> weak = registry;
    // The subscription holds the registry weakly, so it can outlive the monitors object and then
    // erases nothing.
    return std::make_unique<Subscription>([weak, id] {
        if (auto strong = weak.lock()) strong->erase(id);
    });
}

std::unique_ptr<Subscription> SimEventMonitors::addGlobalMonitor(EventMask mask,
                                                                 GlobalHandler handler) {
    return add(global_, mask, std::move(handler));
}

std::unique_ptr<Subscription> SimEventMonitors::addLocalMonitor(EventMask mask,
                                                                LocalHandler handler) {
    return add(local_, mask, std::move(handler));
}

void SimEventMonitors::deliverGlobal(const Event& event) {
    // A handler may add or remove monitors, its own included: walk a snapshot of the ids.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : *global_) ids.push_back(id);
    for (std::uint64_t id : ids) {
        auto it = global_->find(id);
        if (it == global_->end() || !(it->second.first & eventMaskOf(event.type))) continue;
        // Copying the handler keeps it alive while it runs, even if it removes its own monitor.
        GlobalHandler handler = it->second.second;
        handler(event);
    }
}

std::optional<Event> SimEventMonitors::deliverLocal(const Event& event) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : *local_) ids.push_back(id);
    std::optional<Event> current = event;
    for (std::uint64_t id : ids) {
        auto it = local_->find(id);
        // The mask is tested against the event as changed by earlier handlers, not against the
        // original.
        if (it == local_->end() || !(it->second.first & eventMaskOf(current->type))) continue;
        LocalHandler handler = it->second.second;
        current = handler(*current);
        // Once a handler swallows the event, later monitors never see it.
        if (!current) return std::nullopt;
    }
    return current;
}

}  // namespace quillop
