/*
 * Tests the X11 backend against a live test desktop: a Typist injects keys and clicks, real GTK
 * and Qt text applications (TextApp) receive them, and each test checks what reaches the
 * applications, the global and local event monitors, the hot key actions, the workspace, the
 * single-instance hand-over and the AT-SPI accessibility interface. Every test gets a newly
 * connected backend that writes to a CapturingLog, so log lines can be checked as well as
 * behaviour. Input arrives asynchronously, so results are read through test::waitUntil or
 * TextApp::waitForText and not straight after the keys are typed. recordGlobal must be called
 * before the typing it is meant to record, because the monitor only appends events to `seen` from
 * the moment it is added.
 */
#include "platform/x11/x11_backend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <vector>

#include "platform/accessibility.h"
#include "platform/event.h"
#include "platform/key_codes.h"
#include "platform/log.h"
#include "platform/pasteboard.h"
#include "platform/qt/qt_pasteboard.h"
#include "platform/x11/atspi_accessibility.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_monitors.h"
#include "platform/x11/x11_event_poster.h"
#include "platform/x11/x11_hot_key_actions.h"
#include "platform/x11/x11_single_instance.h"
#include "platform/x11/x11_workspace.h"
#include "x11_test_support.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib.h>

namespace quillop {
namespace {

using namespace std::chrono_literals;
namespace Evdev = test::Evdev;
using test::TextApp;

// The members are destroyed in reverse order of declaration: typist, seen, monitor, backend, then
// log. So a monitor subscription is released before the backend it was added to, and the backend
// before the log it writes to.
class X11BackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::requireTestDesktop();
        backend = X11Backend::connect(log);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // backend.
        ASSERT_TRUE(backend);
    }

    // The subscription is kept in `monitor` so it stays in place until the test ends; calling this
    // again replaces and releases the earlier monitor. The copy of `seen` it returns is taken at
    // the moment of adding, and callers read `seen` later instead.
    std::vector<Event> recordGlobal(EventMask mask) {
        monitor = backend->eventMonitors().addGlobalMonitor(
            mask, [this](const Event& event) { seen.push_back(event); });
        return seen;
    }
    // This is a substring match over every captured message, so logged("no longer frontmost") is
    // true if any entry contains that phrase anywhere.
    bool logged(const std::string& part) const {
        const auto entries = log.entries();
        return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& entry) {
            return entry.message.find(part) != std::string::npos;
        });
    }
    // Sends a press, then a release with the same flags, to the given process. Both are non-fatal
    // checks, so a failed press still lets the release be tried.
    void post(const TextApp& app, std::uint16_t keyCode, std::uint64_t flags) {
        auto& poster = backend->eventPoster();
        const auto pid = static_cast<std::int32_t>(app.pid());
        EXPECT_TRUE(poster.postKeyboardEvent(pid, keyCode, true, flags));
        EXPECT_TRUE(poster.postKeyboardEvent(pid, keyCode, false, flags));
    }

    CapturingLog log;
    std::unique_ptr<X11Backend> backend;
    std::unique_ptr<Subscription> monitor;
    std::vector<Event> seen;
    test::Typist typist;
};

