/*
 * Support code for the X11 desktop tests: it starts Quillop and the GTK or Qt text applications as
 * child processes, each with its own home and configuration directories under the output
 * directory, fakes keyboard and pointer input through XTest, reads the clipboard through X
 * selection requests and queries windows through x11probe. Nearly every wait goes through
 * waitUntil, which polls a condition while it runs this process's Qt event loop, so events this
 * process must answer keep flowing. requireTestDesktop must come first: it creates the one
 * QApplication and sets the environment that the children inherit. Each query opens its own
 * short-lived display connection. Typist is the exception and keeps one connection for its whole
 * life.
 */
#include "x11_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x11probe/accessibility_probe.h"
#include "x11probe/client_ping.h"
#include "x11probe/text_app_state.h"
#include "x11probe/window_manager.h"
#include "x11probe/x11_connection.h"

namespace quillop::test {

namespace {

// QApplication keeps references to argc and argv, so they live at namespace scope and outlast the
// application object created in requireTestDesktop.
int argc = 1;
char name[] = "x11_tests";
char* argv[] = {name, nullptr};

// Becomes XDG_DATA_HOME, so the desktop entries written here are the ones applications look up.
std::filesystem::path dataHome() { return outputDirectory() / "x11-data-home"; }

// The two file names are the ones desktopId and desktopEntryPath return, so tests can name the
// entries of the applications they start.
void writeDesktopEntries() {
    const auto applications = dataHome() / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "com.quillop.TestGtkText.desktop")
        << "[Desktop Entry]\nType=Application\nName=Quillop GTK Test\nExec=python3\n"
           "Icon=accessories-text-editor\n";
    std::ofstream(applications / "com.quillop.TestQtText.desktop")
        << "[Desktop Entry]\nType=Application\nName=Quillop Qt Test\nExec=qt_text_edit\n"
           "StartupWMClass=QuillopQtTest\n";
}

using x11probe::X11Connection;

}  // namespace

// Unlike windowsOfProcess, this passes x11probe::trayIconWidth to the probe as well.
std::vector<ScreenWindow> windowsOf(long pid) {
    const X11Connection x;
    return x11probe::windowsOfProcess(x.display(), pid, 2, x11probe::trayIconWidth);
}

long focusedPid() {
    const X11Connection x;
    return x11probe::focusedPid(x.display());
}

std::string windowTitle(unsigned long window) {
    const X11Connection x;
    return x11probe::windowTitle(x.display(), window);
}

// HOME and XDG_CONFIG_HOME point into `home`, so this Quillop reads its preferences from
// home/config and not from the user's.
Quillop::Quillop(const std::string& executable, const std::filesystem::path& home,
                 std::function<void(qint64 pid)> whenShown) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    process_.setProcessEnvironment(environment);
    process_.start(QString::fromStdString(executable), {});
    EXPECT_TRUE(process_.waitForStarted(5000));
    // Set up ends with the accessibility enabler's first line.
    EXPECT_TRUE(waitUntil(
        [&] {
            const bool shown = !windowsOf(pid()).empty();
            // std::exchange moves the callback out and leaves null behind before calling it, so
            // whenShown runs at most once although the condition is polled many times.
            if (shown && whenShown) std::exchange(whenShown, nullptr)(pid());
            // Set-up is done only when the enabler's line has been printed and a window is shown.
            // Either one alone keeps the wait going.
            return printed().find("AXEnablerService: ") != std::string::npos && shown;
        },
        std::chrono::seconds(30)))
        << logged();
    // Snapshot of the windows present after set-up. newWindows reports only windows that are not
    // in it.
    for (const auto& window : windowsOf(pid())) before_.push_back(window.window);
}

// Asks the process to quit and kills it if it has not exited within 5 s. The second wait then
// reaps the killed process.
Quillop::~Quillop() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(3000);
}

