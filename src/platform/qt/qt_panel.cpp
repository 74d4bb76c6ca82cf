/*
 * Implements a top-level panel whose setters store the platform's window properties in fields.
 * Each setter then rebuilds the Qt window flags (applyWindowFlags), decides whether a shown panel
 * gets a real window on the screen (placeOnScreen), or both. The frame is kept in frame_ in
 * bottom-left screen coordinates and converted to Qt geometry against the primary screen's height
 * whenever the panel is moved, centred or dragged. The content view follows the panel's size: a
 * QtLayerView through its own setFrame, any other widget through setGeometry. placeOnScreen reads
 * drawnRegion(), so it runs after every change to the background, the mouse handling or the
 * content.
 */
#include "platform/qt/qt_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_screens.h"
#include "platform/qt/qt_window_order.h"
#include "platform/screens.h"

namespace quillop {

QtPanel::QtPanel(const Screens& screens) : QWidget(nullptr), screens_(screens) {
    // Inside the constructor, the virtual canBecomeKeyWindow() resolves to QtPanel's own version,
    // so a subclass's answer reaches the flags only at a later applyWindowFlags, such as the one
    // in orderFront().
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    applyWindowFlags();
}

// Only stored: no window flag or drawing here reads the style mask.
void QtPanel::setStyleMask(std::uint64_t mask) { styleMask_ = mask; }

std::string QtPanel::title() const { return windowTitle().toStdString(); }

void QtPanel::setTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void QtPanel::setLevel(int level) {
    level_ = level;
    applyWindowFlags();
}

void QtPanel::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    // Both the widget attribute and the window flag are set, and the on-screen decision is redone
    // because it depends on ignoresMouse_.
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    applyWindowFlags();
    placeOnScreen();
}

void QtPanel::setHasShadow(bool shadow) {
    hasShadow_ = shadow;
    applyWindowFlags();
}

void QtPanel::setBackgroundColor(const Color& color) {
    background_ = color;
    update();
    placeOnScreen();
}

void QtPanel::applyWindowFlags() {
    // Qt applies changed flags to a shown window only by showing it again.
    const bool wasVisible = isVisible();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (level_ > WindowLevel::normal) flags |= Qt::WindowStaysOnTopHint;
    if (!canBecomeKeyWindow()) flags |= Qt::WindowDoesNotAcceptFocus;
    if (ignoresMouse_) flags |= Qt::WindowTransparentForInput;
    if (!hasShadow_) flags |= Qt::NoDropShadowWindowHint;
    // Comparing first spares a shown panel the hide and show that setWindowFlags causes when
    // nothing changed.
    if (flags != windowFlags()) {
        setWindowFlags(flags);
        if (wasVisible) show();
    }
}

