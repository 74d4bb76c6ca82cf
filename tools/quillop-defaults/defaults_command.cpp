/*
 * Carries out the read and delete commands on a preferences store. A key that SettingsKeys defines
 * is read through its typed accessor, so its default shows when nothing is stored. Any other name
 * falls back to the raw stored property value, converted to JSON. Each value is rendered twice: as
 * the lines that "read KEY" prints, and as the JSON that the full listing puts after "key = ". The
 * listing walks only the stored keys, so a key that has just its default is not listed. Delete
 * checks that a value is stored before it removes it.
 */
#include "defaults_command.h"

#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "app/values/settings_keys.h"
#include "platform/date.h"

namespace quillop {

namespace {

using Json = nlohmann::ordered_json;

// How one value prints: `lines` for "read KEY", `json` for the one-line "key = value" listing.
struct Rendering {
    std::vector<std::string> lines;
    Json json;
};

std::string dump(const Json& json) {
    // An indent of -1 keeps the output on one line with no spaces, such as ["a","b"]. ensure_ascii
    // false writes non-ASCII text as UTF-8, and the replace handler puts U+FFFD in place of
    // invalid UTF-8 instead of throwing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Rendering render(bool value) { return {{value ? "true" : "false"}, value}; }
Rendering render(const std::string& value) { return {{value}, value}; }
// Enum values print as their raw string, so both forms match the text stored for them.
Rendering render(EmojiControlSize value) { return render(rawValue(value)); }
Rendering render(SkinTone value) { return render(rawValue(value)); }

template <class Strings>
Rendering renderStrings(const Strings& values) {
    // Each element becomes its own printed line, so "read KEY" prints a list one item per line. An
    // empty container prints no lines and lists as []. A std::set prints in sorted order.
    Rendering rendering{{values.begin(), values.end()}, Json::array()};
    for (const auto& value : values) rendering.json.push_back(value);
    return rendering;
}
Rendering render(const std::vector<std::string>& values) { return renderStrings(values); }
Rendering render(const std::set<std::string>& values) { return renderStrings(values); }

Rendering render(const std::vector<ExceptionalWebsite>& websites) {
    Rendering rendering{{}, Json::array()};
    for (const auto& website : websites) {
        const std::string stored = website.storedForm();
        rendering.lines.push_back(stored);
        // storedForm() has to be JSON text, because Json::parse throws on anything else. Parsing
        // it nests each website as an object in the listing instead of as a quoted string.
        rendering.json.push_back(Json::parse(stored));
    }
    return rendering;
}

std::string isoDate(const PropertyDate& date) {
    const auto seconds = static_cast<std::time_t>(date.secondsSinceReferenceDate +
                                                  timeIntervalBetween1970AndReferenceDate);
    std::tm utc{};
    char text[32] = "";
    // If gmtime_r fails, the result is the empty string.
    if (gmtime_r(&seconds, &utc)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Converts a stored value with no known type. Dates become ISO 8601 UTC strings, and arrays and
// dictionaries convert element by element.
Json rawJson(const PropertyValue& value) {
    struct Visitor {
        Json operator()(bool v) const { return v; }
        Json operator()(std::int64_t v) const { return v; }
        Json operator()(double v) const { return v; }
        Json operator()(const std::string& v) const { return v; }
        Json operator()(const PropertyDate& v) const { return isoDate(v); }
        Json operator()(const PropertyData& v) const {
            static constexpr char digits[] = "0123456789abcdef";
            std::string hex = "<";
            for (std::uint8_t byte : v.bytes) {
                // Two lowercase hex digits per byte, high nibble first. The bytes 0x0a 0xff give
                // "<0aff>".
                hex.push_back(digits[byte >> 4]);
                hex.push_back(digits[byte & 0x0f]);
            }
            return hex + ">";
        }
        Json operator()(const PropertyValue::Array& v) const {
            Json array = Json::array();
            for (const auto& element : v) array.push_back(rawJson(element));
            return array;
        }
        Json operator()(const PropertyValue::Dictionary& v) const {
            Json object = Json::object();
            for (const auto& [key, element] : v) object[key] = rawJson(element);
            return object;
        }
    };
    return std::visit(Visitor{}, value.storage);
}

// A value stored under a key Quillop does not define: scalars bare, containers as JSON.
Rendering renderRaw(const PropertyValue& value) {
    Json json = rawJson(value);
    // A string prints bare, without JSON quotes. Every other value prints as its one-line JSON
    // text, for example 3 or [1,2].
    if (const auto* text = value.as<std::string>()) return {{*text}, std::move(json)};
    return {{dump(json)}, std::move(json)};
}

using TypedReader = std::function<Rendering()>;

template <class T>
std::pair<std::string, TypedReader> typed(const DefaultsKey<T>& key) {
    // The reader calls get() only when invoked, so it shows the store as it is then. It captures
    // the key by reference, so the key object must outlive the reader.
    return {key.name(), [&key] { return render(key.get()); }};
}

std::vector<std::pair<std::string, TypedReader>> typedKeys(const SettingsKeys& keys) {
    return {typed(keys.isDebugMode()),
            typed(keys.recentlyUsedGroupBaseCodepoints()),
            typed(keys.checkForUpdatesAutomatically()),
            typed(keys.showMenubarIcon()),
            typed(keys.triggerKey()),
            typed(keys.isGrid()),
            typed(keys.controlSize()),
            typed(keys.skinTone()),
            typed(keys.disabledBundlePaths()),
            typed(keys.disabledWebsites())};
}

// The key as Quillop reads it (default included), else its raw stored value.
std::optional<Rendering> read(const std::vector<std::pair<std::string, TypedReader>>& keys,
                              const PreferencesStore& store, const std::string& name) {
    // A known name always uses its typed reader, which always yields a rendering. For such a name
    // the result is never nullopt, whatever is stored under it.
    for (const auto& [keyName, reader] : keys) {
        if (keyName == name) return reader();
    }
    if (auto stored = store.storedObject(name)) return renderRaw(*stored);
    return std::nullopt;
}

void usage(std::ostream& err) {
    err << "usage: quillop-defaults read [KEY]\n"
           "       quillop-defaults delete KEY\n";
}

}  // namespace

int runDefaultsCommand(const std::vector<std::string>& arguments, PreferencesStore& store,
                       std::ostream& out, std::ostream& err) {
    const SettingsKeys settings(store);
    const auto keys = typedKeys(settings);
    const std::string file = store.file().string();

    if (arguments.size() == 1 && arguments[0] == "read") {
        for (const std::string& name : store.storedKeys()) {
            // The dereference relies on every stored key being either known or found by
            // storedObject.
            out << name << " = " << dump(read(keys, store, name)->json) << '\n';
        }
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "read") {
        auto rendering = read(keys, store, arguments[1]);
        // Only an unknown name with nothing stored under it gets here.
        if (!rendering) {
            err << "quillop-defaults: no value for \"" << arguments[1] << "\" in " << file << '\n';
            return 1;
        }
        for (const std::string& line : rendering->lines) out << line << '\n';
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "delete") {
        // A known key that has only its default counts as having no stored value here.
        if (!store.storedObject(arguments[1])) {
            err << "quillop-defaults: no stored value for \"" << arguments[1] << "\" in " << file
                << '\n';
            return 1;
        }
        if (!store.remove(arguments[1])) {
            err << "quillop-defaults: could not write " << file << '\n';
            return 1;
        }
        return 0;
    }
    // Any other shape, such as no arguments or "read a b", prints the usage and returns 2.
    usage(err);
    return 2;
}

}  // namespace quillop
