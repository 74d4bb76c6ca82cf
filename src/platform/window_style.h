#pragma once

#include <cstdint>

namespace quillop {

// A colour by its red, green, blue and alpha components, each from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
};

// The desktop platform's named colours (their light appearance).
namespace Colors {
constexpr Color clear{0, 0, 0, 0};
constexpr Color red{1, 0, 0, 1};  // the plain red, not the system red
constexpr Color systemBlue{0 / 255.0, 122 / 255.0, 255 / 255.0, 1};
constexpr Color systemYellow{255 / 255.0, 204 / 255.0, 0 / 255.0, 1};
constexpr Color systemOrange{255 / 255.0, 149 / 255.0, 0 / 255.0, 1};
constexpr Color systemCyan{50 / 255.0, 173 / 255.0, 230 / 255.0, 1};
}  // namespace Colors

// Window style mask bits, the platform's values.
namespace WindowStyleMask {
constexpr std::uint64_t titled = 0x1;
constexpr std::uint64_t nonactivatingPanel = 0x80;
constexpr std::uint64_t fullSizeContentView = 0x8000;
}  // namespace WindowStyleMask

// Window levels, the platform's values: higher levels stay above lower ones.
namespace WindowLevel {
constexpr int normal = 0;
constexpr int floating = 3;
constexpr int popUpMenu = 101;
}  // namespace WindowLevel

// Window collection behaviour bits, the platform's values.
namespace WindowCollectionBehavior {
constexpr std::uint64_t canJoinAllSpaces = 0x1;
constexpr std::uint64_t fullScreenAuxiliary = 0x100;
}  // namespace WindowCollectionBehavior

enum class TitleVisibility { visible = 0, hidden = 1 };

// A side of a rectangle in screen coordinates; minY is the bottom edge.
enum class RectEdge { minX = 0, minY = 1, maxX = 2, maxY = 3 };

enum class PopoverBehavior {
    applicationDefined = 0,
    transient = 1,  // closes when the user interacts outside it
    semitransient = 2,
};

}  // namespace quillop
