/*
 * Handles text by user-perceived character through ICU. UTF-8 input is converted to UTF-16, split
 * at character boundaries found by a per-thread break iterator, and the pieces are converted back
 * to UTF-8. One boundary list serves both the splitting and the taking of the last characters.
 * Canonical comparison normalizes both sides to NFD before comparing.
 */
#include "activation/user_characters.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace quillop {

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// One character break iterator per thread: making one costs more than breaking the few
// characters of a keystroke, and this runs at every key typed anywhere. Null without break data.
icu::BreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed creation leaves this thread's pointer null for good, and boundaries() then
        // falls back to code points.
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return breaks.get();
}

// The UTF-16 offsets of the character boundaries of `text`, 0 and its length included.
std::vector<int32_t> boundaries(const icu::UnicodeString& text) {
    icu::BreakIterator* breaks = characterBreaks();
    std::vector<int32_t> offsets;
    if (!breaks) {
        // Without break data every code point stands alone.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) offsets.push_back(i);
        offsets.push_back(text.length());
        return offsets;
    }
    breaks->setText(text);
    // first() yields 0 and the walk ends at the text length, so n characters give n + 1 offsets;
    // empty text gives just [0].
    for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        offsets.push_back(at);
    }
    return offsets;
}

}  // namespace

std::vector<std::string> userCharacters(std::string_view text) {
    const icu::UnicodeString unicode = toUnicode(text);
    const std::vector<int32_t> offsets = boundaries(unicode);
    std::vector<std::string> characters;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        characters.push_back(toUtf8(unicode.tempSubStringBetween(offsets[i - 1], offsets[i])));
    }
    return characters;
}

std::string lastUserCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = toUnicode(text);
    const std::vector<int32_t> offsets = boundaries(unicode);
    // The offsets always include 0, so this is at least zero.
    const std::size_t characters = offsets.size() - 1;
    if (characters <= count) return toUtf8(unicode);
    // For "a;b" with count 2, the offsets are 0, 1, 2, 3 and characters is 3, so the tail starts
    // at offsets[1] and gives ";b".
    return toUtf8(unicode.tempSubString(offsets[characters - count]));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Byte-equal text is equal without normalizing.
    if (a == b) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString left = nfd->normalize(toUnicode(a), status);
    const icu::UnicodeString right = nfd->normalize(toUnicode(b), status);
    // The status carries through both normalize calls, so a failure in either makes the texts
    // unequal. A precomposed "é" and "e" followed by a combining acute decompose alike and compare
    // equal.
    return U_SUCCESS(status) && left == right;
}

bool startsWithLetterOrNumber(std::string_view character) {
    const icu::UnicodeString unicode = toUnicode(character);
    if (unicode.isEmpty()) return false;
    // Only the first code point is examined, so "a" followed by a combining mark counts, and so
    // does a numeric character such as "½".
    const UChar32 first = unicode.char32At(0);
    return u_hasBinaryProperty(first, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace quillop
