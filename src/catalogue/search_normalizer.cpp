#include "catalogue/search_normalizer.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>

namespace quillop {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '_' || c == ':' || c == ','; }

bool isTurkic(const icu::Locale& locale) {
    const std::string_view language = locale.getLanguage();
    return language == "tr" || language == "az";
}

std::string foldWithIcu(std::string_view text, bool turkic) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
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
