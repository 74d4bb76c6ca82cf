#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace quillop::testing {

// Writes `<directory>/<name>/Contents/Info.plist` holding `dictionaryBody` (no Info.plist when
// the body is null) and returns the bundle's directory.
inline std::filesystem::path writeBundle(const std::filesystem::path& directory,
                                         const std::string& name, const char* dictionaryBody) {
    const std::filesystem::path bundle = directory / name;
    std::filesystem::create_directories(bundle / "Contents");
    if (dictionaryBody) {
        std::ofstream(bundle / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            << dictionaryBody << "</dict>\n</plist>\n";
    }
    return bundle;
}

}  // namespace quillop::testing
