#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

namespace quillop::testing {

// A property-list file as JSON, read by the C property-list library without Quillop's own code:
// booleans, numbers, strings, arrays and dictionaries map to their JSON kinds. No value when the
// file is not a property list.
std::optional<nlohmann::json> readWithLibplist(const std::filesystem::path& file);

// The same read by Python's plistlib; no value when python3 is missing or cannot read the file.
bool pythonIsAvailable();
std::optional<nlohmann::json> readWithPython(const std::filesystem::path& file);
// Writes `json` (an object) as a binary property list with Python's plistlib.
bool writeBinaryWithPython(const nlohmann::json& json, const std::filesystem::path& file);

}  // namespace quillop::testing
