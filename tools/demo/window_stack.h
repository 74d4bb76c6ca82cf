#pragma once

#include <QObject>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

namespace quillop::demo {

// What the simulated desktop's window manager does for Quillop's top-level windows: follows the
// order in which they are shown, which is their stacking order within a level (the offscreen
// platform keeps none of its own), and centres an ordinary window in `workArea` when it is
// first shown without a place of its own.
class WindowStack final : public QObject {
  public:
    explicit WindowStack(QRect workArea);

    // Whether the desktop draws a title bar for `window` (an ordinary window).
    static bool isDecorated(const QWidget* window);
    static constexpr int titleBarHeight = 28;
    ~WindowStack() override;

    // The visible top-level windows, back to front: ordinary windows, then those that stay on
    // top, then pop-up menus, each group in the order shown.
    std::vector<QWidget*> visibleWindows() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QRect workArea_;
    std::map<const QObject*, std::uint64_t> shown_;
    std::uint64_t next_ = 0;
};

}  // namespace quillop::demo
