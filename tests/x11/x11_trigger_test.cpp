/*
 * Runs the trigger detection and the picker mode, wired as the application shell wires them,
 * against a real GTK or Qt text application on the test desktop's X server, with keys typed
 * through XTest. SetUp connects the X11 backend, fills the Platform with capturing log and output,
 * a Qt run loop, a two-thread queue and a preferences store, then starts the text application and
 * builds the mode and the services that take it. A recording factory keeps the arguments of every
 * picker view requested, so tests check which trigger phrase and input the picker opened with.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "activation/ax_enabler_service.h"
#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/picker_view_factory.h"
#include "placeholder_picker_view.h"
#include "activation/trigger_key_monitor.h"
#include "app/panel/floating_panel.h"
#include "app/values/settings_keys.h"
#include "platform/background_queue.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/qt/qt_popover.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/qt_system_sound.h"
#include "platform/x11/atspi_accessibility.h"
#include "platform/x11/x11_backend.h"
#include "x11_test_support.h"

namespace quillop {
namespace {

using namespace std::chrono_literals;
using test::TextApp;

// Each call appends its arguments to `made` before the placeholder builds the view, so
// `made.size()` counts the picker openings so far.
class RecordingFactory final : public PickerViewFactory {
  public:
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override {
        made.push_back(arguments);
        return placeholder.makeView(arguments);
    }
    std::vector<PickerViewArguments> made;
    PlaceholderPickerViewFactory placeholder;
};

// The trigger detection and the picker mode as the application shell wires them, on the real X
// server against a real application.
class X11TriggerTest : public ::testing::TestWithParam<TextApp::Kind> {
  protected:
    // An ASSERT failing here returns from SetUp; gtest then skips the test body but still runs
    // TearDown, which checks `mode` before using it.
    void SetUp() override {
        test::requireTestDesktop();
        std::filesystem::remove(preferencesFile);
        backend = X11Backend::connect(log);
        ASSERT_TRUE(backend);
        backend->install(platform);
        platform.mainRunLoop = &runLoop;
        platform.background = &background;
        platform.output = &output;
        platform.log = &log;
        platform.preferences = &preferences;
        platform.systemSound = &sound;
        // The application starts before the monitor, and its constructor waits until its window is
        // active, so the first typed key goes to that window.
        app = std::make_unique<TextApp>(GetParam());
        mode = std::make_unique<Mode>(platform, settings, views);
        website = CurrentWebsiteService::create(platform, settings);
        // The monitor and the enabler are given `*mode` and `*website`, so they are built after
        // them.
        monitor = std::make_unique<TriggerKeyMonitor>(platform, settings, *website, *mode);
        enabler = std::make_unique<AXEnablerService>(platform, settings, *mode);
        monitor->start(settings.triggerKey().get());
        enabler->start();
    }
    void TearDown() override {
        // Any open picker is deactivated first; the monitor and enabler, which were given `*mode`,
        // are released before the mode they refer to.
        if (mode) mode->deactivate();
        monitor.reset();
        enabler.reset();
        mode.reset();
        app.reset();
    }

    // The caret as the application reports it through AT-SPI: a zero-width rectangle in
    // top-left coordinates.
    Rect caretFromAtspi() {
        // Each read feeds the next: system-wide element, its focused element, that element's
        // selected range, then the bounds of that range; for an empty selection those bounds are
        // the caret.
        auto& ax = backend->accessibility();
        const auto focused = ax.copyAttributeValue(ax.createSystemWide(), "AXFocusedUIElement");
        const auto element = *focused.value->getIf<AXUIElement>();
        const auto range = ax.copyAttributeValue(element, "AXSelectedTextRange");
        Range selection;
        range.value->getIf<AXValue>()->getValue(selection);
        const auto bounds = ax.copyParameterizedAttributeValue(
            element, "AXBoundsForRange", AXObject(AXValue::create(selection)));
        Rect caret;
        bounds.value->getIf<AXValue>()->getValue(caret);
        return caret;
    }

    // The name carries the process ID, so runs in separate processes each use a preferences file
    // of their own.
    const std::filesystem::path preferencesFile =
        test::outputDirectory() / ("x11-trigger-" + std::to_string(getpid()) + ".plist");
    CapturingLog log;
    CapturingOutput output;
    QtRunLoop runLoop;
    ThreadPoolQueue background{2};
    PreferencesStore preferences{preferencesFile};
    SettingsKeys settings{preferences};
    QtSystemSound sound;
    Platform platform;
    std::unique_ptr<X11Backend> backend;
    std::unique_ptr<TextApp> app;
    RecordingFactory views;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> monitor;
    std::unique_ptr<AXEnablerService> enabler;
    // Members are built top to bottom and destroyed in reverse, so `preferences` exists before
    // `settings` that reads it.
    test::Typist typist;
};

TEST_P(X11TriggerTest, TheTriggerOpensThePopoverRightBelowTheCaret) {
    // Waiting for "Hi \" before reading the caret gives a caret position from before the key that
    // completes the trigger.
    typist.type("Hi \\");
    ASSERT_TRUE(app->waitForText("Hi \\"));
    const Rect before = caretFromAtspi();
    typist.type("t");
    ASSERT_TRUE(test::waitUntil([&] { return mode->active(); }));
    ASSERT_EQ(views.made.size(), 1u);
    EXPECT_EQ(views.made[0].triggerPhrase, "\\");
    EXPECT_EQ(views.made[0].input, "t");
    EXPECT_EQ(views.made[0].frontmostApp.processIdentifier, app->pid());
    ASSERT_TRUE(app->waitForText("Hi \\t"))
        << "the typed keys still reach the application: " << app->text();
    // The picker read the caret when it saw the "t", which the application may have typed by
    // then or not.
    const Rect after = caretFromAtspi();
    // Picks whichever caret reading lies closer in x to the panel: panel at 120, before at 110,
    // after at 118 picks after.
    const Rect& caret = std::abs(mode->inputPanel()->frame().origin.x - after.origin.x) <
                                std::abs(mode->inputPanel()->frame().origin.x - before.origin.x)
                            ? after
                            : before;

    QtPopover* popover = mode->inputPopover();
    ASSERT_NE(popover, nullptr);
    QWidget* window = popover->window();
    // Exposed: mapped where the window manager placed it.
    ASSERT_TRUE(test::waitUntil([&] {
        return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    }));
    const QRect shown = window->frameGeometry();
    const double caretBottom = caret.origin.y + caret.size.height;
    // With a caret at y 100 and height 18 the bottom is 118, so the popover's top must lie between
    // 117 and 134.
    EXPECT_GE(shown.top(), caretBottom - 1);
    EXPECT_LE(shown.top(), caretBottom + 16) << "the popover's top edge hangs below the caret";
    const double screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // Only a popover not pushed against either screen edge is expected to be centred on the caret,
    // within 3 pixels.
    if (shown.left() > 0 && shown.right() < screenWidth - 1) {
        EXPECT_NEAR(shown.center().x(), caret.origin.x, 3.0);
    }
}

TEST_P(X11TriggerTest, ADoubleTriggerOpensWithAnEmptyQuery) {
    // The C++ literal is two backslashes: the double trigger, which leaves nothing after it as the
    // query.
    typist.type("\\\\");
    ASSERT_TRUE(test::waitUntil([&] { return mode->active(); }));
    EXPECT_EQ(views.made.back().triggerPhrase, "\\\\");
    EXPECT_EQ(views.made.back().input, "");
}

TEST_P(X11TriggerTest, ADisabledApplicationNeverOpensThePicker) {
    settings.disabledBundlePaths().set({TextApp::desktopEntryPath(GetParam()).string()});
    // Types backslash-t, a space, then two backslashes: one single and one double trigger, both
    // expected to be refused.
    typist.type("\\t \\\\");
    ASSERT_TRUE(app->waitForText("\\t \\\\"));
    // Both triggers were matched and refused by the time the second one is logged.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto entries = log.entries();
        return std::count_if(entries.begin(), entries.end(), [&](const LogEntry& entry) {
                   return entry.message.find("App is disabled. Bundle ID: " + app->desktopId()) !=
                          std::string::npos;
               }) == 2;
    }));
    EXPECT_FALSE(mode->active());
    EXPECT_TRUE(views.made.empty());
}

// The third argument names each instance Gtk or Qt in the test output.
INSTANTIATE_TEST_SUITE_P(Toolkits, X11TriggerTest,
                         ::testing::Values(TextApp::Kind::gtk, TextApp::Kind::qt),
                         [](const auto& info) {
                             return info.param == TextApp::Kind::gtk ? "Gtk" : "Qt";
                         });

}  // namespace
}  // namespace quillop
