#include "demo_desktop.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "picker/main_view.h"
#include "platform/qt/qt_event_translation.h"
#include "settings/launch_at_login.h"
#include "settings/settings_environment.h"
#include "settings/settings_view.h"
#include "shell/shared_parts.h"

namespace quillop::demo {

void SessionOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> SessionOutput::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

ApplicationPickerViews::ApplicationPickerViews() = default;
ApplicationPickerViews::~ApplicationPickerViews() = default;

void ApplicationPickerViews::attach(QuillopApp& app, const Platform& platform) {
    SharedParts& parts = app.parts();
    factory_ = std::make_unique<MainViewFactory>(platform, parts.settings, parts.catalogue);
    factory_->setMode(&parts.mode);
}

std::unique_ptr<QWidget> ApplicationPickerViews::makeView(const PickerViewArguments& arguments) {
    return factory_->makeView(arguments);
}

DemoDesktop::DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle)
    : sim(workDirectory, output, log) {
    sim.platform.mainBundle = mainBundle;
    sim.platform.namedHotKeys = &namedHotKeys;
    if (auto icon = mainBundle.pathForResource("AppIcon", "png"))
        sim.application.setIconFile(*icon);
}

DemoDesktop::~DemoDesktop() {
    if (app_) {
        if (app_->parts().website->timer) app_->parts().website->timer->invalidate();
        app_->parts().mode.deactivate();
    }
    // Closed windows are deleted later; they go while the services they hold on to still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DemoDesktop::start() {
    launchAtLogin_ = std::make_unique<LaunchAtLoginObservable>(sim.platform.loginItems, log);
    app_ = std::make_unique<QuillopApp>(
        sim.platform,
        [this] {
            return std::make_unique<SettingsView>(*settingsEnvironment_,
                                                  SettingsView::Tabs::general);
        },
        &pickerViews_);
    settingsEnvironment_ = std::make_unique<SettingsEnvironment>(
        SettingsEnvironment{sim.platform,
                            app_->parts().settings,
                            *launchAtLogin_,
                            app_->updaterControllerAccessor(),
                            "toggle",
                            [](const QKeyEvent& event) { return eventFromQtEvent(event); },
                            {}});
    pickerViews_.attach(*app_, sim.platform);
    app_->launch();
}

Mode* DemoDesktop::mode() const { return app_ ? &app_->parts().mode : nullptr; }

SimStatusItem* DemoDesktop::statusItem() const {
    return sim.statusBar.items().empty() ? nullptr : sim.statusBar.items().front();
}

}  // namespace quillop::demo
