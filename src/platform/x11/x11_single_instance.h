#pragma once

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace quillop {

// One Quillop per user and display: the first start listens on a local socket that only its
// user may open; a later start hands over to it (the first then acts as on reopen) and quits.
class X11SingleInstance {
  public:
    // `name` tells the instances of different displays apart.
    explicit X11SingleInstance(std::string name);
    ~X11SingleInstance();
    X11SingleInstance(const X11SingleInstance&) = delete;
    X11SingleInstance& operator=(const X11SingleInstance&) = delete;

    // True when another instance runs and has been told to reopen: this one should quit. False
    // when this one is now the instance; `onReopen` then runs for each later start.
    bool handOver(std::function<void()> onReopen);

    // The name for the display `display` ("quillop-<uid>-<display>").
    static std::string nameForDisplay(const std::string& display);

  private:
    std::string name_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

}  // namespace quillop
