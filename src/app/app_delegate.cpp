/*
 * Drives the application's start. On launch it becomes an accessory application and either sets up
 * at once or shows the permission window and polls once a second until the process is trusted.
 * setUp() builds the status menu, opens settings, and starts the trigger monitor with the stored
 * key, keeping it in step with the setting. It also binds the toggle hot key, warms the emoji
 * catalogue and picker views, starts the enabler, polls the current website and configures
 * updates. The shared pointer, trust-timer holder and lifetime_ token tie callbacks to the
 * delegate's life.
 */
#include "app/app_delegate.h"

#include "activation/picker_view_factory.h"
#include "app/authorization_window_controller.h"
#include "app/menubar_extra.h"
#include "app/shared_parts.h"
#include "platform/accessibility.h"
#include "platform/application_service.h"
#include "platform/log.h"
#include "platform/named_hot_keys.h"
#include "platform/output.h"
#include "platform/run_loop.h"
#include "platform/updater.h"

namespace quillop {

namespace {

constexpr Seconds trustPollInterval = 1.0;
constexpr Seconds websitePollInterval = 0.3;

// Set in applicationDidFinishLaunching and cleared by the destructor only when it still points at
// this delegate.
AppDelegate* sharedDelegate = nullptr;

}  // namespace

AppDelegate::AppDelegate(const Platform& platform, SharedParts& parts)
    : platform_(platform), parts_(parts) {}

AppDelegate::~AppDelegate() {
    // The outer pointer exists only once waiting began, and the inner one only once the run loop
    // returned a timer.
    if (trustTimer_ && *trustTimer_) (*trustTimer_)->invalidate();
    // Stopped before the parts it restarts go away.
    triggerKeyWatcher_.reset();
    if (sharedDelegate == this) sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

bool AppDelegate::isProcessTrusted() const {
    // False when the platform offers no accessibility service.
    return platform_.accessibility && platform_.accessibility->isProcessTrusted(false);
}

void AppDelegate::applicationDidFinishLaunching() {
    // Stored first, so shared() answers during setUp and while the permission window is up.
    sharedDelegate = this;
    platform_.application->setActivationPolicy(ActivationPolicy::accessory);
    if (isProcessTrusted()) {
        setUp();
        return;
    }
    showAuthorizationWindow();
    // The window stays until the poll sees trust; accessibilityGranted then closes it and runs
    // setUp.
    waitForAccessibilityTrust();
}

void AppDelegate::waitForAccessibilityTrust() {
    // The delegate keeps the timer through this holder in trustTimer_, so the destructor can
    // invalidate it.
    auto holder = std::make_shared<std::shared_ptr<Timer>>();
    trustTimer_ = holder;
    // The holder is held weakly by the tick, so the timer does not keep itself alive.
    std::weak_ptr<std::shared_ptr<Timer>> weak = holder;
    *holder = platform_.mainRunLoop->scheduleRepeating(trustPollInterval, [this, weak] {
        if (!isProcessTrusted()) return;
        // Invalidated before setUp runs, so the repeating tick cannot call accessibilityGranted a
        // second time.
        if (auto timer = weak.lock(); timer && *timer) (*timer)->invalidate();
        accessibilityGranted();
    });
}

void AppDelegate::showAuthorizationWindow() {
    // Switched to a regular application so the window can be brought in front;
    // applicationShouldTerminateAfterLastWindowClosed switches back.
    platform_.application->setActivationPolicy(ActivationPolicy::regular);
    platform_.application->activateIgnoringOtherApps();
    authorizationWindowController_ = std::make_unique<AuthorizationWindowController>(platform_);
    authorizationWindowController_->window().center();
    authorizationWindowController_->window().makeKeyAndOrderFront();
}

void AppDelegate::accessibilityGranted() {
    if (authorizationWindowController_) authorizationWindowController_->close();
    authorizationWindowController_.reset();
    setUp();
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    // While the permission window is up, a reopen does nothing but is still reported as handled.
    if (!authorizationWindowController_) openSettings();
    return true;
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() {
    platform_.application->setActivationPolicy(ActivationPolicy::accessory);
    return false;
}

void AppDelegate::openSettings() {
    platform_.application->setActivationPolicy(ActivationPolicy::regular);
    platform_.application->activateIgnoringOtherApps();
    platform_.application->showSettingsWindow();
}

void AppDelegate::checkForUpdates() {
    // The controller exists before the status menu can send this.
    if (updaterController_) updaterController_->checkForUpdates();
}

void AppDelegate::setUp() {
    // 1. The status item and its menu.
    menubarExtra_ = std::make_unique<MenubarExtra>(platform_, parts_, *this);
    // 2. The settings window opens at every start.
    openSettings();
    // 3, 4. The trigger monitor with the stored key.
    parts_.triggerKeyMonitor.stop();
    // An empty stored key leaves the monitor stopped; the stop() above lets start() take the key,
    // since start() ignores calls while monitoring.
    const std::string triggerKey = parts_.settings.triggerKey().get();
    if (!triggerKey.empty()) parts_.triggerKeyMonitor.start(triggerKey);
    // 5.
    watchTriggerKey();
    // 6.
    if (platform_.namedHotKeys) {
        platform_.namedHotKeys->onKeyDown(toggleHotKeyName, [this] { handleToggleHotKey(); });
    }
    // 7. The catalogue is built here, on the main thread, before the first trigger.
    parts_.catalogue.allEmojis();
    parts_.catalogue.emojisByBaseCodepoint();
    parts_.catalogue.emojiGroups();
    parts_.catalogue.groupsByBaseCodepoint();
    parts_.catalogue.emojiKeywords();
    // The picker's emoji are drawn ahead, in the background, from the catalogue just built.
    parts_.pickerViews.prewarm();
    // 8.
    parts_.enabler.start();
    // 9.
    auto website = parts_.website;
    // The tick holds the service only weakly, so once the service is released the ticks do
    // nothing; the timer itself is stored on the service.
    website->timer = platform_.mainRunLoop->scheduleRepeating(websitePollInterval,
                                                              [weak = std::weak_ptr(website)] {
                                                                  if (auto service = weak.lock())
                                                                      service->checkAsync();
                                                              });
    // 10.
    if (platform_.updater) {
        // The automatic-check setting is read once, at set-up.
        updaterController_ = platform_.updater->makeStandardController();
        updaterController_->setAutomaticallyChecksForUpdates(
            parts_.settings.checkForUpdatesAutomatically().get());
    } else if (platform_.log) {
        // Without an updater, updaterController_ stays null and checkForUpdates() does nothing.
        Logger(*platform_.log, "Quillop", "AppDelegate")
            .error("This desktop has no software-update facility; updates are not checked.");
    }
}

void AppDelegate::watchTriggerKey() {
    // The waiting side holds no reference to the delegate; the restart checks that it lives.
    Output* output = platform_.output;
    RunLoop* mainRunLoop = platform_.mainRunLoop;
    std::weak_ptr<int> alive = lifetime_;
    // The watcher is given the background queue; the restart is posted to the main run loop, where
    // the monitor is used.
    triggerKeyWatcher_ = std::make_unique<SettingWatcher<std::string>>(
        parts_.settings.triggerKey(), *platform_.background,
        [this, output, mainRunLoop, alive](const std::string& value) {
            if (output) output->line("Trigger key changed: " + value);
            mainRunLoop->post([this, alive] {
                // alive expires when lifetime_ goes with the delegate, so a restart posted after
                // that does nothing.
                if (alive.expired()) return;
                parts_.triggerKeyMonitor.stop();
                // The setting is read again rather than using the posted value, so the latest
                // stored key wins when changes arrive close together.
                const std::string key = parts_.settings.triggerKey().get();
                if (!key.empty()) parts_.triggerKeyMonitor.start(key);
            });
        });
}

void AppDelegate::handleToggleHotKey() {
    Mode& mode = parts_.mode;
    if (mode.active()) {
        mode.deactivate();
    } else {
        // Opens with no trigger key and empty text, unlike the trigger monitor, which passes the
        // key.
        mode.activate(std::nullopt, "");
    }
}

}  // namespace quillop
