/*
 * Drives the trigger key monitor with simulated key presses and checks which pickers it opens,
 * what it keeps in its key stream and what it logs. A fixture puts an editor in front on a picker
 * environment. The parameterised cases cover the matching rule across keys, modifiers, scripts and
 * trigger keys. The remaining tests cover start and stop, other event types, logging, and the
 * application and website exceptions, reading pickers back from the recording view factory.
 */
#include "activation/trigger_key_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "picker_environment.h"
#include "platform/key_codes.h"
#include "platform/sim/us_keyboard_layout.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A key press with the characters a keyboard layout gives it.
Event key(std::uint16_t keyCode, std::string characters, std::uint64_t flags = 0) {
    // Starts from the US layout's event for the key and replaces its characters, which lets the
    // same key code carry other layouts' or scripts' text.
    Event event = usKeyEvent(keyCode, flags);
    event.characters = std::move(characters);
    return event;
}
Event us(std::uint16_t keyCode, std::uint64_t flags = 0) { return usKeyEvent(keyCode, flags); }

// The part of a picker's arguments these tests compare: the trigger phrase and the typed input.
struct Opened {
    std::optional<std::string> triggerPhrase;
    std::string input;
    bool operator==(const Opened&) const = default;
};

// Prints an Opened value in gtest failure messages as (phrase, "input").
void PrintTo(const Opened& opened, std::ostream* out) {
    *out << "(" << opened.triggerPhrase.value_or("<none>") << ", \"" << opened.input << "\")";
}

class TriggerFixture {
  protected:
    // Activating the editor and running the loop until idle completes the switch before any key is
    // typed.
    TriggerFixture() {
        env.desktop.activate(editor);
        env.runLoop.runUntilIdle();
    }

    // Every picker opened so far, oldest first.
    std::vector<Opened> opened() const {
        std::vector<Opened> all;
        for (const auto& made : env.views.made) all.push_back({made.triggerPhrase, made.input});
        return all;
    }
    // Deactivating after each key closes any picker that key opened, so every press meets a closed
    // mode.
    void typeAndClose(const std::vector<Event>& keys) {
        for (const Event& event : keys) {
            env.keyboard.press(event);
            env.mode->deactivate();
        }
    }
    // Keeps only the TriggerKeyMonitor category, so logging from other components does not disturb
    // the expectations.
    std::vector<std::string> logged() const {
        std::vector<std::string> messages;
        for (const auto& entry : env.log.entries()) {
            if (entry.category == "TriggerKeyMonitor") messages.push_back(entry.message);
        }
        return messages;
    }

    testing::PickerEnvironment env;
    SimTextEditor& editor = env.launch<SimTextEditor>("Editor", "com.example.Editor");
    TriggerKeyMonitor monitor{env.platform, env.settings, *env.website, *env.mode};
};

// name labels the instance, keys are pressed in order after starting with triggerKey, and opened
// and keyStream are the expected pickers and the stream left at the end.
struct TriggerCase {
    const char* name;
    std::string triggerKey;
    std::vector<Event> keys;
    std::vector<Opened> opened;
    std::string keyStream;
};

void PrintTo(const TriggerCase& c, std::ostream* out) { *out << c.name; }

class TriggerRuleTest : public TriggerFixture, public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerRuleTest, OpensThePickerOnlyForTheTriggerPhraseOrTheDoubleTrigger) {
    const TriggerCase& c = GetParam();
    monitor.start(c.triggerKey);
    typeAndClose(c.keys);
    EXPECT_EQ(opened(), c.opened);
    EXPECT_EQ(monitor.keyStream(), c.keyStream);
}

// The default trigger, the backslash; bs + bs is the double trigger.
const std::string bs = "\\";

