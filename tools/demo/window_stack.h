#pragma once

#include <QObject>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

namespace quillop::demo {

// Follows the order in which Quillop's top-level windows are shown, which is their stacking
// order within a level; the offscreen platform keeps none of its own.
class WindowStack final : public QObject {
  public:
    WindowStack();
    ~WindowStack() override;

    // The visible top-level windows, back to front: ordinary windows, then those that stay on
    // top, then pop-up menus, each group in the order shown.
    std::vector<QWidget*> visibleWindows() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::map<const QObject*, std::uint64_t> shown_;
    std::uint64_t next_ = 0;
};

}  // namespace quillop::demo
