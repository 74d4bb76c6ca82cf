#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/property_value.h"

namespace quillop {

// Arrays and dictionaries nest at most this deep; a deeper file reads as no property list.
constexpr std::size_t maxPropertyListDepth = 256;
// Dates lie within this many seconds of the reference date (some 190,000 years either way), so
// that each has a calendar form to the microsecond.
constexpr double maxPropertyDateMagnitude = 6e12;

// Decodes an XML or binary property list; no value when the bytes are not one, nest deeper than
// maxPropertyListDepth, or hold what an XML property list cannot carry back unchanged: a key or
// string that is not UTF-8 text of XML characters (U+0000 and most other control characters are
// not), a date beyond maxPropertyDateMagnitude, an integer beyond 64 bits. An XML list that
// declares an external entity or refers to an entity it does not declare is refused as well:
// the text such a reference stands for is not in the file.
std::optional<PropertyValue> parsePropertyList(std::string_view bytes);
// Reads a property-list file; no value when it is missing, not a regular file, larger than
// 8 MiB or not a property list.
std::optional<PropertyValue> readPropertyListFile(const std::filesystem::path& path);

// Whether serializePropertyListXml can write `value` so that parsePropertyList reads it back:
// every key and string XML text, every date within maxPropertyDateMagnitude, and nesting within
// maxPropertyListDepth.
bool isXmlPropertyListWritable(const PropertyValue& value);
// Encodes a value as an XML property list; dates to the microsecond, reals exactly. Throws
// std::invalid_argument for a value that is not isXmlPropertyListWritable.
std::string serializePropertyListXml(const PropertyValue& value);

}  // namespace quillop
