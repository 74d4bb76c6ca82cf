/*
 * Builds the emoji catalogue on demand from the main bundle's two data files. The decoded list
 * feeds the emojis, which feed a code-point table. That table feeds the groups of parentless
 * emojis with their one-tone variants, then a table from every variant's code point to its group,
 * then the search index. Each builder asks for the tables it needs, so any first request builds
 * its inputs too, once. search() reads the skin tone and the recent groups from settings on every
 * call and returns pointers into these tables.
 */
#include "catalogue/catalogue.h"

#include <memory>

#include "app/values/settings_keys.h"
#include "catalogue/search_index.h"
#include "platform/platform.h"

namespace quillop {

// Without a platform output the catalogue writes to its own standard output; that member is
// declared before output_ and so is already built.
Catalogue::Catalogue(const Platform& platform, const SettingsKeys& keys)
    : bundle_(platform.mainBundle),
      output_(platform.output ? *platform.output : standardOutput_),
      keys_(keys) {}

Catalogue::~Catalogue() = default;

const std::optional<JoyPixelsEmojiList>& Catalogue::joyPixelsEmojis() const {
    // Without a main bundle the loader is given null.
    return joyPixelsEmojis_.get(
        [&] { return loadJoyPixelsEmojis(bundle_ ? &*bundle_ : nullptr, output_); });
}

const std::optional<EmojiKeywords>& Catalogue::emojiKeywords() const {
    return emojiKeywords_.get(
        [&] { return loadEmojiKeywords(bundle_ ? &*bundle_ : nullptr, output_); });
}

const std::vector<Emoji>& Catalogue::allEmojis() const {
    return allEmojis_.get([&] {
        std::vector<Emoji> emojis;
        const auto& list = joyPixelsEmojis();
        // A missing or empty list yields no emojis; every table built from them is then empty too.
        if (!list || list->records.empty()) return emojis;
        // The first conversion is what reads the extra keywords.
        const auto& keywords = emojiKeywords();
        emojis.reserve(list->records.size());
        for (const auto& record : list->records) {
            // Records that do not convert are skipped; each emoji gets a fresh random id.
            if (auto emoji =
                    Emoji::fromJoyPixels(record, keywords ? &*keywords : nullptr, Uuid::random())) {
                emojis.push_back(std::move(*emoji));
            }
        }
        return emojis;
    });
}

const std::unordered_map<std::string_view, const Emoji*>& Catalogue::emojisByBaseCodepoint() const {
    return emojisByBaseCodepoint_.get([&] {
        std::unordered_map<std::string_view, const Emoji*> table;
        const auto& emojis = allEmojis();
        table.reserve(emojis.size());
        // Keys view the emojis' own strings, which stay put because the emoji list never changes
        // after it is built.
        for (const Emoji& emoji : emojis) table.insert_or_assign(emoji.baseCodepoint, &emoji);
        return table;
    });
}

const std::vector<EmojiGroup>& Catalogue::emojiGroups() const {
    return emojiGroups_.get([&] {
        std::vector<EmojiGroup> groups;
        const auto& byCode = emojisByBaseCodepoint();
        for (const Emoji& emoji : allEmojis()) {
            // Only parentless emojis start groups; a toned emoji is reached through its parent's
            // child code points instead.
            if (!emoji.parentCodepoints.empty()) continue;
            EmojiGroup& group = groups.emplace_back(emoji);
            for (const auto& code : emoji.childCodepoints) {
                // A child naming no entry cannot be attached.
                auto found = byCode.find(code);
                if (found == byCode.end()) continue;
                const Emoji& child = *found->second;
                // Only a child of exactly one tone is that tone's variant; a later one replaces
                // an earlier one.
                if (child.skinTones.size() == 1) group.setVariant(child.skinTones.front(), child);
            }
        }
        return groups;
    });
}

const std::unordered_map<std::string_view, const EmojiGroup*>& Catalogue::groupsByBaseCodepoint()
    const {
    return groupsByBaseCodepoint_.get([&] {
        std::unordered_map<std::string_view, const EmojiGroup*> table;
        const auto& groups = emojiGroups();
        table.reserve(groups.size() * 2);
        for (const EmojiGroup& group : groups) {
            for (SkinTone tone : SkinTones::allCases) {
                // Every variant the group has adds its code point, so a toned code point from the
                // recent list still finds its group.
                if (const Emoji* variant = group.variant(tone)) {
                    table.insert_or_assign(variant->baseCodepoint, &group);
                }
            }
        }
        return table;
    });
}

const SearchIndex& Catalogue::searchIndex() const {
    return *searchIndex_.get(
        [&] { return std::make_unique<SearchIndex>(emojiGroups(), SearchNormalizer()); });
}

bool Catalogue::prepare() const {
    // Calling every getter here moves all the building to start-up; each would build its inputs
    // anyway.
    allEmojis();
    emojisByBaseCodepoint();
    emojiGroups();
    groupsByBaseCodepoint();
    emojiKeywords();
    searchIndex();
    // Loading is checked only after building, so the tables exist, possibly empty, even when a
    // file failed.
    const bool emojiLoaded = joyPixelsEmojis().has_value();
    const bool keywordsLoaded = emojiKeywords().has_value();
    if (emojiLoaded && keywordsLoaded) return true;
    std::string missing;
    if (!emojiLoaded) missing = "emoji.json";
    // With both files missing the line names "emoji.json and emoji-keywords.json"; with one
    // missing, only that file.
    if (!emojiLoaded && !keywordsLoaded) missing += " and ";
    if (!keywordsLoaded) missing += "emoji-keywords.json";
    output_.line("Quillop cannot run without its emoji data: " + missing + " could not be loaded.");
    return false;
}

std::vector<const Emoji*> Catalogue::search(std::string_view query) const {
    const SkinTone tone = keys_.skinTone().get();
    const auto& groups = emojiGroups();
    const SearchIndex& index = searchIndex();
    std::vector<const Emoji*> results;
    // Each group contributes its variant in the chosen tone, or its standard emoji.
    auto add = [&](const EmojiGroup& group) { results.push_back(&group.variantOrStandard(tone)); };

    if (query.empty()) {
        const std::vector<std::string> codes = keys_.recentlyUsedGroupBaseCodepoints().get();
        const auto& byCode = groupsByBaseCodepoint();
        std::vector<const EmojiGroup*> recent;
        recent.reserve(codes.size());
        for (const auto& code : codes) {
            auto found = byCode.find(code);
            // Codes no longer in the catalogue are skipped.
            if (found != byCode.end()) recent.push_back(found->second);
        }
        const std::vector<std::uint32_t> others = index.excludingRecentlyUsed(codes);
        results.reserve(recent.size() + others.size());
        // Walked backwards, so stored codes [A, B, C] are listed as C, B, A.
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) add(**it);
        // The index yields positions into emojiGroups().
        for (std::uint32_t group : others) add(groups[group]);
        return results;
    }

    const std::vector<std::uint32_t> ranked = index.search(index.normalize(query));
    results.reserve(ranked.size());
    for (std::uint32_t group : ranked) add(groups[group]);
    return results;
}

}  // namespace quillop
