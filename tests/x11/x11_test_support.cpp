#include "x11_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

}  // namespace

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

void settle(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

Typist::Typist() : display_(XOpenDisplay(nullptr)) {}

Typist::~Typist() {
    if (display_) XCloseDisplay(display_);
}

void Typist::key(unsigned evdev, bool down) {
    XTestFakeKeyEvent(display_, evdev + 8, down ? True : False, CurrentTime);
    XSync(display_, False);
    // A person's keys come apart; the applications see each one on its own.
    settle(std::chrono::milliseconds(15));
}

void Typist::tap(unsigned evdev) {
    key(evdev, true);
    key(evdev, false);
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
    settle(std::chrono::milliseconds(50));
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
        const KeySym symbol =
            static_cast<unsigned char>(c) == ' ' ? XK_space : static_cast<KeySym>(c);
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        ASSERT_NE(code, 0) << "no key types " << c;
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != symbol;
        if (shifted) {
            chord({Evdev::leftShift}, code - 8u);
        } else {
            tap(code - 8u);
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
    // Let the application's accessibility bridge register.
    settle(std::chrono::milliseconds(500));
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
    return waitUntil([&] { return text() == expected; }, std::chrono::seconds(5));
}

void TextApp::activate() {
    Display* display = XOpenDisplay(nullptr);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
    message.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
    waitUntil([&] { return activeWindow(display) == window_; });
    XCloseDisplay(display);
    settle(std::chrono::milliseconds(100));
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

QuillopProcess::QuillopProcess(const std::string& executable) {
    home_ = outputDirectory() / ("quillop-home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_ / "config");
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home_.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QString::fromStdString(executable), {});
    if (!process_.waitForStarted(5000)) return;
    // Set-up ends with the accessibility enabler's first line; the settings window opens at
    // every start.
    started_ = waitUntil(
        [&] {
            return output().find("AXEnablerService: ") != std::string::npos &&
                   !windowsOf(pid()).empty();
        },
        std::chrono::seconds(30));
    for (const auto& window : windowsOf(pid())) before_.push_back(window.window);
}

QuillopProcess::~QuillopProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(3000);
}

std::vector<WindowFrame> QuillopProcess::newWindows() const {
    std::vector<WindowFrame> fresh;
    for (const auto& window : windowsOf(process_.processId())) {
        if (std::find(before_.begin(), before_.end(), window.window) == before_.end()) {
            fresh.push_back(window);
        }
    }
    return fresh;
}

const std::string& QuillopProcess::output() {
    printed_ += process_.readAllStandardOutput().toStdString();
    return printed_;
}

long activeWindowPid() {
    Display* display = XOpenDisplay(nullptr);
    const long pid = pidOf(display, activeWindow(display));
    XCloseDisplay(display);
    return pid;
}

}  // namespace quillop::test
