#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session_script.h"

namespace quillop::demo {

// One step as the report shows it.
struct ReportEntry {
    int line = 0;
    std::string source;
    std::vector<std::string> printed;  // what the step printed
    std::string picture;               // file name of its screenshot, if it took one
    std::string closeUp;               // a full-size crop of the picture around the picker
    std::string comment;               // what the session file says about the step
    bool section = false;              // a heading rather than a step
    bool failed = false;
    bool skipped = false;  // not replayed on this desktop; `printed` says why
};

// The entry of `step` before it runs: a heading with the section's title for a section.
ReportEntry reportEntryFor(const Step& step);

// Writes `directory`/index.html: the session's description, its steps in order with their
// comments beside them, what each printed and the pictures taken between them (a close-up of
// the picker beside a whole-screen picture that has one).
bool writeReport(const std::filesystem::path& directory, const std::string& title,
                 const std::string& description, const std::vector<ReportEntry>& entries,
                 const std::string& summary);

// `text` with the characters HTML gives a meaning escaped.
std::string escapeHtml(const std::string& text);

}  // namespace quillop::demo
