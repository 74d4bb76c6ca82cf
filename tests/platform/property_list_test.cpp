#include "platform/property_list.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace quillop {
namespace {

using Array = PropertyValue::Array;
using Dictionary = PropertyValue::Dictionary;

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
    ASSERT_TRUE(value);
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
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_EQ(parsePropertyList(xml), PropertyValue(original));
}

TEST(PropertyList, ReadsBinaryPropertyLists) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "flag", plist_new_bool(1));
    plist_dict_set_item(root, "name", plist_new_string("b.c"));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    const std::string binary(bytes, length);
    std::free(bytes);
    plist_free(root);

    EXPECT_EQ(binary.rfind("bplist00", 0), 0u);
    EXPECT_EQ(parsePropertyList(binary),
              PropertyValue(Dictionary{{"flag", true}, {"name", "b.c"}}));
}

TEST(PropertyList, BytesThatAreNoPropertyListGiveNoValue) {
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

}  // namespace
}  // namespace quillop
