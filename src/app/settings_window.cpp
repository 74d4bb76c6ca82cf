/*
 * Wraps a lazily made content view in a top-level window. The first open() asks the factory for
 * the view, or uses a blank 480×320 widget when there is no factory or it returns null, and lays
 * it out without margins. Every open() then shows and activates the window. Closing it never quits
 * the application and runs the callback.
 */
#include "app/settings_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "platform/qt/qt_window_order.h"

namespace quillop {

namespace {

constexpr QSize emptyContentSize(480, 320);

}  // namespace

SettingsWindow::SettingsWindow(const std::string& title, ContentFactory content,
                               std::function<void()> closed)
    : QWidget(nullptr, Qt::Window), factory_(std::move(content)), closed_(std::move(closed)) {
    setWindowTitle(QString::fromStdString(title));
    setAttribute(Qt::WA_QuitOnClose, false);
}

void SettingsWindow::open() {
    if (!content_) {
        std::unique_ptr<QWidget> made = factory_ ? factory_() : nullptr;
        if (!made) {
            made = std::make_unique<QWidget>();
            made->setMinimumSize(emptyContentSize);
        }
        // The unique_ptr lets go because addWidget below reparents the view to this window, which
        // then owns and deletes it.
        content_ = made.release();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is as large as its content wants to be, growing and shrinking with it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(content_);
        adjustSize();
    }
    showActivated(*this);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Runs only when the base handler left the event accepted, so an ignored close reports
    // nothing.
    if (event->isAccepted() && closed_) closed_();
}

}  // namespace quillop
