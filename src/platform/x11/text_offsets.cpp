#include "platform/x11/text_offsets.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace quillop {

// Records the UTF-16 offset at which each code point of the UTF-8 text starts, plus one end entry,
// and converts offsets through that table. When the toolkit already counts UTF-16, both
// conversions return their input. For example, "a", "é" and an emoji give the starts 0, 1, 2, 4.
TextOffsets::TextOffsets(std::string_view utf8, bool toolkitCountsUtf16)
    : utf16_(toolkitCountsUtf16) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t index = 0;
    std::int64_t units = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        starts_.push_back(units);
        // A malformed sequence stands for one replacement character.
        units += c < 0 ? 1 : U16_LENGTH(c);
    }
    starts_.push_back(units);
}

std::int64_t TextOffsets::utf16Length() const { return starts_.back(); }

std::int64_t TextOffsets::toUtf16(std::int64_t toolkitOffset) const {
    if (utf16_) return toolkitOffset;
    const auto last = static_cast<std::int64_t>(starts_.size()) - 1;
    // Offsets outside the text are clamped: -1 maps to 0, and 9 in the example maps to 4.
    return starts_[static_cast<std::size_t>(std::clamp<std::int64_t>(toolkitOffset, 0, last))];
}

std::int64_t TextOffsets::fromUtf16(std::int64_t utf16Offset) const {
    if (utf16_) return utf16Offset;
    // upper_bound finds the first start above the offset, and the entry before it is the code
    // point that contains it. With 3, that start is 4 at index 3, so the result is 2.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), utf16Offset);
    return std::max<std::int64_t>(0, after - starts_.begin() - 1);
}

}  // namespace quillop
