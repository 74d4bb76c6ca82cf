/*
 * Replays a parsed session on a real X display: the GTK editor and quillop run as child processes
 * with a private home under the output folder. Keys and clicks are sent through X11Screen. Results
 * are read back from the editor's state file, X windows, quillop's output lines and the clipboard.
 * run() walks the steps and perform() carries out each kind; after each action, settle() waits for
 * both clients to answer and the screen to rest before printState() logs what shows. A skip
 * spreads to the rest of its section or session, the first failure ends the run, and the report is
 * written either way.
 */
#include "x11_session_runner.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/event.h"
#include "platform/key_codes.h"
#include "session_settings.h"
#include "x11probe/accessibility_probe.h"
#include "x11probe/client_ping.h"
#include "x11probe/still_screen.h"
#include "x11probe/text_app_state.h"

namespace fs = std::filesystem;

namespace quillop::demo {

namespace {

// The GTK text view's application ID, which names its desktop entry.
constexpr const char* editorId = "com.quillop.TestGtkText";
// The simulated screen the sessions' points are written for.
constexpr double sessionWidth = 1920;
// Session points and regions are scaled by the real screen's size over these, so they land on the
// same place of any screen.
constexpr double sessionHeight = 1080;

// How long a state may take to come: only reached when it never comes, and a loaded machine
// may take many seconds.
constexpr double deadline = 30;

// Only wraps in quotes; quotes inside are left as they are.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Runs the event loop until `done` holds or `seconds` pass; whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so a state that already holds returns at once, and
    // even a zero wait tests it once.
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

// The kinds whose effect on quillop this desktop cannot reproduce; run() skips the whole remaining
// session once one of them is skipped.
bool changesQuillop(StepKind kind) {
    switch (kind) {
        case StepKind::permission:
        case StepKind::clickControl:
        case StepKind::statusMenu:
        case StepKind::grant:
        case StepKind::recordToggle:
        case StepKind::recordTrigger:
            return true;
        default:
            return false;
    }
}

// Asks the process to end, waits up to three seconds, then kills it and waits up to three more; a
// process that is not running is left alone.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

}  // namespace

X11SessionRunner::X11SessionRunner(std::string title, const fs::path& outputDirectory,
                                   Programs programs, std::ostream& out)
    : title_(std::move(title)),
      outputDirectory_(outputDirectory),
      home_(outputDirectory / "home"),
      programs_(std::move(programs)),
      out_(out) {
    std::error_code error;
    // Removes the output of an earlier run; the error is ignored so a folder that does not exist
    // yet is no fault.
    fs::remove_all(outputDirectory_, error);
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "data/applications");
    fs::create_directories(home_ / "editor-config/gtk-3.0");
    // The editor reads this through the XDG_CONFIG_HOME that launchEditor() gives it.
    std::ofstream(home_ / "editor-config/gtk-3.0/settings.ini")
        << "[Settings]\ngtk-cursor-blink = false\n";
    // A desktop entry named after the editor's application ID under the data folder both children
    // get; a `set disabled-bundle-paths` step resolves the editor's name to this file.
    std::ofstream(home_ / "data/applications" / (std::string(editorId) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=python3\n"
           "Icon=accessories-text-editor\n";
    // The file sits in the folder startQuillop() passes as XDG_CONFIG_HOME, so `set` steps write
    // into quillop's own configuration folder.
    preferences_ = std::make_unique<PreferencesStore>(home_ / "config/com.quillop.Quillop.plist");
    settings_ = std::make_unique<SettingsKeys>(*preferences_);
    // The editor script writes its text and caret here; readTextAppState() reads it back.
    editorState_ = home_ / "editor.state";
}

X11SessionRunner::~X11SessionRunner() {
    // Quillop is stopped before the editor it watches.
    stop(quillop_);
    stop(editor_);
}

void X11SessionRunner::say(const std::string& text) {
    out_ << "  " << text << "\n";
    // Collected for the current step's report entry; run() clears it before each step.
    printedThisStep_.push_back(text);
}

void X11SessionRunner::readQuillop() {
    if (!quillop_.isOpen()) return;
    // Its log goes to standard error off a desktop with a journal; sessions expect both.
    const struct {
        QProcess::ProcessChannel channel;
        std::string& pending;
        const char* prefix;
    } channels[] = {{QProcess::StandardOutput, pendingOutput_, "quillop: "},
                    {QProcess::StandardError, pendingLog_, "quillop log: "}};
    for (const auto& [channel, pending, prefix] : channels) {
        // Selects the channel that the readAll() below reads.
        quillop_.setReadChannel(channel);
        // A partial line stays pending until its newline arrives; a last line without one is never
        // said.
        pending += quillop_.readAll().toStdString();
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            say(prefix + line);
            // Kept without the prefix; expectOutput searches these, and run() clears them before
            // each action step.
            quillopPrinted_.push_back(line);
        }
    }
}

void X11SessionRunner::runFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Unlike waitUntil(), this always runs the full time; output is read once at the end.
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    readQuillop();
}

