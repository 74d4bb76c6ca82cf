#include "catalogue/search_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quillop {

namespace {

constexpr char textSeparator = ',';

// Letters and digits get a bit each; other bytes share the rest.
constexpr std::array<std::uint8_t, 256> byteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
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

// memchr on the first byte finds candidates far faster than a byte-by-byte scan.
bool contains(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return false;
    const char* data = haystack.data();
    const char* last = data + (haystack.size() - needle.size());
    const char first = needle.front();
    for (const char* at = data; at <= last; ++at) {
        at = static_cast<const char*>(std::memchr(at, first, static_cast<std::size_t>(last - at) + 1));
        if (!at) return false;
        if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0) return true;
    }
    return false;
}

}  // namespace

SearchIndex::SearchIndex(const std::vector<EmojiGroup>& groups, SearchNormalizer normalizer)
    : normalizer_(normalizer) {
    entries_.reserve(groups.size());
    std::vector<std::string> keywords;
    for (std::uint32_t index = 0; index < groups.size(); ++index) {
        const Emoji& emoji = groups[index].standard();
        groupsByStandardCodepoint_.emplace(emoji.baseCodepoint, index);
        Entry entry{};
        entry.begin = static_cast<std::uint32_t>(text_.size());
        text_ += normalizer_.normalize(emoji.name);
        entry.nameEnd = static_cast<std::uint32_t>(text_.size());
        text_ += textSeparator;
        text_ += normalizer_.normalize(emoji.shortname);
        entry.shortnameEnd = static_cast<std::uint32_t>(text_.size());
        keywords.clear();
        for (const auto& keyword : emoji.keywords) keywords.push_back(normalizer_.normalize(keyword));
        std::sort(keywords.begin(), keywords.end());
        keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
        for (const auto& keyword : keywords) {
            // An empty text contains no query.
            if (keyword.empty()) continue;
            text_ += textSeparator;
            text_ += keyword;
        }
        entry.end = static_cast<std::uint32_t>(text_.size());
        entries_.push_back(entry);
    }
    for (Entry& entry : entries_) entry.bytes = byteMask(span(entry));
}

std::uint64_t SearchIndex::byteMask(std::string_view text) {
    std::uint64_t mask = 0;
    for (char c : text) mask |= std::uint64_t{1} << byteClasses[static_cast<unsigned char>(c)];
    return mask;
}

std::string_view SearchIndex::span(const Entry& entry) const {
    return std::string_view(text_).substr(entry.begin, entry.end - entry.begin);
}

std::string_view SearchIndex::name(const Entry& entry) const {
    return std::string_view(text_).substr(entry.begin, entry.nameEnd - entry.begin);
}

std::string_view SearchIndex::shortname(const Entry& entry) const {
    return std::string_view(text_).substr(entry.nameEnd + 1, entry.shortnameEnd - entry.nameEnd - 1);
}

bool SearchIndex::spanContains(const Entry& entry, std::string_view q,
                               std::uint64_t needed) const {
    return (entry.bytes & needed) == needed && contains(span(entry), q);
}

bool SearchIndex::matches(std::string_view q, std::uint32_t group) const {
    return !q.empty() && spanContains(entries_[group], q, byteMask(q));
}

std::vector<std::uint32_t> SearchIndex::filter(std::string_view q) const {
    std::vector<std::uint32_t> kept;
    if (q.empty()) return kept;
    const std::uint64_t needed = byteMask(q);
    for (std::uint32_t group = 0; group < entries_.size(); ++group) {
        if (spanContains(entries_[group], q, needed)) kept.push_back(group);
    }
    return kept;
}

MatchResult SearchIndex::matchResult(std::string_view q, std::uint32_t group) const {
    const Entry& entry = entries_[group];
    if (shortname(entry) == q) return MatchResult::exact;
    const std::string_view n = name(entry);
    if (n == q) return MatchResult::exact;
    if (n.starts_with(q)) return MatchResult::prefix;
    if (contains(n, q)) return MatchResult::substring;
    return MatchResult::none;
}

std::vector<std::uint32_t> SearchIndex::rank(std::string_view q,
                                             const std::vector<std::uint32_t>& groups) const {
    // A counting sort over the four results: stable, and each result computed once.
    std::vector<MatchResult> results(groups.size());
    std::array<std::size_t, 5> starts{};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        results[i] = matchResult(q, groups[i]);
        ++starts[static_cast<std::size_t>(results[i]) + 1];
    }
    for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
    std::vector<std::uint32_t> ranked(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ranked[starts[static_cast<std::size_t>(results[i])]++] = groups[i];
    }
    return ranked;
}

std::vector<std::uint32_t> SearchIndex::excludingRecentlyUsed(
    const std::vector<std::string>& codes) const {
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