// A letter or digit of any script after the trigger opens a picker with that input, and the
// trigger typed twice opens one with an empty input; either match empties the stream. Space,
// return, tab, delete, escape, arrows and command chords empty it without opening. The ISO section
// and JIS keys do the same and never count as the trigger, even when they type it. A period, an
// emoji, a control character or a combining mark stays in the stream unmatched. A precomposed é
// trigger matches e plus a combining acute, while a two-character or an empty trigger never opens
// a picker.
INSTANTIATE_TEST_SUITE_P(
    Keys, TriggerRuleTest,
    ::testing::Values(
        TriggerCase{"letter", bs, usKeyEvents("\\a"), {{bs, "a"}}, ""},
        TriggerCase{"digit", bs, usKeyEvents("\\7"), {{bs, "7"}}, ""},
        TriggerCase{
            "keypadDigit", bs, {us(KeyCode::backslash), us(KeyCode::keypad7)}, {{bs, "7"}}, ""},
        TriggerCase{"doubleTrigger", bs, usKeyEvents("\\\\"), {{bs + bs, ""}}, ""},
        TriggerCase{"textAfterAMatchStartsAfresh",
                    bs,
                    usKeyEvents("\\ab\\\\c"),
                    {{bs, "a"}, {bs + bs, ""}},
                    "c"},
        TriggerCase{"periodKeepsThePair", bs, usKeyEvents("\\."), {}, "\\."},
        TriggerCase{"periodThenLetterShiftsOn", bs, usKeyEvents("\\.a"), {}, ".a"},
        TriggerCase{"space", bs, usKeyEvents("\\ "), {}, ""},
        TriggerCase{"return", bs, {us(KeyCode::backslash), us(KeyCode::returnKey)}, {}, ""},
        TriggerCase{"tab", bs, {us(KeyCode::backslash), us(KeyCode::tab)}, {}, ""},
        TriggerCase{"delete", bs, {us(KeyCode::backslash), us(KeyCode::deleteKey)}, {}, ""},
        TriggerCase{"escape", bs, {us(KeyCode::backslash), us(KeyCode::escape)}, {}, ""},
        TriggerCase{"arrow", bs, {us(KeyCode::backslash), us(KeyCode::leftArrow)}, {}, ""},
        TriggerCase{"commandLetter",
                    bs,
                    {us(KeyCode::backslash), us(KeyCode::a, ModifierFlags::command)},
                    {},
                    ""},
        TriggerCase{"commandTrigger",
                    bs,
                    {us(KeyCode::backslash, ModifierFlags::command), us(KeyCode::a)},
                    {},
                    "a"},
        TriggerCase{"shiftLetter", bs, usKeyEvents("\\A"), {{bs, "A"}}, ""},
        TriggerCase{"optionLetter",
                    bs,
                    {us(KeyCode::backslash), key(KeyCode::a, "å", ModifierFlags::option)},
                    {{bs, "å"}},
                    ""},
        TriggerCase{"controlLetterKeepsTheStream",
                    bs,
                    {us(KeyCode::backslash), us(KeyCode::a, ModifierFlags::control)},
                    {},
                    "\\\x01"},
        TriggerCase{
            "cyrillicLetter", bs, {us(KeyCode::backslash), key(KeyCode::a, "ф")}, {{bs, "ф"}}, ""},
        TriggerCase{"arabicIndicDigit",
                    bs,
                    {us(KeyCode::backslash), key(KeyCode::digit3, "٣")},
                    {{bs, "٣"}},
                    ""},
        TriggerCase{"vulgarFraction",
                    bs,
                    {us(KeyCode::backslash), key(KeyCode::digit1, "½", ModifierFlags::option)},
                    {{bs, "½"}},
                    ""},
        TriggerCase{
            "emojiIsNoLetter", bs, {us(KeyCode::backslash), key(KeyCode::a, "😀")}, {}, "\\😀"},
        TriggerCase{"isoSectionKeyResets",
                    bs,
                    {us(KeyCode::backslash), key(KeyCode::isoSection, "a")},
                    {},
                    ""},
        TriggerCase{
            "triggerOnIsoSectionKey", bs, {key(KeyCode::isoSection, bs), us(KeyCode::a)}, {}, "a"},
        TriggerCase{
            "jisYenKeyResets", bs, {us(KeyCode::backslash), key(KeyCode::jisYen, "¥")}, {}, ""},
        TriggerCase{"triggerOnJisUnderscoreKey",
                    bs,
                    {key(KeyCode::jisUnderscore, bs), us(KeyCode::a)},
                    {},
                    "a"},
        TriggerCase{"letterTriggerTwice", "q", usKeyEvents("qq"), {{"qq", ""}}, ""},
        TriggerCase{"letterTriggerAndLetter", "q", usKeyEvents("qa"), {{"q", "a"}}, ""},
        TriggerCase{"backslashWithLetterTrigger", "q", usKeyEvents("\\a"), {}, "\\a"},
        TriggerCase{"canonicallyEquivalentTrigger",
                    "\xC3\xA9",                                      // é, precomposed
                    {key(KeyCode::e, "e\xCC\x81"), us(KeyCode::a)},  // e + combining acute
                    {{"\xC3\xA9", "a"}},
                    ""},
        TriggerCase{"combiningMarkJoinsTheTrigger",
                    bs,
                    {us(KeyCode::backslash), key(KeyCode::e, "\xCC\x81"), us(KeyCode::a)},
                    {},
                    "\\\xCC\x81"
                    "a"},
        TriggerCase{"twoCharacterTrigger", "ab", usKeyEvents("abab\\a"), {}, ""},
        TriggerCase{"emptyTrigger", "", usKeyEvents("\\a\\\\"), {}, ""}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return info.param.name; });