void X11SessionRunner::catchUp() {
    // The editor, then quillop; a process not running is passed over.
    for (const QProcess* process : {&editor_, &quillop_}) {
        if (process->state() != QProcess::Running) continue;
        // All of a client's windows answer on its one connection, in order: the first answer
        // will do, whichever of them closes meanwhile.
        std::vector<std::unique_ptr<x11probe::ClientPing>> pings;
        for (const ScreenWindow& window : screen_.everyWindowOf(process->processId()))
            pings.push_back(std::make_unique<x11probe::ClientPing>(window.window));
        // A client with no mapped windows cannot be pinged and is not waited for.
        if (pings.empty()) continue;
        waitUntil(
            [&] {
                return std::any_of(pings.begin(), pings.end(),
                                   [](const auto& ping) { return ping->answered(); });
            },
            deadline);
    }
    readQuillop();
}

void X11SessionRunner::waitForStillScreen() {
    x11probe::StillScreen screen(screen_.display());
    // A screen that never rests likewise costs the deadline and then lets the step go on.
    waitUntil([&] { return screen.still(); }, deadline);
    readQuillop();
}

void X11SessionRunner::settle() {
    catchUp();
    waitForStillScreen();
}

std::string X11SessionRunner::editorText() const {
    // Each call reads the file again, so text and caret come from two separate reads.
    return x11probe::readTextAppState(editorState_).text;
}

long X11SessionRunner::editorCaret() const {
    return x11probe::readTextAppState(editorState_).caret;
}

std::vector<ScreenWindow> X11SessionRunner::pickerWindows() const {
    std::vector<ScreenWindow> picker;
    // The picker is whatever quillop shows beyond the windows it had when start finished; with
    // quillop not running there is none.
    if (quillop_.state() != QProcess::Running) return picker;
    for (const ScreenWindow& window : screen_.windowsOf(quillop_.processId())) {
        if (std::find(startWindows_.begin(), startWindows_.end(), window.window) ==
            startWindows_.end()) {
            picker.push_back(window);
        }
    }
    return picker;
}

void X11SessionRunner::printState() {
    if (editor_.state() == QProcess::Running) {
        // The GTK text view counts its caret in code points.
        const std::u32string text = QString::fromStdString(editorText()).toStdU32String();
        const auto caret = static_cast<std::size_t>(
            std::clamp<long>(editorCaret(), 0, static_cast<long>(text.size())));
        say(editorName_ + ": " +
            quoted(QString::fromStdU32String(text.substr(0, caret)).toStdString() + "‸" +
                   QString::fromStdU32String(text.substr(caret)).toStdString()));
    }
    if (quillop_.state() != QProcess::Running) return;
    std::string windows;
    for (const ScreenWindow& window : screen_.windowsOf(quillop_.processId())) {
        // The same test as pickerWindows().
        const bool picker = std::find(startWindows_.begin(), startWindows_.end(), window.window) ==
                            startWindows_.end();
        std::ostringstream frame;
        frame << (picker ? std::string("picker") : quoted(window.title)) << " (" << window.x << ", "
              << window.y << ", " << window.width << " x " << window.height << ")";
        // Gives, for instance, "Settings" (100, 80, 640 x 480), picker (900, 400, 320 x 240).
        windows += (windows.empty() ? "" : ", ") + frame.str();
    }
    say("windows: " + (windows.empty() ? std::string("none of Quillop's") : windows));
}

