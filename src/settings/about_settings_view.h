#pragma once

#include <QPixmap>
#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

namespace quillop {

struct SettingsEnvironment;

// The About tab: the icon beside the name, the version, the credit line, and the feedback,
// profile and update-check buttons.
class AboutSettingsView : public QWidget {
  public:
    static constexpr const char* feedbackAddress = "mailto:feedback@quillop.app";
    static constexpr const char* profileAddress = "https://twitter.com/quillopapp";

    AboutSettingsView(const SettingsEnvironment& environment, const QPixmap& appIcon,
                      QWidget* parent = nullptr);

    // Opens `address` with the desktop's handler for its scheme; an address that does not
    // parse opens nothing.
    void openLink(const std::string& address);
    // Looks for an update now, whatever the automatic-checks setting says.
    void checkForUpdates();

    QLabel* icon() const { return icon_; }
    QLabel* name() const { return name_; }
    QLabel* version() const { return version_; }
    QLabel* credit() const { return credit_; }
    QPushButton* feedbackButton() const { return feedback_; }
    QPushButton* twitterButton() const { return twitter_; }
    QPushButton* checkForUpdatesButton() const { return checkForUpdates_; }

  private:
    const SettingsEnvironment& environment_;
    QLabel* icon_;
    QLabel* name_;
    QLabel* version_;
    QLabel* credit_;
    QPushButton* feedback_;
    QPushButton* twitter_;
    QPushButton* checkForUpdates_;
};

}  // namespace quillop
