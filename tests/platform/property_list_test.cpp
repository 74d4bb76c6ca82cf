/*
 * Tests the property-list reader and XML writer by parsing hand-written XML, lists built with
 * BinaryPlistBuilder and files written by libplist, then comparing them with expected
 * PropertyValue trees. It also round-trips values through serializePropertyListXml and
 * parsePropertyList and expects them back equal. Refusal cases expect no value for malformed
 * bytes, text an XML list could not carry back, unresolvable entities, nesting past
 * maxPropertyListDepth, self-reference, and out-of-range dates or integers. The nesting helpers
 * build the same depth as XML text, binary bytes and an in-memory value, so one bound is checked
 * on both readers and on isXmlPropertyListWritable.
 */
#include "platform/property_list.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "binary_plist_builder.h"

namespace quillop {
namespace {

using Array = PropertyValue::Array;
using Dictionary = PropertyValue::Dictionary;
using testing::BinaryPlistBuilder;

// A binary list holding one dictionary {key: value} with the value an ASCII or UTF-16 string.
std::string binaryDictionary(const std::string& key, const std::string& value) {
    // Only ascii strings are added here. The objects ascii returns are passed to dictionary as one
    // key and one value, and bytes writes the list with that dictionary as its root.
    BinaryPlistBuilder plist;
    const auto k = plist.ascii(key);
    const auto v = plist.ascii(value);
    return plist.bytes(plist.dictionary({k}, {v}));
}

// `depth` arrays, each holding the next, the innermost empty.
std::string nestedXmlArrays(std::size_t depth) {
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // All opening tags come first, then all closing ones, so depth 3 gives three arrays each
    // inside the last, with the innermost empty.
    for (std::size_t i = 0; i < depth; ++i) xml += "<array>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</array>";
    return xml + "</plist>";
}

std::string nestedBinaryArrays(std::size_t depth) {
    BinaryPlistBuilder plist;
    auto inner = plist.array({});
    // inner starts as the empty array and the loop runs depth - 1 times, so depth arrays exist in
    // all. Depth 1 or 0 both give a single empty array.
    for (std::size_t i = 1; i < depth; ++i) inner = plist.array({inner});
    return plist.bytes(inner);
}

PropertyValue nestedValue(std::size_t depth) {
    PropertyValue value = Array{};
    // Same count as nestedBinaryArrays, in memory. Each step moves the tree built so far into a
    // new outer one-element array.
    for (std::size_t i = 1; i < depth; ++i) value = Array{std::move(value)};
    return value;
}

TEST(PropertyList, ReadsEveryValueTypeOfAHandWrittenXmlFile) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>yes</key> <true/>
    <key>no</key> <false/>
    <key>count</key> <integer>-42</integer>
    <key>ratio</key> <real>0.25</real>
    <key>text</key> <string>&lt;a &amp; b&gt; é 😀</string>
    <key>empty</key> <string/>
    <key>when</key> <date>2001-01-01T00:01:40Z</date>
    <key>bytes</key> <data>AAH/</data>
    <key>list</key> <array><string>x</string><integer>1</integer></array>
    <key>nested</key> <dict><key>inner</key><false/></dict>
</dict>
</plist>)";
    const auto value = parsePropertyList(xml);
    // ASSERT rather than EXPECT, so *value below is never dereferenced after a failed parse.
    ASSERT_TRUE(value);
    // <data>AAH/ is base64 for bytes 0x00 0x01 0xff. The date text is expected to read as 100
    // seconds past the reference instant PropertyDate counts from.
    const Dictionary expected = {
        {"yes", true},
        {"no", false},
        {"count", -42},
        {"ratio", 0.25},
        {"text", "<a & b> é 😀"},
        {"empty", ""},
        {"when", PropertyDate{100}},
        {"bytes", PropertyData{{0x00, 0x01, 0xff}}},
        {"list", Array{"x", 1}},
        {"nested", Dictionary{{"inner", false}}},
    };
    EXPECT_EQ(*value, PropertyValue(expected));
}

