/*
 * Tests of the script parser. They cover key names with modifiers and their round trip through
 * describeKeyPress, each command with its arguments, the line and message for each kind of
 * mistake, and how # comments attach to steps and to the script's description.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"
#include "platform/key_codes.h"
#include "session_script.h"

namespace quillop::demo {
namespace {

struct KeyCase {
    const char* name;
    std::uint16_t keyCode;
    std::uint64_t flags;
};

TEST(DemoKeyPress, ReadsNamesWithModifiersAndSpellsThemBack) {
    const KeyCase cases[] = {
        {"Return", KeyCode::returnKey, 0},
        {"Shift-Return", KeyCode::returnKey, ModifierFlags::shift},
        {"Option-Return", KeyCode::returnKey, ModifierFlags::option},
        {"Command-1", KeyCode::digit1, ModifierFlags::command},
        {"Control-Option-E", KeyCode::e, ModifierFlags::control | ModifierFlags::option},
        {"\\", KeyCode::backslash, 0},
        {"-", KeyCode::minus, 0},
        {"Command--", KeyCode::minus, ModifierFlags::command},
        {"!", KeyCode::digit1, ModifierFlags::shift},
        {"Backspace", KeyCode::deleteKey, 0},
        {"Down", KeyCode::downArrow, 0},
        {"Escape", KeyCode::escape, 0},
    };
    // Each name must parse to its key code and modifiers. Describing the key and parsing the
    // result again must give the same key; a shifted character such as ! reads as its unshifted
    // key plus shift.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = parseKeyPress(c.name);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->keyCode, c.keyCode);
        EXPECT_EQ(key->modifierFlags, c.flags);
        EXPECT_EQ(parseKeyPress(describeKeyPress(*key)), key);
    }
    // Refused: the empty name, an unknown modifier, a dash with no key after it, a character with
    // no key, and a name of two letters.
    for (const char* wrong : {"", "Hyper-A", "Return-", "é", "ab", "Shift-"}) {
        EXPECT_FALSE(parseKeyPress(wrong)) << wrong;
    }
}

TEST(DemoScript, ReadsEachCommandWithItsArguments) {
    const Script script = parseScript(
        "# set-up\n"
        "launch editor TextEdit com.apple.TextEdit\n"
        "launch browser Safari com.apple.Safari safari\n"
        "permission missing\n"
        "text \"Thanks for the \"  # the caret goes to the end\n"
        "start\n"
        "section \"Type a name\"\n"
        "type \"\\p\"\"q\"\"\"\n"
        "press Shift-Return 2\n"
        "wait 0.5\n"
        "click 40 60.5\n"
        "click \"Quit\"\n"
        "menu option\n"
        "record toggle Control-Option-E\n"
        "record trigger ;\n"
        "expect no window \"Settings\"\n"
        "expect picker closed\n"
        "expect text \"a # b\"\n"
        "screenshot editor 100 50 800 600\n");
    // The streamed message is only built when the assertion fails, so front() is only read when
    // errors is non-empty.
    ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
    ASSERT_EQ(script.steps.size(), 18u);
    const auto& steps = script.steps;
    EXPECT_EQ(steps[0].kind, StepKind::launch);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[1].words,
              (std::vector<std::string>{"browser", "Safari", "com.apple.Safari", "safari"}));
    EXPECT_FALSE(steps[2].flag);
    EXPECT_EQ(steps[3].text(), "Thanks for the ");
    EXPECT_EQ(steps[3].source, "text \"Thanks for the \"");
    // Inside quotes a doubled quote stands for one quote and a backslash is kept as is, so the
    // argument "\p""q""" reads as \p"q".
    EXPECT_EQ(steps[6].text(), "\\p\"q\"");
    EXPECT_EQ(steps[7].count, 2);
    EXPECT_EQ(steps[7].key, (KeyPress{KeyCode::returnKey, ModifierFlags::shift}));
    EXPECT_DOUBLE_EQ(steps[8].seconds, 0.5);
    EXPECT_EQ(steps[9].kind, StepKind::clickPoint);
    // Coordinates may have decimals.
    EXPECT_EQ(steps[9].point, (Point{40, 60.5}));
    EXPECT_EQ(steps[10].kind, StepKind::clickControl);
    EXPECT_EQ(steps[10].text(), "Quit");
    // menu option sets flag; the bare menu command would leave it false.
    EXPECT_TRUE(steps[11].flag);
    EXPECT_EQ(steps[12].kind, StepKind::recordToggle);
    EXPECT_EQ(steps[13].kind, StepKind::recordTrigger);
    EXPECT_EQ(steps[13].key, (KeyPress{KeyCode::semicolon, 0}));
    EXPECT_EQ(steps[14].kind, StepKind::expectNoWindow);
    EXPECT_EQ(steps[14].text(), "Settings");
    EXPECT_EQ(steps[15].kind, StepKind::expectPicker);
    EXPECT_FALSE(steps[15].flag);
    // A # inside quotes is text, not a comment.
    EXPECT_EQ(steps[16].text(), "a # b");
    EXPECT_EQ(steps[17].text(), "editor");
    // The four numbers after the name are X, Y, WIDTH and HEIGHT.
    EXPECT_EQ(steps[17].region, (Rect{{100, 50}, {800, 600}}));
}

TEST(DemoScript, NamesTheLineOfEachMistake) {
    const struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"start\njump 3\n", 2, "unknown command \"jump\""},
        {"type \"a\"\nstart\n", 1, "\"type\" comes after \"start\""},
        {"start\nlaunch editor A\n", 2, "\"launch\" comes before \"start\""},
        {"start\n\ntype \"open\n", 3, "a quoted argument has no closing quote"},
        {"start\npress Hyper-A\n", 2, "press \"Hyper-A\" is not a key"},
        {"start\npress Return 0\n", 2, "press the count is a whole number from 1"},
        {"start\nwait soon\n", 2, "wait waits a number of seconds"},
        {"start\nclick 40\n", 2, "click clicks at X Y or on a \"NAME\" in quotes"},
        {"start\nexpect picker ajar\n", 2, "expect expects the picker open or closed"},
        {"start\nexpect colour red\n", 2,
         "expect expects text, clipboard, picker, window, no window or output"},
        {"start\nmenu shift\n", 2, "menu holds only option"},
        {"start\nscreenshot a 1 2 3\n", 2,
         "screenshot takes a name, and may take X Y WIDTH HEIGHT"},
        {"start\nscreenshot a 1 2 0 4\n", 2,
         "screenshot keeps a region X Y WIDTH HEIGHT: numbers from 0, a size above 0"},
        {"launch browser Safari com.apple.Safari\nstart\n", 1,
         "launch a browser needs a name, a bundle identifier and safari or chromium"},
        {"launch editor A\n", 1, "no \"start\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Script script = parseScript(c.text);
        ASSERT_EQ(script.errors.size(), 1u);
        EXPECT_EQ(script.errors[0].line, c.line);
        EXPECT_EQ(script.errors[0].message, c.message);
    }
}

TEST(DemoScript, KeepsTheCommentsWithTheStepsTheyDescribe) {
    const Script script = parseScript(
        "# What the session shows,\n"
        "#   over two lines.\n"
        "launch editor TextEdit\n"
        "start   # Quillop launches\n"
        "\n"
        "# The trigger.\n"
        "type \"# not a comment\"  # typed as is\n");
    ASSERT_TRUE(script.errors.empty());
    // Comments before the first step form the description, their lines joined by one space and
    // their leading spaces dropped.
    EXPECT_EQ(script.description, "What the session shows, over two lines.");
    ASSERT_EQ(script.steps.size(), 3u);
    // launch has no comment, because the comments above it went to the description.
    EXPECT_EQ(script.steps[0].comment, "");
    EXPECT_EQ(script.steps[1].comment, "Quillop launches");
    // A comment line before a step and the step's trailing comment are joined with a space.
    EXPECT_EQ(script.steps[2].comment, "The trigger. typed as is");
    EXPECT_EQ(script.steps[2].text(), "# not a comment");
}

}  // namespace
}  // namespace quillop::demo
