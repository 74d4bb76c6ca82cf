#include "platform/qt/qt_popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "platform/event_monitors.h"
#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_screens.h"
#include "platform/qt/qt_window_order.h"
#include "platform/screens.h"

namespace quillop {

namespace {

bool contains(const Rect& rect, const Point& point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() &&
           point.y < rect.maxY();
}

}  // namespace

// The popover's window. While shown it watches presses in Quillop's other windows.
class QtPopover::Window final : public QWidget {
  public:
    explicit Window(QtPopover& owner)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::NoDropShadowWindowHint),
          owner_(&owner) {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

    void detach() { owner_ = nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (owner_ && watched == owner_->content_ && event->type() == QEvent::Resize) {
            owner_->contentResized();
        }
        if (owner_ && event->type() == QEvent::MouseButtonPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // A menu popped up from the popover's content belongs to it.
            if (widget && widget->window() != this && widget->window()->windowType() != Qt::Popup) {
                const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
                const Rect point = fromQtGeometry(QRect(global.toPoint(), QSize(1, 1)),
                                                  primaryScreenHeight(owner_->screens_));
                owner_->clickedAt(point.origin);
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
    }

    // Escape that the content leaves alone closes a transient popover, as the desktop's popups
    // close.
    void keyPressEvent(QKeyEvent* event) override {
        if (owner_ && owner_->behavior_ == PopoverBehavior::transient &&
            event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            owner_->close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    QtPopover* owner_;
};

void QtPopover::DeleteLater::operator()(QWidget* widget) const {
    // The window may be filtering the event that led here.
    widget->hide();
    widget->deleteLater();
}

QtPopover::QtPopover(const Screens& screens, EventMonitors* monitors)
    : screens_(screens), monitors_(monitors), window_(new Window(*this)) {}

QtPopover::~QtPopover() {
    if (qApp) qApp->removeEventFilter(window_.get());
    window_->detach();
}

QWidget* QtPopover::window() const { return window_.get(); }

void QtPopover::setContentView(std::unique_ptr<QWidget> view) {
    if (content_) {
        // Gone from the window at once: the window may show the next content before then.
        content_->hide();
        content_->deleteLater();
    }
    content_ = view.release();
    if (!content_) return;
    content_->setParent(window_.get());
    content_->installEventFilter(window_.get());
    content_->move(0, 0);
    content_->resize(content_->sizeHint());
    content_->show();
}

void QtPopover::showRelativeToRect(const Rect& rect, const QtLayerView& view, RectEdge edge) {
    Rect anchor = view.convertRectToRoot(rect);
    if (auto* panel = dynamic_cast<const QtPanel*>(view.window())) {
        anchor.origin.x += panel->frame().origin.x;
        anchor.origin.y += panel->frame().origin.y;
    }
    anchor_ = anchor;
    edge_ = edge;
    place();

    if (!shown_ && behavior_ != PopoverBehavior::applicationDefined) {
        qApp->installEventFilter(window_.get());
        if (monitors_) {
            const EventMask mask =
                eventMaskOf(EventType::leftMouseDown) | eventMaskOf(EventType::rightMouseDown);
            clickMonitor_ = monitors_->addGlobalMonitor(
                mask, [this](const Event& event) { clickedAt(event.locationInWindow); });
        }
    }
    shown_ = true;
    // A popover whose content never takes the keyboard is shown as the desktop's menus are,
    // without the window manager, so that it appears without waiting for another process.
    if (!window_->isVisible()) {
        window_->setWindowFlag(Qt::BypassWindowManagerHint,
                               window_->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    }
    window_->show();
    raiseWindow(*window_);
}

void QtPopover::contentResized() {
    if (!shown_ || placing_ || !content_) return;
    if (content_->size() ==
        QSize(static_cast<int>(frame_.size.width), static_cast<int>(frame_.size.height))) {
        return;
    }
    place();
}

void QtPopover::place() {
    placing_ = true;
    const Rect& anchor = anchor_;
    const QSize preferred = content_ ? content_->sizeHint() : QSize(0, 0);
    const Size size{static_cast<double>(preferred.width()),
                    static_cast<double>(preferred.height())};

    // The screen under the anchor, else the primary one; with none, nothing limits the place.
    const std::vector<Screen> all = screens_.screens();
    std::optional<Rect> area;
    for (const Screen& screen : all) {
        if (contains(screen.frame, {anchor.midX(), anchor.midY()})) {
            area = screen.visibleFrame;
            break;
        }
    }
    if (!area && !all.empty()) area = all.front().visibleFrame;

    // On the preferred side when it has room, else on the other when that has room, else on the
    // side with more room; then moved wholly onto the screen.
    Point origin;
    if (edge_ == RectEdge::minY || edge_ == RectEdge::maxY) {
        const double below = anchor.minY() - size.height;
        const double above = anchor.maxY();
        const bool preferBelow = edge_ == RectEdge::minY;
        bool useBelow = preferBelow;
        if (area) {
            const double roomBelow = anchor.minY() - area->minY();
            const double roomAbove = area->maxY() - anchor.maxY();
            const bool fitsBelow = roomBelow >= size.height;
            const bool fitsAbove = roomAbove >= size.height;
            if (fitsBelow != fitsAbove) {
                useBelow = fitsBelow;
            } else if (!fitsBelow) {
                useBelow = roomBelow >= roomAbove;
            }
        }
        origin = {anchor.midX() - size.width / 2, useBelow ? below : above};
    } else {
        const double left = anchor.minX() - size.width;
        const double right = anchor.maxX();
        const bool preferLeft = edge_ == RectEdge::minX;
        bool useLeft = preferLeft;
        if (area) {
            const double roomLeft = anchor.minX() - area->minX();
            const double roomRight = area->maxX() - anchor.maxX();
            const bool fitsLeft = roomLeft >= size.width;
            const bool fitsRight = roomRight >= size.width;
            if (fitsLeft != fitsRight) {
                useLeft = fitsLeft;
            } else if (!fitsLeft) {
                useLeft = roomLeft >= roomRight;
            }
        }
        origin = {useLeft ? left : right, anchor.midY() - size.height / 2};
    }
    if (area) {
        origin.x =
            std::clamp(origin.x, area->minX(), std::max(area->minX(), area->maxX() - size.width));
        origin.y =
            std::clamp(origin.y, area->minY(), std::max(area->minY(), area->maxY() - size.height));
    }
    frame_ = {origin, size};
    window_->setGeometry(toQtGeometry(frame_, primaryScreenHeight(screens_)));
    if (content_) content_->setGeometry(0, 0, preferred.width(), preferred.height());
    placing_ = false;
}

void QtPopover::clickedAt(const Point& screenPoint) {
    if (shown_ && !contains(frame_, screenPoint)) close();
}

void QtPopover::close() {
    if (!shown_) return;
    shown_ = false;
    window_->hide();
    qApp->removeEventFilter(window_.get());
    // Kept until this call returns: the monitor may be the one delivering the click.
    std::unique_ptr<Subscription> monitor = std::move(clickMonitor_);
    // Copied: the handler may destroy this popover.
    std::function<void()> handler = closeHandler_;
    if (handler) handler();
}

}  // namespace quillop
