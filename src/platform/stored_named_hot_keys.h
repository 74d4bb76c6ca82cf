#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/named_hot_keys.h"

namespace quillop {

class HotKeyActions;
class Log;
class PreferencesStore;
struct HotKeyAction;

// Carbon's modifier bits, the form in which a recorded combination is stored.
namespace CarbonModifiers {
constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;
}  // namespace CarbonModifiers

std::uint32_t carbonModifiers(std::uint64_t modifierFlags);
std::uint64_t modifierFlagsFromCarbon(std::uint32_t carbon);

// The JSON text {"carbonKeyCode":…,"carbonModifiers":…} of `combination`.
std::string encodeStoredCombination(const KeyCombination& combination);
// No value for text that is not such an object with integer fields in range.
std::optional<KeyCombination> decodeStoredCombination(const std::string& json);

// Named hot keys kept in the preferences store, each under namedHotKeyStorageKey(name), and
// taken from every application through the hot-key actions while a combination is recorded.
// A press runs the name's handler and is taken only when the name has one.
class StoredNamedHotKeys final : public NamedHotKeys {
  public:
    // `actions` may be null (a desktop without global hot keys): combinations are stored, and
    // never fire. `log` gets a line when the desktop refuses a combination.
    StoredNamedHotKeys(PreferencesStore& store, HotKeyActions* actions, Log& log);
    ~StoredNamedHotKeys() override;

    static std::string namedHotKeyStorageKey(const std::string& name);

    void onKeyDown(const std::string& name, std::function<void()> handler) override;
    std::optional<KeyCombination> shortcut(const std::string& name) const override;
    void setShortcut(const std::string& name, std::optional<KeyCombination> combination) override;
    [[nodiscard]] std::unique_ptr<Subscription> observeShortcut(const std::string& name,
                                                                Observer observer) override;

  private:
    struct Entry {
        std::optional<KeyCombination> combination;
        std::shared_ptr<std::function<void()>> handler = std::make_shared<std::function<void()>>();
        std::shared_ptr<HotKeyAction> action;
        std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
    };
    Entry& entry(const std::string& name) const;
    void install(const std::string& name, Entry& entry) const;
    void uninstall(Entry& entry) const;

    PreferencesStore& store_;
    HotKeyActions* actions_;
    Log& log_;
    mutable std::map<std::string, Entry> entries_;
    std::uint64_t nextObserver_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quillop
