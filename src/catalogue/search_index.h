#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/emoji_group.h"
#include "catalogue/search_normalizer.h"

namespace quillop {

// How well a group's normalised name (or short name) matches the normalised query; a smaller
// value sorts first.
enum class MatchResult : std::uint8_t { exact = 0, prefix = 1, substring = 2, none = 3 };

// The normalised texts of every group's standard variant, normalised once when the catalogue is
// built. Groups are named by their index in the catalogue's group list. Read-only once built,
// so any number of threads may search it at once.
class SearchIndex {
  public:
    SearchIndex(const std::vector<EmojiGroup>& groups, SearchNormalizer normalizer);

    // The normalised text; a text whose normalised form would be longer than every group's
    // texts matches nothing and is not normalised (it comes back as it is, still too long).
    std::string normalize(std::string_view text) const;

    // The groups whose standard variant's name, short name or one of its keywords contains the
    // normalised query `q`, sorted by match result with equal results in catalogue order. An
    // empty `q` is contained in no text.
    std::vector<std::uint32_t> search(std::string_view q) const;

    // Every group, in catalogue order, whose standard variant's base code point is not in
    // `codes`.
    std::vector<std::uint32_t> excludingRecentlyUsed(const std::vector<std::string>& codes) const;

  private:
    // A group's texts lie in text_ as name,shortname,keyword,keyword...: no normalised text
    // holds a comma, and neither does a normalised query, so a query found in that span lies
    // within one text, and its first occurrence tells how it matches the name.
    struct Entry {
        std::uint32_t begin;
        std::uint32_t nameEnd;
        std::uint32_t shortnameEnd;
        std::uint32_t end;
    };
    // A query with a byte or a pair of adjacent bytes that a group's texts lack cannot match
    // them: one bit per class of byte, and one per hashed pair, tells which they have.
    using Pairs = std::array<std::uint64_t, 8>;

    static std::uint64_t byteMask(std::string_view text);
    static std::uint16_t pairHash(char first, char second);
    static void addPairs(std::string_view text, Pairs& pairs);
    // `found` is where `q` first occurs in the group's texts, counted from the name's start.
    MatchResult matchResult(std::string_view q, std::uint32_t group, std::size_t found) const;

    SearchNormalizer normalizer_;
    std::string text_;
    // The longest normalised name, short name or keyword.
    std::size_t longestText_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> bytes_;
    std::vector<Pairs> pairs_;
    std::unordered_multimap<std::string_view, std::uint32_t> groupsByStandardCodepoint_;
};

}  // namespace quillop
