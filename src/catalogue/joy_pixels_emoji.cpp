#include "catalogue/joy_pixels_emoji.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "catalogue/text_arena.h"
#include "platform/bundle.h"
#include "platform/output.h"

namespace quillop {

namespace {

namespace dom = simdjson::dom;

struct Unmap {
    std::size_t length = 0;
    void operator()(void* area) const { ::munmap(area, length); }
};

// A file's bytes with at least the parser's padding readable after them: mapped where the file
// allows it (no copy, and no fresh pages to fault in), else read. They last only as long as one
// decoding: nothing decoded points into them, since a file rewritten or truncated on disk while
// it is mapped would change or fault what points into it.
class FileData {
  public:
    // No value, and the system's description in `error`, when the file cannot be read.
    static std::optional<FileData> read(const std::filesystem::path& path, std::string& error) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        FileData data;
        struct stat info {};
        // Files of /proc and the like report no size and cannot be mapped: they are read.
        const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
        const bool loaded =
            (sized && data.map(fd, static_cast<std::size_t>(info.st_size))) ||
            data.readAll(fd, sized ? static_cast<std::size_t>(info.st_size) : 0, error);
        ::close(fd);
        if (!loaded) return std::nullopt;
        return data;
    }

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    simdjson::padded_string_view padded() const {
        return simdjson::padded_string_view(data_, size_, capacity_);
    }

  private:
    bool map(int fd, std::size_t size) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t length = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
        // The file over the start of an anonymous area, whose zeros are the padding past the
        // file's last page.
        void* area = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) return false;
        std::unique_ptr<void, Unmap> mapping(area, Unmap{length});
        if (::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) ==
            MAP_FAILED) {
            return false;
        }
        mapping_ = std::move(mapping);
        data_ = static_cast<const char*>(area);
        size_ = size;
        capacity_ = length;
        return true;
    }

    // Grows as it reads when the size is unknown (0).
    bool readAll(int fd, std::size_t expected, std::string& error) {
        std::size_t capacity = expected > 0 ? expected + 1 : std::size_t{1} << 16;
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity + simdjson::SIMDJSON_PADDING);
        std::size_t size = 0;
        for (;;) {
            if (size == capacity) {
                auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity +
                                                                     simdjson::SIMDJSON_PADDING);
                std::memcpy(larger.get(), bytes.get(), size);
                bytes = std::move(larger);
                capacity *= 2;
            }
            const ssize_t count = ::read(fd, bytes.get() + size, capacity - size);
            if (count < 0) {
                if (errno == EINTR) continue;
                error = std::strerror(errno);
                return false;
            }
            if (count == 0) break;
            size += static_cast<std::size_t>(count);
        }
        bytes_ = std::move(bytes);
        data_ = bytes_.get();
        size_ = size;
        capacity_ = capacity + simdjson::SIMDJSON_PADDING;
        return true;
    }

    std::unique_ptr<void, Unmap> mapping_;
    std::unique_ptr<char[]> bytes_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Parses `data` into `parser`; the reason in `error` when it fails.
std::optional<dom::object> parseObject(dom::parser& parser, const FileData& data,
                                       std::string& error) {
    dom::element root;
    if (auto code = parser.parse(data.data(), data.size(), false).get(root)) {
        error = std::string("it is not valid JSON (") + simdjson::error_message(code) + ")";
        return std::nullopt;
    }
    dom::object object;
    if (root.get(object)) {
        error = "its top level is not an object";
        return std::nullopt;
    }
    return object;
}

// The strict decoder copies its texts and lists into `texts` too, so that the document can go.
bool readString(dom::element element, std::string_view& out, TextArena& texts) {
    std::string_view text;
    if (element.get(text)) return false;
    out = texts.copy(text);
    return true;
}

bool readStrings(dom::element element, TextList& out, std::vector<std::string_view>& scratch,
                 TextArena& texts) {
    dom::array array;
    if (element.get(array)) return false;
    scratch.clear();
    for (dom::element item : array) {
        std::string_view text;
        if (item.get(text)) return false;
        scratch.push_back(texts.copy(text));
    }
    out = texts.copy(scratch);
    return true;
}