QRegion QtPanel::drawnRegion() const {
    // Any alpha above zero fills the whole rectangle, so the panel counts as fully drawn.
    if (background_.alpha > 0) return QRegion(rect());
    QRegion drawn;
    const std::function<void(const QWidget&)> addChildren = [&](const QWidget& parent) {
        for (QObject* object : parent.children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Skips non-widget children, separate windows and widgets hidden by an explicit
            // hide(). A child that is hidden only because it was never shown still counts.
            if (!child || child->isWindow() ||
                (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
                continue;
            }
            const QPoint at = child->mapTo(this, QPoint(0, 0));
            // A layer view adds just its painted region, moved into panel coordinates, and its
            // children are visited. Any other widget adds its whole rectangle, and its children
            // are not visited.
            if (auto* view = dynamic_cast<QtLayerView*>(child)) {
                drawn += view->paintedRegion().translated(at);
                addChildren(*child);
            } else {
                drawn += QRect(at, child->size());
            }
        }
    };
    addChildren(*this);
    // Clipped so that children reaching past the panel add nothing outside it.
    return drawn & rect();
}

void QtPanel::setContentView(QWidget* view) {
    // Passing the current view again keeps it; null removes and deletes the old view and leaves no
    // content.
    if (content_ && content_ != view) content_->deleteLater();
    content_ = view;
    if (!view) return;
    view->setParent(this);
    if (auto* layerView = dynamic_cast<QtLayerView*>(view)) {
        layerView->setFrame({{0, 0}, frame_.size});
    } else {
        view->setGeometry(rect());
    }
    view->show();
    placeOnScreen();
}

Rect QtPanel::constrainFrameRect(const Rect& proposed) const {
    const std::vector<Screen> all = screens_.screens();
    if (all.empty()) return proposed;
    Rect constrained = proposed;
    const double top = all.front().visibleFrame.maxY();
    // Only the top edge is limited. Example: visible top 1000, proposed y 900 and height 200 give
    // maxY 1100, so y becomes 800.
    if (constrained.maxY() > top) constrained.origin.y = top - constrained.size.height;
    return constrained;
}

void QtPanel::setFrame(const Rect& frame, bool display) {
    // frame() returns the constrained rectangle, not the proposed one.
    frame_ = constrainFrameRect(frame);
    setGeometry(toQtGeometry(frame_, primaryScreenHeight(screens_)));
    if (auto* layerView = dynamic_cast<QtLayerView*>(content_)) {
        layerView->setFrame({{0, 0}, frame_.size});
    } else if (content_) {
        content_->setGeometry(rect());
    }
    if (display) update();
}

void QtPanel::center() {
    const std::vector<Screen> all = screens_.screens();
    if (all.empty()) return;
    const Rect area = all.front().visibleFrame;
    // Example: area origin (0, 25) and size 1440×875 with a 400×300 panel give origin (520,
    // 312.5). setFrame then constrains it.
    setFrame({{area.origin.x + (area.size.width - frame_.size.width) / 2,
               area.origin.y + (area.size.height - frame_.size.height) / 2},
              frame_.size},
             true);
}

void QtPanel::placeOnScreen() {
    // Kept off the screen only when the panel both lets clicks through and draws nothing.
    const bool offScreen = ignoresMouse_ && drawnRegion().isEmpty();
    if (testAttribute(Qt::WA_DontShowOnScreen) == offScreen) return;
    const bool wasVisible = isVisible();
    // The attribute is changed while the window is hidden. A visible panel is then shown and
    // raised again so that it stays above the others.
    if (wasVisible) hide();
    setAttribute(Qt::WA_DontShowOnScreen, offScreen);
    if (wasVisible) {
        show();
        raiseWindow(*this);
    }
}

void QtPanel::orderFront() {
    applyWindowFlags();
    placeOnScreen();
    show();
    raiseWindow(*this);
}

void QtPanel::makeKeyAndOrderFront() {
    orderFront();
    if (canBecomeKeyWindow()) activateWindow();
}

void QtPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layer views are sized only through setFrame, so a resize event leaves them alone.
    if (content_ && !dynamic_cast<QtLayerView*>(content_)) content_->setGeometry(rect());
}

void QtPanel::mousePressEvent(QMouseEvent* event) {
    // Records the press's offset from the window's top-left, only for a left press on a panel that
    // is movable by its background.
    if (movable_ && movableByBackground_ && event->button() == Qt::LeftButton) {
        dragStart_ = event->globalPosition().toPoint() - geometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void QtPanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragStart_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint topLeft = event->globalPosition().toPoint() - *dragStart_;
        const double height = primaryScreenHeight(screens_);
        // The dragged Qt top-left is converted back to screen coordinates. The size comes from
        // frame_, and setFrame applies the constraint during the drag.
        const Rect moved = fromQtGeometry(QRect(topLeft, size()), height);
        setFrame({moved.origin, frame_.size}, true);
    }
    QWidget::mouseMoveEvent(event);
}

void QtPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Any button's release ends the drag.
    dragStart_.reset();
    QWidget::mouseReleaseEvent(event);
}

void QtPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With the translucent-background attribute, a clear colour leaves the panel see-through.
    painter.fillRect(rect(), toQColor(background_));
}

}  // namespace quillop
