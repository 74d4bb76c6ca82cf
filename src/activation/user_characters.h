#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillop {

// Text as a person reads it: user-perceived characters (extended grapheme clusters), compared
// under canonical equivalence. Invalid UTF-8 counts as replacement characters.

// The user-perceived characters of `text`, in order.
std::vector<std::string> userCharacters(std::string_view text);

// The last `count` user-perceived characters of `text` (all of it when it holds fewer).
std::string lastUserCharacters(std::string_view text, std::size_t count);

// Whether `a` and `b` are the same text under Unicode canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Whether the first Unicode scalar of `character` is Alphabetic or has a Numeric_Type other than
// None; false for empty text.
bool startsWithLetterOrNumber(std::string_view character);

}  // namespace quillop
