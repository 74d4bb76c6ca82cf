/*
 * Watches every event in the application from construction until destruction and keeps the show
 * order of top-level windows. Each Show of a window gets the next number in shown_, so a window
 * shown again moves to the front of its layer. On its first show, a decorated window that no code
 * has placed is centred across the work area and set a third of the way down. visibleWindows()
 * reads those numbers to sort the visible windows back to front within the popup, stays-on-top and
 * ordinary layers.
 */
#include "window_stack.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace quillop::demo {

WindowStack::WindowStack(QRect workArea) : workArea_(workArea) { qApp->installEventFilter(this); }

// Dialogs, tool windows and pop-ups have window types other than Qt::Window, so only plain windows
// count, and only when not frameless.
bool WindowStack::isDecorated(const QWidget* window) {
    return window->windowType() == Qt::Window &&
           !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

WindowStack::~WindowStack() {
    // The application object may already be destroyed when this is, and then there is no filter
    // left to remove.
    if (qApp) qApp->removeEventFilter(this);
}

bool WindowStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        auto* window = static_cast<QWidget*>(watched);
        // Qt sets WA_Moved once code moves or places the window, so a window given a place keeps
        // it; the check on shown_ limits centring to the first show.
        if (!shown_.contains(watched) && isDecorated(window) &&
            !window->testAttribute(Qt::WA_Moved)) {
            const QSize size = window->size();
            const int x = workArea_.left() + (workArea_.width() - size.width()) / 2;
            // With a work area at (0, 0) of 1920 x 1080 and a 600 x 400 window: x = (1920 - 600) /
            // 2 = 660 and y = (1080 - 400) / 3 = 226.
            const int y = workArea_.top() + (workArea_.height() - size.height()) / 3;
            // A window taller than the work area would get a y above its top; it is held at the
            // top plus a title bar's height so its title bar stays on screen.
            window->move(x, std::max(y, workArea_.top() + titleBarHeight));
        }
        // Renumbered on every show, first or not.
        shown_[watched] = ++next_;
    }
    return QObject::eventFilter(watched, event);
}

std::vector<QWidget*> WindowStack::visibleWindows() const {
    auto layer = [](const QWidget* window) {
        if (window->windowType() == Qt::Popup) return 2;
        return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 1 : 0;
    };
    auto order = [this](const QWidget* window) {
        const auto found = shown_.find(window);
        // A window whose Show the filter never saw gets 0 and goes to the back of its layer.
        return found == shown_.end() ? 0 : found->second;
    };
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow()) windows.push_back(widget);
    }
    // A stable sort keeps the order of topLevelWidgets() among windows with equal layer and
    // number, such as several never-seen windows.
    std::stable_sort(windows.begin(), windows.end(), [&](QWidget* a, QWidget* b) {
        if (layer(a) != layer(b)) return layer(a) < layer(b);
        return order(a) < order(b);
    });
    return windows;
}

}  // namespace quillop::demo
