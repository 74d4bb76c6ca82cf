#pragma once

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x11probe/accessibility_probe.h"
#include "x11probe/window_probe.h"

struct _XDisplay;

namespace quillop::test {

// The Qt application of the X11 suites, on the test desktop's display; fails the test outside
// scripts/test-desktop.
void requireTestDesktop();

// Runs the event loop until `done` holds or `timeout` passes; whether it held. A test waits for
// the state it needs, never for a fixed time: what must not happen is checked after a later
// event that comes the same way has arrived.
// The deadline is generous: it is only reached when the state never comes, and a loaded machine
// may take many seconds.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Waits until another client reading the CLIPBOARD selection as `target`, as an application
// pasting would, gets data that `accepted` takes.
bool waitForClipboard(const std::string& target,
                      const std::function<bool(const std::string&)>& accepted);
// Waits until the CLIPBOARD's list of targets names `target`; a list of targets reads no data.
bool waitForClipboardTarget(const std::string& target);
// Waits until the CLIPBOARD serves `text` as UTF-8.
bool waitForClipboardText(const std::string& text);

// Types on the X server with XTest, from a connection of its own, as a person types.
class Typist {
  public:
    Typist();
    ~Typist();
    // Presses or releases the key at evdev code `evdev`.
    void key(unsigned evdev, bool down);
    void tap(unsigned evdev);
    // Types ASCII text on the US layout, with Shift where a character needs it.
    void type(const std::string& text);
    // Taps `evdev` while the modifier keys `modifiers` (evdev codes) are held.
    void chord(std::initializer_list<unsigned> modifiers, unsigned evdev);
    // Moves the pointer to the root-window pixel (x, y) and clicks the left button there.
    void click(int x, int y);
    // One key of a timed sequence: pressed or released `afterMs` milliseconds after the key
    // before it.
    struct TimedKey {
        unsigned evdev;
        bool down;
        unsigned afterMs = 0;
    };
    // Sends the whole sequence at once and returns when the server has taken its last key: the
    // server spaces the keys, whatever load the test's own process is under.
    void play(const std::vector<TimedKey>& keys);
    // The keys held down on the core keyboard now, by evdev code.
    std::vector<unsigned> keysDown() const;
    // Clicks `button` at the root-window pixel (x, y) as a person does: the pointer arrives and
    // rests there, then the button goes down and comes up a moment later.
    void personClick(int x, int y, unsigned button = 1);
    // Whether the X server holds the key at evdev code `evdev` down now.
    bool held(unsigned evdev) const;
    _XDisplay* display() const { return display_; }

  private:
    _XDisplay* display_;
};

// evdev codes the tests type.
namespace Evdev {
constexpr unsigned escape = 1, backspace = 14, returnKey = 28, leftCtrl = 29, a = 30, e = 18,
                   leftShift = 42, backslash = 43, v = 47, leftAlt = 56, capsLock = 58,
                   leftMeta = 125, t = 20, x = 45, digit1 = 2;
}

// The evdev code of the key that types the ASCII character `c` on the US layout, and whether
// it needs Shift; 0 when no key types it.
unsigned evdevFor(char c, bool& shifted);

// One of the two text applications the tests start: its window's text and caret, as it writes
// them itself.
class TextApp {
  public:
    enum class Kind { gtk, qt };
    // Starts the application and waits until its window is active.
    explicit TextApp(Kind kind);
    ~TextApp();

    Kind kind() const { return kind_; }
    qint64 pid() const { return process_.processId(); }
    std::string text() const;
    // The caret as the toolkit counts (code points for GTK, UTF-16 units for Qt).
    long caret() const;
    // Waits until the text equals `expected`.
    bool waitForText(const std::string& expected) const;
    // Makes the window active again, as a click on it would; waits until it is the active one
    // (the keyboard focus may come later).
    void activate();
    unsigned long window() const { return window_; }
    // The desktop-file ID and the entry's path.
    std::string desktopId() const;
    static std::filesystem::path desktopEntryPath(Kind kind);