TEST_F(X11BackendTest, GlobalMonitorsSeeTypingWithCharactersAndModifierFlags) {
    TextApp app(TextApp::Kind::gtk);
    // Key-up events are left out of the mask, so only presses and modifier changes are recorded.
    recordGlobal(eventMaskOf(EventType::keyDown) | eventMaskOf(EventType::flagsChanged));
    // With the Ctrl release, the three calls yield eight events: backslash, a, Shift down, A,
    // Shift up, Ctrl down, a with the command flag, and Ctrl up.
    typist.type("\\a");
    typist.chord({Evdev::leftShift}, Evdev::a);
    typist.chord({Evdev::leftCtrl}, Evdev::a);
    ASSERT_TRUE(app.waitForText("\\aA"));
    // Waiting for seven events covers every expected entry; the size check below also counts the
    // eighth.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() >= 7; }));

    struct Expected {
        EventType type;
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::string characters;
    };
    const std::vector<Expected> expected{
        {EventType::keyDown, KeyCode::backslash, 0, "\\"},
        {EventType::keyDown, KeyCode::a, 0, "a"},
        {EventType::flagsChanged, KeyCode::shift, ModifierFlags::shift, ""},
        {EventType::keyDown, KeyCode::a, ModifierFlags::shift, "A"},
        {EventType::flagsChanged, KeyCode::shift, 0, ""},
        {EventType::flagsChanged, KeyCode::command, ModifierFlags::command, ""},
        // Command changes no character, as on the desktop the vocabulary comes from.
        {EventType::keyDown, KeyCode::a, ModifierFlags::command, "a"},
    };
    ASSERT_EQ(seen.size(), expected.size() + 1);  // and the release of Ctrl
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, expected[i].type);
        EXPECT_EQ(seen[i].keyCode, expected[i].keyCode);
        EXPECT_EQ(seen[i].modifierFlags, expected[i].flags);
        EXPECT_EQ(seen[i].characters, expected[i].characters);
    }
    // Shift is not ignored here either: the shifted press reports "A" in both character fields.
    EXPECT_EQ(seen[3].charactersIgnoringModifiers, "A");
    // The last event is the Ctrl release, so no modifier flags remain set.
    EXPECT_EQ(seen.back().modifierFlags, 0u);
}

TEST_F(X11BackendTest, PostedKeysReachTheFrontmostAppButNoMonitorAndIgnoreHeldModifiers) {
    TextApp app(TextApp::Kind::gtk);
    recordGlobal(eventMaskOf(EventType::keyDown) | eventMaskOf(EventType::keyUp) |
                 eventMaskOf(EventType::flagsChanged));
    typist.type("ab");
    ASSERT_TRUE(app.waitForText("ab"));
    // Clears the events from typing "ab", so only the events that follow are counted.
    seen.clear();
    // True once any flagsChanged event shows Shift in the given state, for example true for down
    // after the user presses Shift.
    const auto shiftSeen = [&](bool down) {
        return std::any_of(seen.begin(), seen.end(), [&](const Event& event) {
            return event.type == EventType::flagsChanged &&
                   ((event.modifierFlags & ModifierFlags::shift) != 0) == down;
        });
    };

    // The posted Delete removes the "b", which leaves "a".
    post(app, KeyCode::deleteKey, 0);
    ASSERT_TRUE(app.waitForText("a"));
    // A Shift the user holds is let go around the posted key and held again after it.
    typist.key(Evdev::leftShift, true);
    ASSERT_TRUE(test::waitUntil([&] { return shiftSeen(true); }));
    // This is posted without flags while Shift is held. The result "aa" rather than "aA" shows
    // that the held Shift did not reach the application.
    post(app, KeyCode::a, 0);
    ASSERT_TRUE(app.waitForText("aa"));
    // The posted keys come on a connection of their own: the server may take the user's next
    // key before the posted press that holds Shift again.
    ASSERT_TRUE(test::waitUntil([&] { return typist.held(Evdev::leftShift); }));
    typist.tap(Evdev::a);
    typist.key(Evdev::leftShift, false);
    ASSERT_TRUE(app.waitForText("aaA"));
    ASSERT_TRUE(test::waitUntil([&] { return shiftSeen(false); }));

    // The text is set from this test process. Waiting until it can be read back makes sure the
    // paste below finds it.
    QGuiApplication::clipboard()->setText("xyz");
    ASSERT_TRUE(test::waitForClipboardText("xyz"));
    // The command flag is sent as Ctrl, so this is a Ctrl+V paste. None of the three posted keys
    // appears among the monitor's events checked below.
    post(app, KeyCode::v, ModifierFlags::command);
    ASSERT_TRUE(app.waitForText("aaAxyz"));

    // Only the press and release of the typed "a" are left, because posted keys reach no monitor.
    std::vector<std::uint16_t> keys;
    for (const auto& event : seen) {
        if (event.type != EventType::flagsChanged) keys.push_back(event.keyCode);
    }
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{KeyCode::a, KeyCode::a}));
}

