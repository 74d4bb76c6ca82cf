#pragma once

#include <QColor>
#include <QRect>

#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/window_style.h"

namespace quillop {

// The screens Qt reports, in screen coordinates (bottom-left origin, y upwards).
class QtScreens final : public Screens {
  public:
    std::vector<Screen> screens() const override;
};

// The height of the primary screen of `screens`, 0 when there is none; the axis around which
// screen coordinates and Qt's top-left coordinates mirror.
double primaryScreenHeight(const Screens& screens);
// A frame in screen coordinates as Qt geometry (top-left origin, y downwards), rounded to
// whole pixels.
QRect toQtGeometry(const Rect& frame, double primaryHeight);
// Qt geometry as a frame in screen coordinates.
Rect fromQtGeometry(const QRect& geometry, double primaryHeight);

QColor toQColor(const Color& color);

}  // namespace quillop
