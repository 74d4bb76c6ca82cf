#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace quillop {

class X11Connection;

// The keyboard as Quillop sees it: which modifier keys are held (tracked from press and release
// events, since raw events carry no state) and the characters a key types with the active
// layout, from xkbcommon.
class X11Keyboard {
  public:
    explicit X11Keyboard(X11Connection& connection);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    // Follows one press or release of X key code `xKeyCode`.
    void update(unsigned xKeyCode, bool down);
    // Takes the locked modifiers and the layout group from the server again.
    void resynchronize();

    // Shift, Control, Option and Command from the held keys, Caps Lock from the lock state.
    std::uint64_t modifierFlags() const;
    // The modifier keys held as far as the key events handled so far tell, by X key code.
    const std::set<unsigned>& heldModifierKeys() const { return heldModifiers_; }
    // The modifier keys the server holds down on the XTest keyboard at this moment, the only
    // ones posted keys can let go of and press again; empty when it cannot tell.
    std::set<unsigned> xtestHeldModifierKeys() const;
    // The XInput device ID of the XTest keyboard; -1 when there is none.
    int xtestKeyboardId() const { return xtestKeyboard_; }

    // While a grabbed press holds the keyboard frozen, the user's keys behind it have not been
    // applied yet: work that must come after them waits until the freeze ends.
    void setFrozen(bool frozen);
    bool frozen() const { return frozen_; }
    // Runs `work` now, or once the freeze ends.
    void whenThawed(std::function<void()> work);

    // What the key types with the current modifiers; Ctrl (Command) changes no character, as
    // Command does not.
    std::string characters(unsigned xKeyCode) const;
    // What the key types with no modifier but Shift.
    std::string charactersIgnoringModifiers(unsigned xKeyCode) const;

    // The X modifier mask of Quillop's modifier flag (Shift, Control, Option or Command); 0
    // when the keymap has no such modifier.
    unsigned xModifierMask(std::uint64_t flag) const;
    unsigned capsLockMask() const;
    unsigned numLockMask() const;

  private:
    std::string textWith(unsigned xKeyCode, bool onlyShift) const;

    X11Connection& connection_;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::int32_t deviceId_ = -1;
    std::set<unsigned> heldModifiers_;
    int xtestKeyboard_ = -1;
    bool frozen_ = false;
    std::vector<std::function<void()>> whenThawed_;
};

}  // namespace quillop
