/*
 * Detects the trigger in keystrokes typed into other applications and opens the picker mode.
 * start() installs a global key-down monitor whose callback is handle(). handle() keeps the last
 * two user-perceived characters in keyStream_ and matches them against the stored key. It then
 * checks the disabled-application and disabled-website settings before calling Mode::activate.
 * start() ignores calls while cancelMonitor_ is set, so stop() must run before a new key takes
 * effect; the destructor calls stop().
 */
#include "activation/trigger_key_monitor.h"

#include <memory>

#include "activation/character_key_codes.h"
#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/running_application_checks.h"
#include "activation/service_logger.h"
#include "activation/user_characters.h"
#include "app/values/settings_keys.h"
#include "platform/event_monitors.h"
#include "platform/platform.h"
#include "platform/workspace.h"

namespace quillop {

TriggerKeyMonitor::TriggerKeyMonitor(const Platform& platform, const SettingsKeys& settings,
                                     const CurrentWebsiteService& website, Mode& mode)
    : platform_(platform),
      settings_(settings),
      website_(website),
      mode_(mode),
      logger_(serviceLogger(platform, "TriggerKeyMonitor")) {}

TriggerKeyMonitor::~TriggerKeyMonitor() { stop(); }

void TriggerKeyMonitor::start(const std::string& triggerKey) {
    if (cancelMonitor_ || triggerKey.empty()) return;
    triggerKey_ = triggerKey;
    // A key made of several user-perceived characters is stored, but handle() returns at once for
    // it; for example, "ab" splits into two characters, so the flag is false.
    triggerKeyIsOneCharacter_ = userCharacters(triggerKey).size() == 1;
    std::shared_ptr<Subscription> monitor;
    if (platform_.eventMonitors) {
        monitor = platform_.eventMonitors->addGlobalMonitor(
            eventMaskOf(EventType::keyDown), [this](const Event& event) { handle(event); });
    }
    // Set even when the platform has no event-monitor service, so isMonitoring() turns true and a
    // second start() is ignored; calling it drops this copy of the subscription.
    cancelMonitor_ = [monitor]() mutable { monitor.reset(); };
}

void TriggerKeyMonitor::stop() {
    triggerKey_.reset();
    if (cancelMonitor_) cancelMonitor_();
    cancelMonitor_ = nullptr;
    keyStream_.clear();
}

void TriggerKeyMonitor::handle(const Event& event) {
    if (!triggerKey_) return;
    if (!triggerKeyIsOneCharacter_ || event.type != EventType::keyDown) return;
    // Shift, Option and Control keep the stream: their effect is already in the characters.
    if (!isCharacterKeyCode(event.keyCode) || (event.modifierFlags & ModifierFlags::command)) {
        keyStream_.clear();
        return;
    }
    // Appends the new characters, then trims to the last two user-perceived characters: a stream
    // ";" plus "a" becomes ";a", and a following "b" makes it "ab".
    keyStream_ = lastUserCharacters(keyStream_ + event.characters, 2);

    const std::vector<std::string> pair = userCharacters(keyStream_);
    // Fewer than two means only one character has arrived since the last reset; the trim above
    // rules out more.
    if (pair.size() != 2) return;
    const std::string& first = pair[0];
    const std::string& last = pair[1];
    const bool startsWithTrigger = canonicallyEqual(first, *triggerKey_);
    const bool doubleTrigger = startsWithTrigger && canonicallyEqual(last, *triggerKey_);
    // With trigger ";", the pair ";;" is a double trigger, ";a" or ";7" is a trigger phrase, and
    // "; " is neither.
    const bool triggerPhrase = startsWithTrigger && startsWithLetterOrNumber(last);
    if (!doubleTrigger && !triggerPhrase) return;
    // The exception checks run only after a pair has matched, so they are not made for every
    // keystroke.
    if (isFrontmostAppDisabled() || isCurrentWebsiteDisabled()) return;

    logger_.info("Matched trigger key " + keyStream_);
    // Cleared before activating so the matched pair cannot combine with the next key into another
    // match, as ";;" followed by ";" would.
    keyStream_.clear();
    // The double trigger wins for a trigger key that is itself a letter or digit.
    if (doubleTrigger) {
        // The double trigger passes the key twice and empty text (";;" and ""); the phrase form
        // passes the key and the typed character (";" and "a").
        mode_.activate(*triggerKey_ + *triggerKey_, "");
    } else {
        mode_.activate(*triggerKey_, last);
    }
}

bool TriggerKeyMonitor::isFrontmostAppDisabled() const {
    if (!platform_.workspace) return false;
    auto frontmost = platform_.workspace->frontmostApplication();
    // No frontmost application, or one whose bundle cannot be opened, counts as enabled.
    if (!frontmost || !isDisabled(*frontmost, settings_)) return false;
    logger_.info("Ignored trigger key. App is disabled. Bundle ID: " +
                 frontmost->bundleIdentifier.value_or("<nil>"));
    return true;
}

bool TriggerKeyMonitor::isCurrentWebsiteDisabled() const {
    const std::optional<Url>& url = website_.url();
    if (!url) return false;
    // Entries are tried in stored order, and the first match decides.
    for (const ExceptionalWebsite& website : settings_.disabledWebsites().get()) {
        if (website.matches(*url)) {
            logger_.info("Ignored trigger key. Website is disabled. Website: " +
                         url->absoluteString());
            return true;
        }
    }
    return false;
}

}  // namespace quillop