std::vector<ScreenWindow> Quillop::newWindows() const {
    std::vector<ScreenWindow> fresh;
    for (const auto& window : windowsOf(process_.processId())) {
        if (std::find(before_.begin(), before_.end(), window.window) == before_.end()) {
            fresh.push_back(window);
        }
    }
    return fresh;
}

// The first new window in the order windowsOf returns them. There is no size check here.
std::optional<ScreenWindow> Quillop::picker() const {
    const std::vector<ScreenWindow> fresh = newWindows();
    if (fresh.empty()) return std::nullopt;
    return fresh.front();
}

// readAllStandardOutput drains the channel, so the output is accumulated and each call returns
// everything printed so far.
const std::string& Quillop::printed() {
    printed_ += process_.readAllStandardOutput().toStdString();
    return printed_;
}

const std::string& Quillop::logged() {
    logged_ += process_.readAllStandardError().toStdString();
    return logged_;
}

// A relative QUILLOP_TEST_OUTPUT_DIR, or the default "test-output", resolves against the current
// directory. The directory is created on each call, so callers may write into it at once.
std::filesystem::path outputDirectory() {
    const char* dir = std::getenv("QUILLOP_TEST_OUTPUT_DIR");
    const std::filesystem::path path = std::filesystem::absolute(dir ? dir : "test-output");
    std::filesystem::create_directories(path);
    return path;
}

void requireTestDesktop() {
    ASSERT_TRUE(std::getenv("QUILLOP_TEST_DESKTOP") && std::getenv("DISPLAY"))
        << "the X11 suites run on the test desktop: scripts/test-desktop ctest -L x11";
    // Only the first call sets the environment and creates the QApplication. XDG_DATA_HOME and
    // QT_QPA_PLATFORM are set before it exists and before any child is started, because children
    // copy systemEnvironment.
    if (!qApp) {
        writeDesktopEntries();
        setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        new QApplication(argc, argv);
    }
}

// Checks `done` before waiting at all, so a condition that already holds returns true at once.
// Each round processes events for up to 10 ms and then sleeps 5 ms. It gives up only when the
// elapsed time exceeds the timeout, checked before each new round.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Polls in two phases: one round sends a conversion request, and later rounds look for its
// SelectionNotify. A refusal (property 0) or an answer `accepted` rejects clears `asked`, so the
// next round asks again until the wait times out.
bool waitForClipboard(const std::string& target,
                      const std::function<bool(const std::string&)>& accepted) {
    Display* display = XOpenDisplay(nullptr);
    const Window requestor =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom format = XInternAtom(display, target.c_str(), False);
    const Atom property = XInternAtom(display, "QUILLOP_TEST_CLIPBOARD", False);
    bool asked = false;
    // The owner may be this process, whose event loop must run to answer.
    const bool served = waitUntil([&] {
        if (!asked) {
            XConvertSelection(display, clipboard, format, property, requestor, CurrentTime);
            XFlush(display);
            asked = true;
            return false;
        }
        XEvent event;
        if (!XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event)) return false;
        asked = false;
        if (event.xselection.property == 0) return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string served;
        // Deleting the property as it is read (True) leaves the requestor clean for the next
        // conversion. 1 << 20 is the maximum length, in 32-bit units.
        if (XGetWindowProperty(display, requestor, property, 0, 1 << 20, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            // Xlib hands 32-bit items (atoms, a list of targets) over as longs.
            const std::size_t itemSize = format == 32 ? sizeof(long) : format / 8;
            // `count` counts items, not bytes. For example, three atoms in format 32 on a 64-bit
            // build become 3 × 8 = 24 bytes.
            served.assign(reinterpret_cast<const char*>(data), count * itemSize);
        }
        if (data) XFree(data);
        return accepted(served);
    });
    XDestroyWindow(display, requestor);
    XCloseDisplay(display);
    return served;
}