  private:
    Kind kind_;
    std::filesystem::path state_;
    QProcess process_;
    unsigned long window_ = 0;
};

// Makes `window` active as a click on it would, and waits until it is.
void activateWindow(unsigned long window);

// The active window's process from _NET_ACTIVE_WINDOW, 0 for none.
long activeWindowPid();
// Whether a table that process `pid` shows through the accessibility bus has `name` in its first
// cell.
using x11probe::showsFirstCell;
// The process of the window with the input focus, or of the first window above it that names
// one (GTK focuses a child of its window); 0 for none.
long focusedPid();
// The process (_NET_WM_PID) of `window`, 0 for none.
long windowPid(unsigned long window);

// A window on the screen, in root-window pixels, with its title.
using ScreenWindow = x11probe::ScreenWindow;

// The mapped windows of process `pid` at most two levels below the root (a window manager's
// frame holds the client), larger than a tray icon.
std::vector<ScreenWindow> windowsOf(long pid);
// The window's _NET_WM_NAME; empty when it has none.
std::string windowTitle(unsigned long window);
// Pings the client of `window` (_NET_WM_PING) and waits for its answer: by then the client has
// handled every event the server sent it before, such as its window's map, and sent what it
// sends in answer to them. False when no answer came.
bool waitForClientToCatchUp(unsigned long window);

// `quillop` (the executable at `executable`) as a person starts it in their session, with the
// home `home` whose preferences the test has written under home/config. The constructor waits
// until set-up has run and the settings window, which opens at every start, is there; when its
// first window is on the screen, before set-up has ended, it runs `whenShown` with the process.
class Quillop {
  public:
    Quillop(const std::string& executable, const std::filesystem::path& home,
            std::function<void(qint64 pid)> whenShown = {});
    ~Quillop();
    qint64 pid() const { return process_.processId(); }
    // Quillop's windows that were not there after the start, in stacking order.
    std::vector<ScreenWindow> newWindows() const;
    // The first of them: the picker.
    std::optional<ScreenWindow> picker() const;
    // What it printed on standard output and on standard error so far.
    const std::string& printed();
    const std::string& logged();

  private:
    QProcess process_;
    std::string printed_;
    std::string logged_;
    std::vector<unsigned long> before_;
};

// A directory of the test run (QUILLOP_TEST_OUTPUT_DIR) for pictures and state files.
std::filesystem::path outputDirectory();

// The mapped windows of process `pid` up to `depth` levels below the root (a window manager's
// frame holds a client, a tray its icons), in root coordinates; a window of the process is
// listed and its children are not.
std::vector<ScreenWindow> windowsOfProcess(long pid, int depth = 2);

// The build's `quillop` executable, inside its Quillop.app bundle.
std::filesystem::path quillopExecutable();

// The real `quillop` started as a person starts it, with a home and preferences of its own.
class QuillopProcess {
  public:
    // `prepare` writes the preferences file before the start; `executable` is the program to
    // run (the build's own by default).
    explicit QuillopProcess(const std::function<void(const std::filesystem::path&)>& prepare,
                            const std::string& executable = "");
    ~QuillopProcess();
    // Waits until set-up has run and the settings window is shown.
    bool waitForSetUp();
    qint64 pid() const { return process_.processId(); }
    // What it printed on standard output so far.
    const std::string& printed();
    std::filesystem::path preferencesFile() const {
        return home_ / "config/com.quillop.Quillop.plist";
    }
    // Starts the program once more, which hands over to this one and ends.
    void startAgain();
    // Its status item in the tray, if shown.
    std::optional<ScreenWindow> trayIcon() const;

  private:
    std::filesystem::path home_;
    std::string executable_;
    std::string printed_;
    QProcess process_;
};

// Asks the window manager to close `window`, as its close button does.
void closeWindow(unsigned long window);

}  // namespace quillop::test
