#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/background_queue.h"
#include "platform/defaults_key.h"

namespace quillop {

// Follows the later values of one setting off the main thread: every write wakes one block on
// the background queue, which takes the waiting values from the key's change stream and hands
// each, in order, to `handle` there. Stops when destroyed.
template <class T>
class SettingWatcher {
  public:
    using Handler = std::function<void(const T&)>;

    SettingWatcher(const DefaultsKey<T>& key, BackgroundQueue& background, Handler handle)
        : state_(std::make_shared<State>()) {
        state_->stream = key.changes();
        state_->handle = std::move(handle);
        std::weak_ptr<State> weak = state_;
        // Registered after the stream's own observer, so the value is in the stream when woken.
        wake_ = key.observe([weak, &background](const T&) {
            background.async([weak] {
                if (auto state = weak.lock()) state->drain();
            });
        });
    }
    ~SettingWatcher() {
        wake_.reset();
        state_->stream->close();
    }
    SettingWatcher(const SettingWatcher&) = delete;
    SettingWatcher& operator=(const SettingWatcher&) = delete;

  private:
    struct State {
        std::shared_ptr<ChangeStream<T>> stream;
        Handler handle;
        std::mutex order;  // blocks running at once hand values on one at a time, in order

        void drain() {
            std::lock_guard lock(order);
            while (auto value = stream->poll()) handle(*value);
        }
    };
    std::shared_ptr<State> state_;
    std::unique_ptr<Subscription> wake_;
};

}  // namespace quillop
