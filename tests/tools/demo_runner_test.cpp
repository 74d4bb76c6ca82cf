/*
 * End-to-end tests of the session runner. Each test writes a script, parses it and replays it on
 * the simulated desktop into a temporary folder. It then checks the exit status, the number of
 * steps passed, the failure message, the printed transcript and the files left behind: screenshots
 * and an HTML report. The whole suite shares one QApplication, which uses the offscreen platform
 * unless another one is set.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "session_runner.h"
#include "session_script.h"
#include "temporary_directory.h"

namespace quillop::demo {
namespace {

namespace fs = std::filesystem;

// Outcome of one replay; status stays -1 unless run() returns, and printed holds everything the
// runner wrote to its stream.
struct Replay {
    int status = -1;
    int passed = 0;
    std::string failure;
    std::string printed;
};

class DemoRunnerTest : public ::testing::Test {
  protected:
    // Widgets need a QApplication. argc and argv are static because QApplication keeps references
    // to them for its whole life.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "demo-runner-tests";
        static char* argv[] = {name, nullptr};
        // Only one QApplication may exist per process, so a later suite reuses the existing one.
        if (QApplication::instance()) return;
        // Headless runs default to offscreen; a platform already set in the environment is kept.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }

    Replay replay(const std::string& session) {
        const auto bundle = Bundle::open(QUILLOP_BUNDLE_DIR);
        EXPECT_TRUE(bundle);
        std::ostringstream out;
        Replay result;
        {
            SessionRunner runner("test", folder(), *bundle, out);
            result.status = runner.run(parseScript(session));
            result.passed = runner.stepsPassed();
            result.failure = runner.failure();
        }
        result.printed = out.str();
        return result;
    }

    // Screenshots and the report land here, inside the fixture's temporary directory, which goes
    // away after each test.
    fs::path folder() const { return directory.path() / "out"; }

    testing::TemporaryDirectory directory;
};

const char* const setUp =
    "launch editor TextEdit com.apple.TextEdit\n"
    "switch TextEdit\n"
    "text \"Hi \"\n"
    "start\n"
    "click \"close\"\n";

TEST_F(DemoRunnerTest, ReplaysTheTriggerAndDrawsTheEditorWithThePopoverUnderItsCaret) {
    // Nine steps, the five of setUp plus four, all expected to pass.
    const Replay run = replay(std::string(setUp) +
                              "type \"\\p\"\n"
                              "expect picker open\n"
                              "expect window \"popover\"\n"
                              "screenshot opened\n");
    ASSERT_EQ(run.status, 0) << run.printed;
    EXPECT_EQ(run.passed, 9);
    // ‸ marks the caret's position in the printed text.
    EXPECT_NE(run.printed.find("TextEdit: \"Hi \\p‸\""), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("quillop: "), std::string::npos);
    EXPECT_NE(run.printed.find("windows: anchor"), std::string::npos);

    const QImage picture(QString::fromStdString((folder() / "opened.png").string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1920, 1080));
    // The editor's white text area, the blue caret after "Hi \p" (five glyph cells of 8 points
    // from x = 205), and the popover's grey body below the caret line.
    EXPECT_EQ(picture.pixelColor(600, 500), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(245, 190), QColor(0, 122, 255));
    EXPECT_NE(picture.pixelColor(245, 300), QColor(Qt::white));

    // Beside it, the picker at full size with the caret line above it.
    const QImage closeUp(QString::fromStdString((folder() / "opened-picker.png").string()));
    ASSERT_FALSE(closeUp.isNull());
    // The close-up is cropped around the picker, so both sides stay under 600.
    EXPECT_LT(closeUp.width(), 600);
    EXPECT_LT(closeUp.height(), 600);
    bool caret = false;
    // Stops at the first pixel with the caret's blue; the close-up is unscaled, so the caret keeps
    // that exact colour.
    for (int y = 0; y < closeUp.height() && !caret; ++y) {
        for (int x = 0; x < closeUp.width() && !caret; ++x)
            caret = closeUp.pixelColor(x, y) == QColor(0, 122, 255);
    }
    EXPECT_TRUE(caret) << "the caret line above the picker, unscaled";
}

TEST_F(DemoRunnerTest, TheReportShowsTheCommentsBesideTheStepsAndAPictureForEverySection) {
    const Replay run = replay(
        "# Opening words about the session.\n"
        "launch editor TextEdit com.apple.TextEdit\n"
        "switch TextEdit\n"
        "start\n"
        "click \"close\"  # the settings window opens at every start\n"
        "section \"Typing\"\n"
        "# The trigger and a letter.\n"
        "type \"\\p\"\n"
        "screenshot typed\n"
        "section \"Closing\"\n"
        "press Escape\n");
    ASSERT_EQ(run.status, 0) << run.printed;
    std::ifstream html(folder() / "index.html");
    std::stringstream read;
    read << html.rdbuf();
    const std::string text = read.str();
    const auto at = [&text](const std::string& part) { return text.find(part); };
    EXPECT_NE(at("<p class=\"comment\">Opening words about the session.</p>"), std::string::npos);
    EXPECT_LT(at("5: click &quot;close&quot;"), at("the settings window opens at every start"));
    EXPECT_LT(at("8: type"), at("The trigger and a letter."));
    EXPECT_LT(at("The trigger and a letter."), at("9: screenshot"));
    // The section without a screenshot of its own ends with one; the one with keeps its own.
    EXPECT_NE(at("<img class=\"close-up\" src=\"typed-picker.png\""), std::string::npos);
    EXPECT_LT(at("<img class=\"close-up\" src=\"typed-picker.png\""),
              at("<img class=\"screen\" src=\"typed.png\""));
    EXPECT_LT(at("11: press Escape"), at("<img class=\"screen\" src=\"section-10.png\""));
    EXPECT_TRUE(fs::exists(folder() / "section-10.png"));
    EXPECT_FALSE(fs::exists(folder() / "section-6.png"));
}

TEST_F(DemoRunnerTest, AFailedExpectationStopsTheSessionAndNamesItsStep) {
    const Replay run = replay(std::string(setUp) +
                              "type \"x\"\n"
                              "expect text \"Hi y\"\n"
                              "type \"z\"\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.passed, 6);
    EXPECT_EQ(run.failure, "step at line 7 (expect text \"Hi y\"): the editor's text is \"Hi x\"");
    // Nothing from step 8 is printed, because the session stops at the failure.
    EXPECT_EQ(run.printed.find("[8]"), std::string::npos);
}

TEST_F(DemoRunnerTest, ReportsStepsThatCannotRun) {
    const struct {
        const char* step;
        const char* problem;
    } cases[] = {
        {"switch Mail", "Mail is not running"},
        {"click \"Nothing\"", "no control \"Nothing\" in Quillop's windows"},
        {"click \"close\"", "no window with a close button is shown"},
        {"expect picker open", "the picker is closed"},
        {"expect window \"Settings\"", "no window \"Settings\" is shown; windows: none"},
        {"expect output \"Trigger\"", "Quillop printed no line with \"Trigger\""},
        {"screenshot ../escape", "a screenshot name is a plain file name"},
        {"type \"☃\"", "the US keyboard has no key for a character of \"☃\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const Replay run = replay(std::string(setUp) + c.step + "\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.failure, std::string("step at line 6 (") + c.step + "): " + c.problem);
    }
}

TEST_F(DemoRunnerTest, AClickInAnotherApplicationsWindowBringsItForward) {
    const Replay run = replay(
        "launch editor TextEdit com.apple.TextEdit\n"
        "launch browser Safari com.apple.Safari safari\n"
        "switch Safari\n"
        "open \"https://example.org/\"\n"
        "switch TextEdit\n"
        "start\n"
        "click 1400 800\n"
        "screenshot browser\n");
    ASSERT_EQ(run.status, 0) << run.printed;
    // The browser's state is printed with an empty field and the page it opened.
    EXPECT_NE(run.printed.find("Safari: \"‸\" at https://example.org/"), std::string::npos)
        << run.printed;
}

TEST_F(DemoRunnerTest, TheKeyboardFollowsTheWindowLastClickedOrOpened) {
    // The point 250, 700 lies on the editor's window beside the settings window, so this click
    // moves the keyboard to the editor.
    const std::string start =
        "launch editor TextEdit com.apple.TextEdit\n"
        "switch TextEdit\n"
        "text \"Hi\"\n"
        "start\n"
        "click 250 700\n"  // the editor's window, beside the settings window
        "type \"x\"\n"
        "expect text \"Hix\"\n";
    const struct {
        const char* name;
        const char* back;  // what gives the settings window the keyboard again
    } cases[] = {
        {"reopened", "click \"close\"\nmenu\nclick \"Settings…\"\n"},
        {"clicked", "click \"About\"\n"},
    };
    // Each case gives the settings window the keyboard back, so the first Backspace leaves the
    // editor's text alone and only the one after clicking the editor again removes the x.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Replay run = replay(start + c.back +
                                  "press Backspace\n"
                                  "expect text \"Hix\"\n"
                                  "click 250 700\n"
                                  "press Backspace\n"
                                  "expect text \"Hi\"\n");
        EXPECT_EQ(run.status, 0) << run.failure << "\n" << run.printed;
    }
}

TEST_F(DemoRunnerTest, AClickOnACheckBoxTogglesItAndAClickThatHitsNothingFails) {
    const Replay toggled = replay(
        "launch editor TextEdit com.apple.TextEdit\n"
        "start\n"
        "click \"Show menu bar icon\"\n"
        "menu\n");
    EXPECT_EQ(toggled.failure, "step at line 4 (menu): Quillop's status item is hidden")
        << toggled.printed;

    // A disabled button in a window of the test process itself: the runner finds it by its name,
    // but the click is refused, and the message gives the button's centre in global coordinates.
    QWidget window;
    window.setGeometry(40, 800, 200, 60);
    QPushButton disabled("Nope", &window);
    disabled.setEnabled(false);
    window.show();
    const Replay missed = replay(std::string(setUp) + "click \"Nope\"\n");
    const QPoint centre = disabled.mapToGlobal(disabled.rect().center());
    EXPECT_EQ(missed.failure, "step at line 6 (click \"Nope\"): \"Nope\" took no click at (" +
                                  std::to_string(centre.x()) + ", " + std::to_string(centre.y()) +
                                  "): it is disabled");
}

}  // namespace
}  // namespace quillop::demo
