/*
 * Wraps the login-item service as live state with write observers, and adds the checkbox that
 * shows it. Reads always ask the service. setEnabled does the registration, logs any failure and
 * then notifies every observer. The toggle's observer re-reads the service, so the box shows what
 * the service reports rather than what was clicked.
 */
#include "settings/launch_at_login.h"

#include <QSignalBlocker>
#include <string>

#include "platform/login_items.h"

namespace quillop {

LaunchAtLoginObservable::LaunchAtLoginObservable(LoginItems* loginItems, Log& log)
    : loginItems_(loginItems),
      log_(log),
      observers_(std::make_shared<std::map<std::uint64_t, std::function<void()>>>()) {}

const Logger& LaunchAtLoginObservable::logger() {
    // The logger is made on first use, so it is created only when a write fails.
    if (!logger_) logger_.emplace(log_, logSubsystem, logCategory);
    return *logger_;
}

bool LaunchAtLoginObservable::isEnabled() const {
    return loginItems_ && loginItems_->status() == LoginItems::Status::enabled;
}

void LaunchAtLoginObservable::setEnabled(bool enabled) {
    // Starts as a failure, so without a service both enabling and disabling log this message.
    LoginItems::Result result{false, "Login items are not available on this desktop"};
    if (loginItems_ && enabled) {
        // When the item is already on it is unregistered first, so enabling always registers it
        // afresh.
        if (loginItems_->status() == LoginItems::Status::enabled) loginItems_->unregisterMainApp();
        result = loginItems_->registerMainApp();
    } else if (loginItems_) {
        result = loginItems_->unregisterMainApp();
    }
    if (!result.ok)
        logger().error(std::string("Failed to ") + (enabled ? "enable" : "disable") +
                       " launch at login: " + result.error);
    // Loops over a copy, so an observer that subscribes or cancels during the call can't disturb
    // the loop.
    const auto observers = *observers_;
    for (const auto& [id, observer] : observers) observer();
}

std::unique_ptr<Subscription> LaunchAtLoginObservable::observeWrites(
    std::function<void()> observer) {
    // Ids only grow, so a later observer never reuses a cancelled id.
    const auto id = nextObserver_++;
    observers_->emplace(id, std::move(observer));
    // The subscription holds only a weak pointer, so cancelling it after the observable is gone
    // does nothing.
    std::weak_ptr weak = observers_;
    return std::make_unique<Subscription>([weak, id] {
        if (auto observers = weak.lock()) observers->erase(id);
    });
}

LaunchAtLoginToggle::LaunchAtLoginToggle(LaunchAtLoginObservable& launchAtLogin, QWidget* parent)
    : QCheckBox(QStringLiteral("Launch at login"), parent), launchAtLogin_(launchAtLogin) {
    refresh();
    // clicked fires only for user clicks, not for setChecked, so refresh never writes back.
    connect(this, &QCheckBox::clicked, this,
            [this](bool checked) { launchAtLogin_.setEnabled(checked); });
    writes_ = launchAtLogin_.observeWrites([this] { refresh(); });
}

void LaunchAtLoginToggle::refresh() {
    const QSignalBlocker blocker(this);
    setChecked(launchAtLogin_.isEnabled());
}

}  // namespace quillop