bool waitForClipboardTarget(const std::string& target) {
    Display* display = XOpenDisplay(nullptr);
    // Atoms are shared across the whole server, so the value interned on this brief connection
    // matches what the clipboard owner writes for the other connection.
    const Atom wanted = XInternAtom(display, target.c_str(), False);
    XCloseDisplay(display);
    return waitForClipboard("TARGETS", [&](const std::string& served) {
        // Reads the TARGETS reply one long at a time, matching the item size waitForClipboard uses
        // for format 32. A trailing partial long is ignored.
        for (std::size_t at = 0; at + sizeof(long) <= served.size(); at += sizeof(long)) {
            long atom = 0;
            std::memcpy(&atom, served.data() + at, sizeof(long));
            if (static_cast<Atom>(atom) == wanted) return true;
        }
        return false;
    });
}

bool waitForClipboardText(const std::string& text) {
    return waitForClipboard("UTF8_STRING",
                            [&](const std::string& served) { return served == text; });
}

Typist::Typist() : display_(XOpenDisplay(nullptr)) {}

Typist::~Typist() {
    if (display_) XCloseDisplay(display_);
}

// X keycodes are evdev codes plus 8. For example, evdev 108 (evdevDown in the shell tests) is
// keycode 116. The event loop runs after each key so this process can see its own effects.
void Typist::key(unsigned evdev, bool down) {
    XTestFakeKeyEvent(display_, evdev + 8, down ? True : False, CurrentTime);
    XSync(display_, False);
    QCoreApplication::processEvents();
}

bool Typist::held(unsigned evdev) const {
    char keys[32];
    XQueryKeymap(display_, keys);
    const unsigned code = evdev + 8;
    // XQueryKeymap returns 256 bits, one per keycode. For example, keycode 116 is bit 116 % 8 = 4
    // of byte 116 / 8 = 14.
    return (keys[code / 8] >> (code % 8)) & 1;
}

void Typist::tap(unsigned evdev) {
    // Pressed and released together, as a person taps: were this process's event loop to run in
    // between (a picker opening in it reads the caret synchronously), the key would stay down
    // long enough on a loaded machine for the X server to repeat it.
    XTestFakeKeyEvent(display_, evdev + 8, True, CurrentTime);
    XTestFakeKeyEvent(display_, evdev + 8, False, CurrentTime);
    XSync(display_, False);
    QCoreApplication::processEvents();
}

void Typist::chord(std::initializer_list<unsigned> modifiers, unsigned evdev) {
    for (const unsigned modifier : modifiers) key(modifier, true);
    tap(evdev);
    // Modifiers are released in the reverse order of pressing, so Control-Shift-E ends with Shift
    // up before Control.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) key(*it, false);
}

// Moves and clicks without waiting for the pointer to arrive. personClick is the variant that
// waits.
void Typist::click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    QCoreApplication::processEvents();
}

// Waits up to 2 s for the server to report the pointer at (x, y) before pressing, so the press
// lands on the window under that point. The press happens whether or not the wait succeeded, and
// this process's event loop is not run afterwards.
void Typist::personClick(int x, int y, unsigned button) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    waitUntil(
        [&] {
            Window root = 0, child = 0;
            int rootX = -1, rootY = -1, winX = 0, winY = 0;
            unsigned mask = 0;
            XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY,
                          &winX, &winY, &mask);
            return rootX == x && rootY == y;
        },
        std::chrono::seconds(2));
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void Typist::play(const std::vector<TimedKey>& keys) {
    for (const TimedKey& key : keys) {
        // The last argument is XTest's delay in milliseconds, applied before the server processes
        // that event.
        XTestFakeKeyEvent(display_, key.evdev + 8, key.down ? True : False, key.afterMs);
    }
    // The server holds this connection's requests back by each delay in turn, so the reply
    // comes once it has taken the last key.
    XSync(display_, False);
}

std::vector<unsigned> Typist::keysDown() const {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    std::vector<unsigned> down;
    // Keycodes below 8 have no evdev code, so the scan starts at 8 and reports each held key as
    // keycode − 8.
    for (unsigned code = 8; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) down.push_back(code - 8);
    }
    return down;
}

