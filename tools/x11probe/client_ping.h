#pragma once

struct _XDisplay;

namespace quillop::x11probe {

// A _NET_WM_PING sent to the client of a window when this is made, from a connection of its
// own. Once the client has answered, it has handled every event the server sent it before (such
// as its window's map) and sent what it sends in answer to them.
class ClientPing {
  public:
    explicit ClientPing(unsigned long window);
    ~ClientPing();
    ClientPing(const ClientPing&) = delete;
    ClientPing& operator=(const ClientPing&) = delete;

    // Whether the answer has come; reads what has arrived without waiting. Always false when the
    // server could not be reached.
    bool answered();

  private:
    _XDisplay* display_;
    unsigned long window_;
    long stamp_;
    unsigned long protocols_ = 0;
    unsigned long ping_ = 0;
    bool answered_ = false;
};

}  // namespace quillop::x11probe
