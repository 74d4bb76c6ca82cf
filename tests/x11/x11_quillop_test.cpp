#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/event.h"
#include "platform/key_codes.h"
#include "platform/preferences_store.h"
#include "platform/stored_named_hot_keys.h"
#include "x11_test_support.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib.h>

namespace quillop {
namespace {

using namespace std::chrono_literals;
using test::TextApp;
namespace Evdev = test::Evdev;
using test::focusedPid;
using test::ScreenWindow;
using test::windowsOf;

// The place of `window` in the stacking order of the root's children, counted from the bottom:
// that of its top-level ancestor (a window manager's frame holds a managed window); -1 when it
// is not on the screen.
int stackingPlace(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    Window topLevel = window;
    int place = -1;
    for (;;) {
        Window parent = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, topLevel, &up, &parent, &children, &count)) {
            topLevel = 0;
            break;
        }
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        topLevel = parent;
    }
    Window up = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (topLevel && XQueryTree(display, root, &up, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == topLevel) place = static_cast<int>(i);
        }
    }
    if (children) XFree(children);
    XCloseDisplay(display);
    return place;
}

// `quillop` as a person starts it in their session, with a home of its own.
class X11QuillopTest : public ::testing::TestWithParam<TextApp::Kind> {
  protected:
    void SetUp() override {
        test::requireTestDesktop();
        home = test::outputDirectory() / ("quillop-home-" + std::to_string(getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "config");
        PreferencesStore preferences(home / "config/com.quillop.Quillop.plist");
        // The test desktop has no network, and an automatic update check that fails to find its
        // host at start disturbs the focus these tests follow; the checks have tests of their own.
        preferences.set("check-for-updates-automatically", PropertyValue(false));
        preferences.set(StoredNamedHotKeys::namedHotKeyStorageKey("toggle"),
                        PropertyValue(encodeStoredCombination(
                            {KeyCode::e, ModifierFlags::command | ModifierFlags::shift})));
        if (disabled) {
            preferences.set("disabled-bundle-paths",
                            PropertyValue(PropertyValue::Array{
                                PropertyValue(TextApp::desktopEntryPath(GetParam()).string())}));
        }
        app = std::make_unique<TextApp>(GetParam());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        // The tests read the picker's results as a screen reader does.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        quillop.setProcessEnvironment(environment);
        quillop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        quillop.start(QUILLOP_EXECUTABLE, {});
        ASSERT_TRUE(quillop.waitForStarted(5000));
        // Set up ends with the accessibility enabler's first line; the settings window opens at
        // every start. Then the user goes back to typing.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                printed += quillop.readAllStandardOutput().toStdString();
                return printed.find("AXEnablerService: ") != std::string::npos &&
                       !windowsOf(quillop.processId()).empty();
            },
            std::chrono::seconds(90)));
        for (const auto& window : windowsOf(quillop.processId())) {
            before.push_back(window.window);
            // Busy with its set-up, Quillop sees the keys typed meanwhile only later, after the
            // application has taken them: a person's first trigger comes once the window is up.
            ASSERT_TRUE(test::waitForClientToCatchUp(window.window));
        }
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindowPid() == quillop.processId(); }))
            << "the settings window takes the focus when it opens";
        app->activate();
        ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == app->pid(); }));
    }
    void TearDown() override {
        // Who had the keyboard, and what Quillop said it matched and did, tell why a state
        // never came.
        if (HasFailure()) {
            std::cerr << "Active window of process " << test::activeWindowPid()
                      << ", keyboard focus in process " << test::focusedPid() << "; Quillop is "
                      << quillop.processId() << ", the application " << (app ? app->pid() : 0)
                      << "\n";
        }
        quillop.terminate();
        if (!quillop.waitForFinished(5000)) quillop.kill();
        quillop.waitForFinished(3000);
        if (HasFailure()) {
            std::cerr << printed + quillop.readAllStandardOutput().toStdString() << std::endl;
        }
        app.reset();
    }

    // A window of Quillop's that was not there after the start.
    std::optional<ScreenWindow> picker() const {
        for (const auto& window : windowsOf(quillop.processId())) {
            if (std::find(before.begin(), before.end(), window.window) == before.end()) {
                return window;
            }
        }
        return std::nullopt;
    }

    bool disabled = false;
    std::string printed;
    std::vector<unsigned long> before;
    std::filesystem::path home;
    std::unique_ptr<TextApp> app;
    QProcess quillop;
    test::Typist typist;
};

