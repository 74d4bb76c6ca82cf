// The binary property-list format: a header, the objects, a table of their offsets and a trailer
// that says where the table lies, how wide its entries are and which object is the root.
// Containers name their elements by object number, so one object may appear many times and a
// container may even contain itself: depth and the amount of output are bounded.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/property_list.h"
#include "platform/property_list_detail.h"

namespace quillop::property_list_detail {

namespace {

// The header is the eight bytes "bplist00" that parsePropertyList matched, and the trailer is the
// last 32 bytes.
constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;
// What one value costs of the budget beyond its bytes: about the memory it takes.
constexpr std::uint64_t valueCost = 64;

// Reads the trailer, then walks from the root object. object() decodes one object, containers hold
// the element references still to visit, and TreeBuilder assembles the result. budget_ is charged
// for every object and byte read across the whole walk.
class BinaryReader {
  public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<PropertyValue> read() {
        // The extra byte leaves room for at least one object.
        if (bytes_.size() < headerSize + trailerSize + 1) return std::nullopt;
        const std::size_t trailer = bytes_.size() - trailerSize;
        // Bytes 6 and 7 of the trailer give the widths of offset-table entries and object
        // references. Then three big-endian 8-byte fields give the object count, the root object's
        // number and where the offset table starts. The first six bytes are not read.
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        const std::uint64_t count = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        if (table < headerSize || table > trailer || count == 0 || top >= count) {
            return std::nullopt;
        }
        // Division keeps count * offsetSize_ from overflowing. With 10 bytes between the table and
        // the trailer and 2-byte offsets, at most 5 objects are allowed.
        if (count > (trailer - table) / offsetSize_) return std::nullopt;
        objectsEnd_ = static_cast<std::size_t>(table);
        count_ = count;
        // Writers share strings and numbers, so the values built may well outgrow the file,
        // but sharing (of containers above all) must not multiply it without end: the memory
        // the values take is bounded by a multiple of the file's size.
        budget_ = 128 * std::uint64_t{bytes_.size()} + (1 << 20);
        // For a 1,000-byte file the budget is 128 * 1000 + 1,048,576 = 1,176,576 before the walk
        // starts.
        return readTree(top);
    }

  private:
    // Holds one open array or dictionary. A dictionary's references are count key references
    // followed by count value references, and next is the pair or element to visit next.
    struct Container {
        std::size_t refs;     // where the element references start
        std::uint64_t count;  // elements (dictionaries: pairs)
        std::uint64_t next = 0;
        bool dictionary;
    };

    // Callers check the bounds first, and width is at most 8 here.
    std::uint64_t bigEndian(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
        }
        return value;
    }

