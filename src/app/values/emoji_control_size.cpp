/*
 * Maps each size to its stored name by indexing with the enum's value, so the array order must
 * match the enum. Reading a name back tries all three cases in turn.
 */
#include "app/values/emoji_control_size.h"

namespace quillop {

const std::string& rawValue(EmojiControlSize size) {
    static const std::array<std::string, 3> values = {"Small", "Regular", "Large"};
    return values[static_cast<std::size_t>(size)];
}

std::optional<EmojiControlSize> emojiControlSizeFromRawValue(std::string_view raw) {
    for (EmojiControlSize size : EmojiControlSizes::allCases) {
        if (rawValue(size) == raw) return size;
    }
    return std::nullopt;
}

}  // namespace quillop
