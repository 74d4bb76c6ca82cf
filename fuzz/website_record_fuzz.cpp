// Any text as a stored website record, alone and in the stored list: reading never crashes, and
// a record that reads is stored again in a form that reads back as the same record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/values/exceptional_website.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillop;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto website = ExceptionalWebsite::fromStoredForm(text)) {
        website->isValid();
        if (auto url = Url::parse("https://www.example.com/page")) website->matches(*url);
        const auto again = ExceptionalWebsite::fromStoredForm(website->storedForm());
        QUILLOP_FUZZ_CHECK(again && again->id == website->id && again->entry == website->entry);
    }
    using Codec = DefaultsCodec<std::vector<ExceptionalWebsite>>;
    Codec::decode(PropertyValue(PropertyValue::Array{PropertyValue(text), PropertyValue(7)}));
    return 0;
}
