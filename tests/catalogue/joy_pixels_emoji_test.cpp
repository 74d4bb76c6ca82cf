/*
 * Tests how the catalogue reads the two bundled data files, emoji.json and emoji-keywords.json,
 * from a FixtureBundle whose captured output holds any error line. A table of LoaderCase rows
 * drives the parameterised test. loads() and fails() build the rows around one valid record that
 * recordJson() edits by plain text substitution. Each row either yields a record list of a given
 * size with no output, or no list and exactly one line that quotes the file path and holds the
 * expected message. A second test checks which records are kept and in what order, and a loop over
 * keyword file contents checks the keyword map in the same way.
 */
#include "catalogue/joy_pixels_emoji.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture_bundle.h"

namespace quillop {
namespace {

using testing::FixtureBundle;
using testing::Record;

// A valid record with `replace` substituted for the text `field` of it.
std::string recordJson(const std::string& field = "", const std::string& replace = "") {
    // The record holds every key the rows below check, so each fails() row removes or changes
    // exactly one thing. shortname_alternates follows name-adjacent keys and keywords comes last,
    // which lets rows delete either together with its neighbouring comma.
    std::string json =
        R"({"name":"grinning face","category":"people","order":1,"display":1,)"
        R"("shortname":":grinning:","shortname_alternates":[":grinning_face:"],)"
        R"("diversity":null,"diversity_children":[],)"
        R"("code_points":{"base":"1f600","fully_qualified":"1f600"},"keywords":["face"]})";
    // Only the first occurrence of `field` is replaced, and `field` must occur in the text because
    // its position comes straight from find(). For example, recordJson(R"("order":1)",
    // R"("order":1.5)") gives the same record with a fractional order.
    if (!field.empty()) json.replace(json.find(field), field.size(), replace);
    return json;
}

// Wraps one record under the key "1f600", the smallest file that holds it.
std::string file(const std::string& record) { return R"({"1f600":)" + record + "}"; }

// What the test does to the emoji.json path before loading: leaves it as written, deletes it, or
// replaces it with a link to a file whose read fails.
enum class Resource { present, missing, unreadable };

// One row of the loader table; `label` also becomes the name of the generated test.
struct LoaderCase {
    const char* label;
    std::string emoji;
    Resource resource;
    // Whether the catalogue returns a record list at all.
    bool loads;
    // What the one line says when the file is present but fails.
    std::string message;
    // The record count expected when the file loads; the test reads it only for loading rows.
    std::size_t records;
};

// A row for a present file that decodes without any output; `records` defaults to the single
// record that file() holds.
LoaderCase loads(const char* label, std::string emoji, std::size_t records = 1) {
    return {label, std::move(emoji), Resource::present, true, "", records};
}

// A row for a present file that decodes to nothing and prints one line containing `message`.
LoaderCase fails(const char* label, std::string emoji, std::string message) {
    return {label, std::move(emoji), Resource::present, false, std::move(message), 0};
}

class LoadJoyPixelsEmojis : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoadJoyPixelsEmojis, LoadsOrFailsTheWholeFileWithOneLine) {
    const LoaderCase& c = GetParam();
    // The bundle writes `c.emoji` as emoji.json even for the missing and unreadable rows, which
    // then take it away.
    FixtureBundle bundle(c.emoji);
    const auto path = bundle.resource("emoji.json");
    // Both non-present kinds remove the file first, because create_symlink fails when the path
    // already exists.
    if (c.resource != Resource::present) std::filesystem::remove(path);
    // Reading /proc/self/mem from its start fails with an input/output error, also for root.
    if (c.resource == Resource::unreadable) std::filesystem::create_symlink("/proc/self/mem", path);

