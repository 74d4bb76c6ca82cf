#include "app/values/exceptional_website.h"

#include <simdjson.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

namespace quillop {

namespace {

// The platform's default encoder writes "/" as "\/"; it can only occur inside strings.
std::string escapeSlashes(const std::string& json) {
    std::string escaped;
    escaped.reserve(json.size());
    for (char c : json) {
        // Every '/' gains a backslash, e.g. "a/b" becomes "a\/b"; JSON readers treat both alike.
        if (c == '/') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

nlohmann::ordered_json createdAtNumber(double seconds) {
    // Whole seconds are written without a fraction, as the platform's encoder does.
    if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) < 9e15) {
        // Below 9e15 every whole double is exact and fits an int64, so 700000000.0 is written as
        // 700000000 while 7.5 stays 7.5.
        return static_cast<std::int64_t>(seconds);
    }
    return seconds;
}

std::string_view withoutLeadingWww(std::string_view text) {
    constexpr std::string_view www = "www.";
    return text.starts_with(www) ? text.substr(www.size()) : text;
}

std::optional<ExceptionalWebsite> decodeRecord(simdjson::dom::element element) {
    simdjson::dom::object object;
    if (element.get_object().get(object)) return std::nullopt;

    std::string_view idText, entry;
    simdjson::dom::element createdAt;
    // Keys other than these three are ignored; a missing or mistyped one rejects the record.
    if (object["id"].get_string().get(idText) || object["entry"].get_string().get(entry) ||
        object["createdAt"].get(createdAt)) {
        return std::nullopt;
    }
    double seconds = 0;
    // The parser may type the number as double, int64 or uint64 depending on its text; each
    // becomes seconds as a double.
    if (createdAt.is_double()) {
        seconds = createdAt.get_double().value();
    } else if (createdAt.is_int64()) {
        seconds = static_cast<double>(createdAt.get_int64().value());
    } else if (createdAt.is_uint64()) {
        seconds = static_cast<double>(createdAt.get_uint64().value());
    } else {
        return std::nullopt;
    }
    // A malformed id rejects the whole record.
    auto id = Uuid::parse(idText);
    if (!id) return std::nullopt;
    return ExceptionalWebsite{*id, std::string(entry), Date{seconds}};
}

}  // namespace

bool ExceptionalWebsite::isValid() const {
    // An empty entry or one without a dot fails before the regex is built.
    if (entry.empty() || entry.find('.') == std::string::npos) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(entry);
    // The pattern is built from invariant ASCII characters; any pattern or matcher error counts as
    // invalid.
    icu::RegexMatcher matcher(icu::UnicodeString("^[A-Za-z0-9-.]+$", -1, US_INV), input, 0, status);
    if (U_FAILURE(status)) return false;
    return matcher.find(0, status) && U_SUCCESS(status);
}

bool ExceptionalWebsite::matches(const Url& url) const {
    if (!isValid()) return false;
    const std::optional<std::string> host = url.host();
    if (!host) return false;
    const std::string_view e = withoutLeadingWww(entry);
    const std::string_view h = withoutLeadingWww(*host);
    if (h == e) return true;
    // With entry "example.com", host "mail.example.com" is longer, ends with the entry and has '.'
    // just before it, so it matches; "badexample.com" fails the dot check.
    return h.size() > e.size() && h.ends_with(e) && h[h.size() - e.size() - 1] == '.';
}

std::string ExceptionalWebsite::storedForm() const {
    nlohmann::ordered_json record;
    record["id"] = id.uuidString();
    record["entry"] = entry;
    record["createdAt"] = createdAtNumber(createdAt.timeIntervalSinceReferenceDate);
    // Encoded as a one-element array whose brackets are then dropped. Bytes that are not UTF-8
    // become U+FFFD rather than an exception: encoding a record cannot fail.
    const std::string array = escapeSlashes(nlohmann::ordered_json::array({record}).dump(
        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // Dropping the first and last byte removes the array's brackets, turning [{…}] into {…}.
    return array.substr(1, array.size() - 2);
}

std::optional<ExceptionalWebsite> ExceptionalWebsite::fromStoredForm(const std::string& text) {
    simdjson::dom::parser parser;
    // Wrapped in brackets, text with several comma-separated records also parses; all must decode,
    // and only the first is kept.
    simdjson::padded_string json("[" + text + "]");
    simdjson::dom::element root;
    if (parser.parse(json).get(root)) return std::nullopt;
    simdjson::dom::array array;
    if (root.get_array().get(array)) return std::nullopt;
    // Decoded as an array of records: one element that is no record fails them all.
    std::optional<ExceptionalWebsite> first;
    for (simdjson::dom::element element : array) {
        auto website = decodeRecord(element);
        if (!website) return std::nullopt;
        if (!first) first = std::move(website);
    }
    // An empty text parses as [] and so gives no value.
    return first;
}

PropertyValue DefaultsCodec<std::vector<ExceptionalWebsite>>::encode(
    const std::vector<ExceptionalWebsite>& websites) {
    PropertyValue::Array array;
    // Each website is stored as its own JSON string.
    for (const auto& website : websites) array.emplace_back(website.storedForm());
    return PropertyValue(std::move(array));
}

std::optional<std::vector<ExceptionalWebsite>>
DefaultsCodec<std::vector<ExceptionalWebsite>>::decode(const PropertyValue& value) {
    auto strings = decodeStringArray(value);
    if (!strings) return std::nullopt;
    std::vector<ExceptionalWebsite> websites;
    for (const auto& text : *strings) {
        // Undecodable strings are dropped, so the result may be shorter than the stored array.
        if (auto website = ExceptionalWebsite::fromStoredForm(text)) websites.push_back(*website);
    }
    return websites;
}

}  // namespace quillop
