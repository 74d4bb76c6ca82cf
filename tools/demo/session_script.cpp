/*
 * Turns the text of a demo session script into a Script: a list of Steps plus line-numbered
 * errors, and a description taken from comment lines before the first step. parseScript reads one
 * line at a time. tokenize splits each line into words, quoted arguments and a trailing comment.
 * The command table decides whether a command may appear before or after "start", and interpret
 * checks its arguments and fills the Step's fields. parseKeyPress and describeKeyPress convert
 * between key names such as "Command-Shift-A" and KeyPress values through the US layout, and
 * describeKeyPress writes names that parseKeyPress reads back.
 */
#include "session_script.h"

#include <unicode/utf8.h>

#include <charconv>
#include <map>

#include "platform/event.h"
#include "platform/key_codes.h"
#include "platform/sim/us_keyboard_layout.h"

namespace quillop::demo {

namespace {

// The order of `modifiers` is the order describeKeyPress writes them in: Control, Option, Shift,
// Command.
struct Modifier {
    const char* name;
    std::uint64_t flag;
};
constexpr Modifier modifiers[] = {
    {"Control", ModifierFlags::control},
    {"Option", ModifierFlags::option},
    {"Shift", ModifierFlags::shift},
    {"Command", ModifierFlags::command},
};

// std::less<> lets find take the string_view left by parseKeyPress without building a string. The
// static map is built on the first call. describeKeyPress scans it in alphabetical order and
// returns the first name with a matching code.
const std::map<std::string, std::uint16_t, std::less<>>& namedKeys() {
    static const std::map<std::string, std::uint16_t, std::less<>> keys{
        {"Return", KeyCode::returnKey},
        {"Enter", KeyCode::keypadEnter},
        {"Tab", KeyCode::tab},
        {"Space", KeyCode::space},
        {"Backspace", KeyCode::deleteKey},
        {"Escape", KeyCode::escape},
        {"Up", KeyCode::upArrow},
        {"Down", KeyCode::downArrow},
        {"Left", KeyCode::leftArrow},
        {"Right", KeyCode::rightArrow},
        {"F1", KeyCode::f1},
    };
    return keys;
}

// The one Unicode scalar `text` holds, if it holds exactly one.
std::optional<char32_t> singleCharacter(std::string_view text) {
    // U8_NEXT moves `offset` past one UTF-8 sequence and gives a negative value for malformed
    // bytes. Requiring offset == length rejects longer text: "ab" stops at offset 1 of 2.
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    if (length == 0) return std::nullopt;
    UChar32 character;
    U8_NEXT(text.data(), offset, length, character);
    if (character < 0 || offset != length) return std::nullopt;
    return static_cast<char32_t>(character);
}

}  // namespace

std::optional<KeyPress> parseKeyPress(std::string_view name) {
    KeyPress key;
    // Modifiers come first, each followed by "-"; what remains is the key ("-" itself included).
    for (;;) {
        const auto dash = name.find('-');
        // The loop stops when no modifier can be split off. For "Command--", the first dash is at
        // 7, so "Command" is taken and "-" remains; that dash is at 0, so "-" is the key. "Shift-"
        // stops at once because its dash is last, and the whole text then fails as a key.
        if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) break;
        const std::string_view word = name.substr(0, dash);
        const Modifier* found = nullptr;
        for (const Modifier& modifier : modifiers) {
            if (word == modifier.name) found = &modifier;
        }
        // An unknown word before a dash, as in "Ctrl-a", rejects the whole name rather than being
        // read as part of the key.
        if (!found) return std::nullopt;
        key.modifierFlags |= found->flag;
        name.remove_prefix(dash + 1);
    }
    // The lookup is exact and case-sensitive, so "return" is not a named key and fails as a single
    // character.
    if (auto named = namedKeys().find(name); named != namedKeys().end()) {
        key.keyCode = named->second;
        return key;
    }
    const auto character = singleCharacter(name);
    if (!character) return std::nullopt;
    // A capital letter names its key, as on the key cap; Shift is written when it is meant.
    const char32_t lower =
        *character >= U'A' && *character <= U'Z' ? *character - U'A' + U'a' : *character;
    const auto stroke = usKeystroke(lower);
    // A character the US layout cannot type makes the name fail.
    if (!stroke) return std::nullopt;
    key.keyCode = stroke->keyCode;
    if (stroke->shift) key.modifierFlags |= ModifierFlags::shift;
    return key;
}

