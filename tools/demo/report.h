#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillop::demo {

// One step as the report shows it.
struct ReportEntry {
    int line = 0;
    std::string source;
    std::vector<std::string> printed;  // what the step printed
    std::string picture;               // file name of its screenshot, if it took one
    bool section = false;              // a heading rather than a step
    bool failed = false;
};

// Writes `directory`/index.html: the session's steps in order, with what each printed and the
// pictures taken between them.
bool writeReport(const std::filesystem::path& directory, const std::string& title,
                 const std::vector<ReportEntry>& entries, const std::string& summary);

// `text` with the characters HTML gives a meaning escaped.
std::string escapeHtml(const std::string& text);

}  // namespace quillop::demo