// Only JSON integers within the signed 64-bit range; 1.0 and 1e2 are no integers here.
bool readInt64(dom::element element, std::int64_t& out) {
    return element.type() == dom::element_type::INT64 && !element.get(out);
}

enum Field {
    nameField,
    categoryField,
    orderField,
    displayField,
    shortnameField,
    shortnameAlternatesField,
    diversityField,
    diversityChildrenField,
    codePointsField,
    keywordsField,
    fieldCount,
    otherField = fieldCount,
};

constexpr std::array<std::string_view, fieldCount> fieldKeys = {
    "name",      "category",           "order",
    "display",   "shortname",          "shortname_alternates",
    "diversity", "diversity_children", "code_points",
    "keywords"};

Field fieldOf(std::string_view key) {
    auto is = [&](Field field) { return key == fieldKeys[field]; };
    switch (key.empty() ? '\0' : key.front()) {
        case 'n':
            if (is(nameField)) return nameField;
            break;
        case 'c':
            if (is(categoryField)) return categoryField;
            if (is(codePointsField)) return codePointsField;
            break;
        case 'o':
            if (is(orderField)) return orderField;
            break;
        case 'd':
            if (is(displayField)) return displayField;
            if (is(diversityField)) return diversityField;
            if (is(diversityChildrenField)) return diversityChildrenField;
            break;
        case 's':
            if (is(shortnameField)) return shortnameField;
            if (is(shortnameAlternatesField)) return shortnameAlternatesField;
            break;
        case 'k':
            if (is(keywordsField)) return keywordsField;
            break;
    }
    return otherField;
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool decodeCodepoints(dom::element element, JoyPixelsEmoji::Codepoints& out, TextArena& texts,
                      std::string& error) {
    dom::object object;
    if (element.get(object)) {
        error = "\"code_points\" is not an object";
        return false;
    }
    std::optional<dom::element> base, fullyQualified;
    for (dom::key_value_pair field : object) {
        if (field.key == "base") base = field.value;
        if (field.key == "fully_qualified") fullyQualified = field.value;
    }
    if (!base || !fullyQualified) {
        error =
            std::string("\"code_points\" has no ") + (base ? "\"fully_qualified\"" : "\"base\"");
        return false;
    }
    if (!readString(*base, out.base, texts)) {
        error = "\"code_points\".\"base\" is not a string";
        return false;
    }
    if (!readString(*fullyQualified, out.fully_qualified, texts)) {
        error = "\"code_points\".\"fully_qualified\" is not a string";
        return false;
    }
    return true;
}

// The reason, in `error`, names the first key (in the record format's order) that is wrong.
bool decodeRecord(dom::object object, JoyPixelsEmoji& out, std::vector<std::string_view>& scratch,
                  TextArena& texts, std::string& error) {
    // A key given twice counts with its last value, as a decoded dictionary would.
    std::array<std::optional<dom::element>, fieldCount> values;
    for (dom::key_value_pair field : object) {
        const Field which = fieldOf(field.key);
        if (which != otherField) values[which] = field.value;
    }
    for (int field = 0; field < fieldCount; ++field) {
        if (field != diversityField && !values[field]) {
            error = inQuotes(fieldKeys[field]) + " is missing";
            return false;
        }
    }
    auto fail = [&](Field field, std::string_view what) {
        error = inQuotes(fieldKeys[field]) + " is not " + std::string(what);
        return false;
    };
    if (!readString(*values[nameField], out.name, texts)) return fail(nameField, "a string");
    if (!readString(*values[categoryField], out.category, texts)) {
        return fail(categoryField, "a string");
    }
    if (!readInt64(*values[orderField], out.order)) {
        return fail(orderField, "a signed 64-bit integer");
    }
    if (!readInt64(*values[displayField], out.display)) {
        return fail(displayField, "a signed 64-bit integer");
    }
    if (!readString(*values[shortnameField], out.shortname, texts)) {
        return fail(shortnameField, "a string");
    }
    if (!readStrings(*values[shortnameAlternatesField], out.shortname_alternates, scratch, texts)) {
        return fail(shortnameAlternatesField, "an array of strings");
    }
    if (values[diversityField] && !values[diversityField]->is_null()) {
        if (!readStrings(*values[diversityField], out.diversity.emplace(), scratch, texts)) {
            return fail(diversityField, "an array of strings or null");
        }
    }
    if (!readStrings(*values[diversityChildrenField], out.diversity_children, scratch, texts)) {
        return fail(diversityChildrenField, "an array of strings");
    }
    if (!decodeCodepoints(*values[codePointsField], out.code_points, texts, error)) return false;
    if (!readStrings(*values[keywordsField], out.keywords, scratch, texts)) {
        return fail(keywordsField, "an array of strings");
    }
    return true;
}

namespace od = simdjson::ondemand;

// Nesting deeper than this goes the strict way, which also keeps the recursion here shallow.
constexpr int fastDepthLimit = 32;

// The text between the quotes of a string's raw token when it needs no unescaping: stage 1 has
// found the closing quote and checked the bytes before it. No value for a token that is no
// string or holds an escape (or a control character, left to the parser to refuse).
std::optional<std::string_view> plainString(std::string_view token) {
    if (token.empty() || token.front() != '"') return std::nullopt;
    for (std::size_t end = 1; end < token.size(); ++end) {
        const auto c = static_cast<unsigned char>(token[end]);
        if (c == '"') return token.substr(1, end - 1);
        if (c == '\\' || c < 0x20) return std::nullopt;
    }
    return std::nullopt;
}

// The key of `field`: a view into the file, or when it holds an escape into the parser's
// buffer; valid while both are.
bool fastKey(od::field& field, std::string_view& out) {
    const char* raw = field.key().raw();
    // The key's closing quote lies within the file, as stage 1 has checked.
    const char* end = raw;
    while (*end != '"' && *end != '\\' && static_cast<unsigned char>(*end) >= 0x20) ++end;
    if (*end == '"') {
        out = std::string_view(raw, static_cast<std::size_t>(end - raw));
        return true;
    }
    return !field.unescaped_key().get(out);
}

// The single pass over a file reads every value exactly as the strict decoder would, so that a
// file it accepts decodes the same both ways. Anything it does not accept, whether the strict
// decoder would or not, is left to the strict decoder, which also words the failure.
bool fastValid(od::value value, int depth);

bool fastValidObject(od::object object, int depth) {
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) || !fastKey(field, key)) return false;
        if (!fastValid(field.value(), depth + 1)) return false;
    }
    return true;
}

