#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/subscription.h"

namespace quillop {

// A recorded key combination in Quillop's vocabulary: a virtual key code and modifier flags
// (ModifierFlags values, Shift, Control, Option and Command only).
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    bool operator==(const KeyCombination&) const = default;
};

// Global hot keys known by name, with no default combination: the user records one, it is stored
// in the preferences, and its key-down presses call the name's handler. Main thread only.
class NamedHotKeys {
  public:
    virtual ~NamedHotKeys() = default;

    // Sets the handler of key-down presses of `name`'s combination; it runs on the main thread.
    // Replaces an earlier handler of that name.
    virtual void onKeyDown(const std::string& name, std::function<void()> handler) = 0;
    // The combination recorded for `name`; no value until one is recorded.
    virtual std::optional<KeyCombination> shortcut(const std::string& name) const = 0;
    // Records (or with no value clears) `name`'s combination, stores it and takes it from
    // every application at once.
    virtual void setShortcut(const std::string& name, std::optional<KeyCombination> combination) = 0;
    // Calls `observer` on the main thread after every change of `name`'s combination.
    using Observer = std::function<void(std::optional<KeyCombination>)>;
    [[nodiscard]] virtual std::unique_ptr<Subscription> observeShortcut(const std::string& name,
                                                                        Observer observer) = 0;
};

}  // namespace quillop
