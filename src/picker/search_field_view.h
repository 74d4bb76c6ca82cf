#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>
#include <string>

#include "platform/event.h"

namespace quillop {

struct Platform;

// The picker's callbacks for the keys of its search field.
struct SearchFieldCallbacks {
    std::function<void()> onMoveDown;
    std::function<void()> onMoveUp;
    std::function<void()> onMoveLeft;
    std::function<void()> onMoveRight;
    std::function<void()> onReturn;
    std::function<void()> onShiftReturn;
    std::function<void()> onOptionReturn;
};

// The field editor commands a key press stands for under the standard key bindings.
enum class FieldCommand {
    moveDown,
    moveUp,
    moveLeft,
    moveBackward,
    moveRight,
    moveForward,
    insertNewline,
    insertNewlineIgnoringFieldEditor,
};
std::optional<FieldCommand> fieldCommandFor(const Event& event);

// The picker's search field, bound to the query. Editable, it takes the typing of a focused
// picker and turns the movement and newline commands into the picker's callbacks; read-only, it
// only shows the query and never takes the keyboard focus.
class SearchFieldView final : public QLineEdit {
  public:
    SearchFieldView(const Platform& platform, bool isEditable, const QString& placeholderText,
                    SearchFieldCallbacks callbacks,
                    std::function<void(const std::string&)> textChanged);

    // Shows the bound text (the view's update after the query changed elsewhere).
    void showText(const std::string& text);
    bool isEditable() const { return !isReadOnly(); }

    // Runs the command; true when it is handled and has no further effect in the field.
    bool doCommand(FieldCommand command);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    const Platform& platform_;
    SearchFieldCallbacks callbacks_;
    std::function<void(const std::string&)> textChanged_;
    bool showing_ = false;
};

}  // namespace quillop
