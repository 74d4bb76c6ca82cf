#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillop {

class Bundle;
class Output;

// One record of the emoji catalogue file, as far as Quillop reads it. Its texts are views into
// the decoded file, which the list holding the record keeps.
struct JoyPixelsEmoji {
    struct Codepoints {
        std::string_view base;
        // Hexadecimal scalar values joined by "-".
        std::string_view fully_qualified;
    };

    std::string_view name;
    std::string_view category;
    std::int64_t order = 0;
    std::int64_t display = 0;
    std::string_view shortname;
    std::vector<std::string_view> shortname_alternates;
    // Absent and null both read as no value.
    std::optional<std::vector<std::string_view>> diversity;
    std::vector<std::string_view> diversity_children;
    Codepoints code_points;
    std::vector<std::string_view> keywords;
};

// Records with the decoded file their texts point into.
struct JoyPixelsEmojiList {
    std::vector<JoyPixelsEmoji> records;
    std::shared_ptr<const void> storage;
};

// Emoji text to the extra keywords of that emoji.
using EmojiKeywords = std::unordered_map<std::string, std::vector<std::string>>;

// The displayed records of resource "emoji" of type "json", without the modifier and regional
// ones, sorted by `order`. No value when the resource is missing (silently), unreadable or not
// decodable (one line on `output` says why; one bad record fails the whole file).
std::optional<JoyPixelsEmojiList> loadJoyPixelsEmojis(const Bundle* bundle, Output& output);

// Resource "emoji-keywords" of type "json", with the same failures as loadJoyPixelsEmojis.
std::optional<EmojiKeywords> loadEmojiKeywords(const Bundle* bundle, Output& output);

}  // namespace quillop
