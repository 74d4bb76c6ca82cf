/*
 * Holds the public entry points and the helpers both readers share. parsePropertyList sends bytes
 * that open with the "bplist00" header to the binary reader and all other bytes to the XML reader.
 * readPropertyListFile loads a regular file in chunks under a size cap and hands the bytes on.
 * Each reader reports arrays, dictionaries, keys and leaf values to a TreeBuilder, which assembles
 * the value on its own stack of open frames and checks that the events nest.
 * isXmlPropertyListWritable applies the same text, date and depth checks to a value built in code.
 */
#include "platform/property_list.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "platform/property_list_detail.h"

namespace quillop {

namespace detail = property_list_detail;

namespace {

// Checked after each chunk is appended, so reading stops at most one chunk past the cap instead of
// loading a large file whole.
constexpr std::size_t maxFileSize = 8 * 1024 * 1024;

}  // namespace

namespace property_list_detail {

// Decodes each multibyte sequence by hand. Lead bytes 0xc0, 0xc1 and 0xf5 upward are refused at
// once, as are continuation bytes found where a lead byte belongs. For example, c3 a9 gives length
// 2 and c = 0x03, then c = 0x03 << 6 | 0x29 = 0xe9, which is at least 0x80, so it passes.
bool isXmlText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') return false;
            ++i;
            continue;
        }
        std::size_t length;
        char32_t c;
        char32_t least;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2, c = lead & 0x1f, least = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3, c = lead & 0x0f, least = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sequence is cut off by the end of the text.
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80) return false;
            c = c << 6 | (bytes[i + k] & 0x3f);
        }
        // least refuses overlong forms: e0 80 80 decodes to 0, which is below 0x800. Surrogate
        // code points are not characters on their own.
        if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe ||
            c == 0xffff) {
            return false;
        }
        i += length;
    }
    return true;
}

// NaN compares false, so a NaN date is not writable, and infinities exceed the bound.
bool isWritableDate(double secondsSinceReferenceDate) {
    return std::fabs(secondsSinceReferenceDate) <= maxPropertyDateMagnitude;
}

// Refuses a container as a dictionary key, a frame beyond maxPropertyListDepth, and a second
// top-level container once the root is complete.
bool TreeBuilder::open(PropertyValue container) {
    if (open_.size() >= maxPropertyListDepth || expectsKey()) return false;
    if (open_.empty() && root_) return false;
    open_.push_back({std::move(container), std::nullopt});
    return true;
}

bool TreeBuilder::key(std::string name) {
    if (!expectsKey()) return false;
    open_.back().key = std::move(name);
    return true;
}

// Outside any container the value becomes the root. In an array it is appended. In a dictionary it
// needs the key stored by key().
bool TreeBuilder::value(PropertyValue value) {
    if (open_.empty()) {
        if (root_) return false;
        root_ = std::move(value);
        return true;
    }
    Frame& top = open_.back();
    if (auto* array = std::get_if<PropertyValue::Array>(&top.container.storage)) {
        array->push_back(std::move(value));
        return true;
    }
    if (!top.key) return false;
    // A repeated key keeps its last value.
    std::get<PropertyValue::Dictionary>(top.container.storage)
        .insert_or_assign(std::move(*top.key), std::move(value));
    // Clearing the key makes the dictionary expect a key again before its next value.
    top.key.reset();
    return true;
}

// Refused while a key waits for its value. The finished container goes through value(), so it
// lands in its parent or becomes the root.
bool TreeBuilder::close() {
    if (open_.empty() || open_.back().key) return false;
    PropertyValue done = std::move(open_.back().container);
    open_.pop_back();
    return value(std::move(done));
}

bool TreeBuilder::expectsKey() const {
    return !open_.empty() && open_.back().container.as<PropertyValue::Dictionary>() &&
           !open_.back().key;
}

// Also empty when no value was ever given.
std::optional<PropertyValue> TreeBuilder::finish() {
    if (!open_.empty()) return std::nullopt;
    return std::move(root_);
}

}  // namespace property_list_detail

std::optional<PropertyValue> parsePropertyList(std::string_view bytes) {
    constexpr std::string_view binaryMagic = "bplist00";
    // substr clips to the input, so bytes shorter than the header go to the XML reader.
    if (bytes.substr(0, binaryMagic.size()) == binaryMagic) return detail::parseBinary(bytes);
    return detail::parseXml(bytes);
}

std::optional<PropertyValue> readPropertyListFile(const std::filesystem::path& path) {
    std::error_code error;
    // Anything but a regular file (a pipe, a device) could block the reader or never end.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string contents;
    char buffer[64 * 1024];
    // read() fails on the last, partial chunk, but gcount() still holds that chunk's length, so it
    // is appended too. The loop ends when nothing more was read.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        contents.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (contents.size() > maxFileSize) return std::nullopt;
    }
    return parsePropertyList(contents);
}

// One level at a time on an explicit stack, so that a value built in code nested deeper than
// anything the readers accept is refused rather than overflowing the stack.
bool isXmlPropertyListWritable(const PropertyValue& root) {
    struct Pending {
        const PropertyValue* value;
        std::size_t depth;
    };
    // depth counts the containers above a value, and the root is at 0.
    std::vector<Pending> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (auto text = value->as<std::string>()) {
            if (!detail::isXmlText(*text)) return false;
        } else if (auto date = value->as<PropertyDate>()) {
            if (!detail::isWritableDate(date->secondsSinceReferenceDate)) return false;
        } else if (auto array = value->as<PropertyValue::Array>()) {
            // A container at depth 255 is the 256th level and passes. One at depth 256 is refused,
            // just as TreeBuilder::open refuses a 257th open frame.
            if (depth >= maxPropertyListDepth) return false;
            for (const auto& element : *array) pending.push_back({&element, depth + 1});
        } else if (auto dictionary = value->as<PropertyValue::Dictionary>()) {
            if (depth >= maxPropertyListDepth) return false;
            for (const auto& [key, element] : *dictionary) {
                if (!detail::isXmlText(key)) return false;
                pending.push_back({&element, depth + 1});
            }
        }
    }
    return true;
}

}  // namespace quillop
