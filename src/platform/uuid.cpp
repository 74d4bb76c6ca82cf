/*
 * Makes version 4 UUIDs from a per-thread Mersenne Twister, and reads and writes the 36-character
 * text form. parse() accepts either letter case while uuidString() always writes upper case, so
 * parsing and formatting round-trip to the upper-case form.
 */
#include "platform/uuid.h"

#include <random>

namespace quillop {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::random() {
    // One generator per thread, seeded with 256 bits of entropy: reading the entropy source for
    // every identifier costs microseconds, and the catalogue makes thousands at start-up.
    thread_local std::mt19937_64 generator = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy(),
                           entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    Uuid uuid;
    // Two 64-bit draws fill the 16 bytes, each word written low byte first.
    for (std::size_t i = 0; i < 16; i += 8) {
        const std::uint64_t word = generator();
        for (std::size_t j = 0; j < 8; ++j) {
            uuid.bytes_[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // Puts version 4 in the high nibble of byte 6.
    uuid.bytes_[6] = static_cast<std::uint8_t>((uuid.bytes_[6] & 0x0f) | 0x40);
    // Sets the top two bits of byte 8 to binary 10, the standard variant.
    uuid.bytes_[8] = static_cast<std::uint8_t>((uuid.bytes_[8] & 0x3f) | 0x80);
    return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Checking the length first keeps text[i + 1] in range: the last pair starts at 34.
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example "a7" gives 10 * 16 + 7 = 167.
        uuid.bytes_[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0f]);
    }
    return text;
}

}  // namespace quillop
