#include "platform/script_runner.h"

namespace quillop {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

std::string ScriptError::description() const {
    std::string text = "{number = " + std::to_string(number) + "; message = " + quoted(message);
    if (applicationName) text += "; application = " + quoted(*applicationName);
    return text + "}";
}

}  // namespace quillop
