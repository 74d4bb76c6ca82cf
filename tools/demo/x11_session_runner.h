#pragma once

#include <QProcess>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/values/settings_keys.h"
#include "platform/preferences_store.h"
#include "report.h"
#include "session_script.h"
#include "x11_screen.h"

namespace quillop::demo {

// Replays a session on the test desktop's X server under a QGuiApplication: the real `quillop`
// in a home of its own, the project's GTK text view as the editor, keys and clicks through
// XTest, pictures of the whole X screen. Steps that need what this desktop lacks (another
// application, a browser, Quillop's controls by name, the status menu) are listed as skipped,
// with the rest of their section.
class X11SessionRunner {
  public:
    struct Programs {
        std::filesystem::path quillop;
        std::filesystem::path editorScript;  // the GTK text view, run by /usr/bin/python3
    };
    X11SessionRunner(std::string title, const std::filesystem::path& outputDirectory,
                     Programs programs, std::ostream& out);
    ~X11SessionRunner();

    // Runs every step; stops at the first that fails. 0 when all held, 1 otherwise.
    int run(const Script& script);
    int stepsPassed() const { return passed_; }
    int stepsSkipped() const { return skipped_; }

  private:
    struct Outcome {
        std::optional<std::string> problem;
        std::optional<std::string> skipped;  // why the step was not replayed
    };
    Outcome perform(const Step& step);
    std::optional<std::string> launchEditor(const std::string& name);
    std::optional<std::string> startQuillop();
    std::optional<std::string> focusEditor();
    std::optional<std::string> replaceText(const std::string& text);
    std::optional<std::string> screenshot(const Step& step);
    std::optional<std::string> expectText(const std::string& text);
    std::optional<std::string> expectWindow(const std::string& title, bool shown);

    // Keeps what Quillop printed; the editor's text and caret from its state file.
    void readQuillop();
    std::string editorText() const;
    long editorCaret() const;
    // Quillop's windows that were not there once it had started: the picker's.
    std::vector<ScreenWindow> pickerWindows() const;
    bool pickerOpen() const { return !pickerWindows().empty(); }
    // Runs the event loop for `milliseconds`, reading Quillop's output meanwhile.
    void runFor(int milliseconds);
    // Waits until the editor and Quillop have handled what the X server sent them so far.
    void catchUp();
    // Waits until they have taken in what a step did: they have caught up and the screen shows
    // what it goes on showing.
    void settle();
    // Waits until the screen stops changing.
    void waitForStillScreen();
    void say(const std::string& text);
    void printState();

    std::string title_;
    std::filesystem::path outputDirectory_;
    std::filesystem::path home_;
    Programs programs_;
    std::ostream& out_;
    X11Screen screen_;
    std::unique_ptr<PreferencesStore> preferences_;
    std::unique_ptr<SettingsKeys> settings_;
    QProcess quillop_;
    QProcess editor_;
    std::string editorName_;
    std::filesystem::path editorState_;
    unsigned long editorWindow_ = 0;
    std::vector<unsigned long> startWindows_;
    std::string pendingOutput_;
    std::string pendingLog_;
    std::vector<std::string> printedThisStep_;
    std::vector<std::string> quillopPrinted_;
    std::vector<ReportEntry> report_;
    int passed_ = 0;
    int skipped_ = 0;
    std::string failure_;
};

}  // namespace quillop::demo