bool fastValid(od::value value, int depth) {
    od::json_type type;
    if (depth > fastDepthLimit || value.type().get(type)) return false;
    switch (type) {
        case od::json_type::string: {
            if (plainString(value.raw_json_token())) return true;
            std::string_view text;
            return !value.get_string().get(text);
        }
        case od::json_type::number: {
            od::number number;
            return !value.get_number().get(number);
        }
        case od::json_type::boolean: {
            bool flag;
            return !value.get_bool().get(flag);
        }
        case od::json_type::null: {
            bool isNull = false;
            return !value.is_null().get(isNull) && isNull;
        }
        case od::json_type::array: {
            od::array array;
            if (value.get_array().get(array)) return false;
            for (auto item : array) {
                od::value element;
                if (std::move(item).get(element) || !fastValid(element, depth + 1)) return false;
            }
            return true;
        }
        case od::json_type::object: {
            od::object object;
            return !value.get_object().get(object) && fastValidObject(object, depth);
        }
    }
    return false;
}

// The text of the string `value`, unescaped, copied into `texts`.
bool fastString(od::value value, std::string_view& out, TextArena& texts) {
    std::string_view text;
    if (auto plain = plainString(value.raw_json_token())) {
        text = *plain;
    } else if (value.get_string().get(text)) {
        return false;
    }
    out = texts.copy(text);
    return true;
}

// Collects the texts in `scratch` first so that the list is copied once, at its final size.
bool fastStrings(od::value value, TextList& out, std::vector<std::string_view>& scratch,
                 TextArena& texts) {
    od::array array;
    if (value.get_array().get(array)) return false;
    scratch.clear();
    for (auto item : array) {
        od::value element;
        std::string_view text;
        if (std::move(item).get(element) || !fastString(element, text, texts)) return false;
        scratch.push_back(text);
    }
    out = texts.copy(scratch);
    return true;
}

