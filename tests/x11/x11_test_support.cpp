#include "x11_test_support.h"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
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

void TextApp::activate() {
    Display* display = XOpenDisplay(nullptr);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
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
        return activeWindow(display) == window_;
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

long activeWindowPid() {
    Display* display = XOpenDisplay(nullptr);
    const long pid = pidOf(display, activeWindow(display));
    XCloseDisplay(display);
    return pid;
}

}  // namespace quillop::test