// Qt's X11 clipboard asks the data it owns for a format only when another client requests that
// format: the pasteboard sees the read, and a client that only lists the targets, as one does
// to see whether it can paste, reads nothing.
TEST_F(X11BackendTest, ThePasteboardSeesAnotherClientReadItsText) {
    using ReadState = Pasteboard::ReadState;
    QtPasteboard pasteboard;
    int reads = 0;
    const auto observation = pasteboard.observeReads([&] { ++reads; });
    // The second type only marks the data. Its name appears among the targets, which lets the test
    // see that the data is offered without reading it.
    pasteboard.declareTypes({Pasteboard::stringType, "org.nspasteboard.TransientType"});
    pasteboard.setData("\xF0\x9F\x8D\x95", Pasteboard::stringType);
    // Waiting for the target only lists the targets, so the state is still unread and the read
    // counter stays at zero.
    ASSERT_TRUE(test::waitForClipboardTarget("org.nspasteboard.TransientType"));
    EXPECT_EQ(pasteboard.readState(), ReadState::unread);
    EXPECT_EQ(reads, 0);
    // Reading the text is a real request for the format, and the pasteboard notices it.
    ASSERT_TRUE(test::waitForClipboardText("\xF0\x9F\x8D\x95"));
    EXPECT_EQ(pasteboard.readState(), ReadState::read);
    EXPECT_GE(reads, 1);

    // Another client takes the clipboard: the pasteboard no longer holds its data.
    Display* display = XOpenDisplay(nullptr);
    const Window owner =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), owner, CurrentTime);
    // XFlush sends the ownership request without waiting for a reply; the wait below watches for
    // the effect.
    XFlush(display);
    EXPECT_TRUE(test::waitUntil([&] { return pasteboard.readState() == ReadState::unknown; }));
    XDestroyWindow(display, owner);
    XCloseDisplay(display);
}

TEST_F(X11BackendTest, APostForAProcessNoLongerFrontmostIsDropped) {
    TextApp app(TextApp::Kind::gtk);
    typist.type("ab");
    ASSERT_TRUE(app.waitForText("ab"));
    // A process id well above the app's, used as a process that is not the frontmost one.
    const auto other = static_cast<std::int32_t>(app.pid() + 100000);
    // The post still reports success. The drop shows only in the log line checked at the end.
    EXPECT_TRUE(backend->eventPoster().postKeyboardEvent(other, KeyCode::deleteKey, true, 0));
    EXPECT_TRUE(backend->eventPoster().postKeyboardEvent(other, KeyCode::deleteKey, false, 0));
    // A key posted after it on the same connection comes after it.
    post(app, KeyCode::c, 0);
    // If the Delete had reached the app, the text would be "ac". "abc" shows it was dropped while
    // the key after it got through.
    ASSERT_TRUE(app.waitForText("abc")) << app.text();
    EXPECT_TRUE(logged("no longer frontmost"));
}

