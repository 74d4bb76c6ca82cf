#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "demo_desktop.h"
#include "report.h"
#include "screen_picture.h"
#include "session_script.h"
#include "window_stack.h"

namespace quillop {
class SimApplication;
class SimBrowser;
class SimTextEditor;
}  // namespace quillop

namespace quillop::demo {

// Replays a session on the simulated desktop under a QApplication: prints each step, what
// Quillop printed, the frontmost editor's text with its caret and the windows on screen; writes
// the screenshots and index.html into `outputDirectory`.
class SessionRunner {
  public:
    SessionRunner(std::string title, const std::filesystem::path& outputDirectory,
                  const Bundle& mainBundle, std::ostream& out);
    ~SessionRunner();

    // Runs every step; stops at the first that fails. 0 when all held, 1 otherwise.
    int run(const Script& script);

    int stepsPassed() const { return passed_; }
    // The failed step's line and what differed; empty when none failed.
    const std::string& failure() const { return failure_; }

  private:
    struct App {
        SimApplication* app = nullptr;
        SimTextEditor* editor = nullptr;  // for editors and browsers
        SimBrowser* browser = nullptr;
        std::string name;
    };

    // Runs one step; a message saying what went wrong when it did not hold.
    std::optional<std::string> perform(const Step& step);
    std::optional<std::string> launch(const Step& step);
    std::optional<std::string> setting(const Step& step);
    std::optional<std::string> clickAt(Point point);
    std::optional<std::string> openStatusMenu(bool option);
    // A click while the status menu is open: it chooses the item there, or closes the menu.
    std::optional<std::string> clickInStatusMenu(Point point);
    std::vector<std::string> statusMenuTitles() const;
    std::optional<std::string> clickControl(const std::string& name);
    // Clicks `button` where a person would; fails when the button took no press there.
    std::optional<std::string> clickButton(QAbstractButton& button);
    // Clicks the recorder field of the toggle shortcut or the trigger key in the settings
    // window, then presses `key` into it.
    std::optional<std::string> record(bool toggle, const KeyPress& key);
    std::optional<std::string> screenshot(const Step& step);
    // Writes NAME.png of the screen (or of `region` of it) for the current step, with a close-up
    // NAME-picker.png of the picker beside a whole-screen picture while the picker is open.
    std::optional<std::string> picture(const std::string& name, const std::optional<Rect>& region);
    // The picker's popover with its anchor, in top-left screen coordinates; none while closed.
    std::optional<QRect> pickerFrame() const;
    // Pictures the screen for the section that ends, when it took no picture of its own.
    void pictureSectionEnd();
    std::optional<std::string> expectWindow(const std::string& title, bool shown) const;

    // Lets Quillop handle what the step caused: due timers and blocks, Qt's events.
    void settle();
    void say(const std::string& text);
    void printState(const Step& step);
    App* frontmost();
    App* find(const std::string& name);
    std::string describeWindow(QWidget* window) const;
    std::vector<std::string> windowTitles() const;
    Scene scene();

    std::string title_;
    std::filesystem::path outputDirectory_;
    std::ostream& out_;
    std::unique_ptr<DemoDesktop> desktop_;
    std::unique_ptr<WindowStack> windows_;
    std::vector<App> apps_;
    std::vector<SimApplication*> activationOrder_;  // back to front
    std::unique_ptr<Subscription> activations_;
    std::vector<std::string> printedThisStep_;
    std::vector<std::string> quillopPrinted_;  // Quillop's lines of the last action
    std::vector<ReportEntry> report_;
    bool statusMenuOpen_ = false;
    bool sectionPictured_ = true;  // the current section has a picture
    int sectionLine_ = 0;
    int passed_ = 0;
    std::string failure_;
};

}  // namespace quillop::demo
