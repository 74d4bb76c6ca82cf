#pragma once

#include <filesystem>
#include <string>

namespace quillop::testing {

// A fresh directory removed again with its contents when the object goes.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Where tests leave files worth keeping (screenshots): $QUILLOP_TEST_OUTPUT_DIR, created.
std::filesystem::path testOutputDirectory();

}  // namespace quillop::testing
