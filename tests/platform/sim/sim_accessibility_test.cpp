/*
 * Tests SimAccessibility, the simulated accessibility API, using the SimEditorDesktop fixture with
 * its text editor plus plain applications launched from a bundle made for the test. An element is
 * an AXUIElement value that pairs a process identifier with a handle in that process's
 * SimAccessible tree. The tests read attributes one at a time, several at once and with a
 * parameter, write attributes, and check the error each call returns. Timing is virtual: response
 * delays and messaging timeouts add up in secondsWaited instead of passing real time. A
 * parameterised suite sends the AXManualAccessibility write through four configured behaviours and
 * checks the write error, the role read that follows, and the number of writes recorded.
 */
#include "platform/sim/sim_accessibility.h"

#include <gtest/gtest.h>

#include "sim_editor_desktop.h"

namespace quillop {
namespace {

using Kind = SimAccessible::ManualAccessibility::Kind;

// Mixing in SimEditorDesktop gives every test the editor desktop; launchPlain adds a second, plain
// application on demand.
class SimAccessibilityTest : public ::testing::Test, protected testing::SimEditorDesktop {
  protected:
    // Makes a Notes bundle in the desktop's directory, launches a plain SimApplication from it,
    // and returns the reference that launch gives back.
    SimApplication& launchPlain() {
        const auto path = desktop.makeBundle({"Notes.app", "Notes", "com.example.Notes"});
        return desktop.launch(std::make_unique<SimApplication>(
            SimApplication::Identity{path, "com.example.Notes", "Notes"}));
    }
};

TEST_F(SimAccessibilityTest, SystemWideFocusedElementIsTheFrontmostApplicationsFocusedElement) {
    const AXUIElement systemWide = accessibility.createSystemWide();
    // No application has been activated yet, so there is no frontmost one and the system-wide
    // focus read fails with noValue.
    EXPECT_EQ(accessibility.copyAttributeValue(systemWide, "AXFocusedUIElement").error,
              AXError::noValue);

    desktop.activate(editor);
    const auto focused = accessibility.copyAttributeValue(systemWide, "AXFocusedUIElement");
    ASSERT_EQ(focused.error, AXError::success);
    // Elements compare by value, so one built from the editor's pid and its text area handle
    // equals the element the read returned.
    const AXUIElement expected(editor.processIdentifier(), editor.textAreaElement());
    EXPECT_EQ(*focused.value->getIf<AXUIElement>(), expected);

    // The same element reached through the application element is equal to it.
    const AXUIElement app = accessibility.createApplication(editor.processIdentifier());
    const auto viaApp = accessibility.copyAttributeValue(app, "AXFocusedUIElement");
    EXPECT_EQ(*viaApp.value->getIf<AXUIElement>(), expected);
    // A different handle in the same process gives an element that is not equal.
    EXPECT_NE(expected, AXUIElement(editor.processIdentifier(), editor.windowElement()));
}

TEST_F(SimAccessibilityTest, ParentChainEndsAtAnApplicationElementWithoutFrame) {
    const std::int32_t pid = editor.processIdentifier();
    AXUIElement element(pid, editor.textAreaElement());
    std::vector<std::string> roles;
    // The walk follows AXParent for at most ten steps and stops at the first failed read; here the
    // fourth element, the application, has no parent, so four roles are collected.
    for (int step = 0; step < 10; ++step) {
        roles.push_back(
            *accessibility.copyAttributeValue(element, "AXRole").value->getIf<std::string>());
        const auto parent = accessibility.copyAttributeValue(element, "AXParent");
        if (parent.error != AXError::success) break;
        element = *parent.value->getIf<AXUIElement>();
    }
    EXPECT_EQ(roles, (std::vector<std::string>{"AXTextArea", "AXScrollArea", "AXWindow",
                                               "AXApplication"}));

    // With the stop flag false, each unsupported attribute gets an AXValue wrapping its error in
    // its own slot, and the call as a whole succeeds.
    const auto values = accessibility.copyMultipleAttributeValues(
        accessibility.createApplication(pid), {"AXRole", "AXPosition", "AXSize"}, false);
    ASSERT_EQ(values.error, AXError::success);
    EXPECT_EQ((*values.values)[0], AXObject("AXApplication"));
    EXPECT_EQ((*values.values)[1], AXObject(AXValue::create(AXError::attributeUnsupported)));
    EXPECT_EQ((*values.values)[2], AXObject(AXValue::create(AXError::attributeUnsupported)));

    // With the stop flag true, the first unsupported attribute fails the whole call and no values
    // are returned.
    const auto stopping = accessibility.copyMultipleAttributeValues(
        accessibility.createApplication(pid), {"AXRole", "AXPosition"}, true);
    EXPECT_EQ(stopping.error, AXError::attributeUnsupported);
    EXPECT_FALSE(stopping.values);
}

TEST_F(SimAccessibilityTest, RemovedElementsAndUnknownProcessesAreInvalid) {
    const AXUIElement window(editor.processIdentifier(), editor.windowElement());
    // Removing the window handle makes the element built for it earlier invalid.
    editor.removeElement(editor.windowElement());
    EXPECT_EQ(accessibility.copyAttributeValue(window, "AXRole").error, AXError::invalidUIElement);
    EXPECT_EQ(
        accessibility.copyAttributeValue(accessibility.createApplication(4242), "AXRole").error,
        AXError::invalidUIElement);
}

TEST_F(SimAccessibilityTest, SlowApplicationFailsOnlyOnceTheTimeoutIsShorterThanItsAnswer) {
    desktop.activate(editor);
    // Every answered call adds the one-second response delay to secondsWaited; under the default
    // timeout the first read succeeds and the total is exactly 1.0.
    editor.setResponseDelay(1.0);
    const AXUIElement app = accessibility.createApplication(editor.processIdentifier());
    const AXUIElement systemWide = accessibility.createSystemWide();

    EXPECT_EQ(accessibility.copyAttributeValue(app, "AXFocusedWindow").error, AXError::success);
    EXPECT_DOUBLE_EQ(accessibility.secondsWaited(), 1.0);

    // A 0.1 timeout on the system-wide element is shorter than the 1.0 delay, so the reads after
    // it fail with cannotComplete.
    EXPECT_EQ(accessibility.setMessagingTimeout(systemWide, 0.1f), AXError::success);
    EXPECT_EQ(accessibility.copyAttributeValue(app, "AXFocusedWindow").error,
              AXError::cannotComplete);
    EXPECT_EQ(accessibility.copyAttributeValue(systemWide, "AXFocusedUIElement").error,
              AXError::cannotComplete);
    // Traced: 1.0 from the first read plus 0.1 for each of the two failed reads gives 1.2, so a
    // timed-out call waits only the timeout, not the full delay.
    EXPECT_NEAR(accessibility.secondsWaited(), 1.2, 1e-6);

    // A time-out of the application's own element takes precedence; zero restores the default.
    EXPECT_EQ(accessibility.setMessagingTimeout(app, 2.0f), AXError::success);
    // The application's own 2.0 timeout exceeds the 1.0 delay, so this read succeeds even though
    // the system-wide timeout is still 0.1.
    EXPECT_EQ(accessibility.copyAttributeValue(app, "AXFocusedWindow").error, AXError::success);
    EXPECT_EQ(accessibility.setMessagingTimeout(systemWide, 0), AXError::success);
    EXPECT_EQ(accessibility.setMessagingTimeout(app, 0), AXError::success);
    // Once both timeouts are reset to zero, timeoutFor reports defaultTimeout for this pid.
    EXPECT_DOUBLE_EQ(accessibility.timeoutFor(editor.processIdentifier()),
                     SimAccessibility::defaultTimeout);
    // A negative timeout is rejected with illegalArgument.
    EXPECT_EQ(accessibility.setMessagingTimeout(app, -1), AXError::illegalArgument);
}

// One parameterised case: the configured behaviour, plus, for each write attempt, the expected
// write error and the expected error of the role read that follows; roleErrors must be at least as
// long as writeErrors, because the test indexes it by attempt.
struct ManualCase {
    const char* name;
    SimAccessible::ManualAccessibility behaviour;
    std::vector<AXError> writeErrors;  // one per attempt
    std::vector<AXError> roleErrors;   // the role read after each attempt
};

// Lets gtest print a case by its name instead of dumping the bytes of the struct.
void PrintTo(const ManualCase& c, std::ostream* os) { *os << c.name; }

class ManualAccessibilityTest : public SimAccessibilityTest,
                                public ::testing::WithParamInterface<ManualCase> {};

TEST_P(ManualAccessibilityTest, AnswersAsConfigured) {
    const ManualCase& c = GetParam();
    SimApplication& app = launchPlain();
    SimAccessible& tree = accessibility.accessible(app);
    tree.setManualAccessibility(c.behaviour);
    const AXUIElement element = accessibility.createApplication(app.processIdentifier());
    // Each attempt writes true and then reads the role, so the role read shows whether the
    // application answers after that attempt.
    for (std::size_t attempt = 0; attempt < c.writeErrors.size(); ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(accessibility.setAttributeValue(element, "AXManualAccessibility", true),
                  c.writeErrors[attempt]);
        const auto role = accessibility.copyAttributeValue(element, "AXRole");
        EXPECT_EQ(role.error, c.roleErrors[attempt]);
        if (role.error == AXError::success) {
            EXPECT_EQ(*role.value, AXObject("AXApplication"));
            // When the read succeeds, the written true is also the value the tree stores.
            EXPECT_EQ(tree.manualAccessibilityValue(), AXObject(true));
        }
    }
    // Every attempt counts as a write, whether it succeeded, timed out or failed.
    EXPECT_EQ(tree.manualAccessibilityWrites(), static_cast<int>(c.writeErrors.size()));
}

// Short names keep the case table readable; cannotComplete is what a timed-out request returns, as
// the timeout test shows.
constexpr AXError ok = AXError::success;
constexpr AXError late = AXError::cannotComplete;

INSTANTIATE_TEST_SUITE_P(
    Behaviours, ManualAccessibilityTest,
    ::testing::Values(
        ManualCase{"answers", {Kind::answers, 1, AXError::failure}, {ok, ok}, {ok, ok}},
        ManualCase{"third",
                   {Kind::answersFromAttempt, 3, AXError::failure},
                   {late, late, ok, ok},
                   {late, late, ok, ok}},
        ManualCase{"never",
                   {Kind::neverAnswers, 1, AXError::failure},
                   {late, late, late},
                   {late, late, late}},
        ManualCase{"fails",
                   {Kind::fails, 1, AXError::apiDisabled},
                   {AXError::apiDisabled, AXError::apiDisabled},
                   {AXError::apiDisabled, AXError::apiDisabled}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimAccessibilityTest, UnansweredRequestsWaitTheWholeTimeout) {
    SimApplication& app = launchPlain();
    accessibility.accessible(app).setManualAccessibility({Kind::neverAnswers, 1, {}});
    // With a 0.5 system-wide timeout, a request that is never answered waits the whole timeout, so
    // secondsWaited comes to exactly 0.5.
    accessibility.setMessagingTimeout(accessibility.createSystemWide(), 0.5f);
    accessibility.copyAttributeValue(accessibility.createApplication(app.processIdentifier()),
                                     "AXRole");
    EXPECT_DOUBLE_EQ(accessibility.secondsWaited(), 0.5);
}

TEST_F(SimAccessibilityTest, TrustCheckPromptsOnlyWhenAskedAndNotTrusted) {
    // The process is trusted by default, so asking to prompt does not count a prompt.
    EXPECT_TRUE(accessibility.isProcessTrusted(true));
    EXPECT_EQ(accessibility.promptCount(), 0);
    accessibility.setTrusted(false);
    EXPECT_FALSE(accessibility.isProcessTrusted(false));
    EXPECT_EQ(accessibility.promptCount(), 0);
    // A prompt is counted only when the process is untrusted and a prompt is requested.
    EXPECT_FALSE(accessibility.isProcessTrusted(true));
    EXPECT_EQ(accessibility.promptCount(), 1);
}

TEST_F(SimAccessibilityTest, ConfiguredFailuresOverrideValues) {
    const AXUIElement text(editor.processIdentifier(), editor.textAreaElement());
    // A configured failure makes the parameterised read fail even though the text area would
    // otherwise answer it.
    editor.setFailure(editor.textAreaElement(), "AXBoundsForRange", AXError::failure);
    EXPECT_EQ(
        accessibility
            .copyParameterizedAttributeValue(text, "AXBoundsForRange", AXValue::create(Range{0, 0}))
            .error,
        AXError::failure);
    // With success configured for the same attribute, the read succeeds again.
    editor.setFailure(editor.textAreaElement(), "AXBoundsForRange", AXError::success);
    EXPECT_EQ(
        accessibility
            .copyParameterizedAttributeValue(text, "AXBoundsForRange", AXValue::create(Range{0, 0}))
            .error,
        AXError::success);
    // Writing AXValue on the text area is expected to be unsupported.
    EXPECT_EQ(accessibility.setAttributeValue(text, "AXValue", "x"), AXError::attributeUnsupported);
}

}  // namespace
}  // namespace quillop
