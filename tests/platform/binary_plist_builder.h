#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace quillop::testing {

// Writes binary property lists object by object, so that a test can make what another writer
// might: any marker, any string, any reference, even to a container's own ancestors.
class BinaryPlistBuilder {
  public:
    using Ref = std::uint32_t;

    // The next object's number, for containers that refer to it before it is added.
    Ref next() const { return static_cast<Ref>(objects_.size()); }

    Ref add(std::string object) {
        objects_.push_back(std::move(object));
        return next() - 1;
    }
    Ref boolean(bool value) { return add(std::string(1, value ? '\x09' : '\x08')); }
    Ref integer(std::int64_t value) {
        return add('\x13' + bigEndian(static_cast<std::uint64_t>(value), 8));
    }
    Ref real(double value) {
        return add('\x23' + bigEndian(std::bit_cast<std::uint64_t>(value), 8));
    }
    Ref date(double seconds) {
        return add('\x33' + bigEndian(std::bit_cast<std::uint64_t>(seconds), 8));
    }
    Ref ascii(const std::string& text) { return add(marker(0x5, text.size()) + text); }
    Ref utf16(const std::u16string& text) {
        std::string object = marker(0x6, text.size());
        for (char16_t unit : text) object += bigEndian(unit, 2);
        return add(object);
    }
    Ref array(const std::vector<Ref>& elements) {
        return add(marker(0xa, elements.size()) + refs(elements));
    }
    Ref dictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values) {
        return add(marker(0xd, keys.size()) + refs(keys) + refs(values));
    }

    // The whole file with `top` as its root.
    std::string bytes(Ref top) const {
        std::string file = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(file.size());
            file += object;
        }
        const std::uint64_t table = file.size();
        for (std::uint64_t offset : offsets) file += bigEndian(offset, 8);
        file += std::string(6, '\0');
        file += '\x08';  // offset size
        file += '\x04';  // reference size
        file += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return file;
    }

    static std::string bigEndian(std::uint64_t value, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xff);
        return out;
    }

  private:
    static std::string marker(unsigned type, std::size_t length) {
        if (length < 15) return std::string(1, static_cast<char>(type << 4 | length));
        return std::string(1, static_cast<char>(type << 4 | 0xf)) + '\x13' + bigEndian(length, 8);
    }
    static std::string refs(const std::vector<Ref>& elements) {
        std::string out;
        for (Ref ref : elements) out += bigEndian(ref, 4);
        return out;
    }

    std::vector<std::string> objects_;
};

}  // namespace quillop::testing
