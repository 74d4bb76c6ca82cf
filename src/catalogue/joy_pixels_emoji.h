#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillop {

class Bundle;
class Output;

// One record of the emoji catalogue file, as far as Quillop reads it.
struct JoyPixelsEmoji {
    struct Codepoints {
        std::string base;
        // Hexadecimal scalar values joined by "-".
        std::string fully_qualified;
    };

    std::string name;
    std::string category;
    std::int64_t order = 0;
    std::int64_t display = 0;
    std::string shortname;
    std::vector<std::string> shortname_alternates;
    // Absent and null both read as no value.
    std::optional<std::vector<std::string>> diversity;
    std::vector<std::string> diversity_children;
    Codepoints code_points;
    std::vector<std::string> keywords;
};

// Emoji text to the extra keywords of that emoji.
using EmojiKeywords = std::unordered_map<std::string, std::vector<std::string>>;

// The displayed records of resource "emoji" of type "json", without the modifier and regional
// ones, sorted by `order`. No value when the resource is missing (silently), unreadable or not
// decodable (one line on `output` says why; one bad record fails the whole file).
std::optional<std::vector<JoyPixelsEmoji>> loadJoyPixelsEmojis(const Bundle* bundle,
                                                               Output& output);

// Resource "emoji-keywords" of type "json", with the same failures as loadJoyPixelsEmojis.
std::optional<EmojiKeywords> loadEmojiKeywords(const Bundle* bundle, Output& output);

}  // namespace quillop
