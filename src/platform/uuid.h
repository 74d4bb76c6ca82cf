#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillop {

// A UUID; random ones are version 4.
class Uuid {
  public:
    static Uuid random();
    // Accepts the 8-4-4-4-12 hexadecimal form in either letter case.
    static std::optional<Uuid> parse(std::string_view text);

    // The standard text form with upper-case hexadecimal digits.
    std::string uuidString() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

  private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace quillop
