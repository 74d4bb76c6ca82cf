#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/property_value.h"

namespace quillop {

// A bundle directory (an application is "Name.app" holding Contents/Info.plist) on disk.
class Bundle {
  public:
    // Opens the directory at `path`; no bundle when it is not a directory. A directory without a
    // readable Contents/Info.plist is a bundle without an information dictionary. A desktop
    // entry file ("<id>.desktop") stands for a Linux application's bundle: its information
    // dictionary holds the entry's Name as "CFBundleName" and <id> as "CFBundleIdentifier".
    static std::optional<Bundle> open(const std::filesystem::path& path);
    // The bundle that holds the running executable (…/X.app/Contents/MacOS/exe); no value when
    // the executable does not lie in one.
    static std::optional<Bundle> containingExecutable();

    const std::filesystem::path& path() const { return path_; }
    bool hasInfoDictionary() const { return info_.has_value(); }
    // The raw information dictionary's value for `key`; null when absent.
    const PropertyValue* infoValue(const std::string& key) const;
    // The key lookup that prefers a localised value (Contents/Resources/<lang>.lproj/
    // InfoPlist.strings is not read: Quillop's bundles carry no localisations).
    const PropertyValue* objectForInfoDictionaryKey(const std::string& key) const;
    // "CFBundleIdentifier" when it is text.
    std::optional<std::string> bundleIdentifier() const;
    // Contents/Resources/<name>.<ext> when that file exists.
    std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                         const std::string& ext) const;

  private:
    Bundle(std::filesystem::path path, std::optional<PropertyValue::Dictionary> info);

    std::filesystem::path path_;
    std::optional<PropertyValue::Dictionary> info_;
};

}  // namespace quillop
