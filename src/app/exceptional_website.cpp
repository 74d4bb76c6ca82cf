/*
 * Turns an ExceptionalWebsite into compact JSON text and back, and maps the "disabled-websites"
 * setting to a list of those texts. Writing uses nlohmann's ordered JSON, so the keys keep the
 * order id, entry, createdAt. Reading uses simdjson and accepts any numeric form for createdAt.
 */
#include "app/exceptional_website.h"

#include <simdjson.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace quillop {

namespace {

// The platform's default encoder writes "/" as "\/"; it can only occur inside strings.
std::string escapeSlashes(const std::string& json) {
    std::string escaped;
    escaped.reserve(json.size());
    for (char c : json) {
        // Escaping every slash is sound only because dump() leaves '/' as is and a slash can
        // appear only inside strings: "a/b" becomes "a\/b".
        if (c == '/') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

nlohmann::ordered_json createdAtNumber(double seconds) {
    // Whole seconds are written without a fraction, as the platform's encoder does.
    if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) < 9e15) {
        return static_cast<std::int64_t>(seconds);
    }
    return seconds;
}

}  // namespace

std::string ExceptionalWebsite::storedForm() const {
    nlohmann::ordered_json record;
    record["id"] = id.uuidString();
    record["entry"] = entry;
    record["createdAt"] = createdAtNumber(createdAt.timeIntervalSinceReferenceDate);
    // Encoded as a one-element array whose brackets are then dropped.
    const std::string array = escapeSlashes(nlohmann::ordered_json::array({record}).dump());
    // Drops the first and last characters, the array's brackets, leaving only the object's text.
    return array.substr(1, array.size() - 2);
}

std::optional<ExceptionalWebsite> ExceptionalWebsite::fromStoredForm(const std::string& text) {
    simdjson::dom::parser parser;
    // Brackets are added to match storedForm, so the object is read as the array's first element.
    // Text holding several comma-separated values still parses, and only the first value is used.
    simdjson::padded_string json("[" + text + "]");
    simdjson::dom::element root;
    if (parser.parse(json).get(root)) return std::nullopt;
    simdjson::dom::array array;
    if (root.get_array().get(array) || array.size() == 0) return std::nullopt;
    simdjson::dom::object object;
    if (array.at(0).get_object().get(object)) return std::nullopt;

    std::string_view idText, entry;
    simdjson::dom::element createdAt;
    if (object["id"].get_string().get(idText) || object["entry"].get_string().get(entry) ||
        object["createdAt"].get(createdAt)) {
        return std::nullopt;
    }
    // Integer forms are widened to double, and uint64 covers values above the int64 range. Any
    // other type, such as a string, rejects the record.
    double seconds = 0;
    if (createdAt.is_double()) {
        seconds = createdAt.get_double().value();
    } else if (createdAt.is_int64()) {
        seconds = static_cast<double>(createdAt.get_int64().value());
    } else if (createdAt.is_uint64()) {
        seconds = static_cast<double>(createdAt.get_uint64().value());
    } else {
        return std::nullopt;
    }
    auto id = Uuid::parse(idText);
    // A malformed id rejects the whole record, even when its entry and date are readable.
    if (!id) return std::nullopt;
    return ExceptionalWebsite{*id, std::string(entry), Date{seconds}};
}

PropertyValue DefaultsCodec<std::vector<ExceptionalWebsite>>::encode(
    const std::vector<ExceptionalWebsite>& websites) {
    PropertyValue::Array array;
    for (const auto& website : websites) array.emplace_back(website.storedForm());
    return PropertyValue(std::move(array));
}

std::optional<std::vector<ExceptionalWebsite>> DefaultsCodec<std::vector<ExceptionalWebsite>>::decode(
    const PropertyValue& value) {
    auto strings = decodeStringArray(value);
    if (!strings) return std::nullopt;
    std::vector<ExceptionalWebsite> websites;
    for (const auto& text : *strings) {
        // A text that fails to decode is skipped, so one bad entry does not empty the list. A
        // value that is not a string array gives no value at all.
        if (auto website = ExceptionalWebsite::fromStoredForm(text)) websites.push_back(*website);
    }
    return websites;
}

}  // namespace quillop
