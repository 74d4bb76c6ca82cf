#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/preferences_store.h"

namespace quillop {

// The later values of one preferences key, in the order they were written. Consumed by one
// waiting task; values written while nobody waits are kept for the next wait.
template <class T>
class ChangeStream {
  public:
    // Waits for the next change; no value once the stream is closed.
    std::optional<T> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !values_.empty(); });
        return popLocked();
    }
    // The next change if one is waiting.
    std::optional<T> poll() {
        std::lock_guard lock(mutex_);
        return popLocked();
    }
    // Ends the stream: a waiting next() returns no value, and later changes are not kept.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            values_.clear();
            subscription_.reset();
        }
        ready_.notify_all();
    }

    void push(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            values_.push_back(std::move(value));
        }
        ready_.notify_all();
    }
    void holdSubscription(std::unique_ptr<Subscription> subscription) {
        std::lock_guard lock(mutex_);
        subscription_ = std::move(subscription);
    }

  private:
    std::optional<T> popLocked() {
        if (values_.empty()) return std::nullopt;
        T value = std::move(values_.front());
        values_.pop_front();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> values_;
    bool closed_ = false;
    std::unique_ptr<Subscription> subscription_;
};

}  // namespace quillop
