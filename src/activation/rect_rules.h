#pragma once

#include "platform/geometry.h"

namespace quillop {

// The platform's rectangle rules, as the caret search relies on them.

// The null rectangle's origin is infinite; it stands for "no rectangle" (an empty intersection
// of the platform's geometry functions).
bool rectIsNull(const Rect& rect);
// No area: zero width or height, or null.
bool rectIsEmpty(const Rect& rect);
// The platform's infinite rectangle, which covers every point.
bool rectIsInfinite(const Rect& rect);
// Neither empty, nor null, nor infinite.
bool rectIsUsable(const Rect& rect);
// The common part of `a` and `b`, or the zero rectangle when they do not overlap.
Rect rectIntersection(const Rect& a, const Rect& b);
// Whether `inner` lies entirely inside `outer`; a rectangle contains itself.
bool rectContainsRect(const Rect& outer, const Rect& inner);

}  // namespace quillop
