/*
 * Records one key in a line edit. The field refuses focus until one main run loop turn after it
 * first shows. Gaining focus starts recording, with a hidden caret and the "Press Key"
 * placeholder. Each user edit is checked against the platform's current key event to take a
 * character key or to empty the field. Losing focus ends recording. Each key taken is written
 * straight to the settings' trigger key. The outer view only lays the field out with no margins.
 */
#include "settings/trigger_key_recorder_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionFrame>
#include <optional>

#include "activation/character_key_codes.h"
#include "activation/user_characters.h"
#include "app/values/settings_keys.h"
#include "platform/current_event.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/qt/qt_event_translation.h"
#include "platform/run_loop.h"
#include "settings/settings_environment.h"

namespace quillop {

namespace {

constexpr std::uint16_t forwardDeleteKeyCode = 117;
// Device-independent modifiers other than Shift; Caps Lock counts as one.
constexpr std::uint64_t tabRuleMask = 0xfffd0000;

// Draws the field without a caret.
class HiddenCaretStyle : public QProxyStyle {
  public:
    // A caret width of 0 draws no caret; every other metric comes from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

// The field starts with no focus policy, so a click cannot focus it until `event` raises it to
// strong focus.
TriggerKeyRecorderCocoaView::TriggerKeyRecorderCocoaView(const SettingsEnvironment& environment,
                                                         QWidget* parent)
    : QLineEdit(parent), environment_(environment) {
    setFocusPolicy(Qt::NoFocus);
    setPlaceholderText(QStringLiteral("Record Key"));
    setAlignment(Qt::AlignCenter);
    cancelButton_ = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                              QLineEdit::TrailingPosition);
    cancelButton_->setToolTip(QStringLiteral("Clear"));
    connect(cancelButton_, &QAction::triggered, this, [this] { clear(); });
    // `textEdited` fires only for user edits, not for `setText`, so storing a key here does not
    // come back into `controlTextDidChange`.
    connect(this, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    // Shows the stored key and writes it back unchanged. The clear button is shown only if the key
    // is not empty.
    setTriggerKey(environment_.settings.triggerKey().get());
}

bool TriggerKeyRecorderCocoaView::event(QEvent* event) {
    // Only the first Show counts. The posted task raises the focus policy one turn later.
    // `QPointer` makes the task do nothing if the field was deleted before that turn.
    if (event->type() == QEvent::Show && !movedToWindow_) {
        movedToWindow_ = true;
        QPointer self(this);
        environment_.platform.mainRunLoop->post([self] {
            if (!self) return;
            self->canBecomeKey_ = true;
            self->setFocusPolicy(Qt::StrongFocus);
        });
    }
    return QLineEdit::event(event);
}

void TriggerKeyRecorderCocoaView::keyPressEvent(QKeyEvent* event) {
    // The desktop marks the presses it delivers; one that came straight from Qt is marked here.
    CurrentEvent* current = environment_.platform.currentEvent;
    // The handling lives until this method returns, so it spans `editKey` and the `textEdited`
    // check that `editKey` can trigger.
    std::optional<CurrentEvent::Handling> handling;
    if (current && !current->event()) {
        if (auto translated = eventFromQtEvent(*event, this))
            handling.emplace(current->handle(*translated));
    }
    editKey(event);
}

void TriggerKeyRecorderCocoaView::editKey(QKeyEvent* event) {
    // Return or Enter drops the focus, which ends recording through `focusOutEvent`. The key is
    // accepted and not passed on, so the line edit never sees it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        resignFirstResponder();
        event->accept();
        return;
    }
    // Other keys edit the text as usual. When they change it, `textEdited` leads to
    // `controlTextDidChange`.
    QLineEdit::keyPressEvent(event);
}

void TriggerKeyRecorderCocoaView::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // Qt draws no placeholder in a focused field whose text is centred, but recording shows
    // "Press Key" there.
    if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty()) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The contents rectangle minus the text margins, the same area Qt puts text in. The
    // placeholder is elided to fit its width.
    const QRect area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                           .marginsRemoved(textMargins());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(area, Qt::AlignCenter,
                     fontMetrics().elidedText(placeholderText(), Qt::ElideRight, area.width()));
}