std::string describeKeyPress(const KeyPress& key) {
    std::string text;
    for (const Modifier& modifier : modifiers) {
        if (key.modifierFlags & modifier.flag) text += std::string(modifier.name) + "-";
    }
    for (const auto& [name, code] : namedKeys()) {
        if (code == key.keyCode) return text + name;
    }
    // Keys that are neither named nor letters are written as the character the key types. Letters
    // are written as capitals, matching how parseKeyPress reads them, so shift plus A's key code
    // gives "Shift-A".
    const std::string characters = usKeyEvent(key.keyCode).charactersIgnoringModifiers;
    if (characters.size() == 1 && characters[0] >= 'a' && characters[0] <= 'z') {
        return text + static_cast<char>(characters[0] - 'a' + 'A');
    }
    return text + characters;
}

namespace {

// `quoted` keeps a quoted word from being read as a command name, and lets a lone quoted click
// argument name a control.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits `line` into words and its comment; false with `error` set on an unterminated quote.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& source,
              std::string& comment, std::string& error) {
    std::size_t i = 0;
    // `end` is the position just past the last token, so `source` leaves out trailing blanks and
    // the comment.
    std::size_t end = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // A '#' starts a comment only where a new token would begin. Inside quotes or within a
        // bare word such as "a#b", it stays text.
        if (line[i] == '#') {
            std::string_view rest = line.substr(i + 1);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r'))
                rest.remove_suffix(1);
            comment = std::string(rest);
            break;
        }
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    error = "a quoted argument has no closing quote";
                    return false;
                }
                if (line[i] == '"') {
                    // A doubled quote inside quotes is one literal quote: "say ""hi""" gives the
                    // text say "hi".
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        token.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text += line[i++];
            }
        } else {
            // A bare word runs to the next blank, and any quotes inside it are kept as characters.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                token.text += line[i++];
            }
        }
        end = i;
        tokens.push_back(std::move(token));
    }
    source = std::string(line.substr(0, end));
    return true;
}

// from_chars must consume the whole text, so "1.5s", " 2", "+3" and the empty string all fail.
std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// setUp commands are allowed only before "start", running commands only after it, and either ones
// anywhere.
enum class Phase { setUp, running, either };

struct Command {
    const char* name;
    StepKind kind;
    Phase phase;
};

constexpr Command commands[] = {
    {"launch", StepKind::launch, Phase::setUp},
    {"permission", StepKind::permission, Phase::setUp},
    {"start", StepKind::start, Phase::setUp},
    {"text", StepKind::setText, Phase::either},
    {"open", StepKind::openAddress, Phase::either},
    {"set", StepKind::setting, Phase::either},
    {"switch", StepKind::switchTo, Phase::either},
    {"section", StepKind::section, Phase::either},
    {"type", StepKind::type, Phase::running},
    {"press", StepKind::press, Phase::running},
    {"wait", StepKind::wait, Phase::running},
    {"click", StepKind::clickPoint, Phase::running},
    {"menu", StepKind::statusMenu, Phase::running},
    {"grant", StepKind::grant, Phase::running},
    {"record", StepKind::recordToggle, Phase::running},
    {"screenshot", StepKind::screenshot, Phase::running},
    {"expect", StepKind::expectText, Phase::running},
};