std::optional<std::string> X11SessionRunner::launchEditor(const std::string& name) {
    editorName_ = name;
    auto environment = QProcessEnvironment::systemEnvironment();
    // main() sets QT_QPA_PLATFORM to xcb for this program only; the child must not get it.
    environment.remove("QT_QPA_PLATFORM");
    // Makes GTK use the AT-SPI accessibility bus, on which showsAccessibleFocus() looks below.
    environment.insert("GTK_A11Y", "atspi");
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home_ / "data").string()));
    // A caret that blinks would keep the screen from ever coming to rest.
    environment.insert("XDG_CONFIG_HOME",
                       QString::fromStdString((home_ / "editor-config").string()));
    editor_.setProcessEnvironment(environment);
    // The editor's output goes straight to this program's own output and is never read.
    editor_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Debian's own interpreter, which python3-gi belongs to.
    editor_.start("/usr/bin/python3", {QString::fromStdString(programs_.editorScript.string()),
                                       QString::fromStdString(editorState_.string())});
    if (!editor_.waitForStarted(5000)) return "the GTK text view did not start";
    if (!waitUntil(
            [&] {
                if (!fs::exists(editorState_)) return false;
                const auto windows = screen_.windowsOf(editor_.processId());
                if (windows.empty()) return false;
                // The first window is kept as the editor's even before it is active; focusEditor()
                // and the steps that need an editor test this value.
                editorWindow_ = windows.front().window;
                return screen_.activePid() == editor_.processId();
            },
            deadline)) {
        return "the GTK text view's window did not become active";
    }
    // Its accessibility bridge registers after the window shows.
    if (!waitUntil([&] { return x11probe::showsAccessibleFocus(editor_.processId()); }, deadline))
        return "the GTK text view's focused text did not reach the accessibility bus";
    return std::nullopt;
}

std::optional<std::string> X11SessionRunner::focusEditor() {
    // Zero until launchEditor() has seen a window.
    if (!editorWindow_) return "no editor is running";
    // A window of Quillop's that settles after it opened may take the focus back once; like a
    // person, the runner clicks the editor again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        screen_.activate(editorWindow_);
        // Up to three tries of ten seconds each, so at most thirty seconds.
        if (waitUntil(
                [&] {
                    return screen_.activePid() == editor_.processId() &&
                           screen_.focusedPid() == editor_.processId();
                },
                10)) {
            // Output that quillop printed about the change of focus shows under this step.
            readQuillop();
            return std::nullopt;
        }
    }
    return "the editor's window did not take the keyboard";
}

std::optional<std::string> X11SessionRunner::startQuillop() {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("HOME", QString::fromStdString(home_.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home_ / "data").string()));
    quillop_.setProcessEnvironment(environment);
    quillop_.start(QString::fromStdString(programs_.quillop.string()), {});
    if (!quillop_.waitForStarted(5000)) return "quillop did not start";
    // Set-up ends with the accessibility enabler's first line about the frontmost application;
    // the settings window opens at every start.
    if (!waitUntil(
            [&] {
                // quillopPrinted_ only grows through readQuillop(), so it is read on every test.
                readQuillop();
                const bool enabled = std::any_of(
                    quillopPrinted_.begin(), quillopPrinted_.end(),
                    [](const std::string& line) { return line.starts_with("AXEnablerService: "); });
                // Without an editor there is no application for the enabler to report.
                const auto windows = screen_.windowsOf(quillop_.processId());
                return (enabled || !editorWindow_) &&
                       std::any_of(windows.begin(), windows.end(), [](const ScreenWindow& w) {
                           return w.title.find("Settings") != std::string::npos;
                       });
            },
            60)) {
        return "quillop did not finish its set-up within 60 seconds";
    }
    // Every window shown now is kept as one of the start windows; any later window of quillop
    // counts as the picker.
    for (const ScreenWindow& window : screen_.windowsOf(quillop_.processId())) {
        startWindows_.push_back(window.window);
        // Busy with its set-up, Quillop asks for its settings window to be activated only once
        // it sees the window mapped: the editor activated before would lose the keyboard to it.
        x11probe::ClientPing ping(window.window);
        if (!waitUntil([&] { return ping.answered(); }, deadline))
            return "quillop did not answer a ping of its window";
    }
    // With no editor there is no keyboard to hand back.
    if (!editorWindow_) return std::nullopt;
    if (!waitUntil([&] { return screen_.activePid() == quillop_.processId(); }, deadline))
        return "the settings window did not take the focus when it opened";
    return focusEditor();
}

