/*
 * Tests how the picker inserts an emoji. It posts Backspaces to the frontmost application to
 * delete the typed query and trigger, puts the emoji on the clipboard, and 0.1 s later posts
 * Command-V to the editor captured when the picker opened. It then gives the user's clipboard
 * back, normally at 0.6 s, or shortly after a late read with a bound 5 s after the paste, and
 * records the group in the recents. InsertionTest builds the event sequences the poster is
 * expected to record and seeds the clipboard; tests advance simulated time with pass and run
 * background work with settle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/values/transient_pasteboard_type.h"
#include "picker/emoji_paster.h"
#include "picker_view_environment.h"
#include "platform/background_queue.h"
#include "platform/key_codes.h"
#include "platform/property_list.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Posted = SimEventPoster::Posted;

class InsertionTest : public ::testing::Test {
  protected:
    // Only events posted by the test body are compared.
    InsertionTest() { env.poster.clearPosted(); }

    // Each Backspace press is a down entry followed by an up entry, with no modifiers, addressed
    // to pid.
    std::vector<Posted> backspaces(std::int32_t pid, int count) const {
        std::vector<Posted> out;
        for (int i = 0; i < count; ++i) {
            out.push_back({pid, KeyCode::deleteKey, true, 0, true});
            out.push_back({pid, KeyCode::deleteKey, false, 0, true});
        }
        return out;
    }
    // received is false when the target process has quit before the paste.
    std::vector<Posted> commandV(std::int32_t pid, bool received = true) const {
        return {{pid, KeyCode::v, true, ModifierFlags::command, received},
                {pid, KeyCode::v, false, ModifierFlags::command, received}};
    }
    // Takes the first sequence by value so it can be appended to and returned.
    static std::vector<Posted> concat(std::vector<Posted> a, const std::vector<Posted>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Declares every type first, then sets each one's data.
    void copy(const std::vector<PasteboardData>& contents) {
        std::vector<std::string> types;
        for (const auto& data : contents) types.push_back(data.type);
        env.pasteboard.declareTypes(types);
        for (const auto& data : contents) env.pasteboard.setData(data.bytes, data.type);
    }
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto& data : env.pasteboard.contents()) out.push_back(data.type);
        return out;
    }
    std::int32_t editorPid() const { return env.editor.processIdentifier(); }

    testing::PickerViewEnvironment env;
};

TEST_F(InsertionTest, ReturnDeletesQueryAndTriggerThenPastesAndGivesTheClipboardBack) {
    copy({{Pasteboard::stringType, "copied"}});
    // The trigger plus three query characters, so four characters to delete.
    env.type("\\thu");
    ASSERT_TRUE(env.pickerMode->active());
    EXPECT_EQ(env.view()->selectedEmoji()->value, "👍");
    // Drops the events from typing so only the insertion's events are compared.
    env.poster.clearPosted();

    env.keyboard.press(KeyCode::returnKey);
    // At once: one Backspace pair per query character, then one for the trigger; the picker
    // closes before the paste.
    EXPECT_EQ(env.poster.posted(), backspaces(editorPid(), 4));
    EXPECT_FALSE(env.pickerMode->active());
    EXPECT_EQ(env.editor.text(), "Hello ");
    // Until the paste, the clipboard still holds the user's text.
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "copied");

    env.pass(0.1);
    EXPECT_EQ(env.poster.posted(), concat(backspaces(editorPid(), 4), commandV(editorPid())));
    EXPECT_EQ(env.editor.text(), "Hello 👍");
    // Location 8 is the six characters of "Hello " plus the emoji's two UTF-16 units, with zero
    // length.
    EXPECT_EQ(env.editor.selection(), (Range{8, 0})) << "the caret after the emoji";
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "👍");
    // The emoji goes on the clipboard together with the transient type.
    EXPECT_THAT(types(), ElementsAre(Pasteboard::stringType, transientPasteboardType()));

    env.pass(0.4);
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "👍") << "restored at 0.6 s";
    // At 0.6 s the user's text is back.
    env.pass(0.1);
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "copied");
    // The restored clipboard is marked with the transient type as well.
    EXPECT_THAT(types(), ElementsAre(Pasteboard::stringType, transientPasteboardType()));
    EXPECT_THAT(env.settings.recentlyUsedGroupBaseCodepoints().get(), ElementsAre("1f44d"));
}

TEST_F(InsertionTest, EveryFormatOfTheClipboardComesBack) {
    // Text with rich text, binary image data, HTML with custom bytes, and an empty clipboard.
    const std::vector<std::vector<PasteboardData>> clipboards = {
        {{Pasteboard::stringType, "Hello"}, {"public.rtf", "{\\rtf1 Hello}"}},
        {{"public.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}},
        {{"public.html", "<b>x</b>"}, {"application/x-custom", std::string("\0\1\2", 3)}},
        {},
    };
    for (const auto& clipboard : clipboards) {
        SCOPED_TRACE(clipboard.size());
        if (clipboard.empty()) {
            env.pasteboard.clearContents();
        } else {
            copy(clipboard);
        }
        env.type("\\pizza");
        env.keyboard.press(KeyCode::returnKey);
        // 0.6 s covers the paste and the restore.
        env.pass(0.6);
        std::vector<PasteboardData> expected = clipboard;
        // A non-empty clipboard comes back with an empty transient entry appended; an empty one
        // comes back empty, without it.
        if (!clipboard.empty()) expected.push_back({transientPasteboardType(), ""});
        EXPECT_EQ(env.pasteboard.contents(), expected);
        // The editor text builds up across iterations, so only its last four bytes, the UTF-8
        // pizza, are compared.
        EXPECT_EQ(env.editor.text().substr(env.editor.text().size() - 4), "🍕");
    }
}

TEST_F(InsertionTest, AQuickSecondInsertionStillGivesBackTheUsersOwnClipboard) {
    copy({{Pasteboard::stringType, "mine"}, {"public.rtf", "{\\rtf1 mine}"}});
    env.type("\\pizza");
    // Shift-Return inserts but keeps the picker open with an empty query.
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::shift);
    ASSERT_TRUE(env.pickerMode->active());
    EXPECT_EQ(env.view()->input(), "");
    env.pass(0.3);
    env.type("c");
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::shift);
    // Now 0.6 s after the first Return: without the second paste the first restore would run here.
    env.pass(0.3);
    // The first restore would come now: the second paste holds it off.
    EXPECT_TRUE(env.factory.services().paster->restorePending());
    // 1.1 s in, 0.8 s after the second paste, both of the user's formats are back, not the first
    // emoji that was on the clipboard when the second paste began.
    env.pass(0.5);
    EXPECT_FALSE(env.factory.services().paster->restorePending());
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "mine");
    EXPECT_EQ(env.pasteboard.stringForType("public.rtf"), "{\\rtf1 mine}");
    EXPECT_TRUE(env.pickerMode->active());
}

// The editor busy when the Command-V comes: it handles the keys it got meanwhile only when it
// resumes (or never). Times count from the Return; the paste comes at 0.1 s.
TEST_F(InsertionTest, AnEditorThatPastesLateGetsTheEmojiAndTheClipboardComesBackAfterItsRead) {
    const struct {
        const char* name;
        std::optional<Seconds> resumesAt;
        Seconds restoredAt;
        std::string pasted;
    } cases[] = {
        // Read in time: the restore comes at 0.6 s, as it always has.
        {"at 0.3 s", 0.3, 0.6, "🍕"},
        // Read late: a moment after the read.
        {"at 2 s", 2.0, 2.1, "🍕"},
        {"at 4.5 s", 4.5, 4.6, "🍕"},
        // Never in time: 5 s after the paste the clipboard comes back all the same, and what
        // the editor pastes later is the user's own text.
        {"never", std::nullopt, 5.1, "copied"},
    };
    for (const auto& late : cases) {
        SCOPED_TRACE(late.name);
        copy({{Pasteboard::stringType, "copied"}});
        env.editor.setText("Hello ");
        env.type("\\pizza");
        // While held, the editor queues the keys it receives and handles them only on resume.
        env.editor.hold();
        env.keyboard.press(KeyCode::returnKey);
        // now is the time since the Return; passTo advances to an absolute time, so the case times
        // can be used as they stand.
        Seconds now = 0;
        const auto passTo = [&](Seconds at) {
            env.pass(at - now);
            now = at;
        };
        if (late.resumesAt) {
            passTo(*late.resumesAt);
            EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "🍕");
            // Resuming handles the queued Backspaces and Command-V, which reads the clipboard.
            env.editor.resume();
            EXPECT_EQ(env.editor.text(), "Hello 🍕");
            EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "🍕")
                << "the read is still being answered";
        }
        // For the "at 2 s" case this checks at 2.0 s that the restore is still waiting, then at
        // 2.2 s that it has run.
        passTo(late.restoredAt - 0.1);
        EXPECT_TRUE(env.factory.services().paster->restorePending());
        EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "🍕");
        passTo(late.restoredAt + 0.1);
        EXPECT_FALSE(env.factory.services().paster->restorePending());
        EXPECT_EQ(env.pasteboard.contents(),
                  (std::vector<PasteboardData>{{Pasteboard::stringType, "copied"},
                                               {transientPasteboardType(), ""}}));
        // In the "never" case this first resume pastes the restored clipboard, the user's own
        // text.
        env.editor.resume();
        EXPECT_EQ(env.editor.text(), "Hello " + late.pasted);
    }
}

// Pastes that overlap while a restore waits for a late read: the user's own clipboard comes back
// once, after the last paste's text has been read.
TEST_F(InsertionTest, APasteWhileARestoreWaitsForItsReadJoinsIt) {
    // Drives the paster directly, without the picker, so no Backspaces come first.
    EmojiPaster& paster = *env.factory.services().paster;
    copy({{Pasteboard::stringType, "mine"}});
    env.editor.hold();
    paster.paste("🍕", editorPid());
    // The editor is held, so the text stays unread and the restore waits.
    env.pass(1.0);
    ASSERT_TRUE(paster.restorePending());
    paster.paste("👍", editorPid());
    // Now 5.5 s after the first paste.
    env.pass(4.5);
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "👍")
        << "the first paste's upper bound passed; the second's text is still unread";
    env.editor.resume();
    // Both queued Command-Vs read the clipboard as it is now, so each pastes the second emoji.
    EXPECT_EQ(env.editor.text(), "Hello 👍👍");
    // 0.2 s after that read, the user's text is back.
    env.pass(0.2);
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "mine");

    // A paste between a late read and the restore that follows it: that restore is the next
    // paste's to give.
    env.editor.hold();
    paster.paste("🍕", editorPid());
    env.pass(1.0);
    // The late read of the pizza schedules its own restore shortly after.
    env.editor.resume();
    // With the editor running, this paste's Command-V is handled at once, as the next line shows.
    paster.paste("👍", editorPid());
    EXPECT_EQ(env.editor.text(), "Hello 👍👍🍕👍");
    env.pass(0.3);
    // 0.3 s later the clipboard still holds the new paste's text: the late read's restore has
    // passed to this paste.
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "👍");
    env.pass(0.3);
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "mine");
    EXPECT_FALSE(paster.restorePending());
}

TEST_F(InsertionTest, TheRecentsHoldAtOnceAndReachTheFileInTheBackground) {
    const std::string key = env.settings.recentlyUsedGroupBaseCodepoints().name();
    // A key already in the file, which the background write must keep.
    ASSERT_TRUE(env.preferences.set("written elsewhere before", true));
    env.type("\\thu");
    env.keyboard.press(KeyCode::returnKey);

    // The recents update in memory at once, while the file still holds only the earlier key.
    EXPECT_THAT(env.settings.recentlyUsedGroupBaseCodepoints().get(), ElementsAre("1f44d"));
    EXPECT_EQ(readPropertyListFile(env.preferences.file()),
              PropertyValue(PropertyValue::Dictionary{{"written elsewhere before", true}}))
        << "the key press wrote the file";

    // Runs the queued background work, which writes the file.
    env.settle();
    EXPECT_EQ(readPropertyListFile(env.preferences.file()),
              PropertyValue(PropertyValue::Dictionary{{"written elsewhere before", true},
                                                      {key, PropertyValue::Array{"1f44d"}}}));
}

TEST_F(InsertionTest, ShiftReturnsEmptyQueryShowsTheInsertedGroupFirstWhenSearchedAtOnce) {
    // On a thread of its own the search of the cleared query can run before the insertion's next
    // step: the group just inserted must be recorded by then.
    struct AtOnce final : BackgroundQueue {
        // Runs the work at once, inside the insertion, so the cleared query is searched before the
        // insertion's next step.
        void async(std::function<void()> work) override { work(); }
    } atOnce;
    env.type("\\thu");
    ASSERT_EQ(env.view()->selectedEmoji()->value, "👍");
    // Keeps the environment's own queue so it can be put back after the insertion.
    BackgroundQueue* const manual = env.platform.background;
    env.platform.background = &atOnce;
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::shift);
    env.settle();
    env.platform.background = manual;
    ASSERT_EQ(env.view()->input(), "");
    EXPECT_EQ(env.view()->selectedEmoji()->value, "👍");
}

TEST_F(InsertionTest, ShiftReturnKeepsThePickerOpenAndDeletesTheTriggerOnce) {
    env.type("\\pizza");
    env.poster.clearPosted();
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::shift);
    // Five query characters plus the trigger.
    EXPECT_EQ(env.poster.posted(), backspaces(editorPid(), 6));
    MainView* view = env.view();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->deletedTriggerPhrase());
    env.pass(0.6);
    env.settle();
    // The empty query lists the group just inserted first, selected.
    EXPECT_EQ(view->filteredEmojis().front()->value, "🍕");
    EXPECT_EQ(view->selectedEmoji(), view->filteredEmojis().front());

    env.poster.clearPosted();
    env.type("c");
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::shift);
    // The trigger is already gone, so only the one query character is deleted.
    EXPECT_EQ(env.poster.posted(), backspaces(editorPid(), 1));
    env.pass(0.6);
    EXPECT_TRUE(env.pickerMode->active());
    EXPECT_EQ(env.view()->input(), "");
}

TEST_F(InsertionTest, ADoubleTriggerDeletesTwoCharactersAndAFocusedPickerNone) {
    env.type("\\\\");
    env.poster.clearPosted();
    env.keyboard.press(KeyCode::returnKey);
    // The two trigger characters, with nothing typed after them.
    EXPECT_EQ(env.poster.posted(), backspaces(editorPid(), 2));
    env.pass(0.6);

    // In a focused picker the typed characters go to its input, not the editor, so nothing is
    // deleted and only the Command-V is posted.
    MainView& focused = env.openFocused();
    env.type("pizza");
    EXPECT_EQ(focused.input(), "pizza");
    env.poster.clearPosted();
    env.keyboard.press(KeyCode::returnKey);
    env.pass(0.1);
    EXPECT_EQ(env.poster.posted(), commandV(editorPid()));
    EXPECT_FALSE(env.pickerMode->active());
}

TEST_F(InsertionTest, BackspacesGoToTheFrontmostApplicationOfTheMomentThePasteToTheCapturedOne) {
    env.type("\\pizza");
    env.poster.clearPosted();
    // A second application, activated below to move the Backspaces away from the editor.
    SimTextEditor& other = env.launch<SimTextEditor>("Notes", "com.example.Notes");
    // No application frontmost: the Backspaces are skipped, the paste still goes to the editor.
    env.desktop.clearFrontmost();
    env.view()->handleReturn(false);
    env.pass(0.1);
    EXPECT_EQ(env.poster.posted(), commandV(editorPid()));

    // The editor must be frontmost again so the typed trigger reaches it.
    env.desktop.activate(env.editor);
    env.type("\\ab");
    env.poster.clearPosted();
    env.desktop.activate(other);
    env.view()->handleReturn(true);
    // Two query characters and the trigger, all sent to the frontmost application.
    EXPECT_EQ(env.poster.posted(), backspaces(other.processIdentifier(), 3));
    env.pass(0.1);
    // The paste still goes to the editor captured when the picker opened.
    EXPECT_EQ(env.poster.posted().back().pid, editorPid());
}

TEST_F(InsertionTest, AProcessThatQuitGetsNothingAndTheClipboardStillComesBack) {
    copy({{Pasteboard::stringType, "kept"}});
    env.type("\\pizza");
    env.keyboard.press(KeyCode::returnKey);
    env.desktop.quit(env.editor);
    env.poster.clearPosted();
    env.pass(0.1);
    // The Command-V is still posted, marked as not received.
    EXPECT_EQ(env.poster.posted(), commandV(editorPid(), false));
    env.pass(0.5);
    // The clipboard is back on schedule all the same.
    EXPECT_EQ(env.pasteboard.stringForType(Pasteboard::stringType), "kept");
}

TEST_F(InsertionTest, RecentsKeepEachGroupOnceNewestLastAtMostSixteen) {
    env.settings.recentlyUsedGroupBaseCodepoints().set({"1f600", "1f44b", "1f355"});
    MainView& view = env.openFocused();
    // Finds the darkest waving hand in the catalogue by its value, keeping the last match.
    const Emoji* dark = nullptr;
    for (const Emoji& emoji : env.catalogue.allEmojis()) {
        if (emoji.value == "👋🏿") dark = &emoji;
    }
    ASSERT_TRUE(dark);
    // Inserting a variant records its group's base codepoint and moves an existing entry to the
    // end rather than adding it twice.
    view.insertEmoji(*dark, true);
    EXPECT_THAT(env.settings.recentlyUsedGroupBaseCodepoints().get(),
                ElementsAre("1f600", "1f355", "1f44b"));

    std::vector<std::string> full;
    // Sixteen groups' base codepoints fill the recents.
    for (int i = 0; i < 16; ++i)
        full.emplace_back(env.catalogue.emojiGroups()[i].standard().baseCodepoint);
    env.settings.recentlyUsedGroupBaseCodepoints().set(full);
    view.insertEmoji(*dark, true);
    // The oldest entry is dropped so the list stays at sixteen with the new group last.
    std::vector<std::string> expected(full.begin() + 1, full.end());
    expected.push_back("1f44b");
    EXPECT_EQ(env.settings.recentlyUsedGroupBaseCodepoints().get(), expected);
}

TEST_F(InsertionTest, CommandDigitsInsertByPositionAndBeepPastTheResults) {
    env.type("\\pizza");
    ASSERT_EQ(env.view()->filteredEmojis().size(), 1u);
    // With one result, Command-5 has nothing to insert: it beeps and leaves the picker and editor
    // alone.
    env.keyboard.press(KeyCode::digit5, ModifierFlags::command);
    EXPECT_EQ(env.sound.beepCount(), 1);
    EXPECT_TRUE(env.pickerMode->active());
    EXPECT_EQ(env.editor.text(), "Hello \\pizza");

    env.keyboard.press(KeyCode::digit1, ModifierFlags::command);
    EXPECT_FALSE(env.pickerMode->active());
    env.pass(0.6);
    EXPECT_EQ(env.editor.text(), "Hello 🍕");

    env.type("\\face");
    const std::string tenth(env.view()->filteredEmojis()[9]->value);
    // Command-0 inserts the tenth result, index 9.
    env.keyboard.press(KeyCode::digit0, ModifierFlags::command);
    env.pass(0.6);
    // The editor text builds up: the pizza inserted earlier stays.
    EXPECT_EQ(env.editor.text(), "Hello 🍕" + tenth);
}

TEST_F(InsertionTest, PostedEventsPassNoHotKeyAndNoMonitor) {
    env.type("\\pizza");
    std::vector<std::uint16_t> seen;
    auto monitor =
        env.monitors.addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                      [&](const Event& event) { seen.push_back(event.keyCode); });
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::shift);
    env.pass(0.6);
    // The global key-down monitor sees none of the posted Backspaces or Command-V.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(env.pickerMode->active()) << "the posted Command-V closed nothing";
}

TEST_F(InsertionTest, AnEventThatCannotBeMadeIsSkipped) {
    env.type("\\pizza");
    // The next two posts fail, the down and up of one Backspace.
    env.poster.failNextPosts(2);
    env.keyboard.press(KeyCode::returnKey);
    env.pass(0.6);
    // A failed event is skipped rather than stopping the insertion, so one character is left
    // before the emoji.
    EXPECT_EQ(env.editor.text(), "Hello \\🍕") << "one Backspace of the five went missing";
}

}  // namespace
}  // namespace quillop