// Fills the step's fields from `arguments`; an error message when they do not fit its command.
std::optional<std::string> interpret(Step& step, std::vector<Token> arguments) {
    // word does no bounds check, so each case checks the argument count or size before reading.
    auto word = [&](std::size_t i) -> const std::string& { return arguments[i].text; };
    // For example, count(2, 4) with one argument gives "takes 2 to 4 arguments".
    auto count = [&](std::size_t low, std::size_t high) -> std::optional<std::string> {
        if (arguments.size() < low || arguments.size() > high) {
            return low == high ? "takes " + std::to_string(low) + " argument(s)"
                               : "takes " + std::to_string(low) + " to " + std::to_string(high) +
                                     " arguments";
        }
        return std::nullopt;
    };
    auto keyAt = [&](std::size_t i) -> std::optional<std::string> {
        step.key = parseKeyPress(word(i));
        if (!step.key) return "\"" + word(i) + "\" is not a key";
        return std::nullopt;
    };

    switch (step.kind) {
        case StepKind::launch:
            // editor and app take a name and a bundle identifier. browser also needs an engine,
            // safari or chromium, as a fourth word.
            if (auto error = count(2, 4)) return error;
            if (word(0) == "browser") {
                if (arguments.size() != 4 || (word(3) != "safari" && word(3) != "chromium"))
                    return "a browser needs a name, a bundle identifier and safari or chromium";
            } else if (word(0) != "editor" && word(0) != "app") {
                return "launches an editor, a browser or an app";
            } else if (arguments.size() > 3) {
                return "takes a kind, a name and a bundle identifier";
            }
            break;
        case StepKind::setText:
        case StepKind::openAddress:
        case StepKind::section:
        case StepKind::type:
        case StepKind::switchTo:
            if (auto error = count(1, 1)) return error;
            break;
        case StepKind::screenshot: {
            if (arguments.size() != 1 && arguments.size() != 5)
                return "takes a name, and may take X Y WIDTH HEIGHT";
            if (arguments.size() == 1) break;
            double values[4];
            for (std::size_t i = 0; i < 4; ++i) {
                const auto value = parseNumber(word(i + 1));
                // X and Y may be 0, but the width and height must be above 0: "shot 10 10 0 5"
                // fails at i = 2.
                if (!value || *value < 0 || (i >= 2 && *value == 0))
                    return "keeps a region X Y WIDTH HEIGHT: numbers from 0, a size above 0";
                values[i] = *value;
            }
            step.region = Rect{{values[0], values[1]}, {values[2], values[3]}};
            // Only the name stays in words; the region travels in step.region.
            arguments.resize(1);
            break;
        }
        case StepKind::setting:
            if (arguments.empty()) return "needs a settings key";
            break;
        case StepKind::permission:
            if (auto error = count(1, 1)) return error;
            if (word(0) != "granted" && word(0) != "missing") return "is granted or missing";
            step.flag = word(0) == "granted";
            break;
        case StepKind::start:
        case StepKind::grant:
            if (auto error = count(0, 0)) return error;
            break;
        case StepKind::press:
            if (auto error = count(1, 2)) return error;
            if (auto error = keyAt(0)) return error;
            if (arguments.size() == 2) {
                const auto times = parseNumber(word(1));
                // The count must be whole: "2.5" casts to 2, which differs from 2.5, so it is
                // rejected.
                if (!times || *times < 1 || *times != static_cast<int>(*times))
                    return "the count is a whole number from 1";
                step.count = static_cast<int>(*times);
            }
            break;
        case StepKind::wait: {
            if (auto error = count(1, 1)) return error;
            const auto seconds = parseNumber(word(0));
            if (!seconds || *seconds < 0) return "waits a number of seconds";
            step.seconds = *seconds;
            break;
        }
        case StepKind::clickPoint:
            // `click "OK"` names a control, while `click 10 20` gives coordinates. A single
            // unquoted word fails the count check below.
            if (arguments.size() == 1 && arguments[0].quoted) {
                step.kind = StepKind::clickControl;
                break;
            }
            if (auto error = count(2, 2)) return "clicks at X Y or on a \"NAME\" in quotes";
            {
                const auto x = parseNumber(word(0));
                const auto y = parseNumber(word(1));
                if (!x || !y) return "clicks at X Y or on a \"NAME\" in quotes";
                step.point = {*x, *y};
            }
            break;
        case StepKind::statusMenu:
            if (auto error = count(0, 1)) return error;
            if (arguments.size() == 1 && word(0) != "option") return "holds only option";
            // flag is true when the menu is opened with option held.
            step.flag = arguments.size() == 1;
            break;
        case StepKind::recordToggle:
            if (auto error = count(2, 2)) return error;
            if (word(0) == "trigger") {
                step.kind = StepKind::recordTrigger;
            } else if (word(0) != "toggle") {
                return "records the toggle shortcut or the trigger key";
            }
            if (auto error = keyAt(1)) return error;
            // The "toggle" or "trigger" word is dropped, so words holds only the key's text beside
            // the parsed step.key.
            arguments.erase(arguments.begin());
            break;
        case StepKind::expectText: {
            if (arguments.empty()) return "needs what to expect";
            const std::string what = word(0);
            arguments.erase(arguments.begin());
            // "no window" consumes two words, so `expect no window "Title"` leaves the title as
            // the one argument.
            if (what == "no" && !arguments.empty() && word(0) == "window") {
                arguments.erase(arguments.begin());
                step.kind = StepKind::expectNoWindow;
            } else if (what == "text") {
                step.kind = StepKind::expectText;
            } else if (what == "clipboard") {
                step.kind = StepKind::expectClipboard;
            } else if (what == "window") {
                step.kind = StepKind::expectWindow;
            } else if (what == "output") {
                step.kind = StepKind::expectOutput;
            } else if (what == "picker") {
                step.kind = StepKind::expectPicker;
                if (arguments.size() != 1 || (word(0) != "open" && word(0) != "closed"))
                    return "expects the picker open or closed";
                step.flag = word(0) == "open";
            } else {
                return "expects text, clipboard, picker, window, no window or output";
            }
            // Every expect form ends with exactly one argument. For picker that argument is "open"
            // or "closed", and it also goes into words.
            if (arguments.size() != 1) return "expects one argument";
            break;
        }
        default:
            break;
    }
    // The remaining argument texts become the step's words, e.g. `type "hello"` gives {"hello"}.
    for (auto& argument : arguments) step.words.push_back(std::move(argument.text));
    return std::nullopt;
}

}  // namespace

