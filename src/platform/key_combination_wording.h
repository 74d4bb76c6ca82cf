#pragma once

namespace quillop {

// How the desktop's people read a key combination. `symbols`: the modifier symbols ⌃⌥⇧⌘ before
// the key ("⌥⌘E"). `keyNames`: the names of the desktop's own keys joined by "+", in Qt's order
// Super, Ctrl, Alt, Shift ("Ctrl+Alt+E"), where Command is Ctrl, Option is Alt and Control is
// Super.
enum class KeyCombinationWording { symbols, keyNames };

}  // namespace quillop
