/*
 * Connects a QLineEdit to four bindings. The displayed text is a working copy, loaded from the
 * text binding; only commit writes it back. Focus events mirror the widget's own focus into
 * isFocused and mark the entry selected while it is focused. After every focus change,
 * refreshColor recomputes the red state from focus and validity.
 */
#include "settings/editable_text.h"

#include <QKeyEvent>
#include <utility>

namespace quillop {

EditableText::EditableText(ViewBinding<std::string> text, ViewBinding<bool> isSelected,
                           ViewBinding<bool> isValid, ViewBinding<bool> isFocused, QWidget* parent)
    : QLineEdit(parent),
      text_(std::move(text)),
      isSelected_(std::move(isSelected)),
      isValid_(std::move(isValid)),
      isFocused_(std::move(isFocused)) {
    setFrame(false);
    setAcceptDrops(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // The field starts from the stored value; anything typed later stays local until commit.
    setText(QString::fromStdString(text_.get()));
    refreshColor();
}

QColor EditableText::invalidColor() { return QColor(255, 59, 48); }

void EditableText::commit() { text_.set(text().toStdString()); }

void EditableText::cancel() {
    setText(QString::fromStdString(text_.get()));
    isFocused_.set(false);
}

void EditableText::refreshColor() {
    // Red needs both no focus and an invalid entry. A focused invalid entry shows normally, and an
    // unfocused invalid one shows red.
    showsInRed_ = !(hasFocus() || isValid_.get());
    QPalette palette = this->palette();
    // The default palette's text colour replaces any earlier red, rather than whatever colour this
    // widget's palette currently holds.
    palette.setColor(QPalette::Text,
                     showsInRed_ ? invalidColor() : QPalette().color(QPalette::Text));
    setPalette(palette);
}

void EditableText::keyPressEvent(QKeyEvent* event) {
    // Return and Enter both commit, and the event is accepted so an enclosing widget does not also
    // act on it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        event->accept();
        return;
    }
    // Escape is handled only while focused; otherwise it goes to QLineEdit's default handling.
    if (event->key() == Qt::Key_Escape && hasFocus()) {
        cancel();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditableText::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The binding is written only on a real change, so no redundant write runs through its setter.
    if (!isFocused_.get()) isFocused_.set(true);
    focusChanged();
}

void EditableText::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (isFocused_.get()) isFocused_.set(false);
    focusChanged();
}

void EditableText::focusChanged() {
    if (isFocused_.get()) isSelected_.set(true);
    refreshColor();
}

}  // namespace quillop
