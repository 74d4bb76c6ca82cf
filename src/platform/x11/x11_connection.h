#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
struct _XDisplay;
union _XEvent;

namespace quillop {

// Quillop's own Xlib connection to the X server, beside Qt's: its events are read on the main
// thread whenever the connection's socket has data, and handed to every listener in turn.
class X11Connection {
  public:
    // No connection when the display (DISPLAY by default) cannot be reached or lacks XInput 2.2
    // or XTest.
    static std::unique_ptr<X11Connection> open(const char* displayName = nullptr);
    // Whether such a connection can be made; needs no Qt application.
    static bool reachable(const char* displayName = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return display_; }
    unsigned long root() const { return root_; }
    int xinputOpcode() const { return xinputOpcode_; }
    // Height of the root window in pixels, the axis of the bottom-left screen coordinates.
    int rootHeight() const;

    using Listener = std::function<void(_XEvent& event)>;
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Reads and dispatches every event that has arrived; the socket notifier calls it too. A
    // listener's handler that runs a nested event loop sees later events dispatched inside it.
    void dispatchPending();
    // How many events have been read so far.
    std::uint64_t eventsRead() const { return eventsRead_; }
    // Sends what is buffered and waits until the server has handled it.
    void sync();

    unsigned long atom(const char* name) const;
    // The first value of a 32-bit property of `window`; 0 when it has none.
    unsigned long cardinalProperty(unsigned long window, unsigned long property) const;
    std::string stringProperty(unsigned long window, const char* property) const;
    // The two strings of WM_CLASS: instance and class.
    std::pair<std::string, std::string> windowClass(unsigned long window) const;

    // Runs `request` with the X errors it causes caught instead of ending the process; the
    // code of the first error, 0 for none.
    int trapErrors(const std::function<void()>& request);
    // Runs each of `requests` in turn as trapErrors() does, with one round trip for all of them:
    // the code of the first error each caused, 0 for none.
    std::vector<int> trapErrorsOfEach(const std::vector<std::function<void()>>& requests);
    // As trapErrors() for a `request` that ends waiting for the reply of its last request: that
    // wait settles the errors already, without the round trip trapErrors() adds.
    int trapReplyErrors(const std::function<void()>& request);

  private:
    X11Connection(_XDisplay* display, int xinputOpcode);
    // The errors of each of `requests`; `settle` adds the round trip that makes them known.
    std::vector<int> trap(const std::vector<std::function<void()>>& requests, bool settle);

    _XDisplay* display_;
    unsigned long root_;
    int xinputOpcode_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Listener> listeners_;
    std::uint64_t eventsRead_ = 0;
};

}  // namespace quillop
