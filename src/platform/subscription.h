#pragma once

#include <functional>

namespace quillop {

// Ends an observation (of a preferences key, a notification, a monitor) when destroyed.
class Subscription {
  public:
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() {
        if (cancel_) cancel_();
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

  private:
    std::function<void()> cancel_;
};

}  // namespace quillop