void TriggerKeyRecorderCocoaView::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    recording_ = true;
    setPlaceholderText(QStringLiteral("Press Key"));
    setCaretHidden(true);
    const auto current = environment_.platform.currentEvent
                             ? environment_.platform.currentEvent->event()
                             : std::nullopt;
    // Focus that came from a plain Tab press is dropped again at once, so tabbing through the
    // window does not start recording. Shift with Tab is also dropped, because the mask leaves
    // Shift out.
    if (current && current->type == EventType::keyDown &&
        (current->modifierFlags & tabRuleMask) == 0 && current->keyCode == KeyCode::tab)
        resignFirstResponder();
}

void TriggerKeyRecorderCocoaView::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    controlTextDidEndEditing();
}

void TriggerKeyRecorderCocoaView::controlTextDidChange() {
    const auto current = environment_.platform.currentEvent
                             ? environment_.platform.currentEvent->event()
                             : std::nullopt;
    // Without a key-down current event the edit stays in the field and nothing is stored.
    if (!current || current->type != EventType::keyDown) return;
    // Takes a key only if it gives exactly one user character, its code is a character key and
    // Command is not held. Shift and the other modifiers are allowed. Typing "a" stores "a" and
    // ends recording.
    if (userCharacters(current->characters).size() == 1 && isCharacterKeyCode(current->keyCode) &&
        (current->modifierFlags & ModifierFlags::command) == 0) {
        setTriggerKey(current->characters);
        resignFirstResponder();
        return;
    }
    // Delete or Forward Delete with no device-independent modifier held empties the key.
    if ((current->modifierFlags & ModifierFlags::deviceIndependentMask) == 0 &&
        (current->keyCode == KeyCode::deleteKey || current->keyCode == forwardDeleteKeyCode))
        clear();
}

void TriggerKeyRecorderCocoaView::controlTextDidEndEditing() {
    recording_ = false;
    setCaretHidden(false);
    // After recording, the clear button shows only for a non-empty key.
    showCancelButton(!text().isEmpty());
    setPlaceholderText(QStringLiteral("Record Key"));
}

void TriggerKeyRecorderCocoaView::setTriggerKey(const std::string& key) {
    setText(QString::fromStdString(key));
    // Stored even when the key equals the stored one. The empty string is how a cleared key is
    // stored.
    environment_.settings.triggerKey().set(key);
    showCancelButton(!key.empty());
}

void TriggerKeyRecorderCocoaView::clear() {
    setTriggerKey({});
    QPointer self(this);
    // Deferred one turn so that it runs after the clear button's click has been handled. The field
    // must still exist and be in a window.
    environment_.platform.mainRunLoop->post([self] {
        if (!self || !self->window()) return;
        // Already focused: the field ends its editing and begins again, as a new focus would.
        if (self->hasFocus()) {
            self->controlTextDidEndEditing();
            self->recording_ = true;
            self->setPlaceholderText(QStringLiteral("Press Key"));
            self->setCaretHidden(true);
            return;
        }
        // Focusing the field calls `focusInEvent`, which starts recording.
        self->setFocus(Qt::OtherFocusReason);
    });
}

void TriggerKeyRecorderCocoaView::showCancelButton(bool shown) { cancelButton_->setVisible(shown); }

// The hiding style is made once, on first use, and parented to the field so it goes with the
// field.
void TriggerKeyRecorderCocoaView::setCaretHidden(bool hidden) {
    if (hidden) {
        if (!recordingStyle_) {
            recordingStyle_ = new HiddenCaretStyle;
            recordingStyle_->setParent(this);
        }
        if (style() != recordingStyle_) setStyle(recordingStyle_);
    } else if (recordingStyle_ && style() == recordingStyle_) {
        // A null style makes the field use the application style again.
        setStyle(nullptr);
    }
}

void TriggerKeyRecorderCocoaView::resignFirstResponder() {
    // Clearing the focus calls `focusOutEvent`, which ends recording. Without focus this does
    // nothing.
    if (hasFocus()) clearFocus();
}

TriggerKeyRecorderView::TriggerKeyRecorderView(const SettingsEnvironment& environment,
                                               QWidget* parent)
    : QWidget(parent), field_(new TriggerKeyRecorderCocoaView(environment, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_);
}

}  // namespace quillop
