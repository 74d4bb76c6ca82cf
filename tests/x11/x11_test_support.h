#pragma once

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace quillop::test {

// The Qt application of the X11 suites, on the test desktop's display; fails the test outside
// scripts/test-desktop.
void requireTestDesktop();

// Runs the event loop until `done` holds or `timeout` passes; whether it held.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the event loop for `duration`, for what must not happen.
void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(300));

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
    // Makes the window active again, as a click on it would.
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

// The active window's process from _NET_ACTIVE_WINDOW, 0 for none.
long activeWindowPid();
// The process (_NET_WM_PID) of `window`, 0 for none.
long windowPid(unsigned long window);

// A mapped window of a process, in root coordinates.
struct WindowFrame {
    unsigned long window;
    int x, y, width, height;
};
// The mapped windows of process `pid` at most two levels below the root (a window manager's
// frame holds the client), larger than a tray icon.
std::vector<WindowFrame> windowsOf(long pid);
// The process of the window with the input focus, or of the first window above it that names
// one (GTK focuses a child of its window); 0 for none.
long focusedPid();

// `quillop` (the executable `executable`) as a person starts it in their session, with a home
// of its own; set-up has ended when the constructor returns, and `started` says whether it did.
class QuillopProcess {
  public:
    explicit QuillopProcess(const std::string& executable);
    ~QuillopProcess();
    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    // Quillop's windows that were not there once set-up had ended, in stacking order.
    std::vector<WindowFrame> newWindows() const;
    // What it printed on standard output so far.
    const std::string& output();

  private:
    std::filesystem::path home_;
    QProcess process_;
    std::string printed_;
    std::vector<unsigned long> before_;
    bool started_ = false;
};

// A directory of the test run (QUILLOP_TEST_OUTPUT_DIR) for pictures and state files.
std::filesystem::path outputDirectory();

}  // namespace quillop::test