TEST_P(X11QuillopTest, TheTriggerOpensThePickerBelowTheCaretAndAClickOutsideClosesIt) {
    typist.type("Hi \\t");
    ASSERT_TRUE(app->waitForText("Hi \\t"));
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }))
        << "no picker window of quillop appeared";
    typist.type("h");
    ASSERT_TRUE(app->waitForText("Hi \\th")) << "the picker takes no focus";
    const auto shown = *picker();
    EXPECT_EQ(test::activeWindowPid(), app->pid());
    // The window's top edge hangs just below the text line.
    const auto windows = windowsOf(app->pid());
    ASSERT_FALSE(windows.empty());
    EXPECT_GT(shown.y, windows.front().y);
    EXPECT_LT(shown.y, windows.front().y + 60);

    typist.click(windows.front().x + 600, windows.front().y + 280);
    EXPECT_TRUE(test::waitUntil([&] { return !picker(); })) << "a click outside closes it";
}

TEST_P(X11QuillopTest, ThePickerStaysAboveTheApplicationWhichKeepsTheFocus) {
    typist.type("\\s");
    ASSERT_TRUE(app->waitForText("\\s"));
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    const auto shown = *picker();
    EXPECT_GT(stackingPlace(shown.window), stackingPlace(app->window()));
    EXPECT_EQ(test::focusedPid(), app->pid());
    EXPECT_EQ(test::activeWindowPid(), app->pid());

    // The application raised once more, as a click on its title bar raises it, with the picker
    // still open: the picker stays above it and the typing still reaches the application.
    app->activate();
    typist.type("m");
    ASSERT_TRUE(app->waitForText("\\sm")) << "the picker takes no focus";
    if (const auto still = picker()) {
        EXPECT_GT(stackingPlace(still->window), stackingPlace(app->window()));
    }
    EXPECT_EQ(test::focusedPid(), app->pid());
    EXPECT_EQ(test::activeWindowPid(), app->pid());

    // Closed and opened again, in the window the first picker left: the same as the first.
    typist.tap(Evdev::escape);
    ASSERT_TRUE(test::waitUntil([&] { return !picker(); }));
    typist.type(" \\s");
    ASSERT_TRUE(app->waitForText("\\sm \\s"));
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    EXPECT_GT(stackingPlace(picker()->window), stackingPlace(app->window()));
    typist.type("m");
    ASSERT_TRUE(app->waitForText("\\sm \\sm")) << "the picker opened again takes no focus";
    EXPECT_EQ(test::focusedPid(), app->pid());
    EXPECT_EQ(test::activeWindowPid(), app->pid());
}

TEST_P(X11QuillopTest, TheToggleHotKeyOpensThePickerAndReachesNoApplication) {
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    // Pressed again, it closes the picker.
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    EXPECT_TRUE(test::waitUntil([&] { return !picker(); }));
    // A key typed after both reaches the application after them.
    app->activate();
    ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == app->pid(); }));
    typist.type("x");
    EXPECT_TRUE(app->waitForText("x")) << app->text();
}

// 👍, one code point and two UTF-16 units.
const std::string thumbsUp = "\xF0\x9F\x91\x8D";

// The caret after `text` as the toolkit counts.
long caretAfter(TextApp::Kind kind, const std::string& text) {
    const QString counted = QString::fromStdString(text);
    return kind == TextApp::Kind::qt ? counted.size() : static_cast<long>(counted.toUcs4().size());
}

TEST_P(X11QuillopTest, ReturnPutsTheEmojiWhereTheTriggerAndNameStoodAndKeepsTheClipboard) {
    QGuiApplication::clipboard()->setText("kept text");
    ASSERT_TRUE(test::waitForClipboardText("kept text"));
    typist.type("Hi \\thu");
    ASSERT_TRUE(app->waitForText("Hi \\thu"));
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    // The search runs off the main thread.
    ASSERT_TRUE(
        test::waitUntil([&] { return test::showsFirstCell(quillop.processId(), "thumbs up"); }));
    if (GetParam() == TextApp::Kind::gtk) {
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(QString::fromStdString(
            (test::outputDirectory() / "x11-quillop-gtk-picker.png").string())));
    }
    typist.tap(Evdev::returnKey);
    ASSERT_TRUE(app->waitForText("Hi " + thumbsUp)) << app->text();
    EXPECT_EQ(app->caret(), caretAfter(GetParam(), "Hi " + thumbsUp));
    EXPECT_TRUE(test::waitUntil([&] { return !picker(); }));
    EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::clipboard()->text() == "kept text"; }))
        << QGuiApplication::clipboard()->text().toStdString();

    // The double trigger lists the recently used emoji first; an image on the clipboard stays.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    ASSERT_TRUE(
        test::waitForClipboard("image/png", [](const std::string& png) { return !png.empty(); }));
    typist.type(" \\\\");
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    ASSERT_TRUE(
        test::waitUntil([&] { return test::showsFirstCell(quillop.processId(), "thumbs up"); }));
    typist.tap(Evdev::returnKey);
    ASSERT_TRUE(app->waitForText("Hi " + thumbsUp + " " + thumbsUp)) << app->text();
    EXPECT_TRUE(test::waitUntil([] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasImage();
    }));
}

