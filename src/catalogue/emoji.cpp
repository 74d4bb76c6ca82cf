#include "catalogue/emoji.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

std::string join(TextList pieces, std::string_view separator) {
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
                                          const EmojiKeywords* extraKeywords, Uuid id,
                                          TextArena& arena) {
    // The pieces of the name point into it, so a decoded name goes into the arena first.
    const std::string_view fullName = record.name.find("&amp;") == std::string_view::npos
                                          ? record.name
                                          : arena.copy(replaceAll(record.name, "&amp;", "&"));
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
        // Counted first, so that each list is allocated once at its size.
        std::size_t toneCount = 0, tagCount = 0;
        forEachPiece(pieces[1], ", ", [&](std::string_view qualifier) {
            ++(skinToneFromName(qualifier) ? toneCount : tagCount);
            return true;
        });
        const auto tones = arena.allocate<SkinTone>(toneCount);
        const auto tags = arena.allocate<std::string_view>(tagCount);
        std::size_t tone = 0, tag = 0;
        forEachPiece(pieces[1], ", ", [&](std::string_view qualifier) {
            if (auto recognised = skinToneFromName(qualifier)) {
                tones[tone++] = *recognised;
            } else {
                tags[tag++] = qualifier;
            }
            return true;
        });
        emoji.skinTones = tones;
        emoji.tags = tags;
    }
    emoji.name = pieces[0];
    if (!emoji.tags.empty()) {
        // Mostly the full name less the skin tones that end it, which a view of it gives.
        const std::size_t length = static_cast<std::size_t>(
            emoji.tags.back().data() + emoji.tags.back().size() - fullName.data());
        std::size_t expected = pieces[0].size();
        for (const auto& tag : emoji.tags) expected += 2 + tag.size();
        emoji.name = pieces[0].data() == fullName.data() && length == expected
                         ? fullName.substr(0, length)
                         : arena.copy(std::string(pieces[0]) + ": " + join(emoji.tags, ", "));
    }
    emoji.value = arena.copy(*value);
    emoji.shortname = record.shortname;
    emoji.baseCodepoint = record.code_points.base;
    emoji.fullyQualifiedCodepoint = record.code_points.fully_qualified;
    if (record.diversity) emoji.parentCodepoints = *record.diversity;
    emoji.childCodepoints = record.diversity_children;

    TextList extra;
    if (extraKeywords) {
        auto found = extraKeywords->entries.find(emoji.value);
        if (found != extraKeywords->entries.end()) extra = found->second;
    }
    // A handful of keywords each: a linear look-up beats a set. The list is gathered here, where
    // its room stays from one emoji to the next.
    thread_local std::vector<std::string_view> keywords;
    keywords.clear();
    auto add = [&](std::string_view keyword) {
        if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) {
            keywords.push_back(keyword);
        }
    };
    for (const auto& keyword : record.keywords) {
        if (!isVersionMarker(keyword)) add(keyword);
    }
    const std::size_t fromRecord = keywords.size();
    const bool recordPrefix =
        std::equal(keywords.begin(), keywords.end(), record.keywords.begin(),
                   [](std::string_view a, std::string_view b) { return a.data() == b.data(); });
    std::for_each(extra.begin(), extra.end(), add);
    // Without new extra keywords, the record's list less a version marker at its end is the
    // usual result, which a view of that list gives.
    emoji.keywords = recordPrefix && keywords.size() == fromRecord
                         ? record.keywords.first(fromRecord)
                         : arena.copy(keywords);
    return emoji;
}

std::string Emoji::normalize(std::string_view text) { return SearchNormalizer().normalize(text); }

}  // namespace quillop
