/*
 * Runs the accessibility enabler against a simulated desktop whose run loop keeps virtual time.
 * `TimedOutput` stamps each printed line with that time, so tests check both the messages and how
 * far apart retries fall. The fixture launches an editor and a notes application and builds the
 * service on the shared platform. The tests cover success at once, retries every half second up to
 * ten attempts, independent chains per application that end with their service, the picker closing
 * on a switch, and disabled applications.
 */
#include "activation/ax_enabler_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "picker_environment.h"
#include "platform/output.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Kind = SimAccessible::ManualAccessibility::Kind;

// Keeps each printed line with the virtual time it was printed at.
class TimedOutput final : public Output {
  public:
    // Holds the run loop by reference; it is `env.runLoop`, which is declared before this output
    // in the fixture and so outlives it.
    explicit TimedOutput(const RunLoop& runLoop) : runLoop_(runLoop) {}
    void line(std::string_view text) override { lines_.emplace_back(runLoop_.now(), text); }
    // Hands over the lines and empties the buffer, so each call returns only what was printed
    // since the previous one.
    std::vector<std::pair<Seconds, std::string>> take() { return std::exchange(lines_, {}); }

  private:
    const RunLoop& runLoop_;
    std::vector<std::pair<Seconds, std::string>> lines_;
};

class AXEnablerServiceTest : public ::testing::Test {
  protected:
    // Installed in the constructor body, after every member, the service included, is built. Lines
    // printed from then on reach `output`.
    AXEnablerServiceTest() { env.platform.output = &output; }

    // The lines printed from now until `seconds` have passed.
    std::vector<std::pair<Seconds, std::string>> linesOver(Seconds seconds) {
        env.runLoop.advance(seconds);
        return output.take();
    }
    // Starts the service with the editor frontmost and opens a picker in it.
    void openPickerInRunningEditor() {
        // The editor is brought to the front before the service starts.
        switchTo(editor);
        enabler.start();
        ASSERT_TRUE(env.mode->activate("\\", "a"));
        // Drops the lines printed so far, so later checks see only what the test itself causes.
        lines();
    }
    void switchTo(SimApplication& app) {
        env.desktop.activate(app);
        env.runLoop.runUntilIdle();
    }
    std::vector<std::string> lines() {
        std::vector<std::string> texts;
        for (auto& line : output.take()) texts.push_back(line.second);
        return texts;
    }
    static std::vector<Seconds> times(const std::vector<std::pair<Seconds, std::string>>& lines) {
        std::vector<Seconds> all;
        for (const auto& line : lines) all.push_back(line.first);
        return all;
    }

    // Declared first because the output, both applications and the service are all built from it.
    testing::PickerEnvironment env;
    TimedOutput output{env.runLoop};
    SimTextEditor& editor = env.launch<SimTextEditor>("Editor", "com.example.Editor");
    SimApplication& notes = env.launch<SimApplication>("Notes", "com.example.Notes");
    AXEnablerService enabler{env.platform, env.settings, *env.mode};
};

// One line over five seconds shows no attempt follows a success; the one write stores true.
TEST_F(AXEnablerServiceTest, AnApplicationThatAnswersAtOnceIsEnabledOnce) {
    switchTo(editor);
    enabler.start();
    const auto lines = linesOver(5.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "AXEnablerService: enabled AX on com.example.Editor");
    EXPECT_EQ(editor.manualAccessibilityWrites(), 1);
    EXPECT_EQ(editor.manualAccessibilityValue(), AXObject(true));
}

