/*
 * Builds and pops up the skin-tone menu for the picker's selected emoji. popUpVariantsMenu reads
 * the selection and its cell frame through the bindings, finds the emoji's group in the catalogue
 * and fills a fresh QMenu with one item per skin tone that has a variant, keeping each item's
 * index into variants_. Choosing an item hands that variant to onAction, and showing or hiding the
 * menu reports through setMenuOpen. DrawableTitleStyle draws and measures the titles through
 * EmojiView::drawableText while the actions keep the raw variant text.
 */
#include "picker/menu_item_view.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidget>
#include <cmath>

#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "catalogue/emoji_group.h"
#include "picker/emoji_view.h"
#include "picker/picker_sizes.h"

namespace quillop {

namespace {

// Measures and draws each item's title as the cells draw emoji, while the item keeps the
// variant's own text as its title.
class DrawableTitleStyle final : public QProxyStyle {
  public:
    // Proxies a new instance of the application's current style, looked up by name, so only the
    // titles differ from other menus.
    DrawableTitleStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // A copy is drawn, so the menu's option and the action text stay the raw variant.
        QStyleOptionMenuItem drawn(*item);
        drawn.text = EmojiView::drawableText(item->text.toStdString());
        QProxyStyle::drawControl(element, &drawn, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        // The menu measured the title it holds; the width is that of the title drawn.
        QStyleOptionMenuItem drawn(*item);
        drawn.text = EmojiView::drawableText(item->text.toStdString());
        const QFontMetrics metrics(item->font);
        const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic;
        QSize measured = size;
        // Only the width changes, by the gap between the two titles: a raw title measured at 40 px
        // whose drawn form is 52 px makes the item 12 px wider.
        measured.rwidth() += metrics.boundingRect(QRect(), flags, drawn.text).width() -
                             metrics.boundingRect(QRect(), flags, item->text).width();
        return QProxyStyle::sizeFromContents(type, &drawn, measured, widget);
    }
};

}  // namespace

MenuItemView::MenuItemView(const SettingsKeys& settings, const Catalogue& catalogue, QWidget& base,
                           Bindings bindings)
    : settings_(settings), catalogue_(catalogue), base_(&base), bindings_(std::move(bindings)) {}

MenuItemView::~MenuItemView() {
    // deleteLater defers deletion to the event loop, so a menu still inside its own signal is not
    // destroyed under it.
    if (menu_) menu_->deleteLater();
}

void MenuItemView::popUpVariantsMenu() {
    // Each missing piece below returns without showing a menu and leaves any earlier menu in
    // place.
    if (!base_) return;
    const Emoji* selected = bindings_.selectedEmoji ? bindings_.selectedEmoji() : nullptr;
    if (!selected) return;
    const std::optional<Rect> frame =
        bindings_.selectedRowFrame ? bindings_.selectedRowFrame() : std::nullopt;
    if (!frame) return;
    const auto& groups = catalogue_.groupsByBaseCodepoint();
    const auto found = groups.find(selected->baseCodepoint);
    if (found == groups.end()) return;

    // Every opening builds a new menu, so items from an earlier selection never linger.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(base_);
    // setStyle does not take ownership, so the style is parented to the menu and goes with it.
    auto* style = new DrawableTitleStyle;
    style->setParent(menu_);
    menu_->setStyle(style);
    // Read anew at every opening: the size may have changed since the picker opened.
    QFont font = QApplication::font();
    // The emoji font is listed after the application's family as a fallback for the variant
    // glyphs.
    font.setFamilies({font.family(), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(
        static_cast<int>(std::lround(pickerSizes(settings_.controlSize().get()).textFontSize)));
    menu_->setFont(font);

    variants_.clear();
    for (SkinTone tone : SkinTones::allCases) {
        const Emoji* variant = found->second->variant(tone);
        if (!variant) continue;
        QAction* item = menu_->addAction(QString::fromStdString(variant->value));
        item->setFont(font);
        // Item data is the index into variants_, which the triggered handler range-checks before
        // use.
        item->setData(static_cast<int>(variants_.size()));
        variants_.push_back(variant);
    }
    // The bindings are called only while this view lives, since it is the connections' context.
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (bindings_.setMenuOpen) bindings_.setMenuOpen(true);
    });
    QObject::connect(menu_, &QMenu::aboutToHide, this, [this] {
        if (bindings_.setMenuOpen) bindings_.setMenuOpen(false);
    });
    QObject::connect(menu_, &QMenu::triggered, this, [this](QAction* item) {
        bool ok = false;
        const int at = item->data().toInt(&ok);
        if (!ok || at < 0 || at >= static_cast<int>(variants_.size())) return;
        if (bindings_.onAction) bindings_.onAction(*variants_[static_cast<std::size_t>(at)]);
    });

    // The top-right corner of the selected cell, with the standard variant there.
    const QPoint corner(static_cast<int>(std::lround(frame->maxX())),
                        static_cast<int>(std::lround(frame->minY())));
    // value(0) gives the first item added, that of the first skin tone with a variant, or null
    // when there is none.
    QAction* standard = menu_->actions().value(0);
    menu_->popup(base_->mapToGlobal(corner), standard);
    // The item placed at the corner is the highlighted one, where the keys start.
    menu_->setActiveAction(standard);
}

}  // namespace quillop
