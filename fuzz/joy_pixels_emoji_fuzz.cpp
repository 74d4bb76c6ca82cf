// Any bytes as the emoji data file: loading it, building the catalogue and searching it never
// crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quillop::fuzz::CatalogueHarness harness;
    harness.run(std::string_view(reinterpret_cast<const char*>(data), size),
                quillop::fuzz::CatalogueHarness::keywordsFile);
    return 0;
}
