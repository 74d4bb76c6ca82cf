#include "report.h"

#include <fstream>

namespace quillop::demo {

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
                 const std::vector<ReportEntry>& entries, const std::string& summary) {
    std::ofstream html(directory / "index.html", std::ios::binary | std::ios::trunc);
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
         << escapeHtml(title)
         << "</title>\n<style>\n"
            "body { font-family: sans-serif; margin: 2em; max-width: 1400px; }\n"
            "h2 { margin-top: 1.6em; border-bottom: 1px solid #ccc; }\n"
            ".step { margin: 0.6em 0; }\n"
            ".step code { font-weight: bold; }\n"
            ".failed code { color: #b00; }\n"
            "pre { margin: 0.2em 0 0 1.5em; color: #444; white-space: pre-wrap; }\n"
            "img { width: 100%; border: 1px solid #999; margin: 0.4em 0; }\n"
            "</style>\n</head>\n<body>\n<h1>"
         << escapeHtml(title) << "</h1>\n<p>" << escapeHtml(summary) << "</p>\n";
    for (const ReportEntry& entry : entries) {
        if (entry.section) {
            html << "<h2>" << escapeHtml(entry.source) << "</h2>\n";
            continue;
        }
        html << "<div class=\"step" << (entry.failed ? " failed" : "") << "\"><code>" << entry.line
             << ": " << escapeHtml(entry.source) << "</code>\n";
        if (!entry.printed.empty()) {
            html << "<pre>";
            for (const std::string& line : entry.printed) html << escapeHtml(line) << "\n";
            html << "</pre>\n";
        }
        if (!entry.picture.empty()) {
            html << "<a href=\"" << escapeHtml(entry.picture) << "\"><img src=\""
                 << escapeHtml(entry.picture) << "\" alt=\"" << escapeHtml(entry.picture)
                 << "\"></a>\n";
        }
        html << "</div>\n";
    }
    html << "</body>\n</html>\n";
    return static_cast<bool>(html);
}

}  // namespace quillop::demo