std::optional<std::string> X11SessionRunner::replaceText(const std::string& text) {
    if (!editorWindow_) return "no editor is frontmost";
    // Select-all then delete empties the editor before the new text is typed.
    if (!screen_.press(KeyCode::a, ModifierFlags::command) ||
        !screen_.press(KeyCode::deleteKey, 0)) {
        return "this keyboard has no key to select and delete with";
    }
    if (!screen_.type(text)) return "the US keyboard has no key for a character of " + quoted(text);
    // Passes only when the editor's text is exactly the new text.
    if (!waitUntil([&] { return editorText() == text; }, deadline))
        return "the editor's text is " + quoted(editorText());
    return std::nullopt;
}

std::optional<std::string> X11SessionRunner::screenshot(const Step& step) {
    const std::string& name = step.text();
    // Empty names, names with a slash or backslash and names starting with a dot are refused, so
    // the file always lands directly in the output folder as a visible file.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.starts_with("."))
        return "a screenshot name is a plain file name";
    // Window 0 grabs the whole screen, the root window.
    const QImage whole = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QImage shown = whole;
    if (step.region) {
        // The region is written for the simulated screen; the same part of this one.
        const double sx = whole.width() / sessionWidth;
        const double sy = whole.height() / sessionHeight;
        // A region at (100, 50) of 400 x 300 on a 3840 x 2160 screen gives sx = sy = 2 and the
        // part at (200, 100) of 800 x 600.
        shown = whole.copy(QRectF(step.region->origin.x * sx, step.region->origin.y * sy,
                                  step.region->size.width * sx, step.region->size.height * sy)
                               .toRect());
    }
    // What Quillop draws in answer to the steps before, such as a search's results, shows.
    waitForStillScreen();
    const std::string file = name + ".png";
    if (!shown.save(QString::fromStdString((outputDirectory_ / file).string())))
        return "could not write " + (outputDirectory_ / file).string();
    say("screenshot: " + (outputDirectory_ / file).string());
    // report_.back() is the entry run() pushed for this step.
    report_.back().picture = file;
    const auto picker = pickerWindows();
    // A close-up is made only for a whole-screen picture with the picker open.
    if (step.region || picker.empty()) return std::nullopt;
    QRect around;
    for (const ScreenWindow& window : picker)
        around = around.united(QRect(window.x, window.y, window.width, window.height));
    // The caret line above the picker is in the margin.
    around = around.adjusted(-48, -48, 48, 48) & whole.rect();
    const std::string closeUp = name + "-picker.png";
    if (!whole.copy(around).save(QString::fromStdString((outputDirectory_ / closeUp).string())))
        return "could not write " + (outputDirectory_ / closeUp).string();
    report_.back().closeUp = closeUp;
    return std::nullopt;
}

std::optional<std::string> X11SessionRunner::expectText(const std::string& text) {
    if (!editorWindow_) return "no editor is frontmost";
    if (waitUntil([&] { return editorText() == text; }, deadline)) return std::nullopt;
    // The text is read again for the message, as it stands when the deadline passes.
    return "the editor's text is " + quoted(editorText());
}

std::optional<std::string> X11SessionRunner::expectWindow(const std::string& title, bool shown) {
    const auto holds = [&] {
        // These two names stand for the picker, whatever its title.
        if (title == "popover" || title == "anchor") return pickerOpen() == shown;
        const auto windows = quillop_.state() == QProcess::Running
                                 ? screen_.windowsOf(quillop_.processId())
                                 : std::vector<ScreenWindow>{};
        const bool found = std::any_of(windows.begin(), windows.end(),
                                       [&](const ScreenWindow& w) { return w.title == title; });
        return found == shown;
    };
    if (waitUntil(holds, deadline)) return std::nullopt;
    // Names what still held when the deadline passed.
    return std::string(shown ? "no window " : "a window ") + quoted(title) + " is shown";
}

