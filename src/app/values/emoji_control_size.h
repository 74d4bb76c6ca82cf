/*
 * Declares the picker's three sizes, their stored names and the codec that lets the preferences
 * store keep a size as its name.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults_key.h"

namespace quillop {

// The picker's size.
enum class EmojiControlSize { small, regular, large };

namespace EmojiControlSizes {
// Every case in enum order; the reverse lookup walks this list.
constexpr std::array<EmojiControlSize, 3> allCases = {
    EmojiControlSize::small, EmojiControlSize::regular, EmojiControlSize::large};
}  // namespace EmojiControlSizes

const std::string& rawValue(EmojiControlSize size);
// Exactly "Small", "Regular" or "Large" (case-sensitive, untrimmed) gives its case.
std::optional<EmojiControlSize> emojiControlSizeFromRawValue(std::string_view raw);

template <>
struct DefaultsCodec<EmojiControlSize> {
    static PropertyValue encode(EmojiControlSize size) { return PropertyValue(rawValue(size)); }
    // A value that is not a string, or a string that names no size, decodes to no value.
    static std::optional<EmojiControlSize> decode(const PropertyValue& value) {
        auto text = value.as<std::string>();
        return text ? emojiControlSizeFromRawValue(*text) : std::nullopt;
    }
};

}  // namespace quillop
