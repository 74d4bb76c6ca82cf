#include "window_stack.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace quillop::demo {

WindowStack::WindowStack() { qApp->installEventFilter(this); }

WindowStack::~WindowStack() {
    if (qApp) qApp->removeEventFilter(this);
}

bool WindowStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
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
        return found == shown_.end() ? 0 : found->second;
    };
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow()) windows.push_back(widget);
    }
    std::stable_sort(windows.begin(), windows.end(), [&](QWidget* a, QWidget* b) {
        if (layer(a) != layer(b)) return layer(a) < layer(b);
        return order(a) < order(b);
    });
    return windows;
}

}  // namespace quillop::demo