// Parsing continues past errors so that all of them are reported. A line with an error adds no
// step, and any comments pending from the lines before it are kept for the next step.
Script parseScript(std::string_view text) {
    Script script;
    bool started = false;
    int lineNumber = 0;
    // Comment lines before the first step describe the whole session; later ones belong to the
    // step they stand before.
    std::string pending;
    const auto join = [](std::string& to, const std::string& more) {
        if (more.empty()) return;
        if (!to.empty()) to += ' ';
        to += more;
    };
    while (!text.empty()) {
        ++lineNumber;
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // A last line without a newline is still read, and a trailing newline adds no empty line.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        std::vector<Token> tokens;
        Step step;
        step.line = lineNumber;
        std::string error;
        std::string comment;
        if (!tokenize(line, tokens, step.source, comment, error)) {
            script.errors.push_back({lineNumber, error});
            continue;
        }
        if (tokens.empty()) {
            // Which comment collects the text depends on script.steps being empty. Comments after
            // an erroneous line that comes before the first step still go to the description.
            join(script.steps.empty() ? script.description : pending, comment);
            continue;
        }
        // Comment lines above a step are joined with a space to the step's own trailing comment.
        step.comment = std::move(pending);
        pending.clear();
        join(step.comment, comment);
        const Command* command = nullptr;
        for (const Command& candidate : commands) {
            if (!tokens[0].quoted && tokens[0].text == candidate.name) command = &candidate;
        }
        if (!command) {
            script.errors.push_back({lineNumber, "unknown command \"" + tokens[0].text + "\""});
            continue;
        }
        // "start" is itself a setUp command, so a second "start" is reported as coming before
        // "start".
        if (command->phase == Phase::setUp && started) {
            script.errors.push_back(
                {lineNumber, std::string("\"") + command->name + "\" comes before \"start\""});
            continue;
        }
        if (command->phase == Phase::running && !started) {
            script.errors.push_back(
                {lineNumber, std::string("\"") + command->name + "\" comes after \"start\""});
            continue;
        }
        step.kind = command->kind;
        tokens.erase(tokens.begin());
        if (auto message = interpret(step, std::move(tokens))) {
            script.errors.push_back({lineNumber, std::string(command->name) + " " + *message});
            continue;
        }
        // started turns true only once a start step has parsed, so running commands before it are
        // rejected.
        started = started || step.kind == StepKind::start;
        script.steps.push_back(std::move(step));
    }
    // The missing-start error is added only when no other error was found, and it carries the
    // number of the last line.
    if (!started && script.errors.empty()) script.errors.push_back({lineNumber, "no \"start\""});
    return script;
}

}  // namespace quillop::demo
