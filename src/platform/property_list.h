#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/property_value.h"

namespace quillop {

// Decodes an XML or binary property list; no value when the bytes are not one.
std::optional<PropertyValue> parsePropertyList(const std::string& bytes);
// Reads a property-list file; no value when it is missing or not a property list.
std::optional<PropertyValue> readPropertyListFile(const std::filesystem::path& path);
// Encodes a value as an XML property list.
std::string serializePropertyListXml(const PropertyValue& value);

}  // namespace quillop