bool fastInt64(od::value value, std::int64_t& out) {
    od::number number;
    if (value.get_number().get(number) || !number.is_int64()) return false;
    out = number.get_int64();
    return true;
}

bool fastCodepoints(od::value value, JoyPixelsEmoji::Codepoints& out, TextArena& texts) {
    od::object object;
    if (value.get_object().get(object)) return false;
    bool base = false, fullyQualified = false;
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) || !fastKey(field, key)) return false;
        if (key == "base") {
            if (!fastString(field.value(), out.base, texts)) return false;
            base = true;
        } else if (key == "fully_qualified") {
            if (!fastString(field.value(), out.fully_qualified, texts)) return false;
            fullyQualified = true;
        } else if (!fastValid(field.value(), 3)) {
            return false;
        }
    }
    return base && fullyQualified;
}

bool fastRecord(od::value value, JoyPixelsEmoji& out, std::vector<std::string_view>& scratch,
                TextArena& texts) {
    od::object object;
    if (value.get_object().get(object)) return false;
    std::array<bool, fieldCount> seen{};
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) || !fastKey(field, key)) return false;
        od::value item = field.value();
        const Field which = fieldOf(key);
        bool read = false;
        switch (which) {
            case nameField:
                read = fastString(item, out.name, texts);
                break;
            case categoryField:
                read = fastString(item, out.category, texts);
                break;
            case orderField:
                read = fastInt64(item, out.order);
                break;
            case displayField:
                read = fastInt64(item, out.display);
                break;
            case shortnameField:
                read = fastString(item, out.shortname, texts);
                break;
            case shortnameAlternatesField:
                read = fastStrings(item, out.shortname_alternates, scratch, texts);
                break;
            case diversityField: {
                bool isNull = false;
                if (item.is_null().get(isNull)) return false;
                if (isNull) {
                    out.diversity.reset();
                    read = true;
                } else {
                    read = fastStrings(item, out.diversity.emplace(), scratch, texts);
                }
                break;
            }
            case diversityChildrenField:
                read = fastStrings(item, out.diversity_children, scratch, texts);
                break;
            case codePointsField:
                read = fastCodepoints(item, out.code_points, texts);
                break;
            case keywordsField:
                read = fastStrings(item, out.keywords, scratch, texts);
                break;
            case otherField:
                read = fastValid(item, 2);
                break;
        }
        if (!read) return false;
        if (which != otherField) seen[which] = true;
    }
    for (int field = 0; field < fieldCount; ++field) {
        if (field != diversityField && !seen[field]) return false;
    }
    return true;
}

