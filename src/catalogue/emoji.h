#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/joy_pixels_emoji.h"
#include "catalogue/skin_tone.h"
#include "platform/uuid.h"

namespace quillop {

// One catalogue entry. Its identity is `baseCodepoint`: equality and hashing use it alone.
struct Emoji {
    // New at every launch: nothing is stored by it.
    Uuid id;
    // The record's name without its skin-tone qualifiers, "&amp;" decoded.
    std::string name;
    // The emoji text itself: inserted into other applications, key of the extra keywords.
    std::string value;
    std::string shortname;
    // The name's qualifiers that are not skin tones, in the order of the name.
    std::vector<std::string> tags;
    std::vector<SkinTone> skinTones;
    std::string baseCodepoint;
    std::string fullyQualifiedCodepoint;
    // Empty for the entry that heads a group.
    std::vector<std::string> parentCodepoints;
    // Base code points of the skin-tone variants, in record order.
    std::vector<std::string> childCodepoints;
    // The record's keywords without the "uc<digits>" version markers, and the extra keywords;
    // each once, in no defined order. Views into the record's texts and the extra keywords,
    // which the catalogue keeps as long as its emojis.
    std::vector<std::string_view> keywords;

    // The entry of `record`, identified by `id`. No emoji when the name has more than two ": "
    // pieces or none, or when `fully_qualified` is not a list of hexadecimal Unicode scalar
    // values. `extraKeywords` may be null; the keywords point into it and into `record`'s texts.
    static std::optional<Emoji> fromJoyPixels(const JoyPixelsEmoji& record,
                                              const EmojiKeywords* extraKeywords, Uuid id);

    // The form in which the search compares texts: without " ", "_", ":" and ",", case and
    // diacritics folded in the current locale.
    static std::string normalize(std::string_view text);

    bool operator==(const Emoji& other) const { return baseCodepoint == other.baseCodepoint; }
};

}  // namespace quillop

template <>
struct std::hash<quillop::Emoji> {
    std::size_t operator()(const quillop::Emoji& emoji) const noexcept {
        return std::hash<std::string>()(emoji.baseCodepoint);
    }
};