X11SessionRunner::Outcome X11SessionRunner::perform(const Step& step) {
    // An Outcome with a problem fails, one with a reason is skipped, one with neither passes.
    const auto skip = [](std::string why) { return Outcome{std::nullopt, std::move(why)}; };
    const auto result = [](std::optional<std::string> problem) {
        return Outcome{std::move(problem), std::nullopt};
    };
    // Whether the step's first word is the name of the editor this runner launched.
    const bool isEditor =
        !editorName_.empty() && step.words.size() > 0 && step.text() == editorName_;
    switch (step.kind) {
        case StepKind::launch:
            // Only the first `launch editor` runs; words[1] is its name, and a second editor, a
            // browser or an application is skipped.
            if (step.words[0] == "editor" && editorName_.empty())
                return result(launchEditor(step.words[1]));
            return skip("the test desktop runs one GTK editor and no other application");
        case StepKind::permission:
            // `permission granted` passes with nothing to do; `permission missing` is skipped,
            // which skips the rest of the session.
            if (step.flag) return Outcome{};
            return skip("the test desktop's accessibility bus is always on");
        case StepKind::start:
            return result(startQuillop());
        case StepKind::setText:
            return result(replaceText(step.text()));
        case StepKind::openAddress:
            return skip("the test desktop has no browser");
        case StepKind::setting: {
            // The editor's desktop entry stands as its bundle path; any other name is not running
            // here.
            const fs::path entry =
                home_ / "data/applications" / (std::string(editorId) + ".desktop");
            return result(applySetting(*settings_, step, [&](const std::string& name) {
                return name == editorName_ ? std::optional(entry) : std::nullopt;
            }));
        }
        case StepKind::switchTo:
            if (!isEditor) return skip(step.text() + " does not run on the test desktop");
            return result(focusEditor());
        case StepKind::section:
            return Outcome{};
        case StepKind::type:
            if (!screen_.type(step.text()))
                return result("the US keyboard has no key for a character of " +
                              quoted(step.text()));
            return Outcome{};
        case StepKind::press:
            // Each press is followed by catchUp(), so every repeat reaches the clients before the
            // next one goes.
            for (int i = 0; i < step.count; ++i) {
                if (!screen_.press(step.key->keyCode, step.key->modifierFlags))
                    return result(std::string("this keyboard has no such key"));
                catchUp();
            }
            return Outcome{};
        case StepKind::wait:
            // Seconds turned into milliseconds, truncating; 1.5 runs for 1500.
            runFor(static_cast<int>(step.seconds * 1000));
            return Outcome{};
        case StepKind::clickPoint:
            // Written for the simulated screen: the same place of this one.
            screen_.click(static_cast<int>(step.point.x * screen_.width() / sessionWidth),
                          static_cast<int>(step.point.y * screen_.height() / sessionHeight));
            return Outcome{};
        case StepKind::clickControl:
            if (step.text() == "close") {
                std::optional<ScreenWindow> front;
                if (quillop_.state() == QProcess::Running) {
                    // The last titled window in the list is taken as the front one; untitled
                    // windows, such as the picker, are passed over.
                    for (const ScreenWindow& window : screen_.windowsOf(quillop_.processId()))
                        if (!window.title.empty()) front = window;
                }
                if (!front) return result(std::string("no window with a close button is shown"));
                screen_.close(front->window);
                if (!waitUntil(
                        [&] {
                            const auto windows = screen_.windowsOf(quillop_.processId());
                            return std::none_of(windows.begin(), windows.end(),
                                                [&](const ScreenWindow& window) {
                                                    return window.window == front->window;
                                                });
                        },
                        deadline)) {
                    return result("the window \"" + front->title + "\" did not close");
                }
                // Once the window is gone, the keyboard goes back to the editor when one runs.
                return result(editorWindow_ ? focusEditor() : std::nullopt);
            }
            return skip("clicks Quillop's controls by name, which only the simulated desktop does");
        case StepKind::statusMenu:
            return skip("the status menu is the tray's, which only the simulated desktop opens");
        case StepKind::grant:
            return skip("the test desktop's accessibility bus is always on");
        case StepKind::recordToggle:
        case StepKind::recordTrigger:
            return skip("records into the settings window, which only the simulated desktop does");
        case StepKind::screenshot:
            return result(screenshot(step));
        case StepKind::expectText:
            return result(expectText(step.text()));
        case StepKind::expectClipboard:
            if (waitUntil(
                    [&] {
                        // Read through this program's own connection to the same X server.
                        return QGuiApplication::clipboard()->text().toStdString() == step.text();
                    },
                    deadline)) {
                return Outcome{};
            }
            return result("the clipboard holds " +
                          quoted(QGuiApplication::clipboard()->text().toStdString()));
        case StepKind::expectPicker:
            if (waitUntil([&] { return pickerOpen() == step.flag; }, deadline)) return Outcome{};
            // Names the opposite of the state expected, as it stood at the deadline.
            return result(std::string("the picker is ") + (step.flag ? "closed" : "open"));
        case StepKind::expectWindow:
            return result(expectWindow(step.text(), true));
        case StepKind::expectNoWindow:
            return result(expectWindow(step.text(), false));
        case StepKind::expectOutput:
            if (waitUntil(
                    [&] {
                        // Reads new output on each test, so lines printed while waiting count.
                        readQuillop();
                        return std::any_of(quillopPrinted_.begin(), quillopPrinted_.end(),
                                           [&](const std::string& line) {
                                               return line.find(step.text()) != std::string::npos;
                                           });
                    },
                    deadline)) {
                return Outcome{};
            }
            return result("Quillop printed no line with " + quoted(step.text()));
    }
    // Reached only by a value that no case above names.
    return Outcome{};
}