class TriggerKeyMonitorTest : public TriggerFixture, public ::testing::Test {};

// Starting with an empty key installs nothing. A second start while monitoring keeps the first key
// and its single global monitor, and stop removes that monitor and clears both the key and the
// stream.
TEST_F(TriggerKeyMonitorTest, StartInstallsOneGlobalKeyDownMonitorAndStopRemovesIt) {
    monitor.start("");
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(env.monitors.globalMonitorCount(), 0u);

    monitor.start(bs);
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(monitor.triggerKey(), bs);
    monitor.start("q");
    EXPECT_EQ(monitor.triggerKey(), bs) << "a second start keeps the earlier key";
    EXPECT_EQ(env.monitors.globalMonitorCount(), 1u);
    typeAndClose(usKeyEvents("qq\\a"));
    EXPECT_THAT(opened(), ElementsAre(Opened{bs, "a"}));

    // This leaves a lone backslash in the stream, so stop can be seen to clear it.
    env.keyboard.type("\\");
    monitor.stop();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_FALSE(monitor.triggerKey());
    EXPECT_EQ(monitor.keyStream(), "");
    EXPECT_EQ(env.monitors.globalMonitorCount(), 0u);
    typeAndClose(usKeyEvents("\\a"));
    EXPECT_EQ(opened().size(), 1u);

    // A start after stop takes the new key, which makes "qq" the double trigger.
    monitor.start("q");
    typeAndClose(usKeyEvents("qq"));
    EXPECT_EQ(opened().back(), (Opened{"qq", ""}));
}

TEST_F(TriggerKeyMonitorTest, OtherEventTypesChangeNothing) {
    monitor.start(bs);
    env.keyboard.type("\\");
    Event up = us(KeyCode::a);
    up.type = EventType::keyUp;
    // The keyUp and flagsChanged events go to the monitor directly; afterwards the backslash typed
    // earlier is still the whole stream.
    monitor.handle(up);
    Event flags = us(KeyCode::shift);
    flags.type = EventType::flagsChanged;
    monitor.handle(flags);
    EXPECT_EQ(monitor.keyStream(), bs);
}

TEST_F(TriggerKeyMonitorTest, AMatchIsLoggedAndOpensThePickerAtTheCaret) {
    editor.setText("Hello ");
    monitor.start(bs);
    env.keyboard.type("\\w");
    EXPECT_TRUE(env.mode->active());
    EXPECT_EQ(editor.text(), "Hello \\w");
    const auto entries = env.log.entries();
    ASSERT_EQ(entries.size(), 1u);
    const LogEntry& entry = entries[0];
    // The subsystem is the main bundle identifier that the simulated environment sets.
    EXPECT_EQ(entry.subsystem, "org.example.Quillop");
    EXPECT_EQ(entry.category, "TriggerKeyMonitor");
    EXPECT_EQ(entry.level, LogLevel::info);
    EXPECT_EQ(entry.message, "Matched trigger key \\w");
}

