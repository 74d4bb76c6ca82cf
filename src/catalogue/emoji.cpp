#include "catalogue/emoji.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "catalogue/search_normalizer.h"

namespace quillop {

namespace {

// Calls `piece` with each non-empty piece of `text` between occurrences of `separator`, in
// order, until it returns false; false when it did.
template <class Piece>
bool forEachPiece(std::string_view text, std::string_view separator, Piece piece) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start && !piece(text.substr(start, end - start))) return false;
        start = end + separator.size();
    }
    return true;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos;
         start = found + from.size()) {
        result.append(text.substr(start, found - start)).append(to);
    }
    result.append(text.substr(start));
    return result;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string result;
    for (const auto& piece : pieces) {
        if (!result.empty()) result.append(separator);
        result.append(piece);
    }
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text of "1f468-200d-1f469"; no value when a piece is not a hexadecimal number of at most
// 32 bits or names no Unicode scalar value.
std::optional<std::string> scalarsText(std::string_view codepoints) {
    std::string text;
    const bool valid = forEachPiece(codepoints, "-", [&](std::string_view piece) {
        std::uint64_t number = 0;
        for (char c : piece) {
            const int digit = hexValue(c);
            if (digit < 0) return false;
            number = number * 16 + static_cast<std::uint64_t>(digit);
            if (number > 0xffffffffu) return false;
        }
        if (number > 0x10ffff || (number >= 0xd800 && number <= 0xdfff)) return false;
        char bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(number));
        text.append(bytes, static_cast<std::size_t>(length));
        return true;
    });
    if (!valid) return std::nullopt;
    return text;
}

// Whether "^uc\d+$" finds a match as the platform's regular expressions do: \d is any decimal
// digit, and $ also matches before one line terminator that ends the text.
bool isVersionMarker(std::string_view keyword) {
    if (!keyword.starts_with("uc")) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(keyword.data());
    const auto length = static_cast<int32_t>(keyword.size());
    int32_t index = 2;
    int32_t end = index;
    while (index < length) {
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) break;
        end = index;
    }
    if (end == 2) return false;
    const std::string_view rest = keyword.substr(static_cast<std::size_t>(end));
    return rest.empty() || rest == "\n" || rest == "\v" || rest == "\f" || rest == "\r" ||
           rest == "\r\n" || rest == "\u0085" || rest == "\u2028" || rest == "\u2029";
}

}  // namespace

std::optional<Emoji> Emoji::fromJoyPixels(const JoyPixelsEmoji& record,
                                          const EmojiKeywords* extraKeywords, Uuid id) {
    const std::string decodedName = record.name.find("&amp;") == std::string_view::npos
                                        ? std::string()
                                        : replaceAll(record.name, "&amp;", "&");
    const std::string_view fullName = decodedName.empty() ? record.name : decodedName;
    std::array<std::string_view, 2> pieces;
    std::size_t pieceCount = 0;
    const bool atMostTwo = forEachPiece(fullName, ": ", [&](std::string_view piece) {
        if (pieceCount == pieces.size()) return false;
        pieces[pieceCount++] = piece;
        return true;
    });
    if (!atMostTwo || pieceCount == 0) return std::nullopt;
    auto value = scalarsText(record.code_points.fully_qualified);
    if (!value) return std::nullopt;

    Emoji emoji;
    emoji.id = id;
    if (pieceCount == 2) {
        forEachPiece(pieces[1], ", ", [&](std::string_view qualifier) {
            if (auto tone = skinToneFromName(qualifier)) {
                emoji.skinTones.push_back(*tone);
            } else {
                emoji.tags.emplace_back(qualifier);
            }
            return true;
        });
    }
    emoji.name = pieces[0];
    if (!emoji.tags.empty()) emoji.name.append(": ").append(join(emoji.tags, ", "));
    emoji.value = std::move(*value);
    emoji.shortname = record.shortname;
    emoji.baseCodepoint = record.code_points.base;
    emoji.fullyQualifiedCodepoint = record.code_points.fully_qualified;
    if (record.diversity) {
        emoji.parentCodepoints.assign(record.diversity->begin(), record.diversity->end());
    }
    emoji.childCodepoints.assign(record.diversity_children.begin(),
                                 record.diversity_children.end());

    const std::vector<std::string>* extra = nullptr;
    if (extraKeywords) {
        auto found = extraKeywords->find(emoji.value);
        if (found != extraKeywords->end()) extra = &found->second;
    }
    // A handful of keywords each: a linear look-up beats a set.
    auto& keywords = emoji.keywords;
    keywords.reserve(record.keywords.size() + (extra ? extra->size() : 0));
    auto add = [&](std::string_view keyword) {
        if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) {
            keywords.emplace_back(keyword);
        }
    };
    for (const auto& keyword : record.keywords) {
        if (!isVersionMarker(keyword)) add(keyword);
    }
    if (extra) std::for_each(extra->begin(), extra->end(), add);
    return emoji;
}

std::string Emoji::normalize(std::string_view text) { return SearchNormalizer().normalize(text); }

}  // namespace quillop
