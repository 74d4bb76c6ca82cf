#include "platform/sim/sim_qt_windows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/qt/qt_event_translation.h"
#include "platform/qt/qt_screens.h"

namespace quillop {

namespace {

// What has the keyboard among Quillop's windows: an open menu, else the focused widget of the
// focus window. Qt offscreen activates every window it shows, so a window that takes no focus,
// or one without a focused widget (a picker whose field never takes the focus), is not key.
QWidget* keyTarget(const QWindow* resigned) {
    if (!qApp) return nullptr;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    const QWindow* window = QGuiApplication::focusWindow();
    if (!window || window == resigned || !window->isVisible() ||
        window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        return nullptr;
    }
    QWidget* focus = QApplication::focusWidget();
    // Qt offscreen keeps a hidden window the focus window and activates nothing when it is shown
    // again: the widget it last gave the focus to is its focused one.
    if (!focus) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window) focus = top->focusWidget();
        }
    }
    if (!focus || !focus->isVisible() || focus->window()->windowHandle() != window) return nullptr;
    return focus;
}

bool takesMouse(const QWidget& window) {
    return window.isVisible() && !window.windowFlags().testFlag(Qt::WindowTransparentForInput) &&
           !window.testAttribute(Qt::WA_TransparentForMouseEvents);
}

QWidget* windowAt(const QPoint& point) {
    if (!qApp) return nullptr;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (takesMouse(*window) && window->geometry().contains(point)) return window;
    }
    return nullptr;
}

// A window that becomes key when a person opens or clicks it: an ordinary window, not one shown
// without activation (the picker's panels) or one that takes no focus.
bool becomesKey(const QWidget& window) {
    return window.isWindow() && !window.testAttribute(Qt::WA_ShowWithoutActivating) &&
           !window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
           window.windowType() != Qt::Popup && window.windowType() != Qt::ToolTip;
}

// What a press from the window system does to the keyboard focus: the widget under it that
// takes focus by click (or its nearest such ancestor) gets it.
void focusByClick(QWidget& under) {
    QWidget* target = &under;
    while (target && !(target->focusPolicy() & Qt::ClickFocus) && !target->isWindow())
        target = target->parentWidget();
    if (target && (target->focusPolicy() & Qt::ClickFocus) && !target->hasFocus())
        target->setFocus(Qt::MouseFocusReason);
}

void sendMouse(QWidget& target, QEvent::Type type, const QPointF& local, const QPointF& global,
               Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, local, local, global, button, buttons, modifiers);
    QCoreApplication::sendEvent(&target, &event);
}

}  // namespace

// The window that lost the keyboard to another application; it gets the keyboard back when a
// person opens a window of Quillop's again or clicks one. Watches the windows being shown.
struct SimQtWindows::Resigned final : QObject {
    QPointer<QWindow> window;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            becomesKey(*static_cast<QWidget*>(watched))) {
            window = nullptr;
        }
        return false;
    }
};

SimQtWindows::SimQtWindows(const Screens& screens)
    : screens_(screens), resigned_(std::make_unique<Resigned>()) {}

SimQtWindows::~SimQtWindows() = default;

void SimQtWindows::resignKey() {
    if (!qApp) return;
    // Installed again each time: the filter moves to the front, and it is only needed from the
    // first resignation on (the desktop may be made before the Qt application).
    qApp->removeEventFilter(resigned_.get());
    qApp->installEventFilter(resigned_.get());
    resigned_->window = QGuiApplication::focusWindow();
}

SimKeyboard::KeyWindowReceiver SimQtWindows::keyWindow() const {
    QPointer<QObject> target = keyTarget(resigned_->window.data());
    if (!target) return {};
    return [target](const Event& event) {
        if (!target) return;
        if (auto key = qtKeyEventFromEvent(event)) QCoreApplication::sendEvent(target, key.get());
    };
}

SimMouse::QuillopWindows SimQtWindows::mouseWindows() const {
    const Screens* screens = &screens_;
    const auto toQt = [screens](Point point) {
        return QPoint(static_cast<int>(point.x),
                      static_cast<int>(primaryScreenHeight(*screens) - point.y));
    };
    SimMouse::QuillopWindows windows;
    windows.hit = [toQt](Point point) { return windowAt(toQt(point)) != nullptr; };
    windows.deliver = [toQt, resigned = resigned_.get()](const Event& event) {
        const QPoint global = toQt(event.locationInWindow);
        QWidget* window = windowAt(global);
        if (!window) return;
        const QPoint inWindow = global - window->geometry().topLeft();
        QPointer<QWidget> target = window->childAt(inWindow);
        if (!target) target = window;
        const QPointF local = target->mapFrom(window, inWindow);
        const Qt::KeyboardModifiers modifiers = qtModifiersFromFlags(event.modifierFlags);
        switch (event.type) {
            case EventType::mouseMoved:
                sendMouse(*target, QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton,
                          modifiers);
                break;
            case EventType::leftMouseDown:
            case EventType::rightMouseDown: {
                const Qt::MouseButton button =
                    event.type == EventType::leftMouseDown ? Qt::LeftButton : Qt::RightButton;
                // A click in an ordinary window makes it key, as the window system does.
                if (becomesKey(*window)) {
                    resigned->window = nullptr;
                    window->activateWindow();
                }
                focusByClick(*target);
                sendMouse(*target, QEvent::MouseButtonPress, local, global, button, button,
                          modifiers);
                // The press may have closed the window under it.
                if (target) {
                    sendMouse(*target, QEvent::MouseButtonRelease, local, global, button,
                              Qt::NoButton, modifiers);
                }
                break;
            }
            default:
                break;
        }
    };
    return windows;
}

}  // namespace quillop
