#include "settings/settings_content.h"

#include "platform/platform.h"
#include "settings/settings_view.h"

namespace quillop {

SettingsContent::SettingsContent(const Platform& platform, SettingsKeys& settings,
                                 std::function<UpdaterController*()> updaterController,
                                 std::string toggleHotKeyName)
    : launchAtLogin_(platform.loginItems, *platform.log), environment_{platform,
                                                                       settings,
                                                                       launchAtLogin_,
                                                                       std::move(updaterController),
                                                                       std::move(toggleHotKeyName),
                                                                       {}} {}

std::unique_ptr<QWidget> SettingsContent::makeView() const {
    return std::make_unique<SettingsView>(environment_, SettingsView::Tabs::general);
}

}  // namespace quillop
