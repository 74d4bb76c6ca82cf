/*
 * Builds, once from the catalogue's groups, one normalised text buffer that holds each standard
 * variant's name, short name and keywords. Beside the buffer it keeps, for each group, the offsets
 * of its span, a mask of byte classes and a bitset of hashed byte pairs. search uses the two
 * filters to reject groups cheaply, then scans each remaining span for the query and buckets the
 * group by where the first occurrence falls. Queries must be normalised by normalize with the same
 * normalizer so that case and separators agree with the stored texts. A multimap from base code
 * point to group index serves excludingRecentlyUsed.
 */
#include "catalogue/search_index.h"

#include <algorithm>
#include <cstring>

namespace quillop {

namespace {

constexpr char textSeparator = ',';

// Letters and digits get a bit each; other bytes share the rest.
constexpr std::array<std::uint8_t, 256> byteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        // Letters take classes 0 to 25 and digits 26 to 35; every other byte falls into 36 + b %
        // 28, so ',' (44) and 'H' (72) both land on 52, and the 64 classes exactly fill a 64-bit
        // mask.
        if (b >= 'a' && b <= 'z') {
            classes[b] = static_cast<std::uint8_t>(b - 'a');
        } else if (b >= '0' && b <= '9') {
            classes[b] = static_cast<std::uint8_t>(26 + b - '0');
        } else {
            classes[b] = static_cast<std::uint8_t>(36 + b % 28);
        }
    }
    return classes;
}();

// The first position of `needle` (not empty) in `haystack`.
std::optional<std::size_t> firstOccurrence(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return std::nullopt;
    const char* data = haystack.data();
    const char* last = data + (haystack.size() - needle.size());
    for (const char* at = data; at <= last; ++at) {
        // `last` is the final start where the needle still fits, and memchr searches only up to
        // it, so the byte-by-byte compare never reads past the end of the haystack; ++at then
        // moves past a failed candidate.
        at = static_cast<const char*>(
            std::memchr(at, needle.front(), static_cast<std::size_t>(last - at) + 1));
        if (!at) return std::nullopt;
        std::size_t i = 1;
        while (i < needle.size() && at[i] == needle[i]) ++i;
        if (i == needle.size()) return static_cast<std::size_t>(at - data);
    }
    return std::nullopt;
}

}  // namespace

SearchIndex::SearchIndex(const std::vector<EmojiGroup>& groups, SearchNormalizer normalizer)
    : normalizer_(normalizer) {
    // This first pass sizes text_ exactly for ASCII texts: each text's bytes, plus one separator
    // after the name and one before each keyword.
    std::size_t length = 0;
    for (const EmojiGroup& group : groups) {
        const Emoji& emoji = group.standard();
        length += emoji.name.size() + emoji.shortname.size() + 1;
        for (const auto& keyword : emoji.keywords) length += keyword.size() + 1;
    }
    // Normalising never lengthens an ASCII text, and most are ASCII.
    text_.reserve(length);
    entries_.reserve(groups.size());
    bytes_.reserve(groups.size());
    pairs_.reserve(groups.size());
    for (std::uint32_t index = 0; index < groups.size(); ++index) {
        const Emoji& emoji = groups[index].standard();
        // A base code point shared by several groups keeps every index, and excludingRecentlyUsed
        // excludes all of them.
        groupsByStandardCodepoint_.emplace(emoji.baseCodepoint, index);
        auto append = [this](std::string_view text) {
            const std::size_t start = text_.size();
            normalizer_.append(text, text_);
            // Each text is measured on its own, separators excluded, so longestText_ bounds the
            // single text a query can lie in.
            longestText_ = std::max(longestText_, text_.size() - start);
        };
        Entry entry{};
        entry.begin = static_cast<std::uint32_t>(text_.size());
        append(emoji.name);
        entry.nameEnd = static_cast<std::uint32_t>(text_.size());
        text_ += textSeparator;
        append(emoji.shortname);
        entry.shortnameEnd = static_cast<std::uint32_t>(text_.size());
        for (const auto& keyword : emoji.keywords) {
            text_ += textSeparator;
            append(keyword);
        }
        entry.end = static_cast<std::uint32_t>(text_.size());

        // entries_, bytes_ and pairs_ are pushed in the same iteration, so index i of each
        // describes group i.
        const std::string_view span =
            std::string_view(text_).substr(entry.begin, entry.end - entry.begin);
        bytes_.push_back(byteMask(span));
        addPairs(span, pairs_.emplace_back());
        entries_.push_back(entry);
    }
}