TEST_F(X11BackendTest, AHotKeyTakesItsCombinationAlsoWithCapsLockOn) {
    TextApp app(TextApp::Kind::gtk);
    recordGlobal(eventMaskOf(EventType::keyDown));
    int presses = 0;
    // The command and shift flags are typed as Ctrl and Shift.
    auto action = std::make_shared<HotKeyAction>(HotKeyAction{
        KeyCode::e, ModifierFlags::command | ModifierFlags::shift, [&](const Event& event) {
            EXPECT_EQ(event.keyCode, KeyCode::e);
            ++presses;
            return true;
        }});
    ASSERT_TRUE(backend->hotKeyActions().add(action));
    // Adding the same action a second time also succeeds. The press count below still moves from
    // one to two across the two chords.
    ASSERT_TRUE(backend->hotKeyActions().add(action));

    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    ASSERT_TRUE(test::waitUntil([&] { return presses == 1; }));
    // Turns Caps Lock on, and the tap further down turns it off again. The combination must match
    // with Caps Lock in either state.
    typist.tap(Evdev::capsLock);
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    ASSERT_TRUE(test::waitUntil([&] { return presses == 2; }));
    typist.tap(Evdev::capsLock);
    // Without Shift the combination is another one, and goes on as usual.
    typist.type("x");
    ASSERT_TRUE(app.waitForText("x"));
    // Neither taken press of E reached the global monitor.
    for (const auto& event : seen) EXPECT_NE(event.keyCode, KeyCode::e);
    seen.clear();

    // After removal, the chord is no longer taken. Since events arrive in the order typed, the "y"
    // arriving means the chord has already been handled without calling the action.
    backend->hotKeyActions().remove(action);
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    // The backend sees the keys in the order they were typed.
    typist.type("y");
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty() && seen.back().characters == "y"; }));
    EXPECT_EQ(presses, 2);
}

TEST_F(X11BackendTest, APressNoHotKeyTakesReachesTheAppAndTheMonitors) {
    TextApp app(TextApp::Kind::gtk);
    recordGlobal(eventMaskOf(EventType::keyDown));
    int asked = 0;
    // An action that returns false declines the press.
    auto declining = std::make_shared<HotKeyAction>(HotKeyAction{KeyCode::x, 0, [&](const Event&) {
                                                                     ++asked;
                                                                     return false;
                                                                 }});
    ASSERT_TRUE(backend->hotKeyActions().add(declining));
    typist.type("x");
    ASSERT_TRUE(app.waitForText("x"));
    // The action is asked exactly once, and the same press still reaches both the app and the
    // monitor.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].characters, "x");
    backend->hotKeyActions().remove(declining);
}