// An editor held (as a loaded machine holds it) until long after Quillop's half-second restore
// would have come handles the Ctrl+V only then: it pastes the emoji, and the clipboard comes
// back after that.
TEST_P(X11QuillopTest, AnEditorThatPastesLateGetsTheEmojiAndThenTheClipboardComesBack) {
    QGuiApplication::clipboard()->setText("kept text");
    ASSERT_TRUE(test::waitForClipboardText("kept text"));
    typist.type("Hi \\thu");
    ASSERT_TRUE(app->waitForText("Hi \\thu"));
    ASSERT_TRUE(
        test::waitUntil([&] { return test::showsFirstCell(quillop.processId(), "thumbs up"); }));
    const auto pid = static_cast<pid_t>(app->pid());
    kill(pid, SIGSTOP);
    typist.tap(Evdev::returnKey);
    // The emoji is on the clipboard once it offers the transient marker; its list of targets
    // reads no data.
    const bool pasted = test::waitForClipboardTarget("org.nspasteboard.TransientType");
    // Held on for twice the restore delay, and until Quillop, answering a ping, has run its
    // event loop after that, so its restore came due while the editor had not read.
    QElapsedTimer held;
    held.start();
    const bool late = pasted && test::waitUntil([&] { return held.elapsed() >= 1000; }) &&
                      test::waitForClientToCatchUp(before.front());
    kill(pid, SIGCONT);
    ASSERT_TRUE(pasted) << "no paste came";
    ASSERT_TRUE(late);
    ASSERT_TRUE(app->waitForText("Hi " + thumbsUp)) << app->text();
    EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::clipboard()->text() == "kept text"; }))
        << QGuiApplication::clipboard()->text().toStdString();
}

TEST_P(X11QuillopTest, EscapeClosesThePickerAndTheToggleOpensOneWhoseFieldTakesTheTyping) {
    typist.type("\\thu");
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    typist.tap(Evdev::escape);
    EXPECT_TRUE(test::waitUntil([&] { return !picker(); }));

    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == quillop.processId(); }))
        << "the focused picker takes the keyboard";
    typist.type("thu");
    ASSERT_TRUE(test::waitUntil([&] {
        return test::showsFirstCell(quillop.processId(), "thumbs up");
    })) << "the typing goes to the picker's field";
    EXPECT_EQ(app->text(), "\\thu") << "and neither it nor Escape reached the application";
    typist.tap(Evdev::returnKey);
    ASSERT_TRUE(app->waitForText("\\thu" + thumbsUp)) << app->text();
    ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == app->pid(); }));

    // The trigger after the focused picker opens one that takes no focus again.
    typist.type("\\s");
    ASSERT_TRUE(test::waitUntil([&] { return picker().has_value(); }));
    typist.type("m");
    ASSERT_TRUE(app->waitForText("\\thu" + thumbsUp + "\\sm")) << app->text();
    EXPECT_EQ(test::focusedPid(), app->pid());
}

class X11DisabledQuillopTest : public X11QuillopTest {
  protected:
    void SetUp() override {
        disabled = true;
        X11QuillopTest::SetUp();
    }
};

TEST_P(X11DisabledQuillopTest, ADisabledApplicationNeverOpensThePicker) {
    typist.type("\\thu \\\\");
    ASSERT_TRUE(app->waitForText("\\thu \\\\")) << app->text();
    // Quillop takes its keys in order: the toggle opens a picker only if none is open.
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    EXPECT_TRUE(test::waitUntil([&] { return picker().has_value(); }))
        << "a trigger had opened the picker, and the toggle closed it";
}

const auto toolkitName = [](const auto& info) {
    return info.param == TextApp::Kind::gtk ? "Gtk" : "Qt";
};
INSTANTIATE_TEST_SUITE_P(Toolkits, X11QuillopTest,
                         ::testing::Values(TextApp::Kind::gtk, TextApp::Kind::qt), toolkitName);
INSTANTIATE_TEST_SUITE_P(Toolkits, X11DisabledQuillopTest,
                         ::testing::Values(TextApp::Kind::gtk, TextApp::Kind::qt), toolkitName);

}  // namespace
}  // namespace quillop