TEST(PropertyList, XmlRoundTripKeepsEveryValueExactly) {
    // Edge values: both int64 limits, 0.1, 1e-300 and a 16-digit real that come back equal only if
    // every digit is written, markup including the CDATA terminator ]]>, characters outside the
    // BMP, a negative date, bytes 254 and 255, and empty containers.
    const Dictionary original = {
        {"bool", true},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"tenth", 0.1},
        {"tiny", 1e-300},
        {"precise", 1234567.891234567},
        {"markup", "<dict> & \"quoted\" 'single' ]]>"},
        {"unicode", "Ünïcödé ✓ 👍🏽"},
        {"date", PropertyDate{-31536000}},
        {"data", PropertyData{{0, 1, 2, 254, 255}}},
        {"array", Array{Array{}, Dictionary{}, "", false}},
    };
    const std::string xml = serializePropertyListXml(PropertyValue(original));
    // rfind with position 0 returns 0 only when the text starts with the XML declaration.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_EQ(parsePropertyList(xml), PropertyValue(original));
}

// Another writer's files, binary and XML.
TEST(PropertyList, ReadsWhatTheCLibraryWrites) {
    // root owns every item set into it, the array included, so the single plist_free at the end
    // releases the whole tree.
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "flag", plist_new_bool(1));
    plist_dict_set_item(root, "name", plist_new_string("b.c <&>"));
    // The unsigned value carries the 64-bit pattern of -5, and the reader is expected to give it
    // back as the signed integer -5.
    plist_dict_set_item(root, "count", plist_new_uint(static_cast<uint64_t>(-5)));
    plist_dict_set_item(root, "ratio", plist_new_real(0.1));
    plist_dict_set_item(root, "when", plist_new_date(-100, 0));
    const std::string bytes(100, '\xab');
    plist_dict_set_item(root, "bytes", plist_new_data(bytes.data(), bytes.size()));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_dict());
    plist_dict_set_item(root, "list", list);
    const PropertyValue expected = Dictionary{
        {"flag", true},
        {"name", "b.c <&>"},
        {"count", -5},
        {"ratio", 0.1},
        {"when", PropertyDate{-100}},
        {"bytes", PropertyData{{bytes.begin(), bytes.end()}}},
        {"list", Array{Dictionary{}}},
    };
    // Each writer allocates its output, which is copied into file and freed at once. The file is
    // printed on failure to show which writer's format broke.
    for (auto write : {plist_to_bin, plist_to_xml}) {
        char* text = nullptr;
        uint32_t length = 0;
        write(root, &text, &length);
        const std::string file(text, length);
        std::free(text);
        EXPECT_EQ(parsePropertyList(file), expected) << file;
    }
    plist_free(root);
}

TEST(PropertyList, BytesThatAreNoPropertyListGiveNoValue) {
    // An empty input, plain text, JSON, a binary header followed by junk, XML cut off inside a
    // dict, and four zero bytes.
    const std::string cases[] = {
        "",
        "not a property list",
        "{\"json\": true}",
        "bplist00\x01\x02\x03 truncated",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        std::string("\0\0\0\0", 4),
    };
    for (const auto& bytes : cases) {
        EXPECT_FALSE(parsePropertyList(bytes)) << bytes;
    }
}

