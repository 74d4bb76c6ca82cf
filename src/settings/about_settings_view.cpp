/*
 * Builds the About tab once, in the constructor. On the left is the app icon at its
 * device-independent size. Beside it is a column with the main bundle's name in bold 18-pixel
 * plain text, the version and credit lines in secondary styling, and a row of three buttons. The
 * name and version are empty when there is no main bundle. The buttons act through openLink and
 * checkForUpdates, and each of those returns quietly when the workspace or the updater controller
 * is missing.
 */
#include "settings/about_settings_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/values/bundle_values.h"
#include "platform/platform.h"
#include "platform/updater.h"
#include "platform/url.h"
#include "platform/workspace.h"
#include "settings/form_section.h"
#include "settings/settings_environment.h"

namespace quillop {

AboutSettingsView::AboutSettingsView(const SettingsEnvironment& environment, const QPixmap& appIcon,
                                     QWidget* parent)
    : QWidget(parent), environment_(environment) {
    const auto& bundle = environment_.platform.mainBundle;
    const QString name = bundle ? QString::fromStdString(appName(*bundle)) : QString();
    const QString version = bundle ? QString::fromStdString(appVersion(*bundle)) : QString();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    icon_ = new QLabel(this);
    icon_->setPixmap(appIcon);
    // Sizing by the device-independent size means a pixmap of 128×128 device pixels at ratio 2
    // takes a 64×64 label, not 128×128.
    icon_->setFixedSize(appIcon.deviceIndependentSize().toSize());
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    name_ = new QLabel(name, this);
    // Plain text, so a bundle name containing markup characters is shown literally rather than
    // interpreted as rich text.
    name_->setTextFormat(Qt::PlainText);
    QFont nameFont = name_->font();
    nameFont.setPixelSize(18);
    nameFont.setBold(true);
    name_->setFont(nameFont);
    version_ = new QLabel(QStringLiteral("Version ") + version, this);
    credit_ = new QLabel(QStringLiteral("Made by Brannock"), this);
    makeSecondary(*version_);
    makeSecondary(*credit_);
    column->addWidget(name_);
    column->addWidget(version_);
    column->addWidget(credit_);

    auto* buttons = new QHBoxLayout;
    feedback_ = new QPushButton(QStringLiteral("Feedback"), this);
    twitter_ = new QPushButton(QStringLiteral("Twitter"), this);
    checkForUpdates_ = new QPushButton(QStringLiteral("Check for Updates"), this);
    for (auto* button : {feedback_, twitter_, checkForUpdates_}) {
        // Without this, a button that takes the focus inside a dialog would become its default
        // button, and Return would press it.
        button->setAutoDefault(false);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    // The trailing stretch keeps the buttons packed at the left instead of spread across the
    // column's width.
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column);
    row->addStretch(1);

    connect(feedback_, &QPushButton::clicked, this, [this] { openLink(feedbackAddress); });
    connect(twitter_, &QPushButton::clicked, this, [this] { openLink(profileAddress); });
    connect(checkForUpdates_, &QPushButton::clicked, this, [this] { checkForUpdates(); });
}

void AboutSettingsView::openLink(const std::string& address) {
    auto url = Url::parse(address);
    // Both a string that fails to parse and a missing workspace end here without opening anything.
    if (!url || !environment_.platform.workspace) return;
    environment_.platform.workspace->openUrl(*url);
}

void AboutSettingsView::checkForUpdates() {
    // The controller is fetched at click time through the environment's callable. Either the
    // callable or what it returns may be null, and then the click does nothing.
    UpdaterController* controller =
        environment_.updaterController ? environment_.updaterController() : nullptr;
    if (controller) controller->checkForUpdates();
}

}  // namespace quillop
