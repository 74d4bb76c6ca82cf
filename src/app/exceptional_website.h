#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/defaults_key.h"
#include "platform/uuid.h"

namespace quillop {

// A website on which the trigger is ignored.
struct ExceptionalWebsite {
    Uuid id = Uuid::random();
    std::string entry;
    Date createdAt = Date::now();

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