TEST(PropertyList, StringsAndKeysAreReadWholeOrTheFileIsRefused) {
    // UTF-16 strings, surrogate pairs included, read as UTF-8.
    {
        BinaryPlistBuilder plist;
        // é is one UTF-16 unit, while the emoji is a surrogate pair that must be joined into one
        // four-byte UTF-8 sequence.
        const auto key = plist.utf16(u"cl\u00e9");
        const auto value = plist.utf16(u"\U0001F600 ok");
        EXPECT_EQ(parsePropertyList(plist.bytes(plist.dictionary({key}, {value}))),
                  PropertyValue(Dictionary{{"cl\u00e9", "\U0001F600 ok"}}));
    }
    // What an XML list cannot carry back would be cut or changed when the store writes it.
    const std::string nul(1, '\0');
    // In order: NUL in a value, NUL in a key, a control character, a byte that is never valid
    // UTF-8, an overlong encoding, a UTF-16 NUL, an unpaired high surrogate, and XML character
    // references to code points 0 and 1.
    const std::string refused[] = {
        binaryDictionary("key", "before" + nul + "after"),
        binaryDictionary("k" + nul + "ey", "value"),
        binaryDictionary("key", "bell \x07"),
        binaryDictionary("key", "not UTF-8 \xff"),
        binaryDictionary("key", "overlong \xc0\xaf"),
        [] {
            BinaryPlistBuilder plist;
            return plist.bytes(plist.array({plist.utf16(std::u16string(u"nul ") + char16_t{0})}));
        }(),
        [] {
            BinaryPlistBuilder plist;
            return plist.bytes(
                plist.array({plist.utf16(std::u16string(u"lone ") + char16_t{0xd800})}));
        }(),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>&#0;</string></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>&#1;</key><true/></dict></plist>",
    };
    for (const auto& bytes : refused) EXPECT_FALSE(parsePropertyList(bytes)) << bytes;

    // An entity whose text is not in the file would read as empty text.
    const std::string appleDoctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    const std::string externalEntity =
        "<!DOCTYPE plist [<!ENTITY outside SYSTEM \"file:///etc/hostname\">]>";
    // External entities used in a string or a key, a PUBLIC entity, an external entity that is
    // declared but never used, an internal entity that refers to an external one, undeclared
    // entities under the standard DOCTYPE in a key, in text and between dict children, and a
    // parameter entity that pulls in an external DTD.
    const std::string unresolvable[] = {
        externalEntity + "<plist><dict><key>a</key><string>x&outside;y</string></dict></plist>",
        externalEntity + "<plist><dict><key>&outside;</key><true/></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY outside PUBLIC \"-//Example//Text//EN\" \"text.xml\">]>"
        "<plist><string>&outside;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY outside SYSTEM \"text.xml\">]><plist><true/></plist>",
        "<!DOCTYPE plist [<!ENTITY inside \"a&outside;b\"><!ENTITY outside SYSTEM \"t\">]>"
        "<plist><string>&inside;</string></plist>",
        appleDoctype + "<plist><dict><key>&undeclared;</key><true/></dict></plist>",
        appleDoctype + "<plist><string>text &undeclared; more</string></plist>",
        appleDoctype + "<plist><dict>&undeclared;<key>a</key><true/></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY % more SYSTEM \"more.dtd\"> %more;]>"
        "<plist><string>&fromMore;</string></plist>",
    };
    for (const auto& bytes : unresolvable) EXPECT_FALSE(parsePropertyList(bytes)) << bytes;
    // The internal entity's text &lt;b&gt; is itself expanded, so &inside; becomes <b>.
    EXPECT_EQ(parsePropertyList("<!DOCTYPE plist [<!ENTITY inside \"&lt;b&gt;\">]>"
                                "<plist><array><string>a &inside; c</string></array></plist>"),
              PropertyValue(Array{"a <b> c"}))
        << "an entity declared in the file is its own text";

    // A NUL in a value or a key makes a value unwritable, and serializing one throws rather than
    // writing text.
    EXPECT_FALSE(isXmlPropertyListWritable(PropertyValue("a" + nul + "b")));
    EXPECT_FALSE(isXmlPropertyListWritable(PropertyValue(Dictionary{{"a" + nul, 1}})));
    EXPECT_THROW(serializePropertyListXml(PropertyValue("a" + nul)), std::invalid_argument);

    // An XML parser turns CR and CRLF into LF in raw text, so this passes only if the writer keeps
    // CRs in a form that survives. The ]]>, the CDATA opener and the literal &amp; must come back
    // as written.
    const Dictionary kept = {{"line\r\nbreaks\tand tabs", "cr\r only\r\n ]]> <![CDATA[ &amp;"}};
    EXPECT_EQ(parsePropertyList(serializePropertyListXml(PropertyValue(kept))),
              PropertyValue(kept));
}

