/*
 * Watches every Qt event through an application-wide filter. On a panel's show, resize, window-ID
 * change or update request, it reads the panel's drawn region and sends it to the X server as the
 * bounding and input shapes of the panel's window. Regions go from logical to device pixels by the
 * panel's scale. Without an X11 display or the Shape extension, display_ stays null, no filter is
 * installed and apply() returns at once.
 */
#include "platform/x11/x11_window_shapes.h"

#include <QEvent>
#include <QGuiApplication>
#include <optional>
#include <vector>

#include "platform/qt/qt_panel.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace quillop {

namespace {

std::vector<XRectangle> rectanglesOf(const QRegion& region, qreal scale) {
    std::vector<XRectangle> rectangles;
    for (const QRect& rect : region) {
        // Corner and size are scaled separately: a rect at (10, 5) of 20×8 with scale 1.5 becomes
        // (15, 8) of 30×12, as toPoint rounds 7.5 up.
        const QRect device((QPointF(rect.topLeft()) * scale).toPoint(),
                           (QSizeF(rect.size()) * scale).toSize());
        rectangles.push_back({static_cast<short>(device.x()), static_cast<short>(device.y()),
                              static_cast<unsigned short>(device.width()),
                              static_cast<unsigned short>(device.height())});
    }
    return rectangles;
}

// Sets shape `kind` of `window` to `region`, or takes the shape away for no region.
void setShape(Display* display, Window window, int kind, const std::optional<QRegion>& region,
              qreal scale) {
    if (!region) {
        // A mask of 0 (None) takes the shape away, so the window is a plain rectangle again.
        XShapeCombineMask(display, window, kind, 0, 0, 0, ShapeSet);
        return;
    }
    std::vector<XRectangle> rectangles = rectanglesOf(*region, scale);
    // ShapeSet replaces any earlier shape; Unsorted promises nothing about the order of the
    // rectangles taken from the QRegion.
    XShapeCombineRectangles(display, window, kind, 0, 0, rectangles.data(),
                            static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
}

}  // namespace

X11WindowShapes::X11WindowShapes() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(x11->display(), &event, &error)) return;
    display_ = x11->display();
    qGuiApp->installEventFilter(this);
}

X11WindowShapes::~X11WindowShapes() {
    if (display_ && qGuiApp) qGuiApp->removeEventFilter(this);
}

void X11WindowShapes::apply(QtPanel& panel) {
    if (!display_ || !panel.testAttribute(Qt::WA_WState_Created)) return;
    const auto window = static_cast<Window>(panel.internalWinId());
    if (!window) return;
    const QRegion drawn = panel.drawnRegion();
    // A panel that draws all of it keeps the plain rectangle.
    std::optional<QRegion> bounding;
    if (drawn != QRegion(panel.rect())) bounding = drawn;
    const std::optional<QRegion> input =
        panel.ignoresMouseEvents() ? std::optional<QRegion>(QRegion()) : bounding;
    const qreal scale = panel.devicePixelRatioF();
    setShape(display_, window, ShapeBounding, bounding, scale);
    setShape(display_, window, ShapeInput, input, scale);
    XFlush(display_);
}

bool X11WindowShapes::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::WinIdChange:
        case QEvent::UpdateRequest:
            if (auto* panel = dynamic_cast<QtPanel*>(watched); panel && panel->isWindow()) {
                apply(*panel);
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quillop
