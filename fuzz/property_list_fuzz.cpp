// Any bytes: the reader returns a value or none, and a value it returns is written as XML and
// read back as the same value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/property_list.h"
#include "property_equivalence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillop;
    const auto value =
        parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    QUILLOP_FUZZ_CHECK(isXmlPropertyListWritable(*value));
    const auto again = parsePropertyList(serializePropertyListXml(*value));
    QUILLOP_FUZZ_CHECK(again && fuzz::equivalent(*value, *again));
    return 0;
}
