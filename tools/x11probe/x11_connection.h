#pragma once

struct _XDisplay;

namespace quillop::x11probe {

// A connection of its own to the X server that DISPLAY names, closed when destroyed.
class X11Connection {
  public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Null when the server could not be reached.
    _XDisplay* display() const { return display_; }

  private:
    _XDisplay* display_;
};

}  // namespace quillop::x11probe
