/*
 * Runs the built emoji-search tool as a child process through the shell and checks its exit
 * status, its standard output split into lines and its standard error. Each output line holds the
 * emoji, its name and its code points, separated by tabs.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temporary_directory.h"

namespace quillop {
namespace {

struct SearchRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

// Runs emoji-search over the built bundle's real data files; `arguments` are shell words.
SearchRun emojiSearch(const std::string& arguments) {
    SearchRun run;
    const testing::TemporaryDirectory directory;
    const auto errors = directory.path() / "stderr";
    // The binary path is single-quoted, but arguments go in as written, so the shell splits and
    // unquotes them; stderr goes to a file in a directory removed on return.
    const std::string command =
        std::string("'") + EMOJI_SEARCH_BINARY + "' " + arguments + " 2>'" + errors.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    char buffer[4096];
    // Output is read to end of file before pclose, so the child cannot stall on a full pipe.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    // A child that did not exit normally, for example one killed by a signal, gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    // Only lines ending in a newline are kept; trailing text without one is dropped.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        run.lines.push_back(out.substr(start, end - start));
    }
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

TEST(EmojiSearchTool, TheWordsTogetherAreOneQuery) {
    // Separate words, one quoted word and words after -- all form the same query.
    for (const char* arguments : {"thumbs up", "'thumbs up'", "-- thumbs up"}) {
        SCOPED_TRACE(arguments);
        const SearchRun run = emojiSearch(arguments);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.lines, (std::vector<std::string>{"\U0001F44D\tthumbs up\t1f44d"}));
        EXPECT_EQ(run.errors, "");
    }
    const SearchRun thumbs = emojiSearch("thumbs");
    ASSERT_EQ(thumbs.status, 0);
    EXPECT_EQ(thumbs.lines, (std::vector<std::string>{"\U0001F44D\tthumbs up\t1f44d",
                                                      "\U0001F44E\tthumbs down\t1f44e"}));
}

TEST(EmojiSearchTool, AppliesTheToneAndTheRecentsGivenOldestFirst) {
    // Recents are given oldest first and listed newest first; the tone applies to the thumbs up
    // line but the pizza line shows none.
    const SearchRun run = emojiSearch("--tone 'dark skin tone' --recent 1f355 --recent 1f44d ''");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_GE(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0], "\U0001F44D\U0001F3FF\tthumbs up\t1f44d-1f3ff")
        << "newest recent first";
    EXPECT_EQ(run.lines[1], "\U0001F355\tpizza\t1f355");
}

TEST(EmojiSearchTool, AQueryWithoutResultsSaysSoAndFails) {
    const SearchRun run = emojiSearch("xyzzy thumbs");
    // Status 1 means no match; 2 is used for usage errors.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.errors, "emoji-search: no emoji found for \"xyzzy thumbs\"\n");
}

TEST(EmojiSearchTool, WrongUsageExitsWithTwo) {
    // No query, an unknown tone, an option missing its value and a bad --size value are all usage
    // errors.
    for (const char* arguments : {"", "--tone nonsense pizza", "--recent", "--size pizza"}) {
        SCOPED_TRACE(arguments);
        const SearchRun run = emojiSearch(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.lines.empty());
        EXPECT_NE(run.errors.find("usage: emoji-search"), std::string::npos) << run.errors;
    }
}

}  // namespace
}  // namespace quillop
