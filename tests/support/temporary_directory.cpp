/*
 * Makes a uniquely named directory under the system temp path and removes it, with its contents,
 * on destruction; testOutputDirectory picks and creates the folder for kept output.
 */
#include "temporary_directory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillop::testing {

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quillop-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, error);
}

fs::path testOutputDirectory() {
    const char* dir = std::getenv("QUILLOP_TEST_OUTPUT_DIR");
    // An empty variable counts as unset.
    fs::path path = dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "quillop-test-output";
    fs::create_directories(path);
    return path;
}

}  // namespace quillop::testing
