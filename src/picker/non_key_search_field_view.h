#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activation/held_keys.h"
#include "picker/search_field_view.h"
#include "platform/hot_key_actions.h"
#include "platform/subscription.h"

namespace quillop {

// The search field of a picker opened by the trigger, whose keyboard focus stays with the other
// application. It shows the query read-only, copies the characters the other application gets
// into it through a global key monitor, and takes the picker's command keys as global hot keys
// while it is shown (not while the skin-tone menu is open, which then gets them).
class NonKeySearchFieldView final : public QWidget {
  public:
    struct Callbacks : SearchFieldCallbacks {
        std::function<void()> onEscape;
        // Runs the handling of one key in turn with the picker's other key actions; without it
        // each key is handled at once.
        std::function<void(std::function<void()>)> inTurn;
    };
    struct Binding {
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };

    NonKeySearchFieldView(const Platform& platform, Binding text, std::function<bool()> isMenuOpen,
                          const QString& placeholderText, Callbacks callbacks,
                          QWidget* parent = nullptr);
    ~NonKeySearchFieldView() override;

    SearchFieldView& field() const { return *field_; }

    // The view's appearance and disappearance: the key monitor and the 13 hot-key actions.
    void appear();
    void disappear();
    // Follows the skin-tone menu's open state.
    void menuOpenChanged();

    void handleKeyDown(const Event& event);
    // Acts on a key that came while the picker opened as the key monitor or the hot key would
    // have; false for a command key that is not the field's.
    bool takeOver(const HeldKeys::Key& key);

    // The combinations the field takes as hot keys while shown, in the order it adds them.
    static std::vector<KeyCombination> commandKeys();

    const std::vector<std::shared_ptr<HotKeyAction>>& shortcutActions() const {
        return shortcutActions_;
    }

  private:
    void installKeyMonitor();
    void removeKeyMonitor();
    void registerShortcutActions();
    void unregisterShortcutActions();

    const Platform& platform_;
    Binding text_;
    std::function<bool()> isMenuOpen_;
    Callbacks callbacks_;
    SearchFieldView* field_;
    std::unique_ptr<Subscription> globalMonitor_;
    std::vector<std::shared_ptr<HotKeyAction>> shortcutActions_;
    bool shown_ = false;
};

}  // namespace quillop
