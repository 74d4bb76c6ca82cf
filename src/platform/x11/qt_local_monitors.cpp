/*
 * Turns Qt input events bound for Quillop's own widgets into local monitor calls. The object
 * installs itself as an event filter on the whole application when it is built and removes the
 * filter when it is destroyed. Monitors are kept in a map keyed by ids that only grow, so they run
 * in the order they were added. eventFilter translates each event and passes it through the
 * matching handlers inside a CurrentEvent handling scope. The event then goes on as it was, is
 * dropped, or is replaced by a new key event sent to the same widget.
 */
#include "platform/x11/qt_local_monitors.h"

#include <QApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QWidget>
#include <vector>

#include "platform/qt/qt_event_translation.h"

namespace quillop {

QtLocalMonitors::QtLocalMonitors(CurrentEvent& currentEvent) : currentEvent_(currentEvent) {
    if (qApp) qApp->installEventFilter(this);
}

QtLocalMonitors::~QtLocalMonitors() {
    if (qApp) qApp->removeEventFilter(this);
}

std::unique_ptr<Subscription> QtLocalMonitors::addGlobalMonitor(EventMask, GlobalHandler) {
    return nullptr;
}

std::unique_ptr<Subscription> QtLocalMonitors::addLocalMonitor(EventMask mask,
                                                               LocalHandler handler) {
    // Ids start at 1 and are never reused, so ending a subscription erases only its own entry, and
    // ending it again erases nothing.
    const std::uint64_t id = nextId_++;
    monitors_[id] = {mask, std::move(handler)};
    return std::make_unique<Subscription>([this, id] { monitors_.erase(id); });
}

bool QtLocalMonitors::eventFilter(QObject* watched, QEvent* event) {
    // resending_ stops the replacement sent below from going through the handlers a second time.
    // The widget check makes the later cast to QWidget valid.
    if (resending_ || monitors_.empty() || !watched->isWidgetType()) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            break;
        default:
            return false;
    }
    const auto* input = static_cast<const QInputEvent*>(event);
    // The pointer alone could match a new event that reuses the same memory, so the timestamp must
    // match too.
    if (event == lastEvent_ && input->timestamp() == lastTimestamp_) return false;
    lastEvent_ = event;
    lastTimestamp_ = input->timestamp();
    auto* widget = static_cast<QWidget*>(watched);
    const auto translated = eventFromQtEvent(*event, widget);
    if (!translated) return false;

    // Ids are copied first, so a handler that adds or removes monitors does not break the loop. A
    // removed id is skipped by find.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : monitors_) ids.push_back(id);
    std::optional<Event> current = translated;
    {
        auto handling = currentEvent_.handle(*translated);
        for (const std::uint64_t id : ids) {
            const auto it = monitors_.find(id);
            // The mask is checked against the current event's type, which an earlier handler may
            // have changed.
            if (it == monitors_.end() || !(it->second.first & eventMaskOf(current->type))) continue;
            // The handler is copied, so it stays alive if it removes its own monitor.
            const LocalHandler handler = it->second.second;
            current = handler(*current);
            // Returning true makes Qt drop the event: no widget receives it.
            if (!current) return true;
        }
    }
    const bool changed = current->keyCode != translated->keyCode ||
                         current->modifierFlags != translated->modifierFlags ||
                         current->type != translated->type;
    // Only the key code, modifiers and type are compared. A handler that changes only other fields
    // leaves the original event to go on.
    if (!changed) return false;
    auto replacement = qtKeyEventFromEvent(*current);
    if (!replacement) return false;
    QPointer<QWidget> target(widget);
    resending_ = true;
    // sendEvent delivers the event at once, so resending_ covers the filter's nested pass.
    QApplication::sendEvent(target, replacement.get());
    resending_ = false;
    return true;
}

}  // namespace quillop
