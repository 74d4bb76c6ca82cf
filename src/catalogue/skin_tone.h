#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults_key.h"

namespace quillop {

enum class SkinTone { standard, light, mediumLight, medium, mediumDark, dark };

namespace SkinTones {
// Declaration order; every list of tones follows it.
constexpr std::array<SkinTone, 6> allCases = {SkinTone::standard,    SkinTone::light,
                                              SkinTone::mediumLight, SkinTone::medium,
                                              SkinTone::mediumDark,  SkinTone::dark};
}  // namespace SkinTones

const std::string& rawValue(SkinTone tone);
// Exactly one of the six raw values gives its tone.
std::optional<SkinTone> skinToneFromRawValue(std::string_view raw);
// A qualifier of an emoji's name: a raw value, or "medium light skin tone" / "medium dark skin
// tone" spelt without the hyphen. Case-sensitive.
std::optional<SkinTone> skinToneFromName(std::string_view name);

template <>
struct DefaultsCodec<SkinTone> {
    static PropertyValue encode(SkinTone tone) { return PropertyValue(rawValue(tone)); }
    static std::optional<SkinTone> decode(const PropertyValue& value) {
        auto text = value.as<std::string>();
        return text ? skinToneFromRawValue(*text) : std::nullopt;
    }
};

}  // namespace quillop
