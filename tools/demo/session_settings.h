#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/values/settings_keys.h"
#include "session_script.h"

namespace quillop::demo {

// The bundle path (or, on X11, the desktop entry) of the running application named `name`; no
// value when none runs.
using BundlePathOf = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

// Stores the setting of a `set KEY VALUE...` step in `keys`, as another program writes it; what
// is wrong with the step when it names no key or a value the key cannot hold.
std::optional<std::string> applySetting(const SettingsKeys& keys, const Step& step,
                                        const BundlePathOf& bundlePathOf);

}  // namespace quillop::demo
