/*
 * Keeps named global hot keys in the preferences store as JSON text, converting the platform's
 * modifier flags to Carbon bits on the way in and back on the way out. A name's entry is created
 * on its first use by any public method: entry() reads and decodes the stored text, then install()
 * registers the combination with the hot-key actions. setShortcut() removes the old action, writes
 * or removes the stored text, installs the new combination and then tells the name's observers.
 * The handler sits behind a shared pointer that the installed action also holds, so onKeyDown()
 * can replace it without reinstalling anything.
 */
#include "platform/stored_named_hot_keys.h"

#include <simdjson.h>

#include <nlohmann/json.hpp>

#include "platform/event.h"
#include "platform/hot_key_actions.h"
#include "platform/log.h"
#include "platform/preferences_store.h"

namespace quillop {

namespace {

// Both conversions below walk this one table, so they are inverse for these four modifiers; any
// other flag or bit is dropped. For example, command plus shift gives 0x100 | 0x200 = 0x300.
struct ModifierPair {
    std::uint64_t flag;
    std::uint32_t carbon;
};
constexpr ModifierPair modifierPairs[] = {
    {ModifierFlags::command, CarbonModifiers::command},
    {ModifierFlags::shift, CarbonModifiers::shift},
    {ModifierFlags::option, CarbonModifiers::option},
    {ModifierFlags::control, CarbonModifiers::control},
};

// No value when the field is missing or is not an integer that fits int64, so 1.5, "3" or true are
// rejected.
std::optional<std::int64_t> integerField(simdjson::dom::object object, const char* name) {
    simdjson::dom::element value;
    if (object[name].get(value)) return std::nullopt;
    if (value.is_int64()) return value.get_int64().value();
    return std::nullopt;
}

}  // namespace

std::uint32_t carbonModifiers(std::uint64_t modifierFlags) {
    std::uint32_t carbon = 0;
    for (const auto& pair : modifierPairs) {
        if (modifierFlags & pair.flag) carbon |= pair.carbon;
    }
    return carbon;
}

std::uint64_t modifierFlagsFromCarbon(std::uint32_t carbon) {
    std::uint64_t flags = 0;
    for (const auto& pair : modifierPairs) {
        if (carbon & pair.carbon) flags |= pair.flag;
    }
    return flags;
}

std::string encodeStoredCombination(const KeyCombination& combination) {
    nlohmann::ordered_json json;
    json["carbonKeyCode"] = combination.keyCode;
    json["carbonModifiers"] = carbonModifiers(combination.modifierFlags);
    return json.dump();
}

std::optional<KeyCombination> decodeStoredCombination(const std::string& json) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(json).get(root)) return std::nullopt;
    simdjson::dom::object object;
    if (root.get_object().get(object)) return std::nullopt;
    const auto keyCode = integerField(object, "carbonKeyCode");
    const auto modifiers = integerField(object, "carbonModifiers");
    // The ranges are checked before the narrowing casts, so a key code of 70000 is refused rather
    // than wrapped to a different key.
    if (!keyCode || !modifiers || *keyCode < 0 || *keyCode > 0xffff || *modifiers < 0 ||
        *modifiers > 0xffffffff) {
        return std::nullopt;
    }
    return KeyCombination{static_cast<std::uint16_t>(*keyCode),
                          modifierFlagsFromCarbon(static_cast<std::uint32_t>(*modifiers))};
}

StoredNamedHotKeys::StoredNamedHotKeys(PreferencesStore& store, HotKeyActions* actions, Log& log)
    : store_(store), actions_(actions), log_(log) {}

// Removes every installed action, so none of them keeps calling a handler of this object after it
// is gone.
StoredNamedHotKeys::~StoredNamedHotKeys() {
    for (auto& [name, entry] : entries_) uninstall(entry);
}

std::string StoredNamedHotKeys::namedHotKeyStorageKey(const std::string& name) {
    return "hot-key-" + name;
}

// The map is mutable so that const shortcut() can create an entry. The store is read only when the
// entry is created; later calls reuse the entry even if the stored value changes.
StoredNamedHotKeys::Entry& StoredNamedHotKeys::entry(const std::string& name) const {
    auto found = entries_.find(name);
    if (found != entries_.end()) return found->second;
    Entry& created = entries_[name];
    // A stored value that is not a string, or does not decode, leaves the entry with no
    // combination and nothing installed.
    if (auto stored = store_.object(namedHotKeyStorageKey(name))) {
        if (auto text = stored->as<std::string>())
            created.combination = decodeStoredCombination(*text);
    }
    install(name, created);
    return created;
}

void StoredNamedHotKeys::install(const std::string& name, Entry& entry) const {
    // Without actions or a combination nothing is registered and entry.action stays null, which
    // uninstall() treats as nothing to remove.
    if (!actions_ || !entry.combination) return;
    auto action = std::make_shared<HotKeyAction>();
    action->keyCode = entry.combination->keyCode;
    action->modifierFlags = entry.combination->modifierFlags;
    // Captures the shared handler pointer rather than the function, so a handler set later by
    // onKeyDown() is the one that runs. Returning false leaves the press untaken while the name
    // has no handler.
    action->handler = [handler = entry.handler](const Event&) {
        if (!*handler) return false;
        // Copied: the handler may replace itself while it runs.
        const std::function<void()> run = *handler;
        run();
        return true;
    };
    // On refusal entry.action stays null; the combination stays recorded and stored even though it
    // never fires.
    if (actions_->add(action)) {
        entry.action = std::move(action);
    } else {
        Logger(log_, "Quillop", "HotKeys")
            .error("The desktop refused the shortcut of " + name + "; another program holds it.");
    }
}

void StoredNamedHotKeys::uninstall(Entry& entry) const {
    if (actions_ && entry.action) actions_->remove(entry.action);
    entry.action.reset();
}

// Assigns through the shared pointer that an installed action already holds, so no reinstall is
// needed.
void StoredNamedHotKeys::onKeyDown(const std::string& name, std::function<void()> handler) {
    *entry(name).handler = std::move(handler);
}

std::optional<KeyCombination> StoredNamedHotKeys::shortcut(const std::string& name) const {
    return entry(name).combination;
}

void StoredNamedHotKeys::setShortcut(const std::string& name,
                                     std::optional<KeyCombination> combination) {
    Entry& e = entry(name);
    // The old action is removed before the new one is added, so at most one action per name is
    // registered at a time.
    uninstall(e);
    e.combination = combination;
    const std::string key = namedHotKeyStorageKey(name);
    if (combination) {
        store_.set(key, encodeStoredCombination(*combination));
    } else {
        // Removing the key, rather than storing an empty value, means a later fresh entry for this
        // name loads no combination.
        store_.remove(key);
    }
    install(name, e);
    // Copied: an observer may end its own observation.
    const auto observers = e.observers;
    // Observers run after the store and the registration are updated, so one that calls shortcut()
    // sees the new value.
    for (const auto& [id, observer] : observers) (*observer)(combination);
}

std::unique_ptr<Subscription> StoredNamedHotKeys::observeShortcut(const std::string& name,
                                                                  Observer observer) {
    // Ids come from one counter for the whole object, so they are unique across names.
    const std::uint64_t id = nextObserver_++;
    entry(name).observers.emplace(id, std::make_shared<Observer>(std::move(observer)));
    // The weak pointer to lifetime_ expires when this object is destroyed, so a subscription that
    // outlives it ends without touching the freed map.
    return std::make_unique<Subscription>([this, name, id, weak = std::weak_ptr<int>(lifetime_)] {
        if (weak.lock()) entries_[name].observers.erase(id);
    });
}

}  // namespace quillop
