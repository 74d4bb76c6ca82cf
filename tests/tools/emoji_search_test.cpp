#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillop {
namespace {

struct SearchRun {
    int status = -1;
    std::vector<std::string> lines;
};

// Runs emoji-search over the built bundle's real data files; `arguments` are shell words.
SearchRun emojiSearch(const std::string& arguments) {
    SearchRun run;
    const std::string command = std::string("'") + EMOJI_SEARCH_BINARY + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        run.lines.push_back(out.substr(start, end - start));
    }
    return run;
}

TEST(EmojiSearchTool, ListsTheThumbsUpGroupFirstThenABlankLine) {
    const SearchRun run = emojiSearch("thumbs");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0], "\U0001F44D\tthumbs up\t1f44d");
    EXPECT_EQ(run.lines[1], "\U0001F44E\tthumbs down\t1f44e");
    EXPECT_EQ(run.lines[2], "");
}

TEST(EmojiSearchTool, AppliesTheToneAndTheRecentsGivenOldestFirstToEachQuery) {
    const SearchRun run =
        emojiSearch("--tone 'dark skin tone' --recent 1f355 --recent 1f44d '' pizza");
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[0], "\U0001F44D\U0001F3FF\tthumbs up\t1f44d-1f3ff")
        << "newest recent first";
    EXPECT_EQ(run.lines[1], "\U0001F355\tpizza\t1f355");
    const std::vector<std::string> pizza(run.lines.end() - 2, run.lines.end());
    EXPECT_EQ(pizza, (std::vector<std::string>{"\U0001F355\tpizza\t1f355", ""}));
}

TEST(EmojiSearchTool, AQueryWithoutResultsPrintsOnlyItsBlankLine) {
    const SearchRun run = emojiSearch("xyzzy thumbs");
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0], "");
    EXPECT_EQ(run.lines[1], "\U0001F44D\tthumbs up\t1f44d");
}

}  // namespace
}  // namespace quillop