TEST_F(TriggerKeyMonitorTest, ADisabledApplicationIgnoresThePairAndKeepsIt) {
    env.disableApplication(editor);
    monitor.start(bs);
    typeAndClose(usKeyEvents("\\a"));
    EXPECT_THAT(opened(), IsEmpty());
    // An ignored pair stays in the stream, unlike a real match. The next "b" then pushes the
    // backslash out, leaving "ab".
    EXPECT_EQ(monitor.keyStream(), "\\a");
    EXPECT_THAT(logged(),
                ElementsAre("Ignored trigger key. App is disabled. Bundle ID: com.example.Editor"));
    typeAndClose(usKeyEvents("b"));
    EXPECT_EQ(monitor.keyStream(), "ab");
}

TEST_F(TriggerKeyMonitorTest, ADisabledApplicationWithoutIdentifierIsLoggedAsNil) {
    // Launched with no bundle identifier, which the log message prints as <nil>.
    SimTextEditor& anonymous = env.launch<SimTextEditor>("Anonymous", std::nullopt);
    env.disableApplication(anonymous);
    env.desktop.activate(anonymous);
    monitor.start(bs);
    typeAndClose(usKeyEvents("\\a"));
    EXPECT_THAT(opened(), IsEmpty());
    EXPECT_THAT(logged(), ElementsAre("Ignored trigger key. App is disabled. Bundle ID: <nil>"));
}

class WebsiteExceptionTest : public TriggerKeyMonitorTest {
  protected:
    WebsiteExceptionTest() {
        env.desktop.activate(browser);
        env.runLoop.runUntilIdle();
        monitor.start(bs);
    }
    SimBrowser& browser = env.launchBrowser(
        "Safari", "com.apple.Safari", SimBrowser::Family::safari, "https://www.example.org/a?b=c");
};

TEST_F(WebsiteExceptionTest, ADisabledWebsiteIgnoresThePairAndKeepsIt) {
    env.disableWebsite("not valid");
    env.disableWebsite("example.org");
    // Advancing 0.3 seconds lets the repeating website check read the browser's address. The
    // invalid entry does not stop the valid one from applying.
    env.pass(0.3);
    typeAndClose(usKeyEvents("\\a"));
    EXPECT_THAT(opened(), IsEmpty());
    EXPECT_EQ(monitor.keyStream(), "\\a");
    // The log gives the full address, query included, not just the matched domain.
    EXPECT_THAT(logged(), ElementsAre("Ignored trigger key. Website is disabled. Website: "
                                      "https://www.example.org/a?b=c"));
}

TEST_F(WebsiteExceptionTest, OtherSitesAndAnUnreadAddressLetTheTriggerThrough) {
    env.disableWebsite("example.com");
    env.pass(0.3);
    typeAndClose(usKeyEvents("\\a"));
    env.settings.disabledWebsites().set({});
    env.disableWebsite("example.org");
    // With automation refused, the next check reads no address, and with no address known the
    // example.org exception cannot apply.
    browser.setAutomationAllowed(false);
    env.pass(0.3);
    EXPECT_FALSE(env.website->url());
    typeAndClose(usKeyEvents("\\b"));
    EXPECT_THAT(opened(), ElementsAre(Opened{bs, "a"}, Opened{bs, "b"}));
}

TEST_F(WebsiteExceptionTest, TheApplicationIsCheckedBeforeTheWebsite) {
    env.disableWebsite("example.org");
    env.disableApplication(browser);
    env.pass(0.3);
    typeAndClose(usKeyEvents("\\a"));
    // Both exceptions apply, yet only the application message is logged, so the website is not
    // consulted for this pair.
    EXPECT_THAT(logged(),
                ElementsAre("Ignored trigger key. App is disabled. Bundle ID: com.apple.Safari"));
}

}  // namespace
}  // namespace quillop
