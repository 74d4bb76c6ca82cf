// Replays a user session on the simulated desktop: the trigger in a text editor, the picker at
// its caret, closing it, the double trigger, skin tones, application switches, the debug
// overlay and both kinds of exception. Prints every step and writes screenshots.

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/floating_panel.h"
#include "demo_desktop.h"
#include "platform/qt/qt_popover.h"
#include "platform/sim/sim_browser.h"
#include "platform/sim/sim_text_editor.h"

namespace fs = std::filesystem;
using namespace quillop;

namespace {

// Drives the demo desktop through a fixed script, printing each step and gathering picker-state
// mismatches instead of stopping at them.
class Session {
  public:
    // The application's settings go in the "session" folder under the output directory, which main
    // empties first.
    Session(const fs::path& outputDirectory, const Bundle& mainBundle)
        : outputDirectory_(outputDirectory), demo_(outputDirectory / "session", mainBundle) {}

    int run();

  private:
    // Keeps the step's text for failure messages; the leading newline sets each step apart in the
    // output.
    void step(const std::string& text) {
        lastStep_ = text;
        demo_.output.line("\n== " + text);
    }
    // Indented two spaces so details sit under their step.
    void say(const std::string& text) { demo_.output.line("  " + text); }
    void type(const std::string& text);
    // Prints the picker's state; a state other than `expectOpen` fails the session.
    void showPicker(bool expectOpen);
    void showResults(const std::string& query, std::size_t count);
    void showEditor(const SimTextEditor& editor);
    void screenshot(QWidget* window, const std::string& name);

