#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

#include "platform/current_event.h"
#include "platform/event_monitors.h"

namespace quillop {

// Local monitors from the Qt events of Quillop's own widgets, through an application-wide event
// filter: each key, mouse press and mouse move reaches the handlers once, before the widget. A
// handler's changed event goes to the widget in its place; a consumed one goes nowhere. Global
// monitors are not offered here (null).
class QtLocalMonitors final : public QObject, public EventMonitors {
  public:
    explicit QtLocalMonitors(CurrentEvent& currentEvent);
    ~QtLocalMonitors() override;

    std::unique_ptr<Subscription> addGlobalMonitor(EventMask mask, GlobalHandler handler) override;
    std::unique_ptr<Subscription> addLocalMonitor(EventMask mask, LocalHandler handler) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CurrentEvent& currentEvent_;
    std::map<std::uint64_t, std::pair<EventMask, LocalHandler>> monitors_;
    std::uint64_t nextId_ = 1;
    // The event last handled, so that one propagating to parent widgets is handled once.
    const QEvent* lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
    bool resending_ = false;
};

}  // namespace quillop
