/*
 * Joins the demo's application to the simulated desktop: SessionOutput gathers printed lines under
 * a mutex, ApplicationPickerViews holds off building the picker factory until the application's
 * shared parts exist, and DemoDesktop builds, launches and takes down that application. The start
 * must construct the application, then attach the views, then launch, and the destructor flushes
 * deferred deletes around the application's release.
 */
#include "demo_desktop.h"

#include <QCoreApplication>

#include "app/shared_parts.h"
#include "picker/main_view.h"

namespace quillop::demo {

void SessionOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> SessionOutput::take() {
    std::lock_guard lock(mutex_);
    // Leaves an empty vector behind, so each call returns only the lines since the previous call.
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

// `output` and `log` are declared before `sim`, so they exist when it is built from them.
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
    // A second flush deletes what the application's own destruction posted for later deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DemoDesktop::start() {
    app_ = std::make_unique<QuillopApp>(sim.platform, QuillopApp::SettingsContentFactory{},
                                        pickerViews_);
    // attach reads the parts the constructor made, and comes before launch so the factory is ready
    // for the first view.
    pickerViews_.attach(*app_, sim.platform);
    app_->launch();
}

Mode* DemoDesktop::mode() const { return app_ ? &app_->parts().mode : nullptr; }

SimStatusItem* DemoDesktop::statusItem() const {
    return sim.statusBar.items().empty() ? nullptr : sim.statusBar.items().front();
}

}  // namespace quillop::demo
