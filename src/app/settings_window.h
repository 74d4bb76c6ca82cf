#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace quillop {

// The settings window: a titled, closable window around a content view made by a factory when
// the window is first opened, always as large as the content wants. Opening it again raises it.
// Main thread only.
class SettingsWindow final : public QWidget {
  public:
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;

    // Without a factory the window holds an empty view. `closed` runs after the user closes it.
    SettingsWindow(const std::string& title, ContentFactory content, std::function<void()> closed);

    // Opens the window, or raises it when it is already open, and makes it key.
    void open();
    // The content view; null until the window first opens.
    QWidget* content() const { return content_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ContentFactory factory_;
    std::function<void()> closed_;
    QWidget* content_ = nullptr;
};

}  // namespace quillop
