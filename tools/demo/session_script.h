#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace quillop::demo {

// A key with its modifiers, as a session writes it: "Return", "Shift-Return", "Command-1",
// "Control-Option-E", "\".
struct KeyPress {
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;  // ModifierFlags values
    bool operator==(const KeyPress&) const = default;
};

// The key `name` names, with its modifiers; no value for a name the US layout has no key for or
// an unknown modifier.
std::optional<KeyPress> parseKeyPress(std::string_view name);
// The session's spelling of `key`, as parseKeyPress() reads it.
std::string describeKeyPress(const KeyPress& key);

enum class StepKind {
    // Set-up of the simulated desktop and of Quillop, before `start`.
    launch,      // launch editor|browser|app NAME [BUNDLE-ID] [safari|chromium]
    permission,  // permission granted|missing
    start,       // start            (Quillop launches)
    // Before or after `start`.
    setText,      // text "..."       (the frontmost editor's text, caret at its end)
    openAddress,  // open "ADDRESS"   (the frontmost browser shows it)
    setting,      // set KEY VALUE... (a stored setting)
    switchTo,     // switch NAME
    section,      // section "TITLE"
    // What a person does, after `start`.
    type,           // type "TEXT"
    press,          // press KEY [COUNT]
    wait,           // wait SECONDS
    clickPoint,     // click X Y
    clickControl,   // click "NAME"
    statusMenu,     // menu [option]
    grant,          // grant
    recordToggle,   // record toggle KEY
    recordTrigger,  // record trigger KEY
    screenshot,     // screenshot NAME
    // What must hold.
    expectText,       // expect text "TEXT"
    expectClipboard,  // expect clipboard "TEXT"
    expectPicker,     // expect picker open|closed
    expectWindow,     // expect window "TITLE"
    expectNoWindow,   // expect no window "TITLE"
    expectOutput,     // expect output "TEXT"
};

struct Step {
    int line = 0;
    StepKind kind = StepKind::section;
    std::string source;              // the line as written, without its comment
    std::string comment;             // its comment and those of the comment lines right before it
    std::vector<std::string> words;  // the arguments, quotes removed
    std::optional<KeyPress> key;
    int count = 1;
    double seconds = 0;
    Point point;
    std::optional<Rect> region;  // the part of the screen a screenshot keeps
    bool flag = false;           // option held, picker open, permission granted

    // The argument the step is about: the text typed or expected, a name, a title.
    const std::string& text() const { return words.front(); }
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct Script {
    std::string description;  // the comment lines that open the file
    std::vector<Step> steps;
    std::vector<ScriptError> errors;
};

// Reads a session. Each line is one step: a command word and its arguments separated by
// spaces; an argument with spaces is written in double quotes, and a double quote inside one is
// written twice. Nothing else is special inside quotes (a backslash is a backslash). A "#"
// outside quotes starts a comment. Errors name their line.
Script parseScript(std::string_view text);

}  // namespace quillop::demo
