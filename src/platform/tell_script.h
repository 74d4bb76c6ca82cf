#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script_runner.h"

namespace quillop {

// Error numbers of the scripting system that the desktops' script runners report.
namespace scriptErrorNumbers {
inline constexpr int syntaxError = -2741;
inline constexpr int applicationNotRunning = -600;
inline constexpr int notUnderstood = -1708;
inline constexpr int cannotGet = -1728;
}  // namespace scriptErrorNumbers

// What a script asks an application for: `return <words>` with its reference words in order
// ("URL", "of", "front", "document") and whether it ends in "as string".
struct ScriptQuery {
    std::vector<std::string> reference;
    bool asString = false;

    std::string text() const;  // the words joined by single spaces
};

// The one script form Quillop sends, the tell block
//
//     tell application "NAME"
//         return REFERENCE [as string]
//     end tell
//
// with NAME a string literal (\" \\ \n \t \r escaped) and REFERENCE words of letters only.
struct TellScript {
    std::string applicationName;
    ScriptQuery query;

    // The script of `source`; no value for any other source, which a runner reports as a syntax
    // error. Nothing in a source is ever evaluated.
    static std::optional<TellScript> parse(std::string_view source);
};

// A run that failed with the scripting system's error `number`.
ScriptResult scriptFailure(int number, std::string message,
                           std::optional<std::string> application = std::nullopt);

// Whether `text` is well-formed UTF-8, as script source must be.
bool isUtf8Text(std::string_view text);

}  // namespace quillop
