/*
 * Builds, once per process, what every settings view shares and hands each new view the same
 * environment. When the platform brings no login-item service, it makes its own XDG autostart
 * entry and passes that to the launch-at-login state instead. `ownLoginItems_` is declared before
 * `launchAtLogin_`, so it is built first and its pointer is already set when the launch-at-login
 * state takes it.
 */
#include "settings/settings_content.h"

#include "app/values/bundle_values.h"
#include "platform/platform.h"
#include "platform/xdg_login_items.h"
#include "settings/settings_view.h"

namespace quillop {

namespace {

// Returns null when the platform has its own service, so the constructor picks that one. The name
// falls back to "Quillop" both without a main bundle and when the bundle's name is empty.
std::unique_ptr<LoginItems> autostartEntry(const Platform& platform) {
    if (platform.loginItems) return nullptr;
    const std::string name = platform.mainBundle ? appName(*platform.mainBundle) : "Quillop";
    return std::make_unique<XdgLoginItems>(XdgLoginItems::defaultAutostartDirectory(),
                                           applicationBundleIdentifier(platform.mainBundle),
                                           name.empty() ? "Quillop" : name,
                                           XdgLoginItems::currentExecutable());
}

}  // namespace

SettingsContent::SettingsContent(const Platform& platform, SettingsKeys& settings,
                                 std::function<UpdaterController*()> updaterController,
                                 std::string toggleHotKeyName)
    : ownLoginItems_(autostartEntry(platform)),
      launchAtLogin_(platform.loginItems ? platform.loginItems : ownLoginItems_.get(),
                     *platform.log),
      environment_{platform, settings, launchAtLogin_, std::move(updaterController),
                   std::move(toggleHotKeyName)} {}

std::unique_ptr<QWidget> SettingsContent::makeView() const {
    return std::make_unique<SettingsView>(environment_, SettingsView::Tabs::general);
}

}  // namespace quillop
