#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/defaults_key.h"
#include "platform/url.h"
#include "platform/uuid.h"

namespace quillop {

// A website on which the trigger is ignored.
struct ExceptionalWebsite {
    Uuid id = Uuid::random();
    std::string entry;
    Date createdAt = Date::now();

    // A non-empty entry with a "." made only of ASCII letters, digits, "-" and ".". The pattern
    // keeps the regex engine's default "$", which also matches before a final line terminator.
    bool isValid() const;
    // Whether the trigger is ignored on a page at `url`: a valid entry matches its own host, that
    // host with one "www." before it, and its subdomains. Case-sensitive; Url::host() is already
    // lower-cased.
    bool matches(const Url& url) const;

    // The stored form: compact JSON {"id":…,"entry":…,"createdAt":…}.
    std::string storedForm() const;
    // Reads a stored form; no value when it does not decode.
    static std::optional<ExceptionalWebsite> fromStoredForm(const std::string& text);
};

// "disabled-websites": an array of stored forms; a string that does not decode is left out.
template <>
struct DefaultsCodec<std::vector<ExceptionalWebsite>> {
    static PropertyValue encode(const std::vector<ExceptionalWebsite>& websites);
    static std::optional<std::vector<ExceptionalWebsite>> decode(const PropertyValue& value);
};

}  // namespace quillop
