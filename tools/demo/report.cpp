/*
 * Renders a session's steps as an HTML report: reportEntryFor copies a step's line, text and
 * comment into a ReportEntry, leaving printed lines, pictures and the failed and skipped flags for
 * the caller, and writeReport writes the entries in order into index.html, passing every piece of
 * text through escapeHtml.
 */
#include "report.h"

#include <fstream>

namespace quillop::demo {

ReportEntry reportEntryFor(const Step& step) {
    ReportEntry entry;
    entry.line = step.line;
    entry.section = step.kind == StepKind::section;
    // Sections show the step's text as a heading; other steps show their source line.
    entry.source = entry.section ? step.text() : step.source;
    entry.comment = step.comment;
    return entry;
}

// For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;; other bytes, UTF-8 included, pass
// through, and quotes matter only because attributes are double-quoted.
std::string escapeHtml(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool writeReport(const std::filesystem::path& directory, const std::string& title,
                 const std::string& description, const std::vector<ReportEntry>& entries,
                 const std::string& summary) {
    // Truncating replaces any report a previous replay left.
    std::ofstream html(directory / "index.html", std::ios::binary | std::ios::trunc);
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
         << escapeHtml(title)
         << "</title>\n<style>\n"
            "body { font-family: sans-serif; margin: 2em; max-width: 1400px; }\n"
            "h2 { margin-top: 1.6em; border-bottom: 1px solid #ccc; }\n"
            ".step { display: grid; grid-template-columns: minmax(0, 3fr) minmax(0, 2fr);"
            " gap: 0 2em; margin: 0.6em 0; }\n"
            ".step code { font-weight: bold; }\n"
            ".failed code { color: #b00; }\n"
            ".skipped code { color: #888; font-weight: normal; }\n"
            ".comment { color: #225; font-style: italic; }\n"
            ".pictures { grid-column: 1 / -1; }\n"
            "pre { margin: 0.2em 0 0 1.5em; color: #444; white-space: pre-wrap; }\n"
            "img { border: 1px solid #999; margin: 0.4em 0; }\n"
            "img.screen { width: 100%; }\n"
            "img.close-up { max-width: 100%; }\n"
            "</style>\n</head>\n<body>\n<h1>"
         << escapeHtml(title) << "</h1>\n";
    // The description paragraph appears only when given; the summary always does.
    if (!description.empty())
        html << "<p class=\"comment\">" << escapeHtml(description) << "</p>\n";
    html << "<p>" << escapeHtml(summary) << "</p>\n";
    // Each picture links to its own file, so clicking opens it at full size.
    const auto image = [&html](const std::string& file, const char* kind) {
        html << "<a href=\"" << escapeHtml(file) << "\"><img class=\"" << kind << "\" src=\""
             << escapeHtml(file) << "\" alt=\"" << escapeHtml(file) << "\"></a>\n";
    };
    for (const ReportEntry& entry : entries) {
        // A section gives a heading and optional comment, with no step box.
        if (entry.section) {
            html << "<h2>" << escapeHtml(entry.source) << "</h2>\n";
            if (!entry.comment.empty())
                html << "<p class=\"comment\">" << escapeHtml(entry.comment) << "</p>\n";
            continue;
        }
        // Both classes can apply at once; the style sheet colours the code line of each.
        html << "<div class=\"step" << (entry.failed ? " failed" : "")
             << (entry.skipped ? " skipped" : "") << "\">\n<div><code>";
        // A line of zero or less prints without a number.
        if (entry.line > 0) html << entry.line << ": ";
        html << escapeHtml(entry.source) << "</code>\n";
        if (!entry.printed.empty()) {
            html << "<pre>";
            for (const std::string& line : entry.printed) html << escapeHtml(line) << "\n";
            html << "</pre>\n";
        }
        // The comment cell is written even when empty, so the grid's second column stays in place.
        html << "</div>\n<div class=\"comment\">" << escapeHtml(entry.comment) << "</div>\n";
        // A close-up appears only beside a screen picture, and comes before it.
        if (!entry.picture.empty()) {
            html << "<div class=\"pictures\">\n";
            if (!entry.closeUp.empty()) image(entry.closeUp, "close-up");
            image(entry.picture, "screen");
            html << "</div>\n";
        }
        html << "</div>\n";
    }
    html << "</body>\n</html>\n";
    // False when opening the file or any write failed, since a failed stream ignores the later
    // writes.
    return static_cast<bool>(html);
}

}  // namespace quillop::demo
