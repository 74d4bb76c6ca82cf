/*
 * Builds the full test application over the bundle found at QUILLOP_BUNDLE_DIR with the text
 * editor launched, starts it on request and lets the run loop settle, and offers lookups for its
 * status item and settings window, plus a helper that saves a widget's picture.
 */
#include "shell_environment.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "qt_application.h"

namespace quillop::testing {

ShellEnvironment::ShellEnvironment(bool trusted) {
    platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    application.setIconFile(*platform.mainBundle->pathForResource("AppIcon", "png"));
    accessibility.setTrusted(trusted);
    editor = &launchEditor();
}

ShellEnvironment::~ShellEnvironment() {
    // The application is destroyed first, so the flush of deferred deletes runs after its
    // teardown.
    app.reset();
    flushDeferredDeletes();
}

void ShellEnvironment::launch() {
    app = std::make_unique<QuillopApp>(platform, nullptr, views);
    app->launch();
    // Running until idle lets the work that launch schedules finish before a test looks at the
    // result.
    runLoop.runUntilIdle();
}

SimStatusItem* ShellEnvironment::statusItem() const {
    return statusBar.items().empty() ? nullptr : statusBar.items().front();
}

bool ShellEnvironment::settingsWindowVisible() const {
    return app && app->settingsWindow().isVisible();
}

void savePicture(QWidget& widget, const std::string& name) {
    const QString directory = qEnvironmentVariable("QUILLOP_TEST_OUTPUT_DIR", "test-output");
    QDir().mkpath(directory);
    widget.grab().save(directory + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace quillop::testing