    const auto& records = bundle.catalogue().joyPixelsEmojis();
    // The lines are read after the load, so any failure message is already captured.
    const auto lines = bundle.output.lines();
    ASSERT_EQ(records.has_value(), c.loads);
    if (c.loads) {
        EXPECT_EQ(records->records.size(), c.records);
    }
    // An empty message marks both the loading rows and the missing-file row, and none of them may
    // print anything.
    if (c.message.empty()) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The line must quote the file's full path, followed by a colon and a space.
    EXPECT_NE(lines[0].find("\"" + path.string() + "\": "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
}

// One unmodified record, reused by rows that embed it several times or wrap it in an array.
const std::string good = recordJson();

// JSON syntax is checked across the whole file, even inside keys the loader otherwise ignores, and
// each known field is type-checked. badRecordBeforeInvalidJson shows that a syntax error anywhere
// wins over an earlier bad record. oneBadRecordAmongGood shows that a single bad entry fails the
// whole file and names its key.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoadJoyPixelsEmojis,
    ::testing::Values(
        loads("valid", file(good)), loads("emptyObject", "{}", 0),
        loads("extraKeysIgnored", file(recordJson(R"("order":1)", R"("order":1,"x":[{}])"))),
        loads("diversityAbsent", file(recordJson(R"("diversity":null,)", ""))),
        loads("diversityEmpty", file(recordJson(R"("diversity":null)", R"("diversity":[])"))),
        loads("smallestOrder", file(recordJson(R"("order":1)", R"("order":-9223372036854775808)"))),
        loads("repeatedKeyCountsLast",
              file(recordJson(R"("name":"grinning face")", R"("name":1,"name":"grinning face")"))),
        loads("escapedKey", file(recordJson(R"("name":)", R"("n\u0061me":)"))),
        loads("deepExtraValue",
              file(recordJson(R"("order":1)",
                              R"("order":1,"x":)" + std::string(40, '[') + std::string(40, ']')))),
        LoaderCase{"missingIsSilent", "", Resource::missing, false, "", 0},
        LoaderCase{"unreadable", "", Resource::unreadable, false,
                   "Could not read the emoji data file", 0},
        fails("notJson", "{\"1f600\":", "Could not decode the emoji data file"),
        fails("invalidUtf8", "{\"\xff\":{}}", "it is not valid JSON"),
        fails("topLevelArray", "[" + good + "]", "its top level is not an object"),
        fails("trailingContent", file(good) + "{}", "it is not valid JSON"),
        fails("badLiteralInExtraKey", file(recordJson(R"("order":1)", R"("order":1,"x":[tru])")),
              "it is not valid JSON"),
        fails("badNumberInExtraKey", file(recordJson(R"("order":1)", R"("order":1,"x":01)")),
              "it is not valid JSON"),
        fails("controlCharacterInExtraKey",
              file(recordJson(R"("order":1)", "\"order\":1,\"x\":\"\x01\"")),
              "it is not valid JSON"),
        fails("invalidUtf8InExtraKey",
              file(recordJson(R"("order":1)", "\"order\":1,\"x\":\"\xff\"")),
              "it is not valid JSON"),
        fails("badEscapeInExtraKey", file(recordJson(R"("order":1)", R"("order":1,"x":"\q")")),
              "it is not valid JSON"),
        fails("badRecordBeforeInvalidJson",
              R"({"a":)" + recordJson(R"("display":1)", R"("display":true)") + R"(,"b":nul})",
              "it is not valid JSON"),
        fails("recordNotObject", R"({"1f600":1})",
              R"(the entry "1f600" is wrong: it is not an object)"),
        fails("missingShortnameAlternates",
              file(recordJson(R"("shortname_alternates":[":grinning_face:"],)", "")),
              R"("shortname_alternates" is missing)"),
        fails("missingKeywords", file(recordJson(R"(,"keywords":["face"])", "")),
              R"("keywords" is missing)"),
        fails("nameNotString", file(recordJson(R"("grinning face")", "null")),
              R"("name" is not a string)"),
        fails("orderFraction", file(recordJson(R"("order":1)", R"("order":1.5)")),
              R"("order" is not a signed 64-bit integer)"),
        fails("orderFloat", file(recordJson(R"("order":1)", R"("order":1.0)")),
              R"("order" is not a signed 64-bit integer)"),
        fails("orderBeyondInt64",
              file(recordJson(R"("order":1)", R"("order":9223372036854775808)")),
              R"("order" is not a signed 64-bit integer)"),
        fails("displayString", file(recordJson(R"("display":1)", R"("display":"1")")),
              R"("display" is not a signed 64-bit integer)"),
        fails("diversityString", file(recordJson(R"("diversity":null)", R"("diversity":"1f600")")),
              R"("diversity" is not an array of strings or null)"),
        fails("childNotString",
              file(recordJson(R"("diversity_children":[])", R"("diversity_children":[1])")),
              R"("diversity_children" is not an array of strings)"),
        fails("keywordNotString", file(recordJson(R"(["face"])", R"(["face",null])")),
              R"("keywords" is not an array of strings)"),
        fails("codePointsWithoutBase", file(recordJson(R"("base":"1f600",)", "")),
              R"("code_points" has no "base")"),
        fails("fullyQualifiedNumber",
              file(recordJson(R"("fully_qualified":"1f600")", R"("fully_qualified":128512)")),
              R"("code_points"."fully_qualified" is not a string)"),
        fails("oneBadRecordAmongGood",
              R"({"a":)" + good + R"(,"b":)" + recordJson(R"("display":1)", R"("display":true)") +
                  R"(,"c":)" + good + "}",
              R"(the entry "b" is wrong: "display" is not a signed 64-bit integer)")),
    [](const auto& info) { return std::string(info.param.label); });

// Trace: "hidden" (display 0) and "two" (display 2) are dropped. "m" (modifier) and "r" (regional)
// are dropped, but "M" with category "Modifier" is kept, so the category test is case-sensitive.
// The rest sort by order -4, 3, 10, 30, giving a, M, b, c.
TEST(LoadJoyPixelsEmojisSelection, KeepsDisplayedRecordsWithoutModifiersSortedByOrder) {
    std::vector<Record> records = {
        {.base = "c", .name = "third", .order = 30},
        {.base = "hidden", .name = "hidden", .order = 5, .display = 0},
        {.base = "two", .name = "shown twice", .order = 6, .display = 2},
        {.base = "a", .name = "first", .order = -4},
        {.base = "m", .name = "tone", .order = 1, .category = "modifier"},
        {.base = "r", .name = "letter", .order = 2, .category = "regional"},
        {.base = "M", .name = "capital modifier", .order = 3, .category = "Modifier"},
        {.base = "b", .name = "second", .order = 10, .children = {"hidden"}},
    };
    FixtureBundle bundle(records);
    const auto& loaded = bundle.catalogue().joyPixelsEmojis();
    ASSERT_TRUE(loaded);
    std::vector<std::string> bases;
    for (const auto& record : loaded->records) bases.emplace_back(record.code_points.base);
    EXPECT_EQ(bases, (std::vector<std::string>{"a", "M", "b", "c"}));
    // Record b keeps its children list even though the record it names was not kept.
    const TextList children = loaded->records.at(2).diversity_children;
    EXPECT_EQ(std::vector<std::string_view>(children.begin(), children.end()),
              std::vector<std::string_view>{"hidden"});
    EXPECT_FALSE(loaded->records.at(2).diversity.has_value());
}

TEST(LoadEmojiKeywords, DecodesTheMapOrFailsWithOneLine) {
    const struct {
        std::string contents;
        bool present;
        std::string message;
    } cases[] = {
        {R"({"😀":["happy","joy"],"x":[]})", true, ""},
        {"", false, ""},
        {R"(["happy"])", true, "its top level is not an object"},
        {R"({"😀":["happy"]} [])", true, "it is not valid JSON"},
        {R"({"😀":["happy"],"x":[tru]})", true, "it is not valid JSON"},
        {R"({"😀":["happy",2],"x":nul})", true, "it is not valid JSON"},
        {R"({"😀":"happy"})", true, R"(the entry "😀" is not an array of strings)"},
        {R"({"😀":["happy",2]})", true, R"(the entry "😀" is not an array of strings)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        // An empty `contents` is still written first; the absent row then removes the file.
        FixtureBundle bundle("{}", c.contents);
        if (!c.present) std::filesystem::remove(bundle.resource("emoji-keywords.json"));
        const auto& keywords = bundle.catalogue().emojiKeywords();
        const auto lines = bundle.output.lines();
        // The one good case has two entries, "😀" and "x" with an empty list, so an empty keyword
        // list is accepted.
        if (c.present && c.message.empty()) {
            ASSERT_TRUE(keywords);
            EXPECT_EQ(keywords->entries.size(), 2u);
            const TextList happy = keywords->entries.at("😀");
            EXPECT_EQ(std::vector<std::string_view>(happy.begin(), happy.end()),
                      (std::vector<std::string_view>{"happy", "joy"}));
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_FALSE(keywords);
        // A missing keyword file gives no map and no line, just as a missing emoji file does.
        ASSERT_EQ(lines.size(), c.present ? 1u : 0u);
        if (c.present) {
            // rfind at position 0 checks that the line starts with the prefix; keyword errors use
            // the same emoji data file wording.
            EXPECT_EQ(lines[0].rfind("Could not decode the emoji data file \"", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
}  // namespace quillop
