#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillop {

class Bundle;
class Output;

// A list of texts held, like the texts themselves, by the storage of the table it belongs to.
using TextList = std::span<const std::string_view>;

// One record of the emoji catalogue file, as far as Quillop reads it. Its texts and lists are
// views into the decoded file, which the list holding the record keeps.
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
    TextList shortname_alternates;
    // Absent and null both read as no value.
    std::optional<TextList> diversity;
    TextList diversity_children;
    Codepoints code_points;
    TextList keywords;
};

// Records with the decoded file their texts and lists point into.
struct JoyPixelsEmojiList {
    std::vector<JoyPixelsEmoji> records;
    std::shared_ptr<const void> storage;
};

// Emoji text to the extra keywords of that emoji, with the decoded file they point into.
struct EmojiKeywords {
    std::unordered_map<std::string_view, TextList> entries;
    std::shared_ptr<const void> storage;
};

// The displayed records of resource "emoji" of type "json", without the modifier and regional
// ones, sorted by `order`. No value when the resource is missing (silently), unreadable or not
// decodable (one line on `output` says why; one bad record fails the whole file).
std::optional<JoyPixelsEmojiList> loadJoyPixelsEmojis(const Bundle* bundle, Output& output);

// Resource "emoji-keywords" of type "json", with the same failures as loadJoyPixelsEmojis.
std::optional<EmojiKeywords> loadEmojiKeywords(const Bundle* bundle, Output& output);

}  // namespace quillop
