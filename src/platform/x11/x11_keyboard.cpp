#include "platform/x11/x11_keyboard.h"

#include <string_view>

#include "platform/event.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_key_codes.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace quillop {

namespace {

int findXtestKeyboard(Display* display) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    int id = -1;
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XISlaveKeyboard &&
            std::string_view(devices[i].name) == "Virtual core XTEST keyboard") {
            id = devices[i].deviceid;
        }
    }
    XIFreeDeviceInfo(devices);
    return id;
}

}  // namespace

X11Keyboard::X11Keyboard(X11Connection& connection) : connection_(connection) {
    xtestKeyboard_ = findXtestKeyboard(connection.display());
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xcb_connection_t* xcb = XGetXCBConnection(connection.display());
    if (xkb_x11_setup_xkb_extension(
            xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        deviceId_ = xkb_x11_get_core_keyboard_device_id(xcb);
        keymap_ =
            xkb_x11_keymap_new_from_device(context_, xcb, deviceId_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (!keymap_) {
        const xkb_rule_names us{nullptr, nullptr, "us", nullptr, nullptr};
        keymap_ = xkb_keymap_new_from_names(context_, &us, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    state_ = deviceId_ >= 0 ? xkb_x11_state_new_from_device(keymap_, xcb, deviceId_)
                            : xkb_state_new(keymap_);
    if (!state_) state_ = xkb_state_new(keymap_);
}

X11Keyboard::~X11Keyboard() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void X11Keyboard::update(unsigned xKeyCode, bool down) {
    xkb_state_update_key(state_, xKeyCode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    const std::uint64_t flag = modifierFlagOfX(xKeyCode);
    if (flag && flag != ModifierFlags::capsLock) {
        if (down) {
            heldModifiers_.insert(xKeyCode);
        } else {
            heldModifiers_.erase(xKeyCode);
        }
    }
}

void X11Keyboard::resynchronize() {
    if (deviceId_ < 0) return;
    xcb_connection_t* xcb = XGetXCBConnection(connection_.display());
    xkb_state* fresh = xkb_x11_state_new_from_device(keymap_, xcb, deviceId_);
    if (!fresh) return;
    xkb_state_update_mask(state_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                          xkb_state_serialize_mods(fresh, XKB_STATE_MODS_LOCKED), 0, 0,
                          xkb_state_serialize_layout(fresh, XKB_STATE_LAYOUT_LOCKED));
    xkb_state_unref(fresh);
}

std::set<unsigned> X11Keyboard::xtestHeldModifierKeys() const {
    std::set<unsigned> held;
    if (xtestKeyboard_ < 0) return held;
    Display* display = connection_.display();
    connection_.trapErrors([&] {
        XDevice* device = XOpenDevice(display, static_cast<XID>(xtestKeyboard_));
        if (!device) return;
        if (XDeviceState* state = XQueryDeviceState(display, device)) {
            auto* entry = reinterpret_cast<char*>(state->data);
            for (int i = 0; i < state->num_classes; ++i) {
                const auto* info = reinterpret_cast<XInputClass*>(entry);
                if (info->c_class == KeyClass) {
                    const auto* keys = reinterpret_cast<const XKeyState*>(info);
                    for (unsigned code = 8; code < 256; ++code) {
                        const bool down = keys->keys[code / 8] & (1 << (code % 8));
                        const std::uint64_t flag = modifierFlagOfX(code);
                        if (down && flag && flag != ModifierFlags::capsLock) held.insert(code);
                    }
                }
                entry += info->length;
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(display, device);
    });
    return held;
}

void X11Keyboard::setFrozen(bool frozen) {
    frozen_ = frozen;
    if (frozen_) return;
    // Work may post keys that freeze nothing; what it queues meanwhile runs in turn.
    while (!frozen_ && !whenThawed_.empty()) {
        const std::function<void()> work = std::move(whenThawed_.front());
        whenThawed_.erase(whenThawed_.begin());
        work();
    }
}

void X11Keyboard::whenThawed(std::function<void()> work) {
    if (!frozen_) {
        work();
        return;
    }
    whenThawed_.push_back(std::move(work));
}

std::uint64_t X11Keyboard::modifierFlags() const {
    std::uint64_t flags = 0;
    for (const unsigned key : heldModifiers_) flags |= modifierFlagOfX(key);
    if (xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0) {
        flags |= ModifierFlags::capsLock;
    }
    return flags;
}

std::string X11Keyboard::textWith(unsigned xKeyCode, bool onlyShift) const {
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    const xkb_mod_index_t ctrl = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_CTRL);
    xkb_mod_mask_t depressed = xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED);
    xkb_mod_mask_t latched = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED);
    xkb_mod_mask_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
    if (onlyShift) {
        const xkb_mod_mask_t shiftMask = shift == XKB_MOD_INVALID ? 0 : 1u << shift;
        depressed &= shiftMask;
        latched &= shiftMask;
        locked = 0;
    } else if (ctrl != XKB_MOD_INVALID) {
        depressed &= ~(1u << ctrl);
        latched &= ~(1u << ctrl);
        locked &= ~(1u << ctrl);
    }
    xkb_state* scratch = xkb_state_new(keymap_);
    xkb_state_update_mask(scratch, depressed, latched, locked, 0, 0,
                          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    char buffer[64] = {};
    xkb_state_key_get_utf8(scratch, xKeyCode, buffer, sizeof buffer);
    xkb_state_unref(scratch);
    return buffer;
}

std::string X11Keyboard::characters(unsigned xKeyCode) const { return textWith(xKeyCode, false); }

std::string X11Keyboard::charactersIgnoringModifiers(unsigned xKeyCode) const {
    return textWith(xKeyCode, true);
}

unsigned X11Keyboard::xModifierMask(std::uint64_t flag) const {
    // Alt and Super sit on Mod1 and Mod4 in every keymap xkeyboard-config ships.
    switch (flag) {
        case ModifierFlags::shift:
            return ShiftMask;
        case ModifierFlags::command:
            return ControlMask;
        case ModifierFlags::option:
            return Mod1Mask;
        case ModifierFlags::control:
            return Mod4Mask;
        default:
            return 0;
    }
}

unsigned X11Keyboard::capsLockMask() const { return LockMask; }

unsigned X11Keyboard::numLockMask() const {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_NUM);
    if (index == XKB_MOD_INVALID) return Mod2Mask;
    return 1u << index;
}

}  // namespace quillop
