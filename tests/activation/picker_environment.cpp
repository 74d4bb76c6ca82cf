#include "picker_environment.h"

#include <QApplication>
#include <QWidget>

#include "platform/run_loop.h"

namespace quillop::testing {

namespace {

// Made once and never destroyed: windows that close late must not outlive it.
void ensureQtApplication() {
    static int argc = 1;
    static char name[] = "trigger_widget_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    // Windows are drawn offscreen unless the run asks for another platform plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

}  // namespace

std::unique_ptr<QWidget> RecordingPickerViews::makeView(const PickerViewArguments& arguments) {
    made_.push_back(arguments);
    auto view = std::make_unique<QWidget>();
    view->setFixedSize(320, 240);
    return view;
}

PickerEnvironment::PickerEnvironment() {
    ensureQtApplication();
    platform.accessibility = &accessibility;
    platform.screens = &screens;
    platform.systemSound = &sound;
    mode = std::make_unique<Mode>(platform, settings, &views);
    website = CurrentWebsiteService::create(platform, settings);
    website->timer = runLoop.scheduleRepeating(0.3, [this] { website->checkAsync(); });
}

PickerEnvironment::~PickerEnvironment() {
    website->timer->invalidate();
    mode->deactivate();
}

}  // namespace quillop::testing