TEST(PropertyList, NestingDeeperThanTheBoundReadsAsNoPropertyList) {
    // The bound is inclusive: exactly maxPropertyListDepth levels parse, one more does not, and
    // very deep input fails the same way.
    EXPECT_TRUE(parsePropertyList(nestedXmlArrays(maxPropertyListDepth)));
    EXPECT_TRUE(parsePropertyList(nestedBinaryArrays(maxPropertyListDepth)));
    for (std::size_t depth : {maxPropertyListDepth + 1, std::size_t{100'000}}) {
        EXPECT_FALSE(parsePropertyList(nestedXmlArrays(depth))) << depth;
        EXPECT_FALSE(parsePropertyList(nestedBinaryArrays(depth))) << depth;
    }
    // An array that contains itself is nested without end.
    {
        BinaryPlistBuilder plist;
        // The array's only element is plist.next(), which the comment above takes to be the array
        // itself, so following it never ends.
        EXPECT_FALSE(parsePropertyList(plist.bytes(plist.array({plist.next()}))));
    }
    // Forty arrays each holding the next one twice would make a trillion values.
    {
        BinaryPlistBuilder plist;
        auto inner = plist.integer(1);
        // Each level refers to the one below twice, so the file stays small, but expanding 40
        // levels would produce 2^40 leaves, about 1.1 trillion.
        for (int i = 0; i < 40; ++i) inner = plist.array({inner, inner});
        EXPECT_FALSE(parsePropertyList(plist.bytes(inner)));
    }
    // The writer check uses the same bound as both readers.
    EXPECT_TRUE(isXmlPropertyListWritable(nestedValue(maxPropertyListDepth)));
    EXPECT_FALSE(isXmlPropertyListWritable(nestedValue(maxPropertyListDepth + 1)));
}

TEST(PropertyList, DatesOfAnyValueSurviveXmlToTheMicrosecond) {
    // Each date goes through the XML writer and reader and through the binary reader. Where xml is
    // set, the written text must match exactly, fractional microseconds included (-1e-6 gives
    // .999999).
    const struct {
        double seconds;
        const char* xml;  // null where only the round trip is checked
    } cases[] = {
        {100, "2001-01-01T00:01:40Z"},
        {-3e9, "1905-12-08T18:40:00Z"},  // before 32-bit seconds
        {3e9, "2096-01-25T05:20:00Z"},   // after them
        {-0.5, "2000-12-31T23:59:59.5Z"},
        {-1e-6, "2000-12-31T23:59:59.999999Z"},
        {123456789.123456, "2004-11-29T21:33:09.123456Z"},
        {252423993599, "9999-12-31T23:59:59Z"},
        {-63113904000, "0001-01-01T00:00:00Z"},
        {4e11, nullptr},
        {-maxPropertyDateMagnitude, nullptr},
        {maxPropertyDateMagnitude, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const PropertyValue date = PropertyDate{c.seconds};
        // serializePropertyListXml accepts a bare date as the root, not only a dictionary.
        const std::string xml = serializePropertyListXml(date);
        if (c.xml) {
            EXPECT_NE(xml.find(std::string("<date>") + c.xml + "</date>"), std::string::npos)
                << xml;
        }
        EXPECT_EQ(parsePropertyList(xml), date);

        BinaryPlistBuilder plist;
        const auto binary = parsePropertyList(plist.bytes(plist.date(c.seconds)));
        EXPECT_EQ(binary, date);
    }
    // NaN, infinity, 1e300 and a value 1% past maxPropertyDateMagnitude are refused by the binary
    // reader and by the writer check alike.
    for (double unusable : {std::nan(""), HUGE_VAL, 1e300, -maxPropertyDateMagnitude * 1.01}) {
        BinaryPlistBuilder plist;
        EXPECT_FALSE(parsePropertyList(plist.bytes(plist.date(unusable)))) << unusable;
        EXPECT_FALSE(isXmlPropertyListWritable(PropertyDate{unusable}));
    }
    // An invalid day, hour 24, a missing Z, a seven-digit year, a dot with no digits, and a
    // two-digit year.
    for (const char* text :
         {"2001-02-29T00:00:00Z", "2001-01-01T24:00:00Z", "2001-01-01T00:00:00",
          "9999999-01-01T00:00:00Z", "2001-01-01T00:00:00.Z", "01-01-01T00:00:00Z"}) {
        EXPECT_FALSE(
            parsePropertyList(std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><date>") +
                              text + "</date></plist>"))
            << text;
    }
}

TEST(PropertyList, RealsAndIntegersOfEveryKindAreReadAndWrittenExactly) {
    // Infinities, the smallest denormal, the largest double, negative zero and 1/3 must all
    // round-trip in XML and read exactly from binary.
    for (double real : {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::denorm_min(),
                        std::numeric_limits<double>::max(), -0.0, 1.0 / 3}) {
        SCOPED_TRACE(real);
        EXPECT_EQ(parsePropertyList(serializePropertyListXml(PropertyValue(real))),
                  PropertyValue(real));
        BinaryPlistBuilder plist;
        EXPECT_EQ(parsePropertyList(plist.bytes(plist.real(real))), PropertyValue(real));
    }
    // NaN is checked apart from the rest because NaN never compares equal, even to itself.
    const auto nan = parsePropertyList(serializePropertyListXml(PropertyValue(std::nan(""))));
    ASSERT_TRUE(nan && nan->as<double>());
    EXPECT_TRUE(std::isnan(*nan->as<double>()));

    // Sixteen-byte integers hold what the 64 bits hold, else the file is refused.
    auto sixteen = [](std::uint64_t high, std::uint64_t low) {
        BinaryPlistBuilder plist;
        return plist.bytes(plist.add('\x14' + BinaryPlistBuilder::bigEndian(high, 8) +
                                     BinaryPlistBuilder::bigEndian(low, 8)));
    };
    // The sixteen-byte integer is built from two big-endian halves, high first. (0,7) is 7, and
    // all ones is -1 in two's complement. (0,~0) is 2^64-1 and (1,0) is 2^64, and no int64 holds
    // either one.
    EXPECT_EQ(parsePropertyList(sixteen(0, 7)), PropertyValue(7));
    EXPECT_EQ(parsePropertyList(sixteen(~0ull, ~0ull)), PropertyValue(-1));
    EXPECT_FALSE(parsePropertyList(sixteen(0, ~0ull)));
    EXPECT_FALSE(parsePropertyList(sixteen(1, 0)));

    auto xmlInteger = [](const std::string& text) {
        return parsePropertyList("<?xml version=\"1.0\"?><plist version=\"1.0\"><integer>" + text +
                                 "</integer></plist>");
    };
    EXPECT_EQ(xmlInteger("-9223372036854775808"),
              PropertyValue(std::numeric_limits<std::int64_t>::min()));
    // Hex text is accepted. 9223372036854775808 is 2^63, one past the int64 maximum, and text with
    // trailing letters is refused.
    EXPECT_EQ(xmlInteger("0x10"), PropertyValue(16));
    EXPECT_FALSE(xmlInteger("9223372036854775808"));
    EXPECT_FALSE(xmlInteger("12abc"));
}

}  // namespace
}  // namespace quillop
