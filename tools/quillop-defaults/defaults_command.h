#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/preferences_store.h"

namespace quillop {

// Runs "read [KEY]" or "delete KEY" (the arguments after the program name) on `store`. Returns
// the exit status: 0 on success, 1 when the key has no value or the file cannot be written, 2 on
// a usage error.
int runDefaultsCommand(const std::vector<std::string>& arguments, PreferencesStore& store,
                       std::ostream& out, std::ostream& err);

}  // namespace quillop
