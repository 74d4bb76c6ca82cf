#include "platform/qt/qt_popover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "platform/event_monitors.h"
#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_screens.h"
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
        if (owner_ && event->type() == QEvent::MouseButtonPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() != this) {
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
    if (content_) content_->deleteLater();
    content_ = view.release();
    if (!content_) return;
    content_->setParent(window_.get());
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

    Point origin;
    if (edge == RectEdge::minY || edge == RectEdge::maxY) {
        const double below = anchor.minY() - size.height;
        const double above = anchor.maxY();
        const bool roomBelow = !area || below >= area->minY();
        const bool roomAbove = !area || above + size.height <= area->maxY();
        const bool preferBelow = edge == RectEdge::minY;
        const bool useBelow = preferBelow ? roomBelow || !roomAbove : roomBelow && !roomAbove;
        origin = {anchor.midX() - size.width / 2, useBelow ? below : above};
        if (area) {
            origin.x = std::clamp(origin.x, area->minX(),
                                  std::max(area->minX(), area->maxX() - size.width));
        }
    } else {
        const double left = anchor.minX() - size.width;
        const double right = anchor.maxX();
        const bool roomLeft = !area || left >= area->minX();
        const bool roomRight = !area || right + size.width <= area->maxX();
        const bool preferLeft = edge == RectEdge::minX;
        const bool useLeft = preferLeft ? roomLeft || !roomRight : roomLeft && !roomRight;
        origin = {useLeft ? left : right, anchor.midY() - size.height / 2};
        if (area) {
            origin.y = std::clamp(origin.y, area->minY(),
                                  std::max(area->minY(), area->maxY() - size.height));
        }
    }
    frame_ = {origin, size};
    window_->setGeometry(toQtGeometry(frame_, primaryScreenHeight(screens_)));
    if (content_) content_->setGeometry(0, 0, preferred.width(), preferred.height());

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
    window_->show();
    window_->raise();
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
