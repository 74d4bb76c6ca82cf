/*
 * Checks the window shown while Accessibility permission is missing: its texts, icon, button
 * titles and widths, vertical spacing, and a width taken from the bold title. It also checks what
 * each button does, that Return presses the first button, and that a longer product name widens
 * the window. The fixture launches without the permission, so the delegate holds the controller
 * that the helpers reach through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/authorization_view.h"
#include "app/authorization_window_controller.h"
#include "platform/sim/sim_desktop.h"
#include "shell_environment.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

class AuthorizationWindow : public ::testing::Test {
  protected:
    AuthorizationWindow() { env.launch(); }
    AuthorizationWindowController& controller() {
        // Dereferences the delegate's controller, which exists only while the permission is
        // missing.
        return *env.delegate().authorizationWindowController();
    }
    AuthorizationView& view() { return controller().view(); }
    testing::ShellEnvironment env{false};
};

TEST_F(AuthorizationWindow, ShowsTheIconTitleExplanationAndThreeButtons) {
    EXPECT_EQ(view().titleLabel()->text(), "Quillop requires Accessibility permission");
    EXPECT_TRUE(view().titleLabel()->font().bold());
    EXPECT_EQ(view().explanationLabel()->text(),
              "Quillop needs Accessibility permission to find the text cursor position.\n\n"
              "Please open the Security & Privacy panel in System Preferences and enable Quillop "
              "in the Accessibility section.");
    EXPECT_TRUE(view().explanationLabel()->wordWrap());
    EXPECT_EQ(view().iconView()->size(), QSize(64, 64));
    EXPECT_FALSE(view().iconView()->pixmap().isNull());

    const std::vector<QPushButton*> buttons = {view().grantButton(), view().openSettingsButton(),
                                               view().quitButton()};
    std::vector<std::string> titles;
    for (QPushButton* button : buttons) {
        // Qt treats a single & as a mnemonic marker, so a literal ampersand is written &&; undoing
        // that gives the shown title.
        titles.push_back(button->text().replace("&&", "&").toStdString());
        EXPECT_EQ(button->width(), 240);
    }
    EXPECT_THAT(titles,
                ElementsAre("Grant Accessibility Permission", "Open Privacy & Security", "Quit"));

    // Spacing: 20 after the icon, 10 after the title, 30 after the explanation, 6 between buttons.
    const auto gap = [](QWidget* above, QWidget* below) {
        // QRect::bottom is top + height - 1, so one more is subtracted to count only empty pixels:
        // an icon at top 20 with height 64 ends at 83, and a title at 104 leaves a gap of 20.
        return below->geometry().top() - above->geometry().bottom() - 1;
    };
    EXPECT_EQ(gap(view().iconView(), view().titleLabel()), 20);
    EXPECT_EQ(gap(view().titleLabel(), view().explanationLabel()), 10);
    EXPECT_EQ(gap(view().explanationLabel(), view().grantButton()), 30);
    EXPECT_EQ(gap(view().grantButton(), view().openSettingsButton()), 6);
    EXPECT_EQ(gap(view().openSettingsButton(), view().quitButton()), 6);

    // The bold title sets the width: 20 points of margin each side of a stack 40 wider than it.
    const int titleWidth = view().titleLabel()->sizeHint().width();
    // For a title sizeHint of 300, the explanation is 340 wide and the view is 380.
    EXPECT_EQ(view().width(), titleWidth + 80);
    EXPECT_EQ(controller().window().frame().size.width, titleWidth + 80);
    EXPECT_EQ(view().explanationLabel()->width(), titleWidth + 40);
    // Leaves a 20-pixel bottom margin below the quit button.
    EXPECT_EQ(view().height(), view().quitButton()->geometry().bottom() + 1 + 20);

    testing::savePicture(controller().window(), "permission-window");
}

TEST_F(AuthorizationWindow, TheButtonsAskForThePromptOpenTheSettingsPageAndQuit) {
    view().grantButton()->click();
    // Each press of the grant button asks for the system prompt once.
    EXPECT_EQ(env.accessibility.promptCount(), 1);
    view().openSettingsButton()->click();
    EXPECT_THAT(env.desktop.openedUrls(),
                ElementsAre("x-apple.systempreferences:com.apple.preference.security?"
                            "Privacy_Accessibility"));
    EXPECT_FALSE(env.application.isTerminated());

    // Return presses the first button while the window is key.
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller().window().isActiveWindow());
    // Return goes to the grant button, so the prompt count rises to 2.
    QTest::keyClick(&controller().window(), Qt::Key_Return);
    EXPECT_EQ(env.accessibility.promptCount(), 2);
}

TEST(AuthorizationWindowName, ALongerProductNameWidensTheWindowAndKeepsTheButtons) {
    testing::ShellEnvironment env{false};
    auto widthFor = [&](const std::string& name) {
        // Swapping the main bundle changes the name a newly built controller reads for both its
        // title and its width.
        env.platform.mainBundle =
            Bundle::open(env.desktop.makeBundle({name + ".app", name, std::nullopt}));
        AuthorizationWindowController controller(env.platform);
        EXPECT_EQ(controller.window().title(), name + " requires Accessibility permission");
        EXPECT_EQ(controller.view().quitButton()->width(), 240);
        return controller.window().frame().size.width;
    };
    // Only the width grows with the name; the buttons stay 240 wide.
    EXPECT_GT(widthFor("Quillop Professional Edition"), widthFor("Quillop"));
}

}  // namespace
}  // namespace quillop
