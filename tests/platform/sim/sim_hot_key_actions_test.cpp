/*
 * Tests SimHotKeyActions installed as SimKeyboard's hot-key handler, on a desktop whose frontmost
 * application is a JournalApp. The fixture shares one journal among the app, a global keyDown
 * monitor and every action made by action(), so each test can read the order in which a press
 * reached them. The keyboard is given the CurrentEvent so handlers can check that their press is
 * current while they run. The tests cover taking versus refusing a press, modifier matching, the
 * order in which actions are asked, removal during handling, combinations held by another client,
 * modifier-only changes, and a key window with local monitors.
 */
#include "platform/sim/sim_hot_key_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/current_event.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/us_keyboard_layout.h"
#include "platform/virtual_run_loop.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

class JournalApp final : public SimApplication {
  public:
    // The identity has no bundle path and no bundle identifier, only the name "app".
    explicit JournalApp(std::vector<std::string>& journal)
        : SimApplication({std::nullopt, std::nullopt, "app"}), journal_(journal) {}
    void receiveKey(const Event& event) override { journal_.push_back("app:" + event.characters); }

  private:
    std::vector<std::string>& journal_;
};

class SimHotKeyActionsTest : public ::testing::Test {
  protected:
    SimHotKeyActionsTest() {
        // The keyboard asks hotKeys about every press; a true result takes the press away from the
        // monitors and the app.
        keyboard.setHotKeyHandler([this](const Event& event) { return hotKeys.handle(event); });
        keyboard.setCurrentEvent(&current);
        // Activating app makes it frontmost, so any press that is not taken reaches it.
        desktop.activate(app);
    }

    std::shared_ptr<HotKeyAction> action(std::uint16_t keyCode, std::uint64_t flags,
                                         const std::string& name, bool takes = true) {
        auto made = std::make_shared<HotKeyAction>();
        made->keyCode = keyCode;
        made->modifierFlags = flags;
        made->handler = [this, name, takes](const Event& event) {
            journal.push_back(name);
            // The press is the current event while its handler runs.
            EXPECT_EQ(current.event()->keyCode, event.keyCode);
            return takes;
        };
        return made;
    }

    testing::TemporaryDirectory directory;
    VirtualRunLoop runLoop;
    SimDesktop desktop{runLoop, directory.path()};
    SimEventMonitors monitors;
    SimKeyboard keyboard{desktop, monitors};
    SimHotKeyActions hotKeys;
    CurrentEvent current;
    std::vector<std::string> journal;
    // Declared after desktop and journal, so both already exist when the app is launched.
    JournalApp& app = desktop.launch(std::make_unique<JournalApp>(journal));
    // The subscription is held for the whole test; resetting it would remove the monitor, as the
    // keyboard tests show.
    std::unique_ptr<Subscription> monitor = monitors.addGlobalMonitor(
        eventMaskOf(EventType::keyDown),
        [this](const Event& event) { journal.push_back("monitor:" + event.characters); });
};

TEST_F(SimHotKeyActionsTest, ATakenPressReachesNeitherTheMonitorsNorTheApplication) {
    ASSERT_TRUE(hotKeys.add(action(KeyCode::returnKey, 0, "return")));
    keyboard.press(KeyCode::returnKey);
    // Typing "a" reaches the monitor and then the app, showing that only the taken return press
    // was held back.
    keyboard.type("a");
    EXPECT_THAT(journal, ElementsAre("return", "monitor:a", "app:a"));
    // Once delivery ends, no event is current any more.
    EXPECT_FALSE(current.event());
}

TEST_F(SimHotKeyActionsTest, ModifiersMatchExactlyAmongTheFourButCapsLockDoesNotMatter) {
    ASSERT_TRUE(hotKeys.add(action(KeyCode::n, ModifierFlags::control, "down")));
    // Caps lock is ignored, so this press matches control-n; adding shift makes the next press
    // miss, and plain n misses as well.
    keyboard.press(KeyCode::n, ModifierFlags::control | ModifierFlags::capsLock);
    keyboard.press(KeyCode::n, ModifierFlags::control | ModifierFlags::shift);
    keyboard.press(KeyCode::n);
    // Only the first entry, the last entry and the count are checked, because the characters of
    // the control-shift press are not asserted here.
    ASSERT_GE(journal.size(), 1u);
    EXPECT_EQ(journal.front(), "down");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "down"), 1);
    EXPECT_EQ(journal.back(), "app:n");
}

