#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace quillop {

// A titled picker of one option out of a few, drawn as a row of joined segments.
class SegmentedPicker : public QWidget {
  public:
    SegmentedPicker(const QString& title, const QStringList& options, QWidget* parent = nullptr);

    QString title() const { return title_->text(); }
    int count() const { return static_cast<int>(group_.buttons().size()); }
    QAbstractButton* segment(int index) const { return group_.button(index); }
    int selectedIndex() const { return group_.checkedId(); }
    // Shows `index` as chosen without reporting it.
    void setSelectedIndex(int index);
    // Called with the index the user chooses.
    void onSelect(std::function<void(int)> handler) { onSelect_ = std::move(handler); }
    // The large control size: taller segments and a bigger font.
    void setLarge();

  private:
    QLabel* title_;
    QButtonGroup group_;
    std::function<void(int)> onSelect_;
};

}  // namespace quillop
