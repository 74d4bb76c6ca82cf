/*
 * Backs platform-style views with QWidgets. A view keeps an unflipped frame and bounds, and
 * applyGeometry converts them into a Qt geometry inside the parent, recursing into child views.
 * Layer properties only take effect once a layer is wanted, and they drive both paintEvent and
 * paintedRegion.
 */
#include "platform/qt/qt_layer_view.h"

#include <QPainter>
#include <cmath>

#include "platform/qt/qt_screens.h"

namespace quillop {

// A translucent background leaves every pixel that paintEvent does not fill see-through.
QtLayerView::QtLayerView() { setAttribute(Qt::WA_TranslucentBackground); }

void QtLayerView::setWantsLayer(bool wantsLayer) {
    hasLayer_ = wantsLayer;
    update();
}

void QtLayerView::setLayerBackgroundColor(const Color& color) {
    // Ignored without a layer, so setWantsLayer must come first or the colour is lost.
    if (!hasLayer_) return;
    background_ = color;
    update();
}

void QtLayerView::setLayerBorderColor(const Color& color) {
    if (!hasLayer_) return;
    borderColor_ = color;
    update();
}

void QtLayerView::setLayerBorderWidth(double width) {
    if (!hasLayer_) return;
    borderWidth_ = width;
    update();
}

void QtLayerView::setFrame(const Rect& frame) {
    frame_ = frame;
    bounds_.size = frame.size;
    applyGeometry();
}

// Children's Qt positions are measured against this view's bounds, so each must be placed again.
void QtLayerView::setBounds(const Rect& bounds) {
    bounds_ = bounds;
    for (QObject* child : children()) {
        if (auto* view = dynamic_cast<QtLayerView*>(child)) view->applyGeometry();
    }
}

void QtLayerView::addSubview(QtLayerView* view) {
    view->setParent(this);
    view->applyGeometry();
    view->show();
}

QtLayerView* QtLayerView::superview() const { return dynamic_cast<QtLayerView*>(parentWidget()); }

Rect QtLayerView::convertRectToRoot(const Rect& rect) const {
    // Example: rect origin (5,5), bounds origin (0,0), frame origin (10,20) gives (15,25) in the
    // superview, which repeats the step up to the root.
    Rect inSuperview{{rect.origin.x - bounds_.origin.x + frame_.origin.x,
                      rect.origin.y - bounds_.origin.y + frame_.origin.y},
                     rect.size};
    if (QtLayerView* parent = superview()) return parent->convertRectToRoot(inSuperview);
    return inSuperview;
}

void QtLayerView::applyGeometry() {
    if (QtLayerView* parent = superview()) {
        const Rect& parentBounds = parent->bounds();
        const Rect relative{
            {frame_.origin.x - parentBounds.origin.x, frame_.origin.y - parentBounds.origin.y},
            frame_.size};
        // Mirrors y inside the parent: with parent height 100, a frame at y 10 and height 30 sits
        // 60 from the top.
        setGeometry(toQtGeometry(relative, parentBounds.size.height));
    } else if (!isWindow() && parentWidget()) {
        // The content view of a window fills it.
        setGeometry(parentWidget()->rect());
    }
    for (QObject* child : children()) {
        if (auto* view = dynamic_cast<QtLayerView*>(child)) view->applyGeometry();
    }
}

QRegion QtLayerView::paintedRegion() const {
    if (!hasLayer_) return {};
    if (background_.alpha > 0) return QRegion(rect());
    if (!borderColor_ || borderColor_->alpha <= 0 || borderWidth_ <= 0) return {};
    const int w = static_cast<int>(std::lround(borderWidth_));
    return QRegion(rect()).subtracted(QRegion(rect().adjusted(w, w, -w, -w)));
}

void QtLayerView::paintEvent(QPaintEvent*) {
    if (!hasLayer_) return;
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(background_));
    if (!borderColor_ || borderWidth_ <= 0) return;
    const QColor border = toQColor(*borderColor_);
    const int w = static_cast<int>(std::lround(borderWidth_));
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), w), border);
    // r.bottom() is the last pixel row, hence -w+1: with height 50 and w 2 the rows are 48 and 49.
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), border);
    painter.fillRect(QRect(r.left(), r.top(), w, r.height()), border);
    painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), border);
}

}  // namespace quillop