TEST_F(X11BackendTest, AGrabAnotherClientHoldsIsRefusedWithALogLine) {
    Display* other = XOpenDisplay(nullptr);
    // X key codes are the evdev codes plus 8, so this is the X key code for T.
    const int t = Evdev::t + 8;
    XGrabKey(other, t, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    // XSync waits until the server has processed the grab, so the grab is in place before Quillop
    // tries its own.
    XSync(other, False);
    // Command and option are Ctrl and Alt (Mod1Mask), the same combination the other client
    // grabbed.
    auto action = std::make_shared<HotKeyAction>(
        HotKeyAction{KeyCode::t, ModifierFlags::command | ModifierFlags::option,
                     [](const Event&) { return true; }});
    EXPECT_FALSE(backend->hotKeyActions().add(action));
    EXPECT_TRUE(logged("another application holds it"));

    // Added together with others, only that one is refused; the others hold their combination.
    int presses = 0;
    auto first = std::make_shared<HotKeyAction>(
        HotKeyAction{KeyCode::e, ModifierFlags::command | ModifierFlags::shift, [&](const Event&) {
                         ++presses;
                         return true;
                     }});
    // A copy with the same combination and its own pointer.
    auto sameCombination = std::make_shared<HotKeyAction>(*first);
    // addAll returns one result per action, in order: only the combination that is already grabbed
    // fails.
    EXPECT_EQ(backend->hotKeyActions().addAll({first, action, sameCombination}),
              (std::vector<bool>{true, false, true}));
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    ASSERT_TRUE(test::waitUntil([&] { return presses == 1; }));
    backend->hotKeyActions().remove(first);
    backend->hotKeyActions().remove(sameCombination);
    // Closing the other connection releases its grab.
    XCloseDisplay(other);
}

TEST_F(X11BackendTest, TheWorkspaceFollowsTheActiveWindowButNeverQuillopsOwn) {
    std::vector<RunningApplication> activations;
    // Each activation the workspace reports is recorded in order.
    auto observer = backend->workspace().observeActivations(
        [&](const RunningApplication& app) { activations.push_back(app); });
    TextApp gtk(TextApp::Kind::gtk);
    ASSERT_TRUE(test::waitUntil(
        [&] { return !activations.empty() && activations.back().processIdentifier == gtk.pid(); }));
    activations.clear();
    auto frontmost = backend->workspace().frontmostApplication();
    ASSERT_TRUE(frontmost);
    EXPECT_EQ(frontmost->processIdentifier, gtk.pid());
    // The identifier, name and bundle path all come from the app's desktop entry.
    EXPECT_EQ(frontmost->bundleIdentifier, "com.quillop.TestGtkText");
    EXPECT_EQ(frontmost->localizedName, "Quillop GTK Test");
    ASSERT_TRUE(frontmost->bundleURL);
    EXPECT_EQ(frontmost->bundleURL->path(), TextApp::desktopEntryPath(TextApp::Kind::gtk).string());

    TextApp qt(TextApp::Kind::qt);
    ASSERT_TRUE(test::waitUntil([&] { return !activations.empty(); }));
    EXPECT_EQ(activations[0].processIdentifier, qt.pid());
    EXPECT_EQ(activations[0].bundleIdentifier, "com.quillop.TestQtText");

    // A window of this test process, which counts as Quillop's own.
    QWidget own;
    own.resize(200, 100);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(test::waitUntil([] { return test::activeWindowPid() == getpid(); }));
    // Activating Quillop's own window leaves the Qt app as the frontmost one.
    EXPECT_EQ(backend->workspace().frontmostApplication()->processIdentifier, qt.pid());

    // The next activation is reported after any for Quillop's own window would have been.
    gtk.activate();
    ASSERT_TRUE(test::waitUntil([&] { return activations.size() >= 2; }));
    // Exactly two activations are reported, the Qt app and then GTK; none is reported for the own
    // window in between.
    EXPECT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[1].processIdentifier, gtk.pid());
}

TEST_F(X11BackendTest, QuillopsOwnWindowsReachTheLocalMonitorsOnly) {
    TextApp app(TextApp::Kind::gtk);
    recordGlobal(eventMaskOf(EventType::keyDown) | eventMaskOf(EventType::leftMouseDown));
    std::vector<Event> local;
    // A local monitor that returns nullopt swallows the event. Here "b" is swallowed, so the line
    // edit keeps only "a", while the monitor still records both presses.
    auto localMonitor = backend->eventMonitors().addLocalMonitor(
        eventMaskOf(EventType::keyDown), [&](const Event& event) -> std::optional<Event> {
            local.push_back(event);
            if (event.keyCode == KeyCode::b) return std::nullopt;
            return event;
        });
    ASSERT_TRUE(localMonitor);

    QLineEdit own;
    own.setGeometry(700, 400, 200, 40);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(test::waitUntil(
        [&] { return own.hasFocus() && own.isActiveWindow() && test::focusedPid() == getpid(); }));
    typist.type("ab");
    ASSERT_TRUE(test::waitUntil([&] { return local.size() == 2; }));
    EXPECT_EQ(own.text(), "a");
    EXPECT_EQ(local[0].characters, "a");
    // A click on Quillop's window is not outside; one on the other application's is.
    const QPoint inside = own.mapToGlobal(own.rect().center());
    typist.click(inside.x(), inside.y());

    // The backend sees the clicks in order: the outside one is the first it reports.
    app.activate();
    typist.click(200, 200);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }));
    // The typing into the own window and the click inside it reach no global monitor.
    ASSERT_EQ(seen.size(), 1u) << "the typing and the click inside reach no global monitor";
    EXPECT_EQ(seen.back().type, EventType::leftMouseDown);
    EXPECT_EQ(seen.back().locationInWindow.x, 200);
    // The reported y is 800 minus the click's y of 200, so it runs opposite to X's axis, which
    // counts down from the top.
    EXPECT_EQ(seen.back().locationInWindow.y, 800 - 200);
}

