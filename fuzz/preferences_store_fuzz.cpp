// Any bytes as the preference file: the store opens it, takes one write, and afterwards the
// file holds every value it read plus the new one, or, when it could not read the file, the
// file's bytes are kept aside unchanged.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "platform/preferences_store.h"
#include "property_equivalence.h"

namespace {

namespace fs = std::filesystem;

const fs::path& directory() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "quillop-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { fs::remove_all(directory()); });
        return fs::path(pattern);
    }();
    return path;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillop;
    const fs::path file = directory() / "preferences.plist";
    fs::path aside = file;
    aside += ".corrupt";
    fs::remove(aside);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const std::string written = "quillop-fuzz-written";
    PropertyValue::Dictionary before;
    {
        PreferencesStore store(file);
        for (const auto& key : store.storedKeys()) before.emplace(key, *store.storedObject(key));
        QUILLOP_FUZZ_CHECK(store.set(written, PropertyValue(true)));
    }
    const bool keptAside = fs::exists(aside);
    QUILLOP_FUZZ_CHECK(!keptAside || (before.empty() && contents(aside) == bytes));

    PreferencesStore reopened(file);
    before.insert_or_assign(written, PropertyValue(true));
    PropertyValue::Dictionary after;
    for (const auto& key : reopened.storedKeys()) after.emplace(key, *reopened.storedObject(key));
    QUILLOP_FUZZ_CHECK(fuzz::equivalent(PropertyValue(before), PropertyValue(after)));
    return 0;
}
