/*
 * Compares and hashes groups tone by tone, by each variant's base code point, so equal groups
 * always hash alike.
 */
#include "catalogue/emoji_group.h"

namespace quillop {

bool EmojiGroup::operator==(const EmojiGroup& other) const {
    for (SkinTone tone : SkinTones::allCases) {
        const Emoji* mine = variant(tone);
        const Emoji* theirs = other.variant(tone);
        // A tone present in only one group makes them unequal.
        if ((mine == nullptr) != (theirs == nullptr)) return false;
        if (mine && !(*mine == *theirs)) return false;
    }
    return true;
}

}  // namespace quillop

std::size_t std::hash<quillop::EmojiGroup>::operator()(
    const quillop::EmojiGroup& group) const noexcept {
    std::size_t seed = 0;
    for (quillop::SkinTone tone : quillop::SkinTones::allCases) {
        const quillop::Emoji* emoji = group.variant(tone);
        // An absent tone still adds 0 to the mix, so each emoji's tone position affects the
        // result.
        const std::size_t part = emoji ? std::hash<quillop::Emoji>()(*emoji) : 0;
        seed ^= part + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}
