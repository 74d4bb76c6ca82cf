/*
 * Tests the disabled-website record on three fronts: which entries count as host names, which
 * addresses an entry matches, and its stored form as compact JSON that must round-trip through
 * fromStoredForm. Records from withEntry keep the fresh id and current time of a new record. The
 * stored-form tests instead build records with a fixed id and date so the exact text can be
 * compared. Reading is looser than writing: member order, id case, whitespace and escapes may
 * vary, but all three members must be present with their types.
 */
#include "app/values/exceptional_website.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillop {
namespace {

// Starts from a default-constructed record, so the id and creation time are those of a new record,
// and replaces only the entry.
ExceptionalWebsite withEntry(std::string entry) {
    ExceptionalWebsite website;
    website.entry = std::move(entry);
    return website;
}

TEST(ExceptionalWebsiteValidity, OnlyDottedAsciiHostNamesAreValid) {
    struct Case {
        std::string entry;
        bool valid;
    };
    // The cases require ASCII letters, digits, hyphens and dots with at least one dot; dots and
    // hyphens alone pass, while a scheme, port, path, space, underscore, non-ASCII byte or inner
    // newline fails.
    const Case cases[] = {
        {"a.b", true},
        {"a-b.c", true},
        {"1.2.3.4", true},
        {"www.example.co.uk", true},
        {"B.c", true},
        {".", true},
        {"-.-", true},
        {"", false},
        {"localhost", false},
        {"a b.c", false},
        {" a.b", false},
        {"bücher.de", false},
        {"a.b/path", false},
        {"a.b:8080", false},
        {"https://a.b", false},
        {"a_b.c", false},
        {"a.b\n.c", false},
        {"\na.b", false},
        // The engine's default "$" also matches before a final line terminator.
        {"a.b\n", true},
        {std::string("a.b\0c", 5), false},
        {"a.\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withEntry(c.entry).isValid(), c.valid) << '"' << c.entry << '"';
    }
}

TEST(ExceptionalWebsiteMatching, MatchesTheDomainItsWwwFormAndItsSubdomainsOnly) {
    struct Case {
        const char* entry;
        const char* address;
        bool matches;
    };
    // A host matches when it is the entry, its www form or any subdomain of it; ab.c is not a
    // subdomain of b.c, and b.c.evil.example merely starts with it.
    const Case cases[] = {
        {"b.c", "https://b.c/", true},
        {"b.c", "https://www.b.c/page", true},
        {"www.b.c", "https://b.c", true},
        {"www.b.c", "https://www.b.c", true},
        {"b.c", "https://a.b.c/", true},
        {"b.c", "https://x.y.b.c/", true},
        {"b.c", "https://www.www.b.c/", true},
        {"b.c", "http://user@b.c:8080/x?y#z", true},
        {"b.c", "https://ab.c/", false},
        {"b.c", "https://b.c.evil.example/", false},
        {"b.c", "https://c/", false},
        {"a.b.c", "https://b.c/", false},
        {"www.www.b.c", "https://b.c/", false},
        {"www.www.b.c", "https://www.b.c/", false},
        {"B.c", "https://b.c/", false},
        {"WWW.b.c", "https://b.c/", false},
        // The parser lower-cases the host, so an upper-case address still meets a lower-case entry.
        {"b.c", "https://WWW.B.C/", true},
        // International names meet the entry in their ASCII form.
        {"xn--bcher-kva.de", "https://xn--bcher-kva.de/", true},
        {"xn--bcher-kva.de", "https://www.bücher.de/", true},
        {"b.c", "file:///tmp/b.c", false},
        {"b.c", "about:blank", false},
        {"b c", "https://b c/", false},
        {"", "https://b.c/", false},
        {"bc", "https://bc/", false},
    };
    for (const auto& c : cases) {
        const auto url = Url::parse(c.address);
        // An address the parser rejects, such as one with a space in its host, may only appear as
        // a non-matching case.
        if (!url) {
            EXPECT_FALSE(c.matches) << c.address;
            continue;
        }
        EXPECT_EQ(withEntry(c.entry).matches(*url), c.matches) << c.entry << " vs " << c.address;
    }
    // A file URL has no web host, so it never matches, even when its path ends in the entry.
    EXPECT_FALSE(withEntry("b.c").matches(Url::fromFilePath("/srv/b.c")));
}

TEST(ExceptionalWebsiteStoredForm, IsCompactJsonWithIdEntryAndCreatedAtInThatOrder) {
    // The id is parsed from lower-case text but appears upper-case in every stored form below.
    const auto id = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(id);
    struct Case {
        std::string entry;
        double createdAt;
        std::string stored;
    };
    // Whole-number times print without a fraction. In the entry, slashes and quotes are escaped
    // and the tab becomes \t, while é stays as its own bytes.
    const Case cases[] = {
        {"b.c", 726000000.5,
         R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":726000000.5})"},
        {"b.c", 700000000,
         R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":700000000})"},
        {"", -12.25,
         R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"","createdAt":-12.25})"},
        {"a/b \"q\" é\t", 0,
         R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"a\/b \"q\" é\t","createdAt":0})"},
    };
    for (const auto& c : cases) {
        const ExceptionalWebsite website{*id, c.entry, Date{c.createdAt}};
        EXPECT_EQ(website.storedForm(), c.stored);
        const auto back = ExceptionalWebsite::fromStoredForm(c.stored);
        ASSERT_TRUE(back) << c.stored;
        EXPECT_EQ(back->id, *id);
        EXPECT_EQ(back->entry, c.entry);
        // Times are compared exactly, so the stored number must keep every digit of the double.
        EXPECT_EQ(back->createdAt.timeIntervalSinceReferenceDate, c.createdAt);
    }
}

