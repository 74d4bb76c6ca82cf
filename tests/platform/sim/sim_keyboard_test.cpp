/*
 * Tests SimKeyboard delivery on a SimDesktop, along with the US keyboard layout helpers that turn
 * text or key codes into key events. Without a key window, a press goes first to the matching
 * global monitors and then to the frontmost application, unless the hot-key handler takes it. With
 * a key window, a press goes through the local monitors, which may rewrite or swallow it, and then
 * to the window. RecordingApp and the monitors write to one journal, so each test checks the full
 * delivery order; the layout tests check the key code, the modifier flags and both character
 * strings.
 */
#include "platform/sim/sim_keyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/key_codes.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/us_keyboard_layout.h"
#include "platform/virtual_run_loop.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

// Records, in one journal shared with the monitors, what reached it.
class RecordingApp final : public SimApplication {
  public:
    // The name is used both as the application's name in its identity and as the prefix of each
    // journal entry.
    RecordingApp(std::string name, std::vector<std::string>& journal)
        : SimApplication({std::nullopt, std::nullopt, name}), name_(name), journal_(journal) {}
    void receiveKey(const Event& event) override {
        journal_.push_back(name_ + ":" + event.characters);
    }

  private:
    std::string name_;
    std::vector<std::string>& journal_;
};

class SimKeyboardTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    VirtualRunLoop runLoop;
    SimDesktop desktop{runLoop, directory.path()};
    SimEventMonitors monitors;
    SimKeyboard keyboard{desktop, monitors};
    std::vector<std::string> journal;
    // Launched but not frontmost; tests that expect it to receive keys activate it first.
    RecordingApp& editor = desktop.launch(std::make_unique<RecordingApp>("editor", journal));
};

TEST_F(SimKeyboardTest, GlobalMonitorsSeeAPressBeforeTheFrontmostApplication) {
    desktop.activate(editor);
    auto monitor = monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown), [&](const Event& e) {
        journal.push_back("monitor:" + e.characters);
    });
    // The string holds a backslash followed by "a", giving two presses, and each reaches the
    // monitor before the editor.
    keyboard.type("\\a");
    EXPECT_THAT(journal, ElementsAre("monitor:\\", "editor:\\", "monitor:a", "editor:a"));
}

TEST_F(SimKeyboardTest, AMonitorSeesOnlyTheTypesOfItsMaskAndNothingOnceRemoved) {
    desktop.activate(editor);
    auto mouse = monitors.addGlobalMonitor(eventMaskOf(EventType::mouseMoved),
                                           [&](const Event&) { journal.push_back("mouse"); });
    auto keys = monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                          [&](const Event&) { journal.push_back("keys"); });
    keyboard.type("x");
    // Resetting the subscription removes its monitor; the mouse monitor never matches keyDown but
    // stays registered, which leaves a count of 1.
    keys.reset();
    keyboard.type("y");
    EXPECT_THAT(journal, ElementsAre("keys", "editor:x", "editor:y"));
    EXPECT_EQ(monitors.globalMonitorCount(), 1u);
}

TEST_F(SimKeyboardTest, AMonitorMayRemoveItselfWhileHandlingAPress) {
    desktop.activate(editor);
    std::unique_ptr<Subscription> monitor;
    // The monitor resets its own subscription during its first call; dispatch must survive that
    // removal, and later presses must not reach it.
    monitor = monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown), [&](const Event&) {
        journal.push_back("once");
        monitor.reset();
    });
    keyboard.type("ab");
    EXPECT_THAT(journal, ElementsAre("once", "editor:a", "editor:b"));
}

TEST_F(SimKeyboardTest, AHotKeyTakesThePressAwayFromMonitorsAndApplication) {
    desktop.activate(editor);
    auto monitor = monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                             [&](const Event&) { journal.push_back("monitor"); });
    // Only command-space is taken; a plain space is left for the monitor and the editor.
    keyboard.setHotKeyHandler([](const Event& e) {
        return e.keyCode == KeyCode::space && (e.modifierFlags & ModifierFlags::command);
    });
    keyboard.press(KeyCode::space, ModifierFlags::command);
    EXPECT_TRUE(journal.empty());
    keyboard.press(KeyCode::space);
    EXPECT_THAT(journal, ElementsAre("monitor", "editor: "));
}

