#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace quillop {

class AppDelegate;
class PickerViewFactory;
class SettingsContent;
class SettingsWindow;
class UpdaterController;
struct SharedParts;

// The application object: makes the one AppDelegate and the settings window, whose content the
// factory makes, and answers the platform's application messages with them. Main thread only;
// the platform must outlive it.
class QuillopApp {
  public:
    using SettingsContentFactory = std::function<std::unique_ptr<QWidget>()>;

    // `pickerViews` makes the picker's content; it must outlive the app. Without
    // `settingsContent` the settings window shows the settings view on its General tab.
    QuillopApp(const Platform& platform, SettingsContentFactory settingsContent,
               PickerViewFactory& pickerViews);
    ~QuillopApp();
    QuillopApp(const QuillopApp&) = delete;
    QuillopApp& operator=(const QuillopApp&) = delete;

    // The launch is finished: the delegate takes over.
    void launch();
    // The user reopens the running application.
    void reopen();

    AppDelegate& appDelegate() const { return *appDelegate_; }
    SharedParts& parts() const { return *parts_; }
    SettingsWindow& settingsWindow() const { return *settingsWindow_; }
    // How the settings reach the update controller; null before set-up has made it.
    std::function<UpdaterController*()> updaterControllerAccessor() const;

  private:
    void windowClosed();
    bool hasVisibleWindows() const;

    const Platform& platform_;
    std::unique_ptr<SharedParts> parts_;
    std::unique_ptr<AppDelegate> appDelegate_;
    std::unique_ptr<SettingsContent> settingsContent_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
};

}  // namespace quillop