    fs::path outputDirectory_;
    demo::DemoDesktop demo_;
    std::string lastStep_;
    std::vector<std::string> failures_;
};

// For example, origin (10, 20) with size 300 by 40 gives "(10, 20, 300 x 40)".
std::string describe(const Rect& rect) {
    std::ostringstream text;
    text << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << " x "
         << rect.size.height << ")";
    return text.str();
}

void Session::type(const std::string& text) {
    say("typing \"" + text + "\" into " +
        demo_.sim.desktop.frontmostApplication()->localizedName.value_or("?"));
    demo_.sim.keyboard.type(text);
    demo_.sim.runLoop.runUntilIdle();
    // Runs the simulated run loop dry, then lets Qt handle whatever events that posted, so the
    // next report sees the settled state.
    QCoreApplication::processEvents();
}

void Session::showPicker(bool expectOpen) {
    Mode& mode = *demo_.mode;
    // A mismatch is recorded with the last step's text, and the actual state is still printed
    // below.
    if (mode.active() != expectOpen) {
        failures_.push_back(std::string("the picker should be ") +
                            (expectOpen ? "open" : "closed") + " after: " + lastStep_);
    }
    if (!mode.active()) {
        say("picker: closed");
        return;
    }
    say("picker: open over " + mode.frontmostApp()->localizedName.value_or("?") + ", anchor " +
        describe(mode.inputPanel()->frame()) + ", popover " +
        describe(mode.inputPopover()->frame()));
}

void Session::showResults(const std::string& query, std::size_t count) {
    const auto results = demo_.catalogue->search(query);
    std::string line = "search \"" + query + "\": " + std::to_string(results.size()) + " results;";
    // Lists at most `count` results but reports the full total, for example "search "pizza": 5
    // results; A a, B b, C c".
    for (std::size_t i = 0; i < results.size() && i < count; ++i) {
        line += (i ? ", " : " ") + results[i]->value + " " + results[i]->name;
    }
    say(line);
}

void Session::showEditor(const SimTextEditor& editor) {
    say("editor text: \"" + editor.text() + "\"");
}

void Session::screenshot(QWidget* window, const std::string& name) {
    // A panel that has not been made gives null, and the picture is then skipped without a line.
    if (!window) return;
    const fs::path path = outputDirectory_ / name;
    // The ".png" ending picks the format; when saving fails, nothing is printed.
    if (window->grab().save(QString::fromStdString(path.string())))
        say("screenshot: " + path.string());
}

int Session::run() {
    step("Start: build the emoji catalogue and start the trigger detection");
    // Ends with status 1 before any application is launched when the catalogue cannot be prepared.
    if (!demo_.catalogue->prepare()) return 1;
    say("catalogue: " + std::to_string(demo_.catalogue->emojiGroups().size()) + " emoji groups");

    auto& editor = demo_.sim.launch<SimTextEditor>("TextEdit", "com.apple.TextEdit");
    auto& notes = demo_.sim.launch<SimApplication>("Notes", "com.apple.Notes");
    auto& browser =
        demo_.sim.launch<SimBrowser>("Safari", "com.apple.Safari", SimBrowser::Family::safari);
    demo_.sim.scripts.addApplication(browser);
    browser.show("https://news.example.com/today");
    editor.setText("Thanks for the ");
    // The editor is made frontmost last, so the first typing goes to it.
    demo_.sim.switchTo(editor);

    demo_.triggerMonitor->start(demo_.settings.triggerKey().get());
    demo_.enabler->start();
    // The handle is kept on the website part, so the desktop's destructor can invalidate the
    // repeating check.
    demo_.website->timer =
        demo_.sim.runLoop.scheduleRepeating(0.3, [this] { demo_.website->checkAsync(); });
    say("trigger key: \"" + demo_.settings.triggerKey().get() + "\"");

    step("Type the trigger and a name in the editor");
    type("\\p");
    showPicker(true);
    screenshot(demo_.mode->inputPopover() ? demo_.mode->inputPopover()->window() : nullptr,
               "popover.png");
    // Completes the query typed after the trigger as "pizza", the text then searched for directly.
    type("izza");
    showEditor(editor);
    showResults("pizza", 3);

    step("Click outside the picker");
    demo_.sim.mouse.click({40, 40});
    QCoreApplication::processEvents();
    showPicker(false);

    step("Double trigger: an empty query, recently used first");
    // Set before the double trigger, so the empty query has these entries to put first.
    demo_.settings.recentlyUsedGroupBaseCodepoints().set({"1f355", "1f44d"});
    type("\\\\");
    showPicker(true);
    showResults("", 4);

    step("Switch to another application: the picker closes");
    // Switching with the picker open is expected to close it.
    demo_.sim.switchTo(notes);
    showPicker(false);

    step("Skin tone: medium");
    demo_.settings.skinTone().set(SkinTone::medium);
    showResults("thumbs", 2);

    step("Debug mode: outline the caret geometry");
    demo_.settings.isDebugMode().set(true);
    demo_.sim.switchTo(editor);
    type("\\s");
    showPicker(true);
    screenshot(demo_.mode->debugPanel() ? demo_.mode->debugPanel()->contentView() : nullptr,
               "debug-overlay.png");
    // Closed and debug mode turned off again, so later steps show no overlay.
    demo_.mode->deactivate();
    demo_.settings.isDebugMode().set(false);

    step("Exception: the editor disabled");
    // Disabling goes by the editor's bundle path and is cleared again after the step, so the
    // editor works for the later steps.
    demo_.settings.disabledBundlePaths().set({editor.identity().bundlePath->string()});
    // The leading space moves past the earlier text before the trigger is typed.
    type(" \\a");
    showPicker(false);
    demo_.settings.disabledBundlePaths().set({});

    step("Exception: a disabled website in the browser");
    demo_.settings.disabledWebsites().set(
        {ExceptionalWebsite{Uuid::random(), "example.com", Date::now()}});
    demo_.sim.switchTo(browser);
    // Advances simulated time by the check's 0.3-second interval, so the website check gets a turn
    // before typing.
    demo_.sim.pass(0.3);
    say("browser shows " + browser.currentAddress().value_or("nothing"));
    type("\\a");
    showPicker(false);
    // A page outside the disabled domain, where the picker is expected to open again.
    browser.show("https://www.example.org/");
    demo_.sim.pass(0.3);
    say("browser shows " + browser.currentAddress().value_or("nothing"));
    type(" \\o");
    showPicker(true);
    demo_.mode->deactivate();

    step("End");
    showEditor(editor);
    say("screenshots are in " + outputDirectory_.string());
    for (const auto& failure : failures_) demo_.output.line("FAILED: " + failure);
    // Every step runs even after a mismatch; the status is 1 when any was recorded.
    return failures_.empty() ? 0 : 1;
}

// Kept so every message not silenced here still reaches Qt's earlier handler.
QtMessageHandler previousHandler = nullptr;

// The offscreen platform cannot raise windows and says so each time a panel is shown.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (message.contains("does not support raise()")) return;
    previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    previousHandler = qInstallMessageHandler(quietOffscreenWarnings);
    // Set before QApplication is built, as that is when Qt picks its platform; a platform the user
    // already chose is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The first argument names the output folder, relative paths being resolved against the
    // current directory.
    const fs::path outputDirectory = fs::absolute(argc > 1 ? argv[1] : "demo-output");
    std::error_code error;
    // The error code keeps a missing folder from throwing; only the settings folder is cleared,
    // and screenshots are overwritten by name.
    fs::remove_all(outputDirectory / "session", error);
    fs::create_directories(outputDirectory / "session");

    auto mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    if (!mainBundle) {
        std::cout << "The application bundle " << QUILLOP_BUNDLE_DIR << " is missing." << std::endl;
        return 1;
    }
    std::cout << "Quillop demo on the simulated desktop; output folder: "
              << outputDirectory.string() << std::endl;
    Session session(outputDirectory, *mainBundle);
    return session.run();
}
