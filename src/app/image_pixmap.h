#pragma once

#include <QPixmap>
#include <QSize>

#include "platform/image.h"

namespace quillop {

// `image` drawn at `size` points: its picture file, else its theme icon, else a drawn generic
// application icon; never blank.
QPixmap imagePixmap(const ImageRef& image, QSize size, qreal devicePixelRatio);

}  // namespace quillop