// Iterates the top-level object of `data`, calling `entry` with each key and value until it
// returns false; false when it did or when the file is not exactly one valid object.
template <class Entry>
bool fastEntries(od::parser& parser, const FileData& data, Entry entry) {
    od::document document;
    od::object object;
    if (parser.iterate(data.padded()).get(document) || document.get_object().get(object)) {
        return false;
    }
    for (auto item : object) {
        od::field field;
        std::string_view key;
        if (std::move(item).get(field) || !fastKey(field, key)) return false;
        if (!entry(key, field.value())) return false;
    }
    // Past the object's end, with nothing after it.
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// The decoded texts and lists take about a quarter of the file's size.
std::shared_ptr<TextArena> textsFor(const FileData& data) {
    return std::make_shared<TextArena>(data.size() / 4 + 4096);
}

std::optional<JoyPixelsEmojiList> fastRecords(const FileData& data) {
    od::parser parser;
    auto texts = textsFor(data);
    JoyPixelsEmojiList list;
    // Ordinary records take about 500 bytes each; pages reserved beyond the last record are
    // never touched, while growing would move every record into fresh ones.
    list.records.reserve(data.size() / 256);
    std::vector<std::string_view> scratch;
    const bool decoded = fastEntries(parser, data, [&](std::string_view, od::value value) {
        return fastRecord(value, list.records.emplace_back(), scratch, *texts);
    });
    if (!decoded) return std::nullopt;
    list.storage = std::move(texts);
    return list;
}

std::optional<EmojiKeywords> fastKeywords(const FileData& data) {
    od::parser parser;
    auto texts = textsFor(data);
    EmojiKeywords keywords;
    // About 150 bytes an entry in an ordinary file.
    keywords.entries.reserve(data.size() / 128);
    std::vector<std::string_view> scratch;
    const bool decoded = fastEntries(parser, data, [&](std::string_view key, od::value value) {
        TextList list;
        if (!fastStrings(value, list, scratch, *texts)) return false;
        keywords.entries.insert_or_assign(texts->copy(key), list);
        return true;
    });
    if (!decoded) return std::nullopt;
    keywords.storage = std::move(texts);
    return keywords;
}

std::optional<JoyPixelsEmojiList> decodeRecords(const FileData& data, std::string& error) {
    if (auto list = fastRecords(data)) return list;
    dom::parser parser;
    auto object = parseObject(parser, data, error);
    if (!object) return std::nullopt;
    auto texts = textsFor(data);
    JoyPixelsEmojiList list;
    list.records.reserve(object->size());
    std::vector<std::string_view> scratch;
    for (dom::key_value_pair entry : *object) {
        dom::object record;
        std::string reason = "it is not an object";
        JoyPixelsEmoji& decoded = list.records.emplace_back();
        if (entry.value.get(record) || !decodeRecord(record, decoded, scratch, *texts, reason)) {
            error = "the entry " + inQuotes(entry.key) + " is wrong: " + reason;
            return std::nullopt;
        }
    }
    list.storage = std::move(texts);
    return list;
}

std::optional<EmojiKeywords> decodeKeywords(const FileData& data, std::string& error) {
    if (auto keywords = fastKeywords(data)) return keywords;
    dom::parser parser;
    auto object = parseObject(parser, data, error);
    if (!object) return std::nullopt;
    auto texts = textsFor(data);
    EmojiKeywords keywords;
    keywords.entries.reserve(object->size());
    std::vector<std::string_view> scratch;
    for (dom::key_value_pair entry : *object) {
        TextList list;
        if (!readStrings(entry.value, list, scratch, *texts)) {
            error = "the entry " + inQuotes(entry.key) + " is not an array of strings";
            return std::nullopt;
        }
        keywords.entries.insert_or_assign(texts->copy(entry.key), list);
    }
    keywords.storage = std::move(texts);
    return keywords;
}

// Finds, reads and decodes one resource; reports a read or decoding failure on `output`.
template <class Decode>
auto loadResource(const Bundle* bundle, Output& output, const std::string& name, Decode decode)
    -> decltype(decode(FileData(), std::declval<std::string&>())) {
    if (!bundle) return std::nullopt;
    const auto path = bundle->pathForResource(name, "json");
    if (!path) return std::nullopt;
    std::string error;
    const auto data = FileData::read(*path, error);
    if (!data) {
        output.line("Could not read the emoji data file " + inQuotes(path->string()) + ": " +
                    error);
        return std::nullopt;
    }
    auto decoded = decode(*data, error);
    if (!decoded) {
        output.line("Could not decode the emoji data file " + inQuotes(path->string()) + ": " +
                    error);
    }
    return decoded;
}

}  // namespace

std::optional<JoyPixelsEmojiList> loadJoyPixelsEmojis(const Bundle* bundle, Output& output) {
    auto list = loadResource(bundle, output, "emoji", decodeRecords);
    if (!list) return std::nullopt;
    auto& records = list->records;
    // In place: the file is usually in order already, and fresh pages cost more than the moves.
    std::erase_if(records, [](const JoyPixelsEmoji& record) {
        return record.display != 1 || record.category == "modifier" ||
               record.category == "regional";
    });
    auto byOrder = [](const JoyPixelsEmoji& a, const JoyPixelsEmoji& b) {
        return a.order < b.order;
    };
    if (!std::is_sorted(records.begin(), records.end(), byOrder)) {
        std::stable_sort(records.begin(), records.end(), byOrder);
    }
    return list;
}

std::optional<EmojiKeywords> loadEmojiKeywords(const Bundle* bundle, Output& output) {
    return loadResource(bundle, output, "emoji-keywords", decodeKeywords);
}

}  // namespace quillop
