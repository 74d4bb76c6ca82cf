/*
 * Turns AT-SPI integer extents into a Rect of doubles, giving no value for a negative width or
 * height.
 */
#include "platform/x11/atspi_extents.h"

namespace quillop {

std::optional<Rect> knownExtents(int x, int y, int width, int height) {
    if (width < 0 || height < 0) return std::nullopt;
    return Rect{{static_cast<double>(x), static_cast<double>(y)},
                {static_cast<double>(width), static_cast<double>(height)}};
}

}  // namespace quillop
