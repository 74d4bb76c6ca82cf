/*
 * Builds the permission window: a titled FloatingPanel raised to the floating level and allowed to
 * become key, whose content is a rounded light background holding the AuthorizationView. The
 * view's size hint fixes both the background's size and the panel's frame, so the window is
 * exactly as large as its content.
 */
#include "app/authorization_window_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/authorization_view.h"
#include "app/values/bundle_values.h"
#include "platform/platform.h"
#include "platform/window_style.h"

namespace quillop {

namespace {

// The popover material behind the window, opaque inside its rounded corners.
class VisualEffectView final : public QWidget {
  public:
    // Only the rounded rectangle is filled, so with the panel's clear background the corners
    // outside the radius stay see-through.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), AuthorizationWindowController::cornerRadius,
                            AuthorizationWindowController::cornerRadius);
        painter.fillPath(path, QColor(246, 246, 246));
    }
};

}  // namespace

AuthorizationWindowController::AuthorizationWindowController(const Platform& platform) {
    // Without a main bundle the title is built from an empty name.
    const std::string name = platform.mainBundle ? appName(*platform.mainBundle) : "";
    window_ = std::make_unique<FloatingPanel>(*platform.screens, authorizationTitle(name));
    // Replaces the pop-up-menu level that FloatingPanel sets in its constructor.
    window_->setLevel(WindowLevel::floating);
    window_->setCanBecomeKeyWindow(true);
    window_->setBackgroundColor(Colors::clear);

    auto* background = new VisualEffectView;
    view_ = new AuthorizationView(platform);
    // The background takes exactly the view's size.
    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The size hint is read once, after the view is in the layout, so later content changes do not
    // resize the window.
    const QSize size = view_->sizeHint();
    background->setFixedSize(size);
    window_->setContentView(background);
    window_->setFrame(
        {{0, 0}, {static_cast<double>(size.width()), static_cast<double>(size.height())}}, false);
}

AuthorizationWindowController::~AuthorizationWindowController() = default;

void AuthorizationWindowController::close() { window_->close(); }

}  // namespace quillop
