#pragma once

#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/key_combination_wording.h"
#include "platform/named_hot_keys.h"

class QAction;

namespace quillop {

// The recorder field of a named hot key: a click or Tab starts recording, the next key pressed with
// Command, Option or Control (or a function key alone) becomes the name's combination; Escape
// cancels, Delete or the clear button removes the combination. The field follows changes made
// elsewhere, in the desktop's wording. Its title names it for accessibility and is never shown.
class HotKeyRecorderField : public QLineEdit {
  public:
    HotKeyRecorderField(NamedHotKeys& hotKeys, std::string name, const QString& title,
                        KeyCombinationWording wording, QWidget* parent = nullptr);

    // How a combination reads in `wording`: the modifiers in that wording's order, then the key.
    static QString displayText(const KeyCombination& combination, KeyCombinationWording wording);

    // A key press while the field has the focus.
    void keyDown(const Event& event);

    bool isRecording() const { return hasFocus(); }
    QAction* clearButton() const { return clearButton_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void showCombination(const std::optional<KeyCombination>& combination);

    NamedHotKeys& hotKeys_;
    std::string name_;
    KeyCombinationWording wording_;
    QAction* clearButton_;
    std::unique_ptr<Subscription> observation_;
};

}  // namespace quillop
