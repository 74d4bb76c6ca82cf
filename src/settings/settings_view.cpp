/*
 * Lays out a tab widget with one empty page per `Tabs` value and keeps content in only the
 * selected page. Each time the selected tab changes, the old content is deleted and the new page's
 * content is built afresh. Tab indexes and `Tabs` values are cast into each other, so the order of
 * pages must match the order of the enum. The view's size is fixed to its size hint, so the window
 * grows or shrinks with each page.
 */
#include "settings/settings_view.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QVBoxLayout>

#include "platform/application_service.h"
#include "platform/platform.h"
#include "settings/about_settings_view.h"
#include "settings/exceptions_settings_view.h"
#include "settings/general_settings_view.h"
#include "settings/settings_environment.h"
#include "settings/symbol_images.h"

namespace quillop {

namespace {

// Uses the application object's icon when there is one and it converts to a pixmap. Otherwise it
// uses the shipped icon. The result is scaled to exactly 96 by 96, ignoring the aspect ratio.
QPixmap aboutIcon(const SettingsEnvironment& environment) {
    const QSize size(SettingsView::aboutIconSide, SettingsView::aboutIconSide);
    QPixmap icon;
    if (environment.platform.application)
        icon = pixmapForImage(environment.platform.application->applicationIconImage(), size);
    if (icon.isNull()) icon = shippedApplicationIcon(size);
    return icon.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Qt's size hints count the tab bar and the pane's frame one above the other, but the frame
// overlaps the bar: without this the page would get the overlap as extra height.
class TabView final : public QTabWidget {
  public:
    using QTabWidget::QTabWidget;
    // Only the height loses the overlap; the width is the one Qt computed.
    QSize sizeHint() const override { return QTabWidget::sizeHint() - overlap(); }
    QSize minimumSizeHint() const override { return QTabWidget::minimumSizeHint() - overlap(); }

  private:
    QSize overlap() const {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return {0, style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &option, this)};
    }
};

}  // namespace

// The tab widget is parented to this view, and each page added with `addTab` belongs to the tab
// widget.
SettingsView::SettingsView(const SettingsEnvironment& environment, Tabs tab, QWidget* parent)
    : QWidget(parent), environment_(environment), tab_(tab), tabs_(new TabView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a fixed size constraint the view always takes its layout's size hint, which is how a
    // new tab's content resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(tabs_);
    struct Item {
        const char* title;
        const char* symbol;
    };
    // The order here must stay general, exceptions, about: the index of each page becomes a `Tabs`
    // value in `showContent` and in the signal handler.
    for (const Item& item : {Item{"General", "gear"}, Item{"Exceptions", "xmark.square"},
                             Item{"About", "party.popper.fill"}}) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        tabs_->addTab(page, symbolIcon(QString::fromUtf8(item.symbol)),
                      QString::fromUtf8(item.title));
    }
    // Only the width is fixed, at 550; the height follows the selected page.
    tabs_->setFixedWidth(contentWidth);
    // The signal is not connected yet, so this emits nothing that is handled; the first content is
    // built by the explicit call below.
    tabs_->setCurrentIndex(static_cast<int>(tab_));
    showContent(tabs_->currentIndex());
    // Each later switch, by the user or by `setTab`, records the new tab and rebuilds its content.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        tab_ = static_cast<Tabs>(index);
        showContent(index);
    });
}

void SettingsView::setTab(Tabs tab) { tabs_->setCurrentIndex(static_cast<int>(tab)); }

// Deleting the old content first takes it out of its page's layout. After that, `general()`,
// `exceptions()` and `about()` see only the new content.
void SettingsView::showContent(int index) {
    delete content_;
    content_ = nullptr;
    // Only the selected page takes room, so the height follows its content.
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->widget(i)->setSizePolicy(i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                        i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    QWidget* page = tabs_->widget(index);
    // Every page got a `QVBoxLayout` in the constructor, so this cast matches what was made there.
    auto* pageLayout = static_cast<QVBoxLayout*>(page->layout());
    switch (static_cast<Tabs>(index)) {
        case Tabs::general:
            content_ = new GeneralSettingsView(environment_, page);
            pageLayout->addWidget(content_);
            break;
        case Tabs::exceptions:
            content_ = new ExceptionsSettingsView(environment_, page);
            // The Exceptions page is held at least 400 high.
            content_->setMinimumHeight(exceptionsMinimumHeight);
            pageLayout->addWidget(content_);
            break;
        case Tabs::about: {
            // The About view is wrapped in a plain container that gives it a 40-point inset on
            // every side and centres it.
            content_ = new QWidget(page);
            auto* inset = new QVBoxLayout(content_);
            inset->setContentsMargins(aboutInset, aboutInset, aboutInset, aboutInset);
            inset->addWidget(new AboutSettingsView(environment_, aboutIcon(environment_), content_),
                             0, Qt::AlignCenter);
            pageLayout->addWidget(content_);
            break;
        }
    }
    // Show and settle the new content now rather than at the next pass of the event loop.
    if (isVisible()) content_->show();
    // The layouts are settled from the inside out: first the page, then the tab widget's hint,
    // then the view's fixed-size layout. This way the outer size is computed from the new content.
    pageLayout->activate();
    tabs_->updateGeometry();
    if (layout()) layout()->activate();
}

// Null both when no content exists and when the content is another tab's view.
GeneralSettingsView* SettingsView::general() const {
    return dynamic_cast<GeneralSettingsView*>(content_);
}

ExceptionsSettingsView* SettingsView::exceptions() const {
    return dynamic_cast<ExceptionsSettingsView*>(content_);
}

// The About content is the inset container, so the About view is looked up among its children.
AboutSettingsView* SettingsView::about() const {
    return content_ ? content_->findChild<AboutSettingsView*>() : nullptr;
}

}  // namespace quillop
