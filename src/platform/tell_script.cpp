/*
 * Recognises the one tell-block script form by matching text, never by evaluating it. The source
 * must split on newlines into exactly three lines: a tell application line with a string literal,
 * a return line of letter words, and an end tell line. The helpers consume from the front of a
 * string_view and trim spaces and tabs after each piece, so each caller can finish by testing for
 * an empty rest. It also builds failure results and checks UTF-8 with ICU's U8_NEXT.
 */
#include "platform/tell_script.h"

#include <unicode/utf8.h>

#include <cctype>

namespace quillop {

namespace {

// Always yields at least one piece: an empty source gives {""} and a trailing newline adds an
// empty last line, so a script ending in "\n" has four lines and is refused.
std::vector<std::string_view> splitLines(std::string_view source) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = source.find('\n', start);
        lines.push_back(source.substr(start, end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

// Only spaces and tabs are trimmed.
std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The word must end the text or be followed by a space, so "tellx" fails; a tab straight after the
// word also fails.
bool consumeWord(std::string_view& text, std::string_view word) {
    if (text.substr(0, word.size()) != word) return false;
    const std::string_view rest = text.substr(word.size());
    if (!rest.empty() && rest.front() != ' ') return false;
    text = trimSpaces(rest);
    return true;
}

// Reads the string literal at the start of `text`; the escapes of the scripting language are
// \" \\ \n \t \r. No value for an unterminated literal or an unknown escape.
std::optional<std::string> consumeStringLiteral(std::string_view& text) {
    if (text.empty() || text.front() != '"') return std::nullopt;
    std::string value;
    // Starts past the opening quote; a raw newline cannot appear because the text is a single
    // line.
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Trailing blanks after the closing quote are dropped, so the caller can require the
            // rest to be empty.
            text = trimSpaces(text.substr(i + 1));
            return value;
        }
        if (c != '\\') {
            value.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing to escape and counts as unterminated.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '"':
                value.push_back('"');
                break;
            case '\\':
                value.push_back('\\');
                break;
            case 'n':
                value.push_back('\n');
                break;
            case 't':
                value.push_back('\t');
                break;
            case 'r':
                value.push_back('\r');
                break;
            default:
                return std::nullopt;
        }
    }
    // The text ran out with no closing quote.
    return std::nullopt;
}

// `return WORD…` with words of letters only.
std::optional<ScriptQuery> parseReturn(std::string_view line) {
    line = trimSpaces(line);
    if (!consumeWord(line, "return")) return std::nullopt;
    ScriptQuery query;
    while (!line.empty()) {
        std::size_t length = 0;
        // The cast to unsigned char keeps bytes above 127 valid arguments for isalpha.
        while (length < line.size() && std::isalpha(static_cast<unsigned char>(line[length]))) {
            ++length;
        }
        // A digit, quote or any other non-letter anywhere after "return" rejects the whole line.
        if (length == 0) return std::nullopt;
        query.reference.emplace_back(line.substr(0, length));
        line = trimSpaces(line.substr(length));
    }
    const auto& words = query.reference;
    // For "return URL of front document as string" the words become URL, of, front, document with
    // asString set.
    if (words.size() >= 2 && words[words.size() - 2] == "as" && words.back() == "string") {
        query.reference.resize(words.size() - 2);
        query.asString = true;
    }
    // Bare "return" or "return as string" leaves no reference and is refused.
    if (query.reference.empty()) return std::nullopt;
    return query;
}

}  // namespace

ScriptResult scriptFailure(int number, std::string message,
                           std::optional<std::string> application) {
    return ScriptResult{std::nullopt,
                        ScriptError{number, std::move(message), std::move(application)}};
}

bool isUtf8Text(std::string_view text) {
    const auto size = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < size;) {
        UChar32 c;
        // U8_NEXT advances `at` past one sequence and sets c negative when the bytes there are
        // ill-formed.
        U8_NEXT(text.data(), at, size, c);
        if (c < 0) return false;
    }
    return true;
}

std::string ScriptQuery::text() const {
    std::string joined;
    for (const auto& word : reference) {
        if (!joined.empty()) joined.push_back(' ');
        joined += word;
    }
    return joined;
}

std::optional<TellScript> TellScript::parse(std::string_view source) {
    const auto lines = splitLines(source);
    // Exactly three lines, so blank lines before, between or after are refused.
    if (lines.size() != 3) return std::nullopt;
    std::string_view head = trimSpaces(lines[0]);
    if (!consumeWord(head, "tell") || !consumeWord(head, "application")) return std::nullopt;
    auto name = consumeStringLiteral(head);
    if (!name || !head.empty()) return std::nullopt;  // anything after the literal
    auto query = parseReturn(lines[1]);
    if (!query) return std::nullopt;
    std::string_view tail = trimSpaces(lines[2]);
    if (!consumeWord(tail, "end") || !consumeWord(tail, "tell") || !tail.empty()) {
        return std::nullopt;
    }
    return TellScript{std::move(*name), std::move(*query)};
}

}  // namespace quillop
