#pragma once

#include <QKeyEvent>

#include "platform/event.h"

namespace quillop {

// The key press a Qt text field edits itself with for `event`: the editing keys by their Qt key,
// every other key by the text it types. Command stands in for Qt's Control, so Command with a
// letter types nothing, as on the desktop the events come from; Option is already applied to the
// text.
QKeyEvent qtKeyEventFor(const Event& event);

}  // namespace quillop
