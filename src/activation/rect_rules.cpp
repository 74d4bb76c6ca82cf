/*
 * Implements the rectangle tests the caret search uses: null, empty, infinite and usable checks,
 * intersection and containment, all computed from each Rect's min and max edges.
 */
#include "activation/rect_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillop {

namespace {

// Together these form the infinite rectangle that rectIsInfinite matches exactly; an origin at
// half the negative maximum keeps origin plus side finite.
constexpr double infiniteOrigin = -std::numeric_limits<double>::max() / 2;
constexpr double infiniteSide = std::numeric_limits<double>::max();

}  // namespace

bool rectIsNull(const Rect& rect) { return std::isinf(rect.origin.x) || std::isinf(rect.origin.y); }

bool rectIsEmpty(const Rect& rect) {
    return rectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0;
}

bool rectIsInfinite(const Rect& rect) {
    return rect == Rect{{infiniteOrigin, infiniteOrigin}, {infiniteSide, infiniteSide}};
}

bool rectIsUsable(const Rect& rect) {
    return !rectIsEmpty(rect) && !rectIsNull(rect) && !rectIsInfinite(rect);
}

Rect rectIntersection(const Rect& a, const Rect& b) {
    // Edges that only touch count as no overlap. {0, 0, 10, 10} and {10, 0, 5, 5} give the zero
    // rectangle, while {0, 0, 10, 10} and {5, 5, 10, 10} give {5, 5, 5, 5}.
    if (a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() ||
        b.maxY() <= a.minY()) {
        return {};
    }
    const double minX = std::max(a.minX(), b.minX());
    const double minY = std::max(a.minY(), b.minY());
    const double maxX = std::min(a.maxX(), b.maxX());
    const double maxY = std::min(a.maxY(), b.maxY());
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

bool rectContainsRect(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
           inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

}  // namespace quillop
