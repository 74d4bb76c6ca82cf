#pragma once

#include <QColor>
#include <QFrame>
#include <QVBoxLayout>

class QLabel;

namespace quillop {

// One section of a grouped form: a rounded box whose rows stack in `rows()`.
class FormSection : public QFrame {
  public:
    explicit FormSection(QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }
    // A row with `label` on the leading side and `content` on the trailing side.
    void addLabeledRow(QWidget* label, QWidget* content);

  private:
    QVBoxLayout* rows_;
};

// The secondary foreground colour of `widget`'s palette.
QColor secondaryColor(const QWidget& widget);
// Draws `label` in the secondary colour.
void makeSecondary(QLabel& label);

}  // namespace quillop
