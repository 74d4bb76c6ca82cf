/*
 * Keeps a read-only search field in step with typing that goes to another application. A global
 * key-down monitor hands each key to takeOver, which passes it to handleKeyDown, and handleKeyDown
 * edits the bound query text. A table of command keys becomes hot-key actions registered with the
 * platform. appear installs the monitor and registers the actions; disappear undoes both and also
 * runs from the destructor. menuOpenChanged drops the actions while the skin-tone menu is open and
 * registers them again when it closes while the view is shown.
 */
#include "picker/non_key_search_field_view.h"

#include <QVBoxLayout>

#include "activation/character_key_codes.h"
#include "activation/user_characters.h"
#include "platform/event_monitors.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/system_sound.h"

namespace quillop {

namespace {

// Runs a callback only when one is set, so any unset member of Callbacks does nothing.
void run(const std::function<void()>& callback) {
    if (callback) callback();
}

}  // namespace

NonKeySearchFieldView::NonKeySearchFieldView(const Platform& platform, Binding text,
                                             std::function<bool()> isMenuOpen,
                                             const QString& placeholderText, Callbacks callbacks,
                                             QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      text_(std::move(text)),
      isMenuOpen_(std::move(isMenuOpen)),
      callbacks_(std::move(callbacks)) {
    // The wrapper never takes keyboard focus, so typing keeps going to the other application.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The inner field is built read-only with empty callbacks and no text-changed handler, so it
    // only displays what is pushed into it.
    field_ = new SearchFieldView(platform, false, placeholderText, {}, nullptr);
    layout->addWidget(field_);
}

// Unregistering here keeps the platform from holding actions, and the monitor from holding a
// lambda, that capture this view after it is gone.
NonKeySearchFieldView::~NonKeySearchFieldView() { disappear(); }

void NonKeySearchFieldView::appear() {
    shown_ = true;
    installKeyMonitor();
    registerShortcutActions();
}

void NonKeySearchFieldView::disappear() {
    shown_ = false;
    removeKeyMonitor();
    unregisterShortcutActions();
}

void NonKeySearchFieldView::installKeyMonitor() {
    // Without a platform event-monitor service no monitor is installed, and typed keys reach the
    // query only through direct calls to takeOver.
    if (!platform_.eventMonitors) return;
    // Each key the monitor sees is routed as a non-hot key through takeOver, so it is deferred
    // through inTurn whenever that callback is set.
    globalMonitor_ = platform_.eventMonitors->addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                                               [this](const Event& event) {
                                                                   takeOver({event, false});
                                                               });
}

// Resetting an empty pointer does nothing, so disappear may run more than once.
void NonKeySearchFieldView::removeKeyMonitor() { globalMonitor_.reset(); }

void NonKeySearchFieldView::handleKeyDown(const Event& event) {
    // Only key-down events edit the query; any other event type is ignored.
    if (event.type != EventType::keyDown) return;
    const std::string text = text_.get();
    // A Delete with no device-independent modifiers drops the last entry userCharacters gives and
    // joins the rest; for a split into {"a","b"} the text becomes "a". On an empty query onEscape
    // runs first and the text is then set to empty again.
    if (event.keyCode == KeyCode::deleteKey &&
        (event.modifierFlags & ModifierFlags::deviceIndependentMask) == 0) {
        if (text.empty()) run(callbacks_.onEscape);
        std::vector<std::string> characters = userCharacters(text);
        if (!characters.empty()) characters.pop_back();
        std::string shorter;
        for (const std::string& character : characters) shorter += character;
        text_.set(shorter);
        return;
    }
    // A key that produces no characters runs onEscape and leaves the query unchanged.
    if (event.characters.empty()) {
        run(callbacks_.onEscape);
        return;
    }
    // Character and space keys without Command append their produced characters, so "sm" followed
    // by "i" becomes "smi"; Shift or Option may still be held.
    if (!(event.modifierFlags & ModifierFlags::command) &&
        (isCharacterKeyCode(event.keyCode) || event.keyCode == KeyCode::space)) {
        text_.set(text + event.characters);
        return;
    }
    // Every other key, such as a Command combination or a non-character key, runs onEscape.
    run(callbacks_.onEscape);
}

namespace {

// Only these four modifiers count when matching a hot key; all other bits of the event's flags are
// masked out before the comparison.
constexpr std::uint64_t combinationModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

// The field's hot keys in order, each with the callback it runs; none for Command-A, which
// only beeps.
struct CommandKey {
    std::uint16_t keyCode;
    std::uint64_t flags;
    // Pointer to the Callbacks member to run; a null pointer means the key only beeps.
    std::function<void()> NonKeySearchFieldView::Callbacks::*handler;
};
using Fields = NonKeySearchFieldView::Callbacks;
// The row order fixes the order of commandKeys and of the registered actions. Control-N, P, B and
// F share the arrow keys' callbacks.
const CommandKey commandKeyTable[] = {
    {KeyCode::returnKey, 0, &Fields::onReturn},
    {KeyCode::returnKey, ModifierFlags::shift, &Fields::onShiftReturn},
    {KeyCode::returnKey, ModifierFlags::option, &Fields::onOptionReturn},
    {KeyCode::escape, 0, &Fields::onEscape},
    {KeyCode::downArrow, 0, &Fields::onMoveDown},
    {KeyCode::n, ModifierFlags::control, &Fields::onMoveDown},
    {KeyCode::upArrow, 0, &Fields::onMoveUp},
    {KeyCode::p, ModifierFlags::control, &Fields::onMoveUp},
    {KeyCode::leftArrow, 0, &Fields::onMoveLeft},
    {KeyCode::b, ModifierFlags::control, &Fields::onMoveLeft},
    {KeyCode::rightArrow, 0, &Fields::onMoveRight},
    {KeyCode::f, ModifierFlags::control, &Fields::onMoveRight},
    {KeyCode::a, ModifierFlags::command, nullptr},
};

}  // namespace

// Gives only the key and flag pairs of the table, with the handlers left out; for example,
// {returnKey, shift} comes second.
std::vector<KeyCombination> NonKeySearchFieldView::commandKeys() {
    std::vector<KeyCombination> keys;
    for (const CommandKey& row : commandKeyTable) keys.push_back({row.keyCode, row.flags});
    return keys;
}

void NonKeySearchFieldView::registerShortcutActions() {
    // Unregistering first keeps a second call from registering each action twice.
    unregisterShortcutActions();
    const auto beep = [this] {
        if (platform_.systemSound) platform_.systemSound->beep();
    };
    std::vector<std::shared_ptr<HotKeyAction>> actions;
    for (const CommandKey& row : commandKeyTable) {
        auto action = std::make_shared<HotKeyAction>();
        action->keyCode = row.keyCode;
        action->modifierFlags = row.flags;
        // A null table entry gets the beep, which makes no sound when the platform has no
        // system-sound service.
        std::function<void()> handler = row.handler ? callbacks_.*row.handler : beep;
        // Each action reports its key as handled, even when the callback it runs is unset.
        action->handler = [handler = std::move(handler)](const Event&) {
            run(handler);
            return true;
        };
        actions.push_back(std::move(action));
    }
    // The actions are kept even without a hot-key service, so takeOver can still match command
    // keys against them.
    shortcutActions_ = std::move(actions);
    if (!platform_.hotKeyActions) return;
    platform_.hotKeyActions->addAll(shortcutActions_);
}

bool NonKeySearchFieldView::takeOver(const HeldKeys::Key& key) {
    // A non-hot key is typing: it goes to handleKeyDown, deferred through inTurn when that is set,
    // and always counts as taken.
    if (!key.hotKey) {
        if (callbacks_.inTurn) {
            // The event is captured by value because the deferred call may run after `key` is
            // gone.
            callbacks_.inTurn([this, event = key.event] { handleKeyDown(event); });
        } else {
            handleKeyDown(key.event);
        }
        return true;
    }
    // A hot key runs the first action whose key code and masked modifiers match exactly, so
    // Shift-Return matches only the Shift row. While the menu is open the list is empty, so every
    // hot key returns false.
    for (const auto& action : shortcutActions_) {
        if (action->keyCode == key.event.keyCode &&
            action->modifierFlags == (key.event.modifierFlags & combinationModifiers)) {
            action->handler(key.event);
            return true;
        }
    }
    return false;
}

void NonKeySearchFieldView::unregisterShortcutActions() {
    if (platform_.hotKeyActions) {
        for (const auto& action : shortcutActions_) platform_.hotKeyActions->remove(action);
    }
    shortcutActions_.clear();
}

void NonKeySearchFieldView::menuOpenChanged() {
    // Without an isMenuOpen binding, the menu counts as closed.
    if (isMenuOpen_ && isMenuOpen_()) {
        unregisterShortcutActions();
    } else if (shown_) {
        // A menu that closes as its choice closes the picker registers nothing on the way out.
        registerShortcutActions();
    }
}

}  // namespace quillop