int X11SessionRunner::run(const Script& script) {
    // Every script error is printed, and failure_ ends up holding the last one; no step runs and
    // no report is written.
    for (const ScriptError& error : script.errors) {
        failure_ = "line " + std::to_string(error.line) + ": " + error.message;
        out_ << "error: " << failure_ << "\n";
    }
    if (!script.errors.empty()) return 1;

    std::optional<std::string> sectionSkipped;  // why the rest of the section is skipped
    bool sessionSkipped = false;
    for (const Step& step : script.steps) {
        printedThisStep_.clear();
        if (step.kind == StepKind::section) {
            sectionSkipped.reset();
            out_ << "\n== " << step.text() << "\n";
            // A section ends the skip of the one before and gets its own report entry.
            report_.push_back(reportEntryFor(step));
            continue;
        }
        out_ << "[" << step.line << "] " << step.source << "\n";
        report_.push_back(reportEntryFor(step));
        // Depends on the expect kinds coming last in StepKind.
        const bool isExpectation = step.kind >= StepKind::expectText;
        Outcome outcome;
        // `start` runs even in a skipped section, but not in a skipped session.
        if (sessionSkipped || (sectionSkipped && step.kind != StepKind::start)) {
            outcome.skipped = "follows a skipped step";
        } else {
            // Expectations and screenshots see the output printed since the last action that ran.
            if (!isExpectation && step.kind != StepKind::screenshot) quillopPrinted_.clear();
            outcome = perform(step);
            // Only actions that ran settle and print what they left; a failed action does too,
            // before its failure is reported.
            if (!outcome.skipped && !isExpectation && step.kind != StepKind::screenshot) {
                settle();
                printState();
            }
        }
        // Copied before the skip or failure line is added.
        report_.back().printed = printedThisStep_;
        if (outcome.skipped) {
            out_ << "  skipped: " << *outcome.skipped << "\n";
            report_.back().printed.push_back("skipped: " + *outcome.skipped);
            report_.back().skipped = true;
            ++skipped_;
            // What Quillop would have done with a skipped click, menu, recording or permission
            // changes what every later step sees; a missing application or page only matters
            // to the rest of its section, and a set-up application's own steps skip themselves.
            if (changesQuillop(step.kind)) sessionSkipped = true;
            // A skipped launch leaves the section running, since the steps that need its
            // application skip themselves.
            if (step.kind != StepKind::launch) sectionSkipped = outcome.skipped;
            continue;
        }
        if (outcome.problem) {
            failure_ = "step at line " + std::to_string(step.line) + " (" + step.source +
                       "): " + *outcome.problem;
            out_ << "FAILED " << failure_ << "\n";
            report_.back().failed = true;
            report_.back().printed.push_back("FAILED: " + *outcome.problem);
            // Later steps neither run nor get report entries.
            break;
        }
        ++passed_;
    }
    std::string summary = std::to_string(passed_) + " steps passed, " + std::to_string(skipped_) +
                          " skipped on the test desktop";
    if (!failure_.empty()) summary += ", then " + failure_;
    writeReport(outputDirectory_, title_, script.description, report_, summary);
    // The report is written for a failed run as well; the status is 1 only when a step failed.
    return failure_.empty() ? 0 : 1;
}

}  // namespace quillop::demo
