#pragma once

#include <QCheckBox>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/log.h"
#include "platform/subscription.h"

namespace quillop {

class LoginItems;

// Whether the desktop starts Quillop at login, read live from the login-item service every time;
// nothing of it is stored in the settings. Failures go to the log and nowhere else. Main thread
// only.
class LaunchAtLoginObservable {
  public:
    // Without a login-item service the item reads as off and every write fails.
    LaunchAtLoginObservable(LoginItems* loginItems, Log& log);

    bool isEnabled() const;
    // Turning it on while it is on registers the item again.
    void setEnabled(bool enabled);

    // Calls `observer` after every write, so whatever shows the state reads it again.
    [[nodiscard]] std::unique_ptr<Subscription> observeWrites(std::function<void()> observer);

    static constexpr const char* logSubsystem = "com.wendlebrook.LaunchAtLogin";
    static constexpr const char* logCategory = "main";

  private:
    const Logger& logger();

    LoginItems* loginItems_;
    Log& log_;
    std::optional<Logger> logger_;
    std::uint64_t nextObserver_ = 0;
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> observers_;
};

// The "Launch at login" switch over the shared state.
class LaunchAtLoginToggle : public QCheckBox {
  public:
    explicit LaunchAtLoginToggle(LaunchAtLoginObservable& launchAtLogin, QWidget* parent = nullptr);

  private:
    void refresh();

    LaunchAtLoginObservable& launchAtLogin_;
    std::unique_ptr<Subscription> writes_;
};

}  // namespace quillop
