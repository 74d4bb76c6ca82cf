#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "platform/image.h"

namespace quillop {

// The symbol images Quillop ships ("gear", "xmark.square", "party.popper.fill", "plus", "minus").
QIcon symbolIcon(const QString& name);

// Quillop's own icon as shipped, for when the application object hands out a generic one.
QPixmap shippedApplicationIcon(const QSize& size);

// A platform image at `size`: its picture file, else the named symbol from Quillop's own or the
// desktop's icon theme; a null pixmap when none of them exists.
QPixmap pixmapForImage(const ImageRef& image, const QSize& size);

}  // namespace quillop
