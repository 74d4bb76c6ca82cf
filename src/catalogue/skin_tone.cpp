/*
 * Maps each SkinTone to its stored text and back, and reads the tone qualifier in an emoji's name.
 */
#include "catalogue/skin_tone.h"

namespace quillop {

namespace {

const std::array<std::string, 6>& rawValues() {
    static const std::array<std::string, 6> values = {"standard tone",          "light skin tone",
                                                      "medium-light skin tone", "medium skin tone",
                                                      "medium-dark skin tone",  "dark skin tone"};
    return values;
}

}  // namespace

// Indexes by the enum's underlying value, so rawValues must follow declaration order.
const std::string& rawValue(SkinTone tone) { return rawValues()[static_cast<std::size_t>(tone)]; }

std::optional<SkinTone> skinToneFromRawValue(std::string_view raw) {
    for (SkinTone tone : SkinTones::allCases) {
        if (rawValue(tone) == raw) return tone;
    }
    return std::nullopt;
}

std::optional<SkinTone> skinToneFromName(std::string_view name) {
    for (SkinTone tone : SkinTones::allCases) {
        if (rawValue(tone) == name) return tone;
        // Each hyphenless form is checked only at its own tone, after the raw value, so both
        // spellings give the same tone.
        if (tone == SkinTone::mediumLight && name == "medium light skin tone") return tone;
        if (tone == SkinTone::mediumDark && name == "medium dark skin tone") return tone;
    }
    return std::nullopt;
}

}  // namespace quillop