TEST_F(SimHotKeyActionsTest, TheLastAddedIsAskedFirstAndARefusedPressGoesOn) {
    auto first = action(KeyCode::escape, 0, "first");
    auto second = action(KeyCode::escape, 0, "second", false);
    ASSERT_TRUE(hotKeys.add(first));
    ASSERT_TRUE(hotKeys.add(second));
    // Adding the same action a second time keeps a single entry, so the count is 2.
    ASSERT_TRUE(hotKeys.add(second));
    EXPECT_EQ(hotKeys.count(), 2u);
    keyboard.press(KeyCode::escape);
    // second is asked first because it was added last; it refuses, so first is asked and takes the
    // press, and neither the monitor nor the app sees it.
    EXPECT_THAT(journal, ElementsAre("second", "first"));

    journal.clear();
    hotKeys.remove(first);
    // The second removal of an action that is already gone is expected to change nothing.
    hotKeys.remove(first);
    keyboard.press(KeyCode::escape);
    // With first gone, the press refused by second goes on to the monitor and then the app.
    EXPECT_THAT(journal, ElementsAre("second", "monitor:\x1b", "app:\x1b"));
}

TEST_F(SimHotKeyActionsTest, AHandlerThatRemovesAnotherActionStopsItAtOnce) {
    auto later = action(KeyCode::a, ModifierFlags::command, "later");
    auto remover = std::make_shared<HotKeyAction>();
    remover->keyCode = KeyCode::a;
    remover->modifierFlags = ModifierFlags::command;
    // remover is added last, so it is asked first; it removes later and refuses, and later must
    // not be asked within the same dispatch.
    remover->handler = [&](const Event&) {
        hotKeys.remove(later);
        return false;
    };
    hotKeys.add(later);
    hotKeys.add(remover);
    keyboard.press(KeyCode::a, ModifierFlags::command);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "later"), 0);
}

TEST_F(SimHotKeyActionsTest, ACombinationHeldByAnotherClientCannotBeAdded) {
    // Only the exact combination held elsewhere is blocked; the same key with command can still be
    // added.
    hotKeys.holdByAnotherClient(KeyCode::space, ModifierFlags::option);
    EXPECT_FALSE(hotKeys.add(action(KeyCode::space, ModifierFlags::option, "space")));
    EXPECT_TRUE(hotKeys.add(action(KeyCode::space, ModifierFlags::command, "space")));
    // A null action is refused.
    EXPECT_FALSE(hotKeys.add(nullptr));
}

TEST_F(SimHotKeyActionsTest, ModifierChangesPassNoHotKeyAndAreCurrentWhileDelivered) {
    // This action is on the command key itself with the command flag; modifier changes must still
    // never fire it.
    hotKeys.add(action(KeyCode::command, ModifierFlags::command, "command"));
    std::vector<std::uint64_t> seen;
    auto flags =
        monitors.addGlobalMonitor(eventMaskOf(EventType::flagsChanged), [&](const Event& event) {
            EXPECT_EQ(current.event()->type, EventType::flagsChanged);
            seen.push_back(event.modifierFlags);
        });
    keyboard.holdModifiers(ModifierFlags::command);
    keyboard.holdModifiers(ModifierFlags::command | ModifierFlags::shift);
    // Releasing every modifier delivers a flagsChanged event with zero flags.
    keyboard.holdModifiers(0);
    EXPECT_THAT(seen, ElementsAre(ModifierFlags::command,
                                  ModifierFlags::command | ModifierFlags::shift, 0u));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "command"), 0);
}

TEST_F(SimHotKeyActionsTest, AKeyWindowGetsThePressAfterTheLocalMonitorsRewriteIt) {
    std::vector<std::string> window;
    // With a key window, a press goes through the local monitors to the window only; the global
    // monitor and the app see nothing, so the journal stays empty.
    keyboard.makeKeyWindow([&](const Event& event) { window.push_back(event.characters); });
    auto local = monitors.addLocalMonitor(eventMaskOf(EventType::keyDown),
                                          [](const Event& event) -> std::optional<Event> {
                                              // Returning nullopt swallows x; every other press
                                              // reaches the window with "!" appended.
                                              if (event.keyCode == KeyCode::x) return std::nullopt;
                                              Event changed = event;
                                              changed.characters += "!";
                                              return changed;
                                          });
    keyboard.type("ax");
    EXPECT_THAT(window, ElementsAre("a!"));
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace quillop
