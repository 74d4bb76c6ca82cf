#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/emoji.h"
#include "catalogue/emoji_group.h"
#include "catalogue/joy_pixels_emoji.h"
#include "catalogue/text_arena.h"
#include "platform/bundle.h"
#include "platform/output.h"

namespace quillop {

struct Platform;
class SearchIndex;
class SettingsKeys;

// The emoji catalogue of the main bundle's two data files and the search over it. Each table is
// built completely on first use, once, also when several threads ask at the same time; it never
// changes afterwards, and references into it stay valid for the catalogue's life.
class Catalogue {
  public:
    // Uses the platform's main bundle and output (standard output when it has none); reads the
    // skin tone and the recently used groups from `keys` at every search.
    Catalogue(const Platform& platform, const SettingsKeys& keys);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // No value when the file is missing, unreadable or undecodable.
    const std::optional<JoyPixelsEmojiList>& joyPixelsEmojis() const;
    const std::optional<EmojiKeywords>& emojiKeywords() const;

    // Every record that converts to an emoji, in catalogue order.
    const std::vector<Emoji>& allEmojis() const;
    // Of two entries with one base code point, the later in catalogue order.
    const std::unordered_map<std::string_view, const Emoji*>& emojisByBaseCodepoint() const;
    // One group per entry without parent code points, in catalogue order.
    const std::vector<EmojiGroup>& emojiGroups() const;
    // Any variant's base code point to its group.
    const std::unordered_map<std::string_view, const EmojiGroup*>& groupsByBaseCodepoint() const;

    // Builds every table and the search keys. False, after one line on the output saying so,
    // when either data file could not be loaded: Quillop cannot work without them.
    bool prepare() const;

    // One emoji per matching group, in display order, in the chosen skin tone where the group
    // has it. An empty query lists the recently used groups (most recent first), then all
    // others; a query that normalises to nothing finds nothing.
    std::vector<const Emoji*> search(std::string_view query) const;
    // The search keys of every group, built on first use.
    const SearchIndex& searchIndex() const;

  private:
    template <class T>
    class Once {
      public:
        template <class Build>
        const T& get(Build build) const {
            std::call_once(flag_, [&] { value_.emplace(build()); });
            return *value_;
        }

      private:
        mutable std::once_flag flag_;
        mutable std::optional<T> value_;
    };

    std::optional<Bundle> bundle_;
    StandardOutput standardOutput_;
    Output& output_;
    const SettingsKeys& keys_;

    Once<std::optional<JoyPixelsEmojiList>> joyPixelsEmojis_;
    Once<std::optional<EmojiKeywords>> emojiKeywords_;
    // What the emojis build of their own (names, texts, lists), for as long as they live.
    struct Emojis {
        std::vector<Emoji> list;
        std::unique_ptr<TextArena> texts;
    };
    Once<Emojis> allEmojis_;
    Once<std::unordered_map<std::string_view, const Emoji*>> emojisByBaseCodepoint_;
    Once<std::vector<EmojiGroup>> emojiGroups_;
    Once<std::unordered_map<std::string_view, const EmojiGroup*>> groupsByBaseCodepoint_;
    Once<std::unique_ptr<SearchIndex>> searchIndex_;
};

}  // namespace quillop
