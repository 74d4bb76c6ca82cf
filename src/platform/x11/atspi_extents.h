#pragma once

#include <optional>

#include "platform/geometry.h"

namespace quillop {

// Extents as AT-SPI reports them (an object's, a character's, a range's), in pixels. Extents the
// application does not know come as (-1, -1, -1, -1): Gecko answers so until its layout cache
// holds the object. Those, and any other with a negative size, are no position and size at all,
// like a failed read; they have no value here. Every other answer is a rectangle.
std::optional<Rect> knownExtents(int x, int y, int width, int height);

}  // namespace quillop
