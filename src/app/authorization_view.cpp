/*
 * Builds the permission window's content: the application icon, a bold title, a wrapped
 * explanation naming the application, and three buttons. The buttons prompt for Accessibility
 * permission, open the privacy settings page, or quit. Everything sits in one fixed-size vertical
 * stack whose width follows the title, and Return or Enter presses the grant button. Each action
 * goes through a platform service and does nothing when that service is absent.
 */
#include "app/authorization_view.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "app/values/bundle_values.h"
#include "app/image_pixmap.h"
#include "platform/accessibility.h"
#include "platform/application_service.h"
#include "platform/platform.h"
#include "platform/workspace.h"

namespace quillop {

namespace {

// The desktop's standard and small system font sizes, in points.
constexpr int standardFontSize = 13;
constexpr int smallFontSize = 11;
constexpr int largeButtonHeight = 32;

// Labels are centred at the top, drawn in the button text colour and closed to mouse and keyboard
// selection; only the explanation is made to wrap.
QLabel* makeLabel(const QString& text, int pixelSize, bool bold, bool wraps) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(wraps);
    label->setForegroundRole(QPalette::ButtonText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* makeButton(const char* title) {
    // "&" would mark a mnemonic.
    auto* button = new QPushButton(QString::fromUtf8(title).replace('&', "&&"));
    // Every button has the same fixed width, which the stack width below never goes under.
    // Auto-default is off so focusing a button does not make it the Return default; the shortcuts
    // below bind Return to grant instead.
    button->setFixedWidth(AuthorizationView::buttonWidth);
    button->setMinimumHeight(largeButtonHeight);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

std::string authorizationTitle(const std::string& appName) {
    return appName + " requires Accessibility permission";
}

AuthorizationView::AuthorizationView(const Platform& platform) : platform_(platform) {
    // Without a main bundle the name is empty, and the texts read with it left out.
    const std::string name = platform.mainBundle ? appName(*platform.mainBundle) : "";

    icon_ = new QLabel;
    icon_->setFixedSize(iconSide, iconSide);
    // Drawn into an iconSide square at the view's device pixel ratio; a missing application
    // service passes a null image.
    icon_->setPixmap(
        imagePixmap(platform.application ? platform.application->applicationIconImage() : nullptr,
                    QSize(iconSide, iconSide), devicePixelRatioF()));
    title_ =
        makeLabel(QString::fromStdString(authorizationTitle(name)), standardFontSize, true, false);
    explanation_ = makeLabel(
        QString::fromStdString(name +
                               " needs Accessibility permission to find the text cursor "
                               "position.\n\nPlease open the Security & Privacy panel in System "
                               "Preferences and enable " +
                               name + " in the Accessibility section."),
        smallFontSize, false, true);
    grant_ = makeButton("Grant Accessibility Permission");
    openSettings_ = makeButton("Open Privacy & Security");
    quit_ = makeButton("Quit");

    // The stack is as wide as the title plus its inset, and never narrower than a button.
    const int stackWidth = std::max(title_->sizeHint().width() + stackInset, buttonWidth);
    explanation_->setFixedWidth(stackWidth);

    // Spacing between neighbours is 10 points unless an item sets its own after it.
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    // Half the inset on each side. SetFixedSize then pins the view to its size hint, so the window
    // cannot be resized past the stack.
    stack->setContentsMargins(stackInset / 2, stackInset / 2, stackInset / 2, stackInset / 2);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    stack->addWidget(icon_, 0, Qt::AlignHCenter);
    stack->addSpacing(20);
    stack->addWidget(title_, 0, Qt::AlignHCenter);
    stack->addSpacing(10);
    stack->addWidget(explanation_, 0, Qt::AlignHCenter);
    stack->addSpacing(30);
    stack->addWidget(grant_, 0, Qt::AlignHCenter);
    stack->addSpacing(6);
    stack->addWidget(openSettings_, 0, Qt::AlignHCenter);
    stack->addSpacing(6);
    stack->addWidget(quit_, 0, Qt::AlignHCenter);

    connect(grant_, &QPushButton::clicked, this, [this] { showAXPrompt(); });
    connect(openSettings_, &QPushButton::clicked, this, [this] { openSystemPrefs(); });
    connect(quit_, &QPushButton::clicked, this, [this] {
        if (platform_.application) platform_.application->terminate();
    });
    // Both the main Return key and the keypad Enter press grant, and WindowShortcut limits them to
    // this view's window.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, grant_, &QPushButton::click);
    }
}

void AuthorizationView::showAXPrompt() {
    // The returned trust state is discarded; the delegate's once-a-second poll is what reacts to a
    // grant.
    if (platform_.accessibility) platform_.accessibility->isProcessTrusted(true);
}

void AuthorizationView::openSystemPrefs() {
    if (!platform_.workspace) return;
    // An address that fails to parse opens nothing.
    if (auto url = Url::parse(privacySettingsAddress)) platform_.workspace->openUrl(*url);
}

}  // namespace quillop
