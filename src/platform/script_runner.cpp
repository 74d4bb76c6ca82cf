/*
 * Builds double-quoted script literals and formats a script error as one log line of number,
 * message and optional application.
 */
#include "platform/script_runner.h"

namespace quillop {

std::string scriptStringLiteral(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) {
        // Example: a"b becomes "a\"b".
        if (c == '"' || c == '\\') literal.push_back('\\');
        literal.push_back(c);
    }
    literal.push_back('"');
    return literal;
}

std::string ScriptError::description() const {
    std::string text =
        "{number = " + std::to_string(number) + "; message = " + scriptStringLiteral(message);
    if (applicationName) text += "; application = " + scriptStringLiteral(*applicationName);
    return text + "}";
}

}  // namespace quillop