TEST_F(SimKeyboardTest, AQuillopKeyWindowGetsPressesThroughLocalMonitorsOnly) {
    desktop.activate(editor);
    auto global = monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                            [&](const Event&) { journal.push_back("global"); });
    // The local monitor logs each press, then swallows escape and appends "!" to anything else.
    auto local = monitors.addLocalMonitor(eventMaskOf(EventType::keyDown),
                                          [&](const Event& e) -> std::optional<Event> {
                                              journal.push_back("local:" + e.characters);
                                              if (e.keyCode == KeyCode::escape) return std::nullopt;
                                              Event changed = e;
                                              changed.characters += "!";
                                              return changed;
                                          });
    keyboard.makeKeyWindow([&](const Event& e) { journal.push_back("window:" + e.characters); });
    keyboard.type("q");
    keyboard.press(KeyCode::escape);
    // After resignKeyWindow, presses take the global path again: first the global monitor, then
    // the editor, which never saw the earlier presses.
    keyboard.resignKeyWindow();
    keyboard.type("r");
    EXPECT_THAT(journal, ElementsAre("local:q", "window:q!", "local:\x1b", "global", "editor:r"));
}

TEST_F(SimKeyboardTest, WithoutAFrontmostApplicationOnlyTheMonitorsSeeAPress) {
    auto monitor = monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                             [&](const Event&) { journal.push_back("monitor"); });
    // The editor was never activated, so no application receives the press.
    keyboard.type("a");
    EXPECT_THAT(journal, ElementsAre("monitor"));
}

TEST(UsKeyboardLayoutTest, TextBecomesTheKeysThatTypeIt) {
    // Each of the seven characters gives one event; "A" and "|" add shift to the a and backslash
    // keys, and the newline becomes the return key with a carriage return as its characters.
    const auto events = usKeyEvents("\\aA|7.\n");
    ASSERT_EQ(events.size(), 7u);
    const std::vector<std::tuple<std::uint16_t, std::uint64_t, std::string, std::string>> expected =
        {{KeyCode::backslash, 0, "\\", "\\"},
         {KeyCode::a, 0, "a", "a"},
         {KeyCode::a, ModifierFlags::shift, "A", "A"},
         {KeyCode::backslash, ModifierFlags::shift, "|", "|"},
         {KeyCode::digit7, 0, "7", "7"},
         {KeyCode::period, 0, ".", "."},
         {KeyCode::returnKey, 0, "\r", "\r"}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].type, EventType::keyDown);
        EXPECT_EQ(events[i].keyCode, std::get<0>(expected[i]));
        EXPECT_EQ(events[i].modifierFlags, std::get<1>(expected[i]));
        EXPECT_EQ(events[i].characters, std::get<2>(expected[i]));
        EXPECT_EQ(events[i].charactersIgnoringModifiers, std::get<3>(expected[i]));
    }
}

TEST(UsKeyboardLayoutTest, ModifiersChangeTheCharactersAsTheLayoutDoes) {
    // Command leaves the character unchanged, and caps lock uppercases letters but not digits.
    EXPECT_EQ(usKeyEvent(KeyCode::a, ModifierFlags::command).characters, "a");
    EXPECT_EQ(usKeyEvent(KeyCode::a, ModifierFlags::capsLock).characters, "A");
    EXPECT_EQ(usKeyEvent(KeyCode::digit1, ModifierFlags::capsLock).characters, "1");
    const Event control = usKeyEvent(KeyCode::c, ModifierFlags::control);
    // Control turns the character into a control character, while charactersIgnoringModifiers
    // keeps the plain "c".
    EXPECT_EQ(control.characters, "\x03");
    EXPECT_EQ(control.charactersIgnoringModifiers, "c");
    EXPECT_EQ(usKeyEvent(KeyCode::upArrow).characters, "\xef\x9c\x80");
    // A keypad digit types the same digit as the main row, and a modifier key on its own types
    // nothing.
    EXPECT_EQ(usKeyEvent(KeyCode::keypad7).characters, "7");
    EXPECT_EQ(usKeyEvent(KeyCode::shift).characters, "");
}

TEST(UsKeyboardLayoutTest, ACharacterWithoutAKeyIsRejected) {
    // A character the layout has no key for gives no keystroke, and usKeyEvents throws
    // invalid_argument for it even after a valid character.
    EXPECT_FALSE(usKeystroke(U'ф'));
    EXPECT_THROW(usKeyEvents("aф"), std::invalid_argument);
    EXPECT_THROW(usKeyEvents("\xff"), std::invalid_argument);
}

}  // namespace
}  // namespace quillop