unsigned evdevFor(char c, bool& shifted) {
    Display* display = XOpenDisplay(nullptr);
    // Printable ASCII characters share their values with their Latin-1 keysyms, so the character
    // itself is the keysym.
    const KeySym symbol = static_cast<unsigned char>(c) == ' ' ? XK_space : static_cast<KeySym>(c);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    // Shift is needed when the key's unshifted symbol (group 0, level 0) is not the wanted one.
    // For example, '!' shares its key with '1', so it is typed with Shift.
    shifted = code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    XCloseDisplay(display);
    // 0 means no key of the current layout produces the character. type fails its assertion on it.
    return code == 0 ? 0 : code - 8u;
}

void Typist::type(const std::string& text) {
    for (const char c : text) {
        bool shifted = false;
        const unsigned evdev = evdevFor(c, shifted);
        ASSERT_NE(evdev, 0u) << "no key types " << c;
        if (shifted) {
            chord({Evdev::leftShift}, evdev);
        } else {
            tap(evdev);
        }
    }
}

// The state file name carries the pid and a per-process counter, so several applications in one
// run never share a file. It is removed first, so its appearance shows that this application has
// started writing it.
TextApp::TextApp(Kind kind) : kind_(kind) {
    static int counter = 0;
    state_ = outputDirectory() /
             ("text-app-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".state");
    std::filesystem::remove(state_);
    const std::string source = QUILLOP_TEST_SOURCE_DIR;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Keeps the xcb setting that requireTestDesktop made for this process from reaching the child.
    environment.remove("QT_QPA_PLATFORM");
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    if (kind == Kind::gtk) {
        environment.insert("GTK_A11Y", "atspi");
        process_.setProcessEnvironment(environment);
        // Debian's own interpreter, which python3-gi belongs to.
        process_.start("/usr/bin/python3",
                       {QString::fromStdString(source + "/apps/gtk_text_view.py"),
                        QString::fromStdString(state_.string())});
    } else {
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        process_.setProcessEnvironment(environment);
        process_.start(QUILLOP_QT_TEXT_EDIT, {QString::fromStdString(state_.string())});
    }
    EXPECT_TRUE(process_.waitForStarted(5000));
    const X11Connection x;
    // Done only once the active window belongs to the child and the state file exists. After that
    // it also waits until the focused text is visible on the accessibility bus.
    EXPECT_TRUE(waitUntil([&] {
        window_ = x11probe::activeWindow(x.display());
        return std::filesystem::exists(state_) &&
               x11probe::windowPid(x.display(), window_) == pid();
    })) << "the test application's window did not become active";
    EXPECT_TRUE(waitUntil([&] { return x11probe::showsAccessibleFocus(pid()); }))
        << "the test application's focused text did not reach the accessibility bus";
}

// Removing the state file means a later application cannot read a stale one.
TextApp::~TextApp() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    std::filesystem::remove(state_);
}

// Each call re-reads the state file the application writes, so it returns the latest text without
// caching.
std::string TextApp::text() const { return x11probe::readTextAppState(state_).text; }

long TextApp::caret() const { return x11probe::readTextAppState(state_).caret; }

bool TextApp::waitForText(const std::string& expected) const {
    return waitUntil([&] { return text() == expected; });
}

void TextApp::activate() { activateWindow(window_); }

void activateWindow(unsigned long window) {
    const X11Connection x;
    // A window manager busy with another window's activation may drop the request; like a
    // person clicking again, it is sent again while the window is not active.
    QElapsedTimer sent;
    // The activation request is resent every 2 s until the window is active, or until waitUntil's
    // timeout.
    EXPECT_TRUE(waitUntil([&] {
        if (!sent.isValid() || sent.elapsed() > 2000) {
            x11probe::requestActivation(x.display(), window);
            sent.start();
        }
        return x11probe::activeWindow(x.display()) == window;
    }));
}

std::string TextApp::desktopId() const {
    return kind_ == Kind::gtk ? "com.quillop.TestGtkText" : "com.quillop.TestQtText";
}