TEST(ExceptionalWebsiteStoredForm, ANewRecordHasAFreshUpperCaseIdAndTheCurrentTime) {
    const Date before = Date::now();
    const ExceptionalWebsite first = withEntry("b.c");
    const ExceptionalWebsite second = withEntry("b.c");
    EXPECT_NE(first.id, second.id);
    EXPECT_GE(first.createdAt.timeIntervalSinceReferenceDate,
              before.timeIntervalSinceReferenceDate);
    EXPECT_LE(first.createdAt.timeIntervalSinceReferenceDate,
              Date::now().timeIntervalSinceReferenceDate);
    const auto back = ExceptionalWebsite::fromStoredForm(first.storedForm());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, first.id);
    EXPECT_EQ(back->createdAt, first.createdAt);
    // The stored form starts with the id member: the 7 characters {"id":" followed by the
    // 36-character upper-case id.
    EXPECT_EQ(first.storedForm().substr(0, 7), "{\"id\":\"");
    EXPECT_EQ(first.storedForm().substr(7, 36), first.id.uuidString());
}

TEST(ExceptionalWebsiteStoredForm, ReadersAcceptAnyMemberOrderAndAnyValidJsonForm) {
    struct Case {
        std::string stored;
        std::string entry;
        double createdAt;
    };
    const Case cases[] = {
        {R"({"createdAt":5,"entry":"b.c","id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"})", "b.c", 5},
        {R"({"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","entry":"b.c","createdAt":5.75})", "b.c",
         5.75},
        {R"( { "id" : "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D" , "entry" : "\u0062.c" ,
               "createdAt" : 1.5e3 } )",
         "b.c", 1500},
        {R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"a\/b","createdAt":-3,"x":[1]})",
         "a/b", -3},
        {R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":18446744073709551615})",
         "b.c", 18446744073709551615.0},
        // Read inside brackets as an array of records, of which the first is taken.
        {R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":5},)"
         R"({"id":"1A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"d.e","createdAt":6})",
         "b.c", 5},
    };
    for (const auto& c : cases) {
        const auto website = ExceptionalWebsite::fromStoredForm(c.stored);
        ASSERT_TRUE(website) << c.stored;
        EXPECT_EQ(website->id.uuidString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
        EXPECT_EQ(website->entry, c.entry);
        EXPECT_EQ(website->createdAt.timeIntervalSinceReferenceDate, c.createdAt);
    }
}

TEST(ExceptionalWebsiteStoredForm, ARecordWithoutEveryMemberInItsTypeDoesNotDecode) {
    // Each text lacks a member, gives one the wrong type or null, has a bad id, is cut short, is
    // already an array, is not an object, or is followed by something other than a whole record.
    for (const char* stored : {
             R"({"entry":"b.c","createdAt":5})",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","createdAt":5})",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c"})",
             R"({"id":"not-a-uuid","entry":"b.c","createdAt":5})",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":7,"createdAt":5})",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":"5"})",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":null,"createdAt":5})",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":5)",
             R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":5}])",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":5},5)",
             R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":5},{})",
             "",
             "null",
             "\"b.c\"",
             "{}",
         }) {
        EXPECT_FALSE(ExceptionalWebsite::fromStoredForm(stored)) << stored;
    }
}

TEST(ExceptionalWebsiteStoredForm, TextThatIsNotUtf8StillEncodes) {
    // The 0xff byte is not valid UTF-8; it is not dropped but comes back as the three bytes
    // expected below, and the record stays readable.
    const ExceptionalWebsite website = withEntry("a\xff.b");
    const auto back = ExceptionalWebsite::fromStoredForm(website.storedForm());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry, "a\xEF\xBF\xBD.b");
}

}  // namespace
}  // namespace quillop
