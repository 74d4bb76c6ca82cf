#include "x11_test_support.h"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quillop::test {

namespace {

int argc = 1;
char name[] = "x11_tests";
char* argv[] = {name, nullptr};

std::filesystem::path dataHome() { return outputDirectory() / "x11-data-home"; }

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

unsigned long activeWindow(Display* display) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        window = reinterpret_cast<unsigned long*>(data)[0];
    }
    if (data) XFree(data);
    return window;
}

long pidOf(Display* display, unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (window &&
        XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        pid = static_cast<long>(reinterpret_cast<unsigned long*>(data)[0]);
    }
    if (data) XFree(data);
    return pid;
}

// Whether process `pid` shows a focused element through the accessibility bus, as a reader of
// the system-wide focus finds it: the accessibility bridge of a new window registers with the
// bus some time after the window is shown.
bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states) g_object_unref(states);
    return has;
}

// Whether an accessible object of process `pid` satisfies `match`, searched depth first from
// its application; the children of an object that matches are not searched.
bool anyAccessible(long pid, const std::function<bool(AtspiAccessible*)>& match) {
    static const bool initialised = (atspi_init(), true);
    (void)initialised;
    const std::function<bool(AtspiAccessible*, int)> search = [&](AtspiAccessible* object,
                                                                  int depth) {
        if (match(object)) return true;
        const int count = depth < 12 ? atspi_accessible_get_child_count(object, nullptr) : 0;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
            const bool inside = child && search(child, depth + 1);
            if (child) g_object_unref(child);
            if (inside) return true;
        }
        return false;
    };
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application) continue;
        if (atspi_accessible_get_process_id(application, nullptr) == static_cast<guint>(pid)) {
            found = search(application, 0);
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

// Whether process `pid` shows a focused element through the accessibility bus, as a reader of
// the system-wide focus finds it: the accessibility bridge of a new window registers with the
// bus some time after the window is shown.
bool showsAccessibleFocus(long pid) {
    return anyAccessible(
        pid, [](AtspiAccessible* object) { return hasState(object, ATSPI_STATE_FOCUSED); });
}

}  // namespace

std::vector<WindowFrame> windowsOf(long pid) {
    Display* display = XOpenDisplay(nullptr);
    std::vector<WindowFrame> found;
    const std::function<void(Window, int)> walk = [&](Window parent, int depth) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            if (pidOf(display, children[i]) == pid && attributes.width > 40) {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
                found.push_back({children[i], x, y, attributes.width, attributes.height});
            } else if (depth < 2) {
                walk(children[i], depth + 1);
            }
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(display), 0);
    XCloseDisplay(display);
    return found;
}

long focusedPid() {
    Display* display = XOpenDisplay(nullptr);
    Window at = 0;
    int revert = 0;
    XGetInputFocus(display, &at, &revert);
    long pid = 0;
    while (at > PointerRoot && at != DefaultRootWindow(display) && pid == 0) {
        pid = pidOf(display, at);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        at = parent;
    }
    XCloseDisplay(display);
    return pid;
}

std::string windowTitle(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    XCloseDisplay(display);
    return title;
}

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
            if (shown && whenShown) std::exchange(whenShown, nullptr)(pid());
            return printed().find("AXEnablerService: ") != std::string::npos && shown;
        },
        std::chrono::seconds(30)))
        << logged();
    for (const auto& window : windowsOf(pid())) before_.push_back(window.window);
}

Quillop::~Quillop() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(3000);
}

std::vector<WindowFrame> Quillop::newWindows() const {
    std::vector<WindowFrame> fresh;
    for (const auto& window : windowsOf(process_.processId())) {
        if (std::find(before_.begin(), before_.end(), window.window) == before_.end()) {
            fresh.push_back(window);
        }
    }
    return fresh;
}

std::optional<WindowFrame> Quillop::picker() const {
    const std::vector<WindowFrame> fresh = newWindows();
    if (fresh.empty()) return std::nullopt;
    return fresh.front();
}

const std::string& Quillop::printed() {
    printed_ += process_.readAllStandardOutput().toStdString();
    return printed_;
}

const std::string& Quillop::logged() {
    logged_ += process_.readAllStandardError().toStdString();
    return logged_;
}

std::filesystem::path outputDirectory() {
    const char* dir = std::getenv("QUILLOP_TEST_OUTPUT_DIR");
    const std::filesystem::path path = std::filesystem::absolute(dir ? dir : "test-output");
    std::filesystem::create_directories(path);
    return path;
}

void requireTestDesktop() {
    ASSERT_TRUE(std::getenv("QUILLOP_TEST_DESKTOP") && std::getenv("DISPLAY"))
        << "the X11 suites run on the test desktop: scripts/test-desktop ctest -L x11";
    if (!qApp) {
        writeDesktopEntries();
        setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        new QApplication(argc, argv);
    }
}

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
        if (XGetWindowProperty(display, requestor, property, 0, 1 << 20, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            served.assign(reinterpret_cast<const char*>(data), count);
        }
        if (data) XFree(data);
        return accepted(served);
    });
    XDestroyWindow(display, requestor);
    XCloseDisplay(display);
    return served;
}

bool waitForClipboardText(const std::string& text) {
    return waitForClipboard("UTF8_STRING",
                            [&](const std::string& served) { return served == text; });
}

Typist::Typist() : display_(XOpenDisplay(nullptr)) {}

Typist::~Typist() {
    if (display_) XCloseDisplay(display_);
}

