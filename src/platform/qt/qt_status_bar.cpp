/*
 * Shows a status item as a system tray icon whose context menu also opens on a plain click. Just
 * before the menu opens, the item makes a synthetic left-mouse-down the current event, with the
 * live modifiers, and asks its handler for items. fillStatusMenu turns those items into actions
 * that run queued. Icons come from an image file, recoloured when it is a template, or else from
 * the theme or a drawn circle.
 */
#include "platform/qt/qt_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "platform/current_event.h"
#include "platform/log.h"
#include "platform/qt/qt_event_translation.h"

namespace quillop {

namespace {

// A small drawn mark for when the image cannot be read and the theme has no icon either.
QIcon fallbackIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // A 20-pixel circle centred in the 32-pixel square.
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    return QIcon(pixmap);
}

// A template image keeps its shape and takes the tray's text colour.
QIcon trayIcon(const std::filesystem::path& file, bool isTemplate) {
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    QImage image;
    // An empty path skips loading and leaves the image null, so the constructor's first icon is
    // the themed or drawn one.
    if (!file.empty()) image.load(QString::fromStdString(file.string()));
    if (image.isNull()) {
        const QIcon themed = QIcon::fromTheme("face-smile");
        return themed.isNull() ? fallbackIcon(ink) : themed;
    }
    if (!isTemplate) return QIcon(QPixmap::fromImage(image));
    // Premultiplied ARGB gives the image an alpha channel for the painter to composite into.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn paints ink only where the image has coverage and keeps the image's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), ink);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

class QtStatusItem final : public StatusItem {
  public:
    explicit QtStatusItem(CurrentEvent& currentEvent) : currentEvent_(currentEvent) {
        // tray_ is declared after menu_, so it is destroyed first and never points at a destroyed
        // menu.
        tray_.setContextMenu(&menu_);
        QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] { menuWillOpen(); });
        // A plain click opens the same menu, as a status item does.
        QObject::connect(&tray_, &QSystemTrayIcon::activated, &menu_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
                         });
        tray_.setIcon(trayIcon({}, true));
        tray_.show();
    }

    void setImage(const std::filesystem::path& image, bool isTemplate) override {
        tray_.setIcon(trayIcon(image, isTemplate));
    }
    void setVisible(bool visible) override { tray_.setVisible(visible); }
    bool isVisible() const override { return tray_.isVisible(); }
    void setMenuWillOpen(MenuWillOpen handler) override { handler_ = std::move(handler); }

  private:
    void menuWillOpen() {
        if (!handler_) return;
        Event click;
        click.type = EventType::leftMouseDown;
        click.modifierFlags = modifierFlagsFromQt(QGuiApplication::queryKeyboardModifiers());
        // The result is held until the function returns, across the handler call.
        const auto handling = currentEvent_.handle(click);
        // An empty optional from the handler leaves the menu's previous actions in place.
        if (auto items = handler_()) fillStatusMenu(menu_, *items);
    }

    CurrentEvent& currentEvent_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    MenuWillOpen handler_;
};

}  // namespace

void fillStatusMenu(QMenu& menu, const std::vector<StatusMenuItem>& items) {
    menu.clear();
    for (const StatusMenuItem& item : items) {
        if (item.isSeparator) {
            menu.addSeparator();
            continue;
        }
        // "&" would mark a mnemonic.
        QAction* action = menu.addAction(QString::fromStdString(item.title).replace('&', "&&"));
        if (!item.keyEquivalent.empty()) {
            // Example: the key equivalent "q" becomes the shortcut Ctrl+Q.
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") +
                                             QString::fromStdString(item.keyEquivalent).toUpper()));
        }
        // Queued, so that the action runs after the menu has closed.
        QObject::connect(
            action, &QAction::triggered, &menu,
            [run = item.action] {
                if (run) run();
            },
            Qt::QueuedConnection);
    }
}

QtStatusBar::QtStatusBar(CurrentEvent& currentEvent, Log& log)
    : currentEvent_(currentEvent), log_(log) {}

std::unique_ptr<StatusItem> QtStatusBar::makeSquareItem() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Logger(log_, "Quillop", "StatusBar")
            .error("The desktop shows no system tray; Quillop has no status item.");
        return nullptr;
    }
    return std::make_unique<QtStatusItem>(currentEvent_);
}

}  // namespace quillop
