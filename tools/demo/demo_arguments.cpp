/*
 * Turns the demo programs' command line into DemoArguments and reads a session file whole; parsing
 * starts from the tour session in the build's sessions folder and lets each option replace its
 * default.
 */
#include "demo_arguments.h"

#include <fstream>
#include <sstream>

namespace quillop::demo {

std::optional<DemoArguments> parseDemoArguments(int argc, char** argv) {
    DemoArguments arguments;
    arguments.sessionFile = std::filesystem::path(QUILLOP_DEMO_SESSIONS_DIR) / "tour.session";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option without its value falls through: a trailing "--session" starts with a dash and
        // rejects the whole line.
        if (argument == "--session" && i + 1 < argc) {
            arguments.sessionFile = argv[++i];
        } else if (argument == "--quillop" && i + 1 < argc) {
            arguments.quillop = std::filesystem::absolute(argv[++i]);
        } else if (argument.starts_with("-") || arguments.folder) {
            return std::nullopt;
        } else {
            arguments.folder = argument;
        }
    }
    return arguments;
}

std::optional<std::string> readSessionFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace quillop::demo
