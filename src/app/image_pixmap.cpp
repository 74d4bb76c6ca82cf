/*
 * Turns an ImageRef into a pixmap at a size in points. It tries the image's file, then its theme
 * icon name, then a drawn fallback, and scales the result to device pixels.
 */
#include "app/image_pixmap.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace quillop {

namespace {

// Draws a grey rounded tile inset 8% from each edge, with a lighter rounded outline over its
// middle half. It is used when the image yields nothing.
QPixmap genericIcon(QSize pixels) {
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(pixmap.rect())
                             .adjusted(pixels.width() * 0.08, pixels.height() * 0.08,
                                       -pixels.width() * 0.08, -pixels.height() * 0.08);
    QPainterPath path;
    path.addRoundedRect(frame, frame.width() * 0.22, frame.height() * 0.22);
    painter.fillPath(path, QColor(120, 130, 145));
    painter.setPen(QPen(QColor(245, 245, 248), frame.width() * 0.06));
    painter.drawRoundedRect(frame.adjusted(frame.width() * 0.25, frame.height() * 0.25,
                                           -frame.width() * 0.25, -frame.height() * 0.25),
                            frame.width() * 0.06, frame.height() * 0.06);
    return pixmap;
}

}  // namespace

QPixmap imagePixmap(const ImageRef& image, QSize size, qreal devicePixelRatio) {
    // For example, 32×32 points at ratio 2 gives 64×64 pixels.
    const QSize pixels = size * devicePixelRatio;
    QPixmap pixmap;
    if (image && !image->file.empty()) pixmap.load(QString::fromStdString(image->file.string()));
    if (pixmap.isNull() && image && !image->symbolName.empty()) {
        const QIcon icon = QIcon::fromTheme(QString::fromStdString(image->symbolName));
        if (!icon.isNull()) pixmap = icon.pixmap(pixels);
    }
    if (pixmap.isNull()) pixmap = genericIcon(pixels);
    // With KeepAspectRatio, a non-square source comes out smaller than the target on one side.
    pixmap = pixmap.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // With the ratio set, Qt draws the 64-pixel pixmap at 32 points.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace quillop
