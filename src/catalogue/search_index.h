#pragma once

#include <cstdint>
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

    std::string normalize(std::string_view text) const { return normalizer_.normalize(text); }

    // Whether the standard variant's name, short name or one of its keywords contains the
    // normalised query `q`. An empty `q` is contained in no text.
    bool matches(std::string_view q, std::uint32_t group) const;
    // The groups that match `q`, in catalogue order.
    std::vector<std::uint32_t> filter(std::string_view q) const;
    MatchResult matchResult(std::string_view q, std::uint32_t group) const;
    // `groups` sorted by match result, exact first; equal results keep their order.
    std::vector<std::uint32_t> rank(std::string_view q, const std::vector<std::uint32_t>& groups) const;
    // Every group, in catalogue order, whose standard variant's base code point is not in
    // `codes`.
    std::vector<std::uint32_t> excludingRecentlyUsed(const std::vector<std::string>& codes) const;

private:
    // A group's texts lie in text_ as name,shortname,keyword,keyword...: no normalised text
    // holds a comma, and neither does a normalised query, so a query found in that span lies
    // within one of the texts.
    struct Entry {
        std::uint32_t begin;
        std::uint32_t nameEnd;
        std::uint32_t shortnameEnd;
        std::uint32_t end;
        // One bit per class of byte present: a query with a byte the group lacks cannot match.
        std::uint64_t bytes;
    };

    static std::uint64_t byteMask(std::string_view text);
    std::string_view span(const Entry& entry) const;
    std::string_view name(const Entry& entry) const;
    std::string_view shortname(const Entry& entry) const;
    // `needed` is byteMask(q).
    bool spanContains(const Entry& entry, std::string_view q, std::uint64_t needed) const;

    SearchNormalizer normalizer_;
    std::string text_;
    std::vector<Entry> entries_;
    std::unordered_multimap<std::string_view, std::uint32_t> groupsByStandardCodepoint_;
};

}  // namespace quillop
