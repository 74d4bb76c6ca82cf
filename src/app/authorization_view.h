#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

namespace quillop {

struct Platform;

// The content of the permission window: the application icon, a bold title, the explanation and
// three buttons (ask for the permission, open the settings page, quit). Return presses the first.
// Its size follows its content: the title line sets the width.
class AuthorizationView final : public QWidget {
  public:
    static constexpr int iconSide = 64;
    static constexpr int buttonWidth = 240;
    static constexpr int stackInset =
        40;  // stack width over the title's, view width over the stack's
    // The address of the Accessibility list in the desktop's privacy settings.
    static constexpr const char* privacySettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    explicit AuthorizationView(const Platform& platform);

    // Asks the desktop to show its own permission prompt; the answer is not used.
    void showAXPrompt();
    // Opens the Accessibility list of the desktop's privacy settings.
    void openSystemPrefs();

    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }
    QLabel* iconView() const { return icon_; }
    QPushButton* grantButton() const { return grant_; }
    QPushButton* openSettingsButton() const { return openSettings_; }
    QPushButton* quitButton() const { return quit_; }

  private:
    const Platform& platform_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* explanation_;
    QPushButton* grant_;
    QPushButton* openSettings_;
    QPushButton* quit_;
};

// "<name> requires Accessibility permission".
std::string authorizationTitle(const std::string& appName);

}  // namespace quillop
