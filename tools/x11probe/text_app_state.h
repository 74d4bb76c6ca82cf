#pragma once

#include <filesystem>
#include <string>

namespace quillop::x11probe {

// What one of the test text applications (tests/x11/apps) last wrote to its state file, whole
// at each change: the caret on the first line, as its toolkit counts (code points for GTK,
// UTF-16 units for Qt), then the text.
struct TextAppState {
    long caret = -1;
    std::string text;
};

// The state in `file`; caret -1 and no text when there is none yet.
TextAppState readTextAppState(const std::filesystem::path& file);

}  // namespace quillop::x11probe
