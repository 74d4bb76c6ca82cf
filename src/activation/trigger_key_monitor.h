#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/log.h"

namespace quillop {

class CurrentWebsiteService;
class Mode;
class SettingsKeys;
struct Platform;

// Watches the keystrokes other applications receive for the trigger: the trigger key followed
// by a letter or number character, or the trigger key typed twice. Outside the disabled
// applications and websites it opens the picker (Mode::activate). Main thread only.
class TriggerKeyMonitor {
  public:
    TriggerKeyMonitor(const Platform& platform, const SettingsKeys& settings,
                      const CurrentWebsiteService& website, Mode& mode);
    ~TriggerKeyMonitor();
    TriggerKeyMonitor(const TriggerKeyMonitor&) = delete;
    TriggerKeyMonitor& operator=(const TriggerKeyMonitor&) = delete;

    // Installs a global key-down monitor for `triggerKey`. Does nothing while already monitoring
    // (the earlier key stays) or for an empty key. A key of more than one character is kept but
    // never matches.
    void start(const std::string& triggerKey);
    // Removes the monitor and forgets the key and the typed characters.
    void stop();
    // The monitor's key-down handler.
    void handle(const Event& event);

    // The two exception checks, made once a pair has matched; each logs why it rejects one.
    bool isFrontmostAppDisabled() const;
    bool isCurrentWebsiteDisabled() const;

    // The trigger key while monitoring.
    const std::optional<std::string>& triggerKey() const { return triggerKey_; }
    bool isMonitoring() const { return static_cast<bool>(cancelMonitor_); }
    // The last at most two characters typed in other applications since the last reset.
    const std::string& keyStream() const { return keyStream_; }

  private:
    const Platform& platform_;
    const SettingsKeys& settings_;
    const CurrentWebsiteService& website_;
    Mode& mode_;
    const Logger logger_;

    std::optional<std::string> triggerKey_;
    bool triggerKeyIsOneCharacter_ = false;
    // Removes the installed monitor; present exactly while monitoring, even when the platform
    // gave no monitor to remove.
    std::function<void()> cancelMonitor_;
    std::string keyStream_;
};

}  // namespace quillop
