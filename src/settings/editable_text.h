#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace quillop {

// A two-way binding handed to a view: how to read a value and what a write of a new one does.
template <class T>
struct ViewBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// The in-place editor of one website entry. It edits a working copy: Return stores it, Escape
// throws it away and gives up the focus, and leaving the field otherwise keeps it unstored. An
// invalid entry shows in red once the field loses the focus.
class EditableText : public QLineEdit {
  public:
    EditableText(ViewBinding<std::string> text, ViewBinding<bool> isSelected,
                 ViewBinding<bool> isValid, ViewBinding<bool> isFocused, QWidget* parent = nullptr);

    void commit();
    void cancel();
    // Draws the text in the label colour while focused or valid, in red otherwise.
    void refreshColor();
    bool showsInRed() const { return showsInRed_; }

    static QColor invalidColor();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void focusChanged();

    ViewBinding<std::string> text_;
    ViewBinding<bool> isSelected_;
    ViewBinding<bool> isValid_;
    ViewBinding<bool> isFocused_;
    bool showsInRed_ = false;
};

}  // namespace quillop
