#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/output.h"

namespace quillop::bench {

// Printing the diagnostic lines of thousands of activations would measure the terminal.
class DiscardingOutput final : public Output {
  public:
    void line(std::string_view) override {}
};

class DiscardingLog final : public Log {
  public:
    void write(const LogEntry&) override {}
};

// A new directory under the temporary folder for the simulated desktop's files.
inline std::filesystem::path makeDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillop-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

}  // namespace quillop::bench