// Attempts run at 0, 0.5 and 1.0; the third answers, one second after the first.
TEST_F(AXEnablerServiceTest, AnApplicationAnsweringOnTheThirdAttemptIsEnabledOneSecondLater) {
    editor.setManualAccessibility({Kind::answersFromAttempt, 3});
    enabler.enable(editor.runningApplication());
    const auto lines = linesOver(6.0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(times(lines), ElementsAre(0.0, 0.5, 1.0));
    EXPECT_EQ(lines[0].second, "AXEnablerService: failed to enable AX on com.example.Editor");
    EXPECT_EQ(lines[1].second, "AXEnablerService: failed to enable AX on com.example.Editor");
    EXPECT_EQ(lines[2].second, "AXEnablerService: enabled AX on com.example.Editor");
}

// Ten attempts, 0 to 4.5 seconds. Ten more seconds add no write, so the chain stops at ten.
TEST_F(AXEnablerServiceTest, AnApplicationThatNeverAnswersIsTriedTenTimesHalfASecondApart) {
    editor.setManualAccessibility({Kind::neverAnswers});
    enabler.enable(editor.runningApplication());
    const auto lines = linesOver(10.0);
    EXPECT_THAT(times(lines), ElementsAre(0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5));
    for (const auto& line : lines) {
        EXPECT_EQ(line.second, "AXEnablerService: failed to enable AX on com.example.Editor");
    }
    env.runLoop.advance(10.0);
    EXPECT_EQ(editor.manualAccessibilityWrites(), 10);
}

TEST_F(AXEnablerServiceTest, RetryRunsTheAttemptsLeftOfItsChain) {
    int attempts = 0;
    // The attempt never succeeds, since `attempts` never reaches 99 here, so only the limit stops
    // the chain.
    enabler.retry(4, 1, 0.25, [&] { return ++attempts == 99; });
    env.runLoop.advance(10.0);
    EXPECT_EQ(attempts, 3) << "attempts 1 to 3 of a limit of 4";
}

TEST_F(AXEnablerServiceTest, AnApplicationWithoutIdentifierIsReportedAsNil) {
    // An application without a bundle identifier is printed as "<nil>".
    SimApplication& anonymous = env.launch<SimApplication>("Anonymous", std::nullopt);
    enabler.enable(anonymous.runningApplication());
    EXPECT_THAT(lines(), ElementsAre("AXEnablerService: enabled AX on <nil>"));
}

TEST_F(AXEnablerServiceTest, ARoleThatIsNotTextIsAFailure) {
    // A role that is a number rather than a string makes the call return false and print a
    // failure.
    env.accessibility.accessible(notes).setValue(SimAccessible::applicationElement, "AXRole",
                                                 AXObject(1.0));
    EXPECT_FALSE(enabler.setManualAccessibility(notes.runningApplication()));
    EXPECT_THAT(lines(), ElementsAre("AXEnablerService: failed to enable AX on com.example.Notes"));
}

TEST_F(AXEnablerServiceTest, SwitchingApplicationsClosesThePickerBeforeEnabling) {
    openPickerInRunningEditor();

    std::vector<bool> pickerOpenAtRoleRead;
    // Records whether the picker was open each time Notes' role is read. A single false shows the
    // role is read once, after the picker closed.
    env.accessibility.accessible(notes).setGetter(
        SimAccessible::applicationElement, "AXRole", [&]() -> SimAccessible::Answer {
            pickerOpenAtRoleRead.push_back(env.mode->active());
            return AXObject("AXApplication");
        });
    switchTo(notes);
    EXPECT_FALSE(env.mode->active());
    EXPECT_THAT(pickerOpenAtRoleRead, ElementsAre(false));
    EXPECT_THAT(lines(), ElementsAre("AXEnablerService: enabled AX on com.example.Notes"));
}

TEST_F(AXEnablerServiceTest, ADisabledApplicationClosesThePickerButIsNotEnabled) {
    openPickerInRunningEditor();
    // A disabled application closes the picker but gets no attempt and no line. Switching back
    // shows the editor is still enabled normally.
    env.disableApplication(notes);
    switchTo(notes);
    EXPECT_FALSE(env.mode->active());
    EXPECT_THAT(lines(), IsEmpty());

    switchTo(editor);
    EXPECT_THAT(lines(), ElementsAre("AXEnablerService: enabled AX on com.example.Editor"));
}

TEST_F(AXEnablerServiceTest, QuillopsOwnActivationIsHandledLikeAnyOther) {
    auto& quillop = env.desktop.launch(std::make_unique<SimApplication>(SimApplication::Identity{
        env.platform.mainBundle->path(), "org.example.Quillop", "Quillop"}));
    enabler.start();
    switchTo(quillop);
    EXPECT_THAT(lines(), ElementsAre("AXEnablerService: enabled AX on org.example.Quillop"));
    env.disableApplication(quillop);
    // Activated without running the loop, so Notes' activation and Quillop's are handled in the
    // same idle run. Only Notes prints, because Quillop is now disabled.
    env.desktop.activate(notes);
    switchTo(quillop);
    EXPECT_THAT(lines(), ElementsAre("AXEnablerService: enabled AX on com.example.Notes"));
}

// The editor is tried at 0, 0.5, 1.0, 1.5 and 2.0, which is five writes by 2.25. The slow
// application is tried at 0.25 and at 0.75, where it answers: two writes. The short-lived service
// writes once before it ends, so its chain adds nothing after that.
TEST_F(AXEnablerServiceTest, RetryChainsRunIndependentlyAndEndWithTheService) {
    editor.setManualAccessibility({Kind::neverAnswers});
    SimTextEditor& slow = env.launch<SimTextEditor>("Slow", "com.example.Slow");
    slow.setManualAccessibility({Kind::answersFromAttempt, 2});
    enabler.enable(editor.runningApplication());
    env.runLoop.advance(0.25);
    enabler.enable(slow.runningApplication());
    env.runLoop.advance(2.0);
    EXPECT_EQ(slow.manualAccessibilityWrites(), 2);
    EXPECT_EQ(editor.manualAccessibilityWrites(), 5);

    {
        AXEnablerService shortLived{env.platform, env.settings, *env.mode};
        shortLived.enable(editor.runningApplication());
    }
    env.runLoop.advance(10.0);
    EXPECT_EQ(editor.manualAccessibilityWrites(), 11) << "10 of the first chain, 1 of the second";
}

}  // namespace
}  // namespace quillop
