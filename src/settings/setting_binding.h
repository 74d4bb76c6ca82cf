#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/defaults_key.h"
#include "platform/run_loop.h"

namespace quillop {

// A two-way binding of a view to one setting: reads the stored value, writes changes at once,
// and calls `onChange` on the main thread after every write, wherever it came from. Ends with
// the binding, also for changes already on their way to the main thread.
template <class T>
class SettingBinding {
  public:
    SettingBinding(const DefaultsKey<T>& key, RunLoop& mainRunLoop,
                   std::function<void(const T&)> onChange)
        : key_(key), alive_(std::make_shared<bool>(true)) {
        std::weak_ptr<bool> alive = alive_;
        auto deliver = std::make_shared<std::function<void(const T&)>>(std::move(onChange));
        subscription_ = key_.observe([&mainRunLoop, alive, deliver](const T& value) {
            if (mainRunLoop.isMainThread()) {
                if (alive.lock()) (*deliver)(value);
                return;
            }
            mainRunLoop.post([alive, deliver, value] {
                if (alive.lock()) (*deliver)(value);
            });
        });
    }
    SettingBinding(const SettingBinding&) = delete;
    SettingBinding& operator=(const SettingBinding&) = delete;

    T get() const { return key_.get(); }
    void set(const T& value) const { key_.set(value); }
    const DefaultsKey<T>& key() const { return key_; }

  private:
    const DefaultsKey<T>& key_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<Subscription> subscription_;
};

}  // namespace quillop
