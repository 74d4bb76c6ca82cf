/*
 * Tests the Qt shell services: how QtApplicationService chooses its icon, its terminate call and
 * settings handler, warnings raised when windows are activated, and QtStatusBar together with
 * fillStatusMenu. All tests share one QApplication that application() creates on first use,
 * forcing the offscreen platform unless QT_QPA_PLATFORM is already set; each test calls it first
 * so that widgets have an application. The terminate test runs the real loop through
 * QCoreApplication::exec, guarded by a timer that exits with code 1. The warnings test temporarily
 * installs a message handler that collects every Qt message into a file-level vector.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/current_event.h"
#include "platform/log.h"
#include "platform/qt/qt_application_service.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_screens.h"
#include "platform/qt/qt_status_bar.h"

namespace quillop {
namespace {

// The environment variable has to be set before the static QApplication is constructed, because
// the platform plugin is chosen at construction; on later calls only the check runs and
// construction is skipped.
QApplication& application() {
    static int argc = 1;
    static char name[] = "qt-shell-services-tests";
    static char* argv[] = {name, nullptr};
    // Windows are drawn offscreen unless the run asks for another platform plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

TEST(QtApplicationService, TheIconIsTheBundlesOwnElseTheGenericOne) {
    application();
    QtApplicationService withBundle(Bundle::open(QUILLOP_BUNDLE_DIR));
    EXPECT_EQ(withBundle.applicationIconImage()->file.filename(), "AppIcon.png");
    QtApplicationService without(std::nullopt);
    EXPECT_TRUE(without.applicationIconImage()->file.empty());
    EXPECT_EQ(without.applicationIconImage()->symbolName, "application-x-executable");
}

TEST(QtApplicationService, TerminateLeavesTheEventLoopAndTheSettingsActionReachesItsHandler) {
    application();
    QtApplicationService service(std::nullopt);
    service.showSettingsWindow();  // no handler yet: nothing happens
    int shown = 0;
    service.setShowSettingsWindowHandler([&] { ++shown; });
    service.showSettingsWindow();
    EXPECT_EQ(shown, 1);

    bool ranAfterTerminate = false;
    // A zero delay queues terminate so it runs only once exec has started the loop.
    QTimer::singleShot(0, [&] { service.terminate(); });
    // A guard that fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ranAfterTerminate = true;
        QCoreApplication::exit(1);
    });
    guard.start(10000);
    // exec returns 0 when terminate ends the loop and 1 when the guard fires first.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(ranAfterTerminate);
}

// Filled by keepWarning while it is the installed Qt message handler, and cleared right before
// each capture.
std::vector<std::string> warnings;
// Every message is kept whatever its type, so any debug or info output during the capture also
// fails the check.
void keepWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    warnings.push_back(message.toStdString());
}

TEST(QtApplicationService, ActivatingAndOrderingWindowsFrontWarnsNothingOffscreen) {
    // This is an assertion because the check only has meaning on the offscreen platform; the call
    // also creates the application if needed.
    ASSERT_EQ(application().platformName(), "offscreen");
    QtScreens screens;
    QtPanel panel(screens);
    panel.setFrame({{100, 100}, {200, 120}}, false);
    QtApplicationService service(std::nullopt);
    // Qt itself raises a tool window the first time it shows it; what is checked is what ordering
    // an already shown window front does.
    panel.show();
    warnings.clear();
    // The previous handler is restored right after the three calls, so only messages from those
    // calls are captured.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    panel.orderFront();
    panel.makeKeyAndOrderFront();
    service.activateIgnoringOtherApps();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_THAT(warnings, ::testing::IsEmpty());
}

TEST(QtStatusBar, WithoutATrayThereIsNoItemAndALogLine) {
    application();
    CurrentEvent currentEvent;
    CapturingLog log;
    QtStatusBar bar(currentEvent, log);
    // The offscreen platform shows no system tray.
    EXPECT_EQ(bar.makeSquareItem(), nullptr);
    // Exactly one log entry, at error level, records that there is no tray.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::error);
}

TEST(QtStatusBar, MenuItemsBecomeActionsThatRunAfterTheMenuCloses) {
    application();
    QMenu menu;
    int chosen = 0;
    // The three items are a titled item with an action, a separator, and an item whose title
    // contains an ampersand, with key "q" and no action.
    fillStatusMenu(menu, {{"Settings…", "", [&] { ++chosen; }, false},
                          {"", "", nullptr, true},
                          {"Q & A", "q", nullptr, false}});
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Settings…");
    EXPECT_TRUE(actions[1]->isSeparator());
    // Qt reads a single ampersand as a mnemonic marker, so a literal one is doubled in the action
    // text.
    EXPECT_EQ(actions[2]->text(), "Q && A");
    // The key "q" becomes Ctrl+Q as the shortcut.
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actions[0]->trigger();
    // Triggering does not run the action right away; it runs only after the next processEvents,
    // that is, after the menu would have closed.
    EXPECT_EQ(chosen, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, 1);
    actions[2]->trigger();  // an item without an action does nothing
    QCoreApplication::processEvents();

    fillStatusMenu(menu, {{"Quit", "q", nullptr, false}});
    EXPECT_EQ(menu.actions().size(), 1) << "the menu is rebuilt, not added to";
}

}  // namespace
}  // namespace quillop
