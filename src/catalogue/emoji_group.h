#pragma once

#include <array>
#include <cstddef>
#include <functional>

#include "catalogue/emoji.h"
#include "catalogue/skin_tone.h"

namespace quillop {

// A base emoji and its skin-tone variants, at most one per tone. It always holds `standard`.
// The emojis belong to the catalogue, which outlives its groups.
class EmojiGroup {
  public:
    explicit EmojiGroup(const Emoji& standard) { variants_[index(SkinTone::standard)] = &standard; }

    const Emoji& standard() const { return *variants_[index(SkinTone::standard)]; }
    // Null when the group has no variant of that tone.
    const Emoji* variant(SkinTone tone) const { return variants_[index(tone)]; }
    // The variant of `tone`, else the standard one.
    const Emoji& variantOrStandard(SkinTone tone) const {
        const Emoji* emoji = variant(tone);
        return emoji ? *emoji : standard();
    }
    void setVariant(SkinTone tone, const Emoji& emoji) { variants_[index(tone)] = &emoji; }

    // The same tones, with equal emojis under each.
    bool operator==(const EmojiGroup& other) const;

  private:
    static constexpr std::size_t index(SkinTone tone) { return static_cast<std::size_t>(tone); }

    std::array<const Emoji*, SkinTones::allCases.size()> variants_{};
};

}  // namespace quillop

template <>
struct std::hash<quillop::EmojiGroup> {
    std::size_t operator()(const quillop::EmojiGroup& group) const noexcept;
};
