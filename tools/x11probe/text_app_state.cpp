/*
 * Reads the first line as the caret and the rest of the file as text; a missing or empty file
 * leaves both at their defaults.
 */
#include "x11probe/text_app_state.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace quillop::x11probe {

TextAppState readTextAppState(const std::filesystem::path& file) {
    TextAppState state;
    std::ifstream in(file);
    std::string caret;
    if (!std::getline(in, caret)) return state;
    std::from_chars(caret.data(), caret.data() + caret.size(), state.caret);
    std::stringstream rest;
    rest << in.rdbuf();
    state.text = rest.str();
    return state;
}

}  // namespace quillop::x11probe
