#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/joy_pixels_emoji.h"
#include "catalogue/skin_tone.h"
#include "catalogue/text_arena.h"
#include "platform/uuid.h"

namespace quillop {

// One catalogue entry. Its identity is `baseCodepoint`: equality and hashing use it alone. Its
// texts and lists are views into the record's file, the extra keywords and the arena it was
// made with, which the catalogue keeps as long as its emojis.
struct Emoji {
    // New at every launch: nothing is stored by it.
    Uuid id;
    // The record's name without its skin-tone qualifiers, "&amp;" decoded.
    std::string_view name;
    // The emoji text itself: inserted into other applications, key of the extra keywords.
    std::string_view value;
    std::string_view shortname;
    // The name's qualifiers that are not skin tones, in the order of the name.
    TextList tags;
    std::span<const SkinTone> skinTones;
    std::string_view baseCodepoint;
    std::string_view fullyQualifiedCodepoint;
    // Empty for the entry that heads a group.
    TextList parentCodepoints;
    // Base code points of the skin-tone variants, in record order.
    TextList childCodepoints;
    // The record's keywords without the "uc<digits>" version markers, and the extra keywords;
    // each once, in no defined order.
    TextList keywords;

    // The entry of `record`, identified by `id`. No emoji when the name has more than two ": "
    // pieces or none, or when `fully_qualified` is not a list of hexadecimal Unicode scalar
    // values. `extraKeywords` may be null. The emoji points into `record`'s texts and lists, into
    // `extraKeywords` and into `arena`, which holds what it has to build.
    static std::optional<Emoji> fromJoyPixels(const JoyPixelsEmoji& record,
                                              const EmojiKeywords* extraKeywords, Uuid id,
                                              TextArena& arena);

    // The form in which the search compares texts: without " ", "_", ":" and ",", case and
    // diacritics folded in the current locale.
    static std::string normalize(std::string_view text);

    bool operator==(const Emoji& other) const { return baseCodepoint == other.baseCodepoint; }
};

}  // namespace quillop

template <>
struct std::hash<quillop::Emoji> {
    std::size_t operator()(const quillop::Emoji& emoji) const noexcept {
        return std::hash<std::string_view>()(emoji.baseCodepoint);
    }
};
