#include "catalogue/search_normalizer.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

namespace quillop {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '_' || c == ':' || c == ','; }

// A non-spacing mark that case folding leaves alone is removed whatever surrounds it, so it can
// go before the text is decomposed: decomposing reorders runs of marks in quadratic time.
bool isRemovedMark(UChar32 c, bool turkic) {
    return u_charType(c) == U_NON_SPACING_MARK &&
           u_foldCase(c, turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT) == c;
}

std::string withoutRemovedMarks(std::string_view text, bool turkic) {
    std::string kept;
    kept.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isRemovedMark(c, turkic)) continue;
        kept.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
    return kept;
}

bool isTurkic(const icu::Locale& locale) {
    const std::string_view language = locale.getLanguage();
    return language == "tr" || language == "az";
}

std::string foldWithIcu(std::string_view text, bool turkic) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const std::string kept = withoutRemovedMarks(text, turkic);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(kept.data(), static_cast<int32_t>(kept.size())));
    unicode.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString decomposed = nfd->normalize(unicode, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    std::string result;
    (U_SUCCESS(status) ? composed : bare).toUTF8String(result);
    return result;
}

}  // namespace

SearchNormalizer::SearchNormalizer() : turkic_(isTurkic(icu::Locale::getDefault())) {}

SearchNormalizer::SearchNormalizer(std::string_view localeId)
    : turkic_(isTurkic(icu::Locale(std::string(localeId).c_str()))) {}

std::string SearchNormalizer::normalize(std::string_view text) const {
    std::string normalized;
    append(text, normalized);
    return normalized;
}

bool SearchNormalizer::exceeds(std::string_view text, std::size_t length) const {
    // Every character but a separator or a removed mark leaves at least one byte, except that
    // composing may join up to three characters into one (a Hangul syllable, some Indic vowels);
    // four leaves a margin.
    const std::size_t limit = 4 * length;
    std::size_t characters = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < size;) {
        UChar32 c;
        U8_NEXT(bytes, i, size, c);
        const bool removed =
            c >= 0 && (c < 0x80 ? isSeparator(static_cast<char>(c)) : isRemovedMark(c, turkic_));
        if (!removed && ++characters > limit) return true;
    }
    return false;
}

void SearchNormalizer::append(std::string_view text, std::string& out) const {
    // Most catalogue texts are ASCII: folding them is lowering A to Z, except for the Turkic
    // dotless i.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* next = out.data() + start;
    for (char c : text) {
        if (isSeparator(c)) continue;
        if (static_cast<unsigned char>(c) >= 0x80 || (turkic_ && c == 'I')) {
            out.resize(start);
            // The separators are ASCII, so dropping their bytes never splits a UTF-8 sequence.
            std::string kept;
            kept.reserve(text.size());
            std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                         [](char k) { return !isSeparator(k); });
            out += foldWithIcu(kept, turkic_);
            return;
        }
        *next++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace quillop