TEST_F(X11BackendTest, ASecondInstanceHandsOverToTheFirst) {
    // The process id in the name keeps concurrent runs from sharing an instance name.
    const std::string name = X11SingleInstance::nameForDisplay("test-" + std::to_string(getpid()));
    int reopened = 0;
    X11SingleInstance first(name);
    // false means the first instance found no other instance and now listens; its callback counts
    // hand-overs.
    EXPECT_FALSE(first.handOver([&] { ++reopened; }));
    X11SingleInstance second(name);
    // true means the second instance handed over to the first; its own callback must never run.
    EXPECT_TRUE(second.handOver([] { FAIL() << "the second instance must not listen"; }));
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
}

TEST_F(X11BackendTest, ThePermissionIsTheAccessibilityBusAndItsPromptSwitchesItOn) {
    auto& ax = backend->accessibility();
    // The bus is switched off first, so the prompt below has something to switch on.
    ASSERT_TRUE(AtspiAccessibility::setBusEnabled(false));
    EXPECT_FALSE(ax.isProcessTrusted(false));
    // Asking with the prompt returns the state before the prompt and switches the bus on, so the
    // next check without a prompt is true.
    EXPECT_FALSE(ax.isProcessTrusted(true)) << "the answer is the state before the prompt";
    EXPECT_TRUE(ax.isProcessTrusted(false));
    EXPECT_EQ(AtspiAccessibility::busEnabled(), true);
    // The test desktop has none of the desktops' settings programs.
    const auto page =
        Url::parse("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    EXPECT_FALSE(backend->workspace().openUrl(*page));
}

// The same tests run once per toolkit, with the kind of app as the parameter.
class AtspiTest : public X11BackendTest, public ::testing::WithParamInterface<TextApp::Kind> {};

TEST_P(AtspiTest, ReadsTheFocusedTextInUtf16Units) {
    TextApp app(GetParam());
    auto& ax = backend->accessibility();
    EXPECT_TRUE(ax.isProcessTrusted(false));
    // A negative time-out is refused; 0.5 seconds is accepted.
    EXPECT_EQ(ax.setMessagingTimeout(ax.createSystemWide(), -1), AXError::illegalArgument);
    EXPECT_EQ(ax.setMessagingTimeout(ax.createSystemWide(), 0.5f), AXError::success);

    // An emoji outside the Basic Multilingual Plane: one code point, two UTF-16 units.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\xF0\x9F\x98\x80y"));
    ASSERT_TRUE(test::waitForClipboardText("x\xF0\x9F\x98\x80y"));
    typist.chord({Evdev::leftCtrl}, Evdev::v);
    // The caret ends after "x" (one unit), the emoji (two) and "y" (one), so at UTF-16 offset 4.
    ASSERT_TRUE(app.waitForText("x\xF0\x9F\x98\x80y"));

    const auto application = ax.createApplication(static_cast<std::int32_t>(app.pid()));
    EXPECT_EQ(ax.setAttributeValue(application, "AXManualAccessibility", AXObject(true)),
              AXError::success);
    auto window = ax.copyAttributeValue(application, "AXFocusedWindow");
    ASSERT_EQ(window.error, AXError::success);
    const auto* windowElement = window.value->getIf<AXUIElement>();
    ASSERT_TRUE(windowElement);
    // The results come back in the order asked: index 0 is the role, 2 the size and 3 the subrole.
    auto windowAttributes = ax.copyMultipleAttributeValues(
        *windowElement, {"AXRole", "AXPosition", "AXSize", "AXSubrole"}, false);
    ASSERT_TRUE(windowAttributes.values);
    EXPECT_EQ(*(*windowAttributes.values)[0].getIf<std::string>(), "AXWindow");
    EXPECT_EQ(*(*windowAttributes.values)[3].getIf<std::string>(), "AXStandardWindow");
    Size windowSize;
    ASSERT_TRUE((*windowAttributes.values)[2].getIf<AXValue>()->getValue(windowSize));
    // The Qt app sizes its window 640 wide.
    EXPECT_GE(windowSize.width, 600);

    auto focused = ax.copyAttributeValue(ax.createSystemWide(), "AXFocusedUIElement");
    ASSERT_EQ(focused.error, AXError::success);
    const AXUIElement element = *focused.value->getIf<AXUIElement>();
    EXPECT_EQ(element.pid(), app.pid());
    auto values = ax.copyMultipleAttributeValues(
        element,
        {"AXRole", "AXPosition", "AXSize", "AXSubrole", "AXSelectedText", "AXSelectedTextRange"},
        false);
    ASSERT_TRUE(values.values);
    const auto& list = *values.values;
    EXPECT_EQ(*list[0].getIf<std::string>(), "AXTextArea");
    Range selection;
    ASSERT_TRUE(list[5].getIf<AXValue>()->getValue(selection));
    // This is location 4 with length 0: a caret after all four units with nothing selected, which
    // is why the selected text is empty.
    EXPECT_EQ(selection, (Range{4, 0}));
    EXPECT_EQ(*list[4].getIf<std::string>(), "");

    const auto bounds = [&](Range range) {
        return ax.copyParameterizedAttributeValue(element, "AXBoundsForRange",
                                                  AXObject(AXValue::create(range)));
    };
    Rect emoji, last, caret;
    // The emoji covers units 1 and 2, and "y" covers unit 3.
    ASSERT_TRUE(bounds({1, 2}).value->getIf<AXValue>()->getValue(emoji));
    ASSERT_TRUE(bounds({3, 1}).value->getIf<AXValue>()->getValue(last));
    ASSERT_TRUE(bounds({4, 0}).value->getIf<AXValue>()->getValue(caret));
    EXPECT_GT(emoji.size.width, 0);
    EXPECT_GT(last.size.width, 0);
    EXPECT_GT(last.origin.x, emoji.origin.x);
    // An empty range at the end has no width, and its x is the right edge of "y", within one
    // pixel.
    EXPECT_EQ(caret.size.width, 0);
    EXPECT_NEAR(caret.origin.x, last.origin.x + last.size.width, 1.0);
    // Ranges reaching past the four units, or starting before zero, are refused.
    EXPECT_EQ(bounds({4, 1}).error, AXError::illegalArgument);
    EXPECT_EQ(bounds({-1, 1}).error, AXError::illegalArgument);

    // The parent chain ends at the application element, the one made from the process.
    AXUIElement current = element;
    bool reachedWindow = false;
    // The climb stops at the first failed parent read, at most 30 steps up. The element it stops
    // on must be the application, with the focused window passed on the way.
    for (int depth = 0; depth < 30; ++depth) {
        auto parent = ax.copyAttributeValue(current, "AXParent");
        if (parent.error != AXError::success) break;
        current = *parent.value->getIf<AXUIElement>();
        reachedWindow = reachedWindow || current == *windowElement;
    }
    EXPECT_TRUE(reachedWindow);
    EXPECT_EQ(current, application);
}

// An application busy past the messaging time-out (held here) leaves the read of its windows
// unanswered: that is the interface's time-out error, not an application without a window, and
// the application's next answer gives the window again. A new application is waited for through
// libatspi's start-up time before its time-outs count.
TEST_F(X11BackendTest, AnUnansweredReadOfTheFocusedWindowFailsAndTheNextAnswerGivesIt) {
    TextApp app(TextApp::Kind::qt);
    auto& ax = backend->accessibility();
    // A 0.1-second time-out keeps the stopped app's unanswered read short.
    ASSERT_EQ(ax.setMessagingTimeout(ax.createSystemWide(), 0.1f), AXError::success);
    const auto pid = static_cast<std::int32_t>(app.pid());
    const auto application = ax.createApplication(pid);
    // A first answer shows the app is past its start-up before it is stopped.
    ASSERT_EQ(ax.copyAttributeValue(application, "AXFocusedWindow").error, AXError::success);
    // SIGSTOP holds the app so that it cannot answer.
    kill(pid, SIGSTOP);
    // The answers of the last turn of the main loop are not kept into the next.
    QCoreApplication::processEvents();
    const auto unanswered = ax.copyAttributeValue(application, "AXFocusedWindow");
    // The app is resumed right after the read, before the results are checked.
    kill(pid, SIGCONT);
    EXPECT_EQ(unanswered.error, AXError::cannotComplete);
    EXPECT_FALSE(unanswered.value);
    EXPECT_TRUE(test::waitUntil([&] {
        return ax.copyAttributeValue(application, "AXFocusedWindow").error == AXError::success;
    }));
}

// The reads of one stretch of work (an activation's) ask the application each thing once: with
// the application held, they are still answered. New input read from the X server ends that.
TEST_F(X11BackendTest, ReadsOfOneStretchOfWorkAreAnsweredOnceTillNewInputArrives) {
    TextApp app(TextApp::Kind::gtk);
    auto& ax = backend->accessibility();
    ASSERT_EQ(ax.setMessagingTimeout(ax.createSystemWide(), 0.1f), AXError::success);
    typist.type("abc");
    ASSERT_TRUE(app.waitForText("abc"));
    const auto pid = static_cast<std::int32_t>(app.pid());
    const auto application = ax.createApplication(pid);
    // The text's focus event may still be on its way: the search finds the element meanwhile.
    std::optional<AXUIElement> element;
    // Retries until the focused element reports its selection range.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto focused = ax.copyAttributeValue(ax.createSystemWide(), "AXFocusedUIElement");
        if (focused.error != AXError::success) return false;
        element = *focused.value->getIf<AXUIElement>();
        return ax.copyAttributeValue(*element, "AXSelectedTextRange").error == AXError::success;
    }));
    // True only if all three reads are answered and the caret sits after "abc", at {3, 0}.
    const auto read = [&] {
        const auto window = ax.copyAttributeValue(application, "AXFocusedWindow");
        const auto range = ax.copyAttributeValue(*element, "AXSelectedTextRange");
        const auto caret = ax.copyParameterizedAttributeValue(
            *element, "AXBoundsForRange", AXObject(AXValue::create(Range{3, 0})));
        Range selection;
        const bool answered = window.error == AXError::success && range.error == AXError::success &&
                              caret.error == AXError::success;
        return answered && range.value->getIf<AXValue>()->getValue(selection) &&
               selection == Range{3, 0};
    };
    ASSERT_TRUE(read());

    kill(pid, SIGSTOP);
    // While the app is held, the same three reads are answered from this stretch's earlier
    // answers.
    const bool heldAnswered = read();
    // A Shift tap is new input. sync makes the server deliver it, and dispatchPending lets the
    // backend take it in, which ends the stretch.
    typist.tap(Evdev::leftShift);
    backend->connection().sync();
    backend->connection().dispatchPending();
    const bool afterInputAnswered = read();
    // The app is resumed before the results are checked, so it is not left stopped.
    kill(pid, SIGCONT);
    EXPECT_TRUE(heldAnswered);
    EXPECT_FALSE(afterInputAnswered);
}

// Names the two instances Gtk and Qt after their parameter.
INSTANTIATE_TEST_SUITE_P(Toolkits, AtspiTest,
                         ::testing::Values(TextApp::Kind::gtk, TextApp::Kind::qt),
                         [](const auto& info) {
                             return info.param == TextApp::Kind::gtk ? "Gtk" : "Qt";
                         });

}  // namespace
}  // namespace quillop
