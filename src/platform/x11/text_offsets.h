#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillop {

// Offsets into one text as a toolkit counts them and as UTF-16 code units, which the
// accessibility ranges use. Qt counts UTF-16 units; GTK and most other toolkits count code
// points, so an emoji outside the Basic Multilingual Plane is one of theirs and two of ours.
class TextOffsets {
  public:
    TextOffsets(std::string_view utf8, bool toolkitCountsUtf16);

    std::int64_t utf16Length() const;
    std::int64_t toUtf16(std::int64_t toolkitOffset) const;
    // A UTF-16 offset inside a surrogate pair counts from the pair's start.
    std::int64_t fromUtf16(std::int64_t utf16Offset) const;

  private:
    bool utf16_;
    // The UTF-16 offset at which each code point starts, and the length at the end.
    std::vector<std::int64_t> starts_;
};

}  // namespace quillop