void Typist::key(unsigned evdev, bool down) {
    XTestFakeKeyEvent(display_, evdev + 8, down ? True : False, CurrentTime);
    XSync(display_, False);
    QCoreApplication::processEvents();
}

bool Typist::held(unsigned evdev) const {
    char keys[32];
    XQueryKeymap(display_, keys);
    const unsigned code = evdev + 8;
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
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) key(*it, false);
}

void Typist::click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    QCoreApplication::processEvents();
}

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
    for (unsigned code = 8; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) down.push_back(code - 8);
    }
    return down;
}

unsigned evdevFor(char c, bool& shifted) {
    Display* display = XOpenDisplay(nullptr);
    const KeySym symbol = static_cast<unsigned char>(c) == ' ' ? XK_space : static_cast<KeySym>(c);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    shifted = code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    XCloseDisplay(display);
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

TextApp::TextApp(Kind kind) : kind_(kind) {
    static int counter = 0;
    state_ = outputDirectory() /
             ("text-app-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".state");
    std::filesystem::remove(state_);
    const std::string source = QUILLOP_TEST_SOURCE_DIR;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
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
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    EXPECT_TRUE(process_.waitForStarted(5000));
    Display* display = XOpenDisplay(nullptr);
    EXPECT_TRUE(waitUntil([&] {
        window_ = activeWindow(display);
        return std::filesystem::exists(state_) && pidOf(display, window_) == pid();
    })) << "the test application's window did not become active";
    XCloseDisplay(display);
    EXPECT_TRUE(waitUntil([&] { return showsAccessibleFocus(pid()); }))
        << "the test application's focused text did not reach the accessibility bus";
}

TextApp::~TextApp() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    std::filesystem::remove(state_);
}

std::string TextApp::text() const {
    std::ifstream in(state_);
    std::string caret;
    std::getline(in, caret);
    std::stringstream rest;
    rest << in.rdbuf();
    return rest.str();
}

long TextApp::caret() const {
    std::ifstream in(state_);
    long caret = -1;
    in >> caret;
    return caret;
}

bool TextApp::waitForText(const std::string& expected) const {
    return waitUntil([&] { return text() == expected; });
}

void TextApp::activate() { activateWindow(window_); }

void activateWindow(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;
    // A window manager busy with another window's activation may drop the request; like a
    // person clicking again, it is sent again while the window is not active.
    QElapsedTimer sent;
    EXPECT_TRUE(waitUntil([&] {
        if (!sent.isValid() || sent.elapsed() > 2000) {
            XSendEvent(display, DefaultRootWindow(display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &message);
            XSync(display, False);
            sent.start();
        }
        return activeWindow(display) == window;
    }));
    XCloseDisplay(display);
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
    Display* display = XOpenDisplay(nullptr);
    const long pid = pidOf(display, window);
    XCloseDisplay(display);
    return pid;
}

bool showsFirstCell(long pid, const std::string& name) {
    return anyAccessible(pid, [&](AtspiAccessible* object) {
        if (atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_TABLE) return false;
        if (!hasState(object, ATSPI_STATE_SHOWING)) return false;
        AtspiTable* table = atspi_accessible_get_table_iface(object);
        if (!table) return false;
        AtspiAccessible* cell = atspi_table_get_accessible_at(table, 0, 0, nullptr);
        g_object_unref(table);
        if (!cell) return false;
        gchar* cellName = atspi_accessible_get_name(cell, nullptr);
        const bool named = cellName && name == cellName;
        g_free(cellName);
        g_object_unref(cell);
        return named;
    });
}

long activeWindowPid() {
    Display* display = XOpenDisplay(nullptr);
    const long pid = pidOf(display, activeWindow(display));
    XCloseDisplay(display);
    return pid;
}

std::vector<ScreenWindow> windowsOfProcess(long pid, int depth) {
    Display* display = XOpenDisplay(nullptr);
    std::vector<ScreenWindow> found;
    const std::function<void(Window, int)> walk = [&](Window parent, int level) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            if (pidOf(display, children[i]) == pid) {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
                char* name = nullptr;
                XFetchName(display, children[i], &name);
                found.push_back(
                    {children[i], x, y, attributes.width, attributes.height, name ? name : ""});
                if (name) XFree(name);
            } else if (level < depth) {
                walk(children[i], level + 1);
            }
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(display), 0);
    XCloseDisplay(display);
    return found;
}

std::filesystem::path quillopExecutable() { return QUILLOP_APP_EXECUTABLE; }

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

void QuillopProcess::startAgain() {
    QProcess again;
    again.setProcessEnvironment(process_.processEnvironment());
    again.start(QString::fromStdString(executable_), {});
    EXPECT_TRUE(again.waitForStarted(5000));
    EXPECT_TRUE(
        waitUntil([&] { return again.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
}

std::optional<ScreenWindow> QuillopProcess::trayIcon() const {
    for (const auto& window : windowsOfProcess(pid(), 4)) {
        if (window.width <= 40 && window.height <= 40) return window;
    }
    return std::nullopt;
}

bool waitForClientToCatchUp(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window, to the clients that watch its structure.
    XSelectInput(display, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    static long stamp = 0;
    const long mine = ++stamp;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(ping);
    message.xclient.data.l[1] = mine;
    message.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
    const bool answered = waitUntil([&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                event.xclient.data.l[1] == mine &&
                static_cast<Window>(event.xclient.data.l[2]) == window) {
                return true;
            }
        }
        return false;
    });
    XCloseDisplay(display);
    return answered;
}

void closeWindow(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[1] = 2;  // from a pager
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace quillop::test