    // Range-checking the offset keeps the marker byte at it inside the object area.
    std::optional<std::size_t> offsetOf(std::uint64_t object) const {
        if (object >= count_) return std::nullopt;
        const std::uint64_t offset =
            bigEndian(objectsEnd_ + static_cast<std::size_t>(object) * offsetSize_, offsetSize_);
        if (offset < headerSize || offset >= objectsEnd_) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    // Leaves the budget unchanged when the amount exceeds it.
    bool spend(std::uint64_t amount) {
        if (amount > budget_) return false;
        budget_ -= amount;
        return true;
    }

    // The length after a marker: its low nibble, or an integer object after it when 0xf.
    std::optional<std::uint64_t> length(std::size_t& at) {
        // at moves past the marker. For 5f 10 14 the nibble is 0xf, then an integer marker with
        // width 1 << 0 = 1 follows, so the length is 0x14 = 20 and at ends three bytes on.
        const unsigned nibble = static_cast<unsigned char>(bytes_[at]) & 0xf;
        ++at;
        if (nibble != 0xf) return nibble;
        if (at >= objectsEnd_) return std::nullopt;
        const unsigned char marker = static_cast<unsigned char>(bytes_[at]);
        // Only a 1-, 2-, 4- or 8-byte integer can give the length.
        if (marker >> 4 != 0x1 || (marker & 0xf) > 3) return std::nullopt;
        const std::size_t width = std::size_t{1} << (marker & 0xf);
        // at < objectsEnd_ was checked above, so the subtraction cannot wrap.
        if (objectsEnd_ - at - 1 < width) return std::nullopt;
        const std::uint64_t value = bigEndian(at + 1, width);
        at += 1 + width;
        return value;
    }

    // Written as a subtraction so that a huge length cannot overflow at + bytes. at must not be
    // past objectsEnd_.
    bool fits(std::size_t at, std::uint64_t bytes) const { return bytes <= objectsEnd_ - at; }

    std::optional<PropertyValue> integer(std::size_t at, unsigned nibble) const {
        // Nibbles 0 to 4 give widths 1, 2, 4, 8 and 16.
        if (nibble > 4) return std::nullopt;
        const std::size_t width = std::size_t{1} << nibble;
        if (!fits(at, width)) return std::nullopt;
        if (width <= 8) {
            // Narrower integers are unsigned; eight bytes hold a two's complement value.
            return PropertyValue(static_cast<std::int64_t>(bigEndian(at, width)));
        }
        // Sixteen bytes: kept only when the value fits in 64 bits.
        const std::uint64_t high = bigEndian(at, 8);
        const std::uint64_t low = bigEndian(at + 8, 8);
        const bool negative = low >> 63;
        // high must be the sign extension of low. High all ones with low 0xff..fe is -2. High 0
        // with the top bit of low set lies above INT64_MAX and is refused.
        if (high != (negative ? ~std::uint64_t{0} : 0)) return std::nullopt;
        return PropertyValue(static_cast<std::int64_t>(low));
    }

    std::optional<PropertyValue> real(std::size_t at, unsigned nibble) const {
        // A four-byte float is widened to double, and other widths are refused.
        if (nibble == 2 && fits(at, 4)) {
            return PropertyValue(static_cast<double>(
                std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(at, 4)))));
        }
        if (nibble == 3 && fits(at, 8))
            return PropertyValue(std::bit_cast<double>(bigEndian(at, 8)));
        return std::nullopt;
    }

    // Marker 0x5 holds one byte per unit, copied as is. Marker 0x6 holds big-endian UTF-16 units,
    // which are converted to UTF-8. Either way the result must be XML text.
    std::optional<std::string> text(std::size_t at) {
        const unsigned char marker = static_cast<unsigned char>(bytes_[at]);
        const auto units = length(at);
        if (!units) return std::nullopt;
        std::string result;
        if (marker >> 4 == 0x5) {
            if (!fits(at, *units) || !spend(*units)) return std::nullopt;
            result.assign(bytes_.substr(at, static_cast<std::size_t>(*units)));
        } else if (marker >> 4 == 0x6) {
            // Comparing units with half the remaining bytes avoids overflow in units * 2 and
            // bounds units before it is doubled for spend.
            if (*units > (objectsEnd_ - at) / 2 || !spend(*units * 2)) return std::nullopt;
            result.reserve(static_cast<std::size_t>(*units));
            for (std::uint64_t i = 0; i < *units; ++i) {
                char32_t c = static_cast<char32_t>(bigEndian(at + 2 * i, 2));
                // A high surrogate followed by a low one makes one character: d83d de00 gives
                // 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
                if (c >= 0xd800 && c <= 0xdbff && i + 1 < *units) {
                    const auto low = static_cast<char32_t>(bigEndian(at + 2 * (i + 1), 2));
                    if (low >= 0xdc00 && low <= 0xdfff) {
                        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                        ++i;
                    }
                }
                // An unpaired surrogate has no UTF-8 form.
                if (c >= 0xd800 && c <= 0xdfff) return std::nullopt;
                appendUtf8(c, result);
            }
        } else {
            return std::nullopt;
        }
        if (!isXmlText(result)) return std::nullopt;
        return result;
    }

