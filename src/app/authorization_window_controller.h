#pragma once

#include <memory>

#include "app/panel/floating_panel.h"

namespace quillop {

class AuthorizationView;
struct Platform;

// The permission window: a floating panel at the floating level that can become key, with a
// rounded background holding the AuthorizationView and sized by it. Created hidden.
class AuthorizationWindowController {
  public:
    static constexpr double cornerRadius = 10;

    explicit AuthorizationWindowController(const Platform& platform);
    ~AuthorizationWindowController();
    AuthorizationWindowController(const AuthorizationWindowController&) = delete;
    AuthorizationWindowController& operator=(const AuthorizationWindowController&) = delete;

    FloatingPanel& window() const { return *window_; }
    AuthorizationView& view() const { return *view_; }
    // Closes the window.
    void close();

  private:
    std::unique_ptr<FloatingPanel> window_;
    AuthorizationView* view_;
};

}  // namespace quillop