std::string SearchIndex::normalize(std::string_view text) const {
    // Skips the ICU work for oversized input; the raw text is at least as long as its counted
    // characters, so search rejects it by size.
    if (normalizer_.exceeds(text, longestText_)) return std::string(text);
    return normalizer_.normalize(text);
}

std::uint64_t SearchIndex::byteMask(std::string_view text) {
    std::uint64_t mask = 0;
    for (char c : text) mask |= std::uint64_t{1} << byteClasses[static_cast<unsigned char>(c)];
    return mask;
}

std::uint16_t SearchIndex::pairHash(char first, char second) {
    const std::uint32_t pair = static_cast<std::uint32_t>(static_cast<unsigned char>(first)) << 8 |
                               static_cast<unsigned char>(second);
    // The 32-bit product wraps, and its top nine bits give 0 to 511, one bit of the 8 × 64 bits of
    // Pairs.
    return static_cast<std::uint16_t>((pair * 0x9e3779b1u) >> 23);
}

void SearchIndex::addPairs(std::string_view text, Pairs& pairs) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        const std::uint16_t hash = pairHash(text[i - 1], text[i]);
        // hash / 64 picks the word and hash % 64 the bit; for example, hash 300 sets bit 44 of
        // word 4.
        pairs[hash / 64] |= std::uint64_t{1} << (hash % 64);
    }
}

MatchResult SearchIndex::matchResult(std::string_view q, std::uint32_t group,
                                     std::size_t found) const {
    const Entry& entry = entries_[group];
    // Lengths are in normalised bytes: for a name stored as "grinningface" (12), q "grin" at 0 is
    // a prefix, "face" at 8 is a substring, and a first occurrence at 12 or later lies in the
    // short name or a keyword and ranks none while still being returned.
    const std::size_t nameLength = entry.nameEnd - entry.begin;
    const std::string_view shortname =
        std::string_view(text_).substr(entry.nameEnd + 1, entry.shortnameEnd - entry.nameEnd - 1);
    // This is checked before the name, so a short name equal to q ranks exact even when the name
    // only contains q.
    if (shortname == q) return MatchResult::exact;
    // The first occurrence lies in the name exactly when the name contains the query.
    if (found == 0) return nameLength == q.size() ? MatchResult::exact : MatchResult::prefix;
    return found < nameLength ? MatchResult::substring : MatchResult::none;
}

std::vector<std::uint32_t> SearchIndex::search(std::string_view q) const {
    // A query lies within one text when it matches.
    if (q.empty() || q.size() > longestText_) return {};
    const std::uint64_t bytes = byteMask(q);
    Pairs pairs{};
    addPairs(q, pairs);

    // The matching groups by result, each list in catalogue order: a stable sort by result.
    std::array<std::vector<std::uint32_t>, 4> byResult;
    for (std::uint32_t group = 0; group < entries_.size(); ++group) {
        // Every class bit of q must be set in the group's mask; a miss proves there is no match,
        // but a hit proves nothing, since classes are shared and pairs are hashed.
        if ((bytes_[group] & bytes) != bytes) continue;
        const Pairs& present = pairs_[group];
        bool possible = true;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            possible &= (present[i] & pairs[i]) == pairs[i];
        if (!possible) continue;
        const Entry& entry = entries_[group];
        const auto found = firstOccurrence(
            std::string_view(text_).substr(entry.begin, entry.end - entry.begin), q);
        // Both filters passed, but the texts do not actually contain q.
        if (!found) continue;
        // The enum's value indexes the bucket, from 0 (exact) to 3 (none).
        byResult[static_cast<std::size_t>(matchResult(q, group, *found))].push_back(group);
    }
    std::vector<std::uint32_t> ranked;
    ranked.reserve(byResult[0].size() + byResult[1].size() + byResult[2].size() +
                   byResult[3].size());
    // Joining buckets 0 to 3 in turn yields exact, prefix, substring, then none, each in ascending
    // group order.
    for (const auto& groups : byResult) ranked.insert(ranked.end(), groups.begin(), groups.end());
    return ranked;
}

std::vector<std::uint32_t> SearchIndex::excludingRecentlyUsed(
    const std::vector<std::string>& codes) const {
    // A code that names no group, or that repeats, leaves the result unchanged.
    std::vector<bool> excluded(entries_.size());
    for (const auto& code : codes) {
        auto [first, last] = groupsByStandardCodepoint_.equal_range(code);
        for (auto it = first; it != last; ++it) excluded[it->second] = true;
    }
    std::vector<std::uint32_t> groups;
    groups.reserve(entries_.size());
    for (std::uint32_t group = 0; group < entries_.size(); ++group) {
        if (!excluded[group]) groups.push_back(group);
    }
    return groups;
}

}  // namespace quillop
