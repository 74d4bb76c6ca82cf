#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillop {

// `text` as a string literal of the scripting language: in double quotes, with every backslash
// and every double quote escaped by a backslash.
std::string scriptStringLiteral(std::string_view text);

// What a failed script run reports.
struct ScriptError {
    int number = 0;                              // the scripting system's error number
    std::string message;                         // its explanation for a person
    std::optional<std::string> applicationName;  // the application that reported it, if any

    // One line for the log: {number = -1728; message = "…"; application = "…"}.
    std::string description() const;
};

// The outcome of one run: a text result, or the error information, or (rarely) neither, when
// the script finished with a result that is not text.
struct ScriptResult {
    std::optional<std::string> text;
    std::optional<ScriptError> error;
};

// A script made from source text; it is compiled when it runs.
class Script {
  public:
    virtual ~Script() = default;
    // Runs the script to its end and reports its result. Safe from any thread; may block for as
    // long as the addressed application takes to answer.
    virtual ScriptResult run() = 0;
};

// The desktop's scripting system: scripts that address other applications by name.
class ScriptRunner {
  public:
    virtual ~ScriptRunner() = default;
    // A script of `source`; null when no script object can be made of it (source that is not
    // UTF-8 text). Syntax errors are reported by run(), not here. Safe from any thread.
    virtual std::unique_ptr<Script> makeScript(const std::string& source) = 0;
};

}  // namespace quillop
