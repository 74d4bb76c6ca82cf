#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillop::demo {

// What the demo programs are told: [--session FILE] [--quillop PROGRAM] [FOLDER].
struct DemoArguments {
    std::filesystem::path sessionFile;             // the tour session when not given
    std::optional<std::filesystem::path> quillop;  // made absolute
    std::optional<std::filesystem::path> folder;
    // The session's name: its file's name without the ending.
    std::string name() const { return sessionFile.stem().string(); }
};

// The arguments after the program's name; none when they are not of that form.
std::optional<DemoArguments> parseDemoArguments(int argc, char** argv);

// The whole text of `file`; none when it cannot be read.
std::optional<std::string> readSessionFile(const std::filesystem::path& file);

}  // namespace quillop::demo
