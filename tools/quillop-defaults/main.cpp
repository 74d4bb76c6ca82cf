#include <iostream>
#include <string>
#include <vector>

#include "app/values/bundle_values.h"
#include "defaults_command.h"
#include "platform/bundle.h"
#include "platform/preferences_store.h"

// The same database as the application: the bundle identifier of the bundle this program runs
// from, else the one the build was configured with; QUILLOP_PREFERENCES_FILE overrides the file.
int main(int argc, char** argv) {
    const std::string identifier =
        quillop::applicationBundleIdentifier(quillop::Bundle::containingExecutable());
    auto store = quillop::PreferencesStore::openApplicationStore(identifier);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return quillop::runDefaultsCommand(arguments, *store, std::cout, std::cerr);
}