std::filesystem::path TextApp::desktopEntryPath(Kind kind) {
    return dataHome() / "applications" /
           (kind == Kind::gtk ? "com.quillop.TestGtkText.desktop"
                              : "com.quillop.TestQtText.desktop");
}

long windowPid(unsigned long window) {
    const X11Connection x;
    return x11probe::windowPid(x.display(), window);
}

long activeWindowPid() {
    const X11Connection x;
    return x11probe::windowPid(x.display(), x11probe::activeWindow(x.display()));
}

// Unlike windowsOf, the caller chooses the depth and no tray-icon width is passed.
std::vector<ScreenWindow> windowsOfProcess(long pid, int depth) {
    const X11Connection x;
    return x11probe::windowsOfProcess(x.display(), pid, depth);
}

std::filesystem::path quillopExecutable() { return QUILLOP_APP_EXECUTABLE; }

// `prepare` receives the preferences file before the process starts, so what it writes is what
// Quillop reads at launch. An empty `executable` means the build's own Quillop.
QuillopProcess::QuillopProcess(const std::function<void(const std::filesystem::path&)>& prepare,
                               const std::string& executable)
    : executable_(executable.empty() ? QUILLOP_APP_EXECUTABLE : executable) {
    static int counter = 0;
    home_ = outputDirectory() /
            ("quillop-process-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_ / "config");
    if (prepare) prepare(preferencesFile());
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home_.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
    environment.remove("QT_QPA_PLATFORM");
    process_.setProcessEnvironment(environment);
    // Standard error goes straight to the test's output, while standard output stays captured for
    // printed and waitForSetUp.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QString::fromStdString(executable_), {});
    EXPECT_TRUE(process_.waitForStarted(5000));
}

QuillopProcess::~QuillopProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(3000);
}

const std::string& QuillopProcess::printed() {
    printed_ += process_.readAllStandardOutput().toStdString();
    return printed_;
}

bool QuillopProcess::waitForSetUp() {
    // Set up ends with the accessibility enabler's first line; the settings window opens at
    // every start.
    unsigned long settings = 0;
    // Succeeds only when the enabler's line has been printed and a window whose title contains
    // "Settings" exists, within 30 s.
    return waitUntil(
               [&] {
                   if (printed().find("AXEnablerService: ") == std::string::npos) return false;
                   for (const auto& window : windowsOfProcess(pid())) {
                       if (window.title.find("Settings") != std::string::npos) {
                           settings = window.window;
                           return true;
                       }
                   }
                   return false;
               },
               std::chrono::seconds(30)) &&
           // Busy with its set-up, Quillop sees the keys typed meanwhile only later, after the
           // application has taken them: a person's first trigger comes once the window is up.
           waitForClientToCatchUp(settings);
}

// A second launch with the same environment, so it shares this instance's home and preferences.
// The call returns once that second process has exited, or after 20 s.
void QuillopProcess::startAgain() {
    QProcess again;
    again.setProcessEnvironment(process_.processEnvironment());
    again.start(QString::fromStdString(executable_), {});
    EXPECT_TRUE(again.waitForStarted(5000));
    EXPECT_TRUE(
        waitUntil([&] { return again.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
}

std::optional<ScreenWindow> QuillopProcess::trayIcon() const {
    // Searches deeper (depth 4) than newWindows' default and takes the first window no larger than
    // 40 × 40.
    for (const auto& window : windowsOfProcess(pid(), 4)) {
        if (window.width <= 40 && window.height <= 40) return window;
    }
    return std::nullopt;
}

// Returns true once the window's client has answered the ping. That ping is how tests tell that a
// busy client has processed the events queued before it.
bool waitForClientToCatchUp(unsigned long window) {
    x11probe::ClientPing ping(window);
    return waitUntil([&] { return ping.answered(); });
}

void closeWindow(unsigned long window) {
    const X11Connection x;
    x11probe::requestClose(x.display(), window);
}

}  // namespace quillop::test