    static void appendUtf8(char32_t c, std::string& out) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }

    // A scalar object, or for a container its element references in `container`.
    std::optional<PropertyValue> object(std::uint64_t number, std::optional<Container>& container) {
        const auto offset = offsetOf(number);
        // valueCost is charged on every visit, so an object referenced many times is paid for many
        // times.
        if (!offset || !spend(valueCost)) return std::nullopt;
        std::size_t at = *offset;
        const unsigned char marker = static_cast<unsigned char>(bytes_[at]);
        const unsigned nibble = marker & 0xf;
        switch (marker >> 4) {
            case 0x0:
                // 0x08 is false and 0x09 is true. Other 0x0 markers are refused.
                if (marker == 0x08 || marker == 0x09) return PropertyValue(marker == 0x09);
                return std::nullopt;
            case 0x1:
                return integer(at + 1, nibble);
            case 0x2:
                return real(at + 1, nibble);
            case 0x3: {
                // Only an 8-byte double date is accepted.
                if (marker != 0x33 || !fits(at + 1, 8)) return std::nullopt;
                const double seconds = std::bit_cast<double>(bigEndian(at + 1, 8));
                if (!isWritableDate(seconds)) return std::nullopt;
                return PropertyValue(PropertyDate{seconds});
            }
            case 0x4: {
                const auto size = length(at);
                // Data bytes are charged one for one on top of valueCost.
                if (!size || !fits(at, *size) || !spend(*size)) return std::nullopt;
                const auto* data = reinterpret_cast<const std::uint8_t*>(bytes_.data() + at);
                return PropertyValue(PropertyData{{data, data + *size}});
            }
            case 0x5:
            case 0x6: {
                auto string = text(at);
                if (!string) return std::nullopt;
                return PropertyValue(std::move(*string));
            }
            case 0xa:
            case 0xd: {
                const bool dictionary = marker >> 4 == 0xd;
                const auto count = length(at);
                if (!count) return std::nullopt;
                const std::uint64_t refs = *count * (dictionary ? 2 : 1);
                // count is bounded by objectsEnd_ first, so doubling it for a dictionary cannot
                // overflow. Then all the references must fit in the bytes left.
                if (*count > objectsEnd_ || refs > (objectsEnd_ - at) / refSize_) {
                    return std::nullopt;
                }
                // Only the empty container is returned. readTree fills it through the references
                // recorded here.
                container = Container{at, *count, 0, dictionary};
                if (dictionary) return PropertyValue(PropertyValue::Dictionary{});
                PropertyValue::Array array;
                array.reserve(static_cast<std::size_t>(*count));
                return PropertyValue(std::move(array));
            }
            default:  // unique identifiers, sets and unknown markers have no value here
                return std::nullopt;
        }
    }

    std::uint64_t reference(const Container& container, std::uint64_t index) const {
        return bigEndian(container.refs + static_cast<std::size_t>(index) * refSize_, refSize_);
    }

    // Walks depth first on explicit stacks: containers holds the reading position of each open
    // container, in step with TreeBuilder's frames. A container that refers to itself is reopened
    // on each visit until the depth limit or the budget stops the walk.
    std::optional<PropertyValue> readTree(std::uint64_t top) {
        TreeBuilder builder;
        std::vector<Container> containers;
        auto visit = [&](std::uint64_t number) {
            std::optional<Container> container;
            auto value = object(number, container);
            if (!value) return false;
            if (!container) return builder.value(std::move(*value));
            if (!builder.open(std::move(*value))) return false;
            containers.push_back(*container);
            return true;
        };
        if (!visit(top)) return std::nullopt;
        while (!containers.empty()) {
            // Taken afresh on each pass, since visit may push onto containers and move its
            // elements.
            Container& current = containers.back();
            if (current.next == current.count) {
                containers.pop_back();
                if (!builder.close()) return std::nullopt;
                continue;
            }
            const std::uint64_t index = current.next++;
            if (current.dictionary) {
                // Keys are read with text() instead of visit(), so a key must be a string object
                // and costs only its bytes.
                const auto keyOffset = offsetOf(reference(current, index));
                if (!keyOffset) return std::nullopt;
                auto name = text(*keyOffset);
                if (!name || !builder.key(std::move(*name))) return std::nullopt;
                // The value of pair index lies count references after its key.
                if (!visit(reference(current, current.count + index))) return std::nullopt;
            } else if (!visit(reference(current, index))) {
                return std::nullopt;
            }
        }
        return builder.finish();
    }

    std::string_view bytes_;
    // The width in bytes, 1 to 8, of offset-table entries, and below it of object references.
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    // Where the objects end and the offset table starts.
    std::size_t objectsEnd_ = 0;
    std::uint64_t count_ = 0;
    // The part of the allowance set in read() that is still left.
    std::uint64_t budget_ = 0;
};

}  // namespace

std::optional<PropertyValue> parseBinary(std::string_view bytes) {
    return BinaryReader(bytes).read();
}

}  // namespace quillop::property_list_detail
