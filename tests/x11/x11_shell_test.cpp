#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/event.h"
#include "platform/key_codes.h"
#include "platform/preferences_store.h"
#include "platform/property_value.h"
#include "platform/stored_named_hot_keys.h"
#include "x11_test_support.h"
#include "x11probe/still_screen.h"
#include "x11probe/x11_connection.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib.h>

namespace quillop {
namespace {

using namespace std::chrono_literals;
using test::ScreenWindow;
using test::TextApp;
namespace Evdev = test::Evdev;

constexpr int screenWidth = 1280, screenHeight = 800;
// Quillop's outline colours in debug mode: the anchor's, the focused window's and its focused
// element's.
const QColor anchorGreen(53, 229, 169), windowBlue(0, 122, 255), elementYellow(255, 204, 0);
constexpr unsigned evdevDown = 108;

// Preferences with the "toggle" hot key on Control-Shift-E.
void storeToggle(PreferencesStore& preferences) {
    preferences.set(StoredNamedHotKeys::namedHotKeyStorageKey("toggle"),
                    PropertyValue(encodeStoredCombination(
                        {KeyCode::e, ModifierFlags::command | ModifierFlags::shift})));
}

QImage grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// Whether the screen stops changing: two grabs 100 ms apart show the same pixels. What Quillop
// paints after a window appears (the search's results, a menu's items) has then arrived.
bool waitForStillScreen() {
    const x11probe::X11Connection x;
    x11probe::StillScreen screen(x.display());
    return test::waitUntil([&] { return screen.still(); });
}

bool contains(const ScreenWindow& w, int x, int y) {
    return x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
}

bool onScreen(const ScreenWindow& w) {
    return w.x >= 0 && w.y >= 0 && w.x + w.width <= screenWidth && w.y + w.height <= screenHeight;
}

// The GTK text application, and then quillop, started as a person starts them.
class X11ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { test::requireTestDesktop(); }
    void start(bool debugMode, bool automaticUpdates = false, const std::string& executable = "") {
        app = std::make_unique<TextApp>(TextApp::Kind::gtk);
        quillop = std::make_unique<test::QuillopProcess>(
            [&](const std::filesystem::path& file) {
                PreferencesStore preferences(file);
                storeToggle(preferences);
                preferences.set("is-debug-mode", PropertyValue(debugMode));
                preferences.set("check-for-updates-automatically", PropertyValue(automaticUpdates));
            },
            executable);
        ASSERT_TRUE(quillop->waitForSetUp());
        for (const auto& window : test::windowsOfProcess(quillop->pid())) {
            started.push_back(window.window);
        }
        app->activate();
    }

    // Quillop's windows larger than a tray icon that were not there after the start.
    std::vector<ScreenWindow> newWindows() const {
        std::vector<ScreenWindow> found;
        for (const auto& window : test::windowsOfProcess(quillop->pid())) {
            if (window.width > 40 &&
                std::find(started.begin(), started.end(), window.window) == started.end()) {
                found.push_back(window);
            }
        }
        return found;
    }
    std::optional<ScreenWindow> windowTitled(const std::string& title) const {
        for (const auto& window : test::windowsOfProcess(quillop->pid())) {
            if (window.title == title) return window;
        }
        return std::nullopt;
    }
    // Opens the focused picker: the popover, and the anchor too where it draws (debug mode).
    void openToggledPicker(std::size_t windows) {
        typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
        ASSERT_TRUE(test::waitUntil([&] { return newWindows().size() >= windows; }))
            << windows << " windows";
        ASSERT_TRUE(waitForStillScreen());
    }
    // Opens the status menu with a left click on the status item.
    void openStatusMenu() {
        const auto icon = quillop->trayIcon();
        ASSERT_TRUE(icon) << "no status item in the tray";
        const auto shownBefore = newWindows().size();
        typist.personClick(icon->x + icon->width / 2, icon->y + icon->height / 2);
        ASSERT_TRUE(test::waitUntil([&] { return newWindows().size() > shownBefore; }))
            << "a left click opens the status menu";
        ASSERT_TRUE(waitForStillScreen());
    }
    // Chooses the menu's `index`-th item (from 1, separators not counted) with the keyboard.
    void chooseMenuItem(int index) {
        for (int i = 0; i < index; ++i) typist.tap(evdevDown);
        typist.tap(Evdev::returnKey);
    }

    std::unique_ptr<TextApp> app;
    std::unique_ptr<test::QuillopProcess> quillop;
    std::vector<unsigned long> started;
    test::Typist typist;
};

// What a see-through panel leaves clear shows the application under it, with the outlines of
// debug mode; no compositor runs on the test desktop. Without them the anchor draws nothing and
// takes no click, and puts no window on the screen at all.
TEST_F(X11ShellTest, TheAnchorOverTheApplicationShowsTheApplication) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug mode" : "no debug mode");
        start(debug);
        ASSERT_TRUE(waitForStillScreen());
        const QImage before = grabScreen();
        openToggledPicker(debug ? 2 : 1);
        const QImage after = grabScreen();
        after.save(
            QString::fromStdString((test::outputDirectory() /
                                    (debug ? "x11-shell-anchor-debug.png" : "x11-shell-anchor.png"))
                                       .string()));
        auto windows = newWindows();
        std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
            return a.width * a.height > b.width * b.height;
        });
        const ScreenWindow popover = windows.back();
        const ScreenWindow client = test::windowsOfProcess(app->pid()).front();
        if (!debug) {
            EXPECT_EQ(windows.size(), 1u) << "the popover alone";
        }
        // With no anchor window, all of the application's window is looked at.
        const ScreenWindow anchor = debug ? windows.front() : client;
        // The application's pixels under the anchor, the popover, the outlines and the window
        // manager's title bar (which greys when the picker takes the focus) left out. The text
        // caret blinks and goes with the focus; it covers a handful of the samples.
        int samples = 0, changed = 0;
        for (int y = client.y + 4; y < client.y + client.height - 4; y += 3) {
            for (int x = client.x + 4; x < client.x + client.width - 4; x += 3) {
                if (!contains(anchor, x, y) || contains(popover, x, y) || x >= screenWidth ||
                    y >= screenHeight) {
                    continue;
                }
                ++samples;
                if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
            }
        }
        ASSERT_GT(samples, 1000);
        EXPECT_LT(changed * 100, samples) << changed << " of " << samples << " pixels changed";
        // The outline's pixels are Quillop's own in debug mode, and the application's otherwise.
        const int edgeX = anchor.x + 1, edgeY = anchor.y + anchor.height / 3;
        const QColor edge = after.pixelColor(edgeX, edgeY);
        if (debug) {
            // A text view that fills its window has its outline on the window's.
            EXPECT_TRUE(edge == anchorGreen || edge == windowBlue || edge == elementYellow)
                << edge.name().toStdString();
        } else {
            EXPECT_EQ(edge, before.pixelColor(edgeX, edgeY)) << edge.name().toStdString();
        }
        quillop.reset();
        app.reset();
        started.clear();
    }
}

TEST_F(X11ShellTest, TheToggledPickerAndTheReopenedSettingsWindowLieOnTheScreen) {
    start(false);
    // The application fills the lower part of the screen: the popover has room neither above
    // nor below its whole frame.
    const auto appWindow = test::windowsOfProcess(app->pid()).front();
    Display* display = typist.display();
    XMoveResizeWindow(display, appWindow.window, 0, 330, screenWidth - 20, screenHeight - 360);
    XSync(display, False);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto moved = test::windowsOfProcess(app->pid());
        return !moved.empty() && moved.front().y >= 330 && moved.front().height > 400;
    }));
    app->activate();
    openToggledPicker(1);
    for (const auto& window : newWindows()) {
        EXPECT_TRUE(onScreen(window))
            << window.x << "," << window.y << " " << window.width << "x" << window.height;
    }
    typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
    ASSERT_TRUE(test::waitUntil([&] { return newWindows().empty(); }));

    // Closed and opened again, the settings window stays on the screen.
    const auto settings = windowTitled("Quillop Settings");
    ASSERT_TRUE(settings);
    test::closeWindow(settings->window);
    ASSERT_TRUE(test::waitUntil([&] { return !windowTitled("Quillop Settings"); }));
    quillop->startAgain();
    ASSERT_TRUE(test::waitUntil([&] { return windowTitled("Quillop Settings").has_value(); }));
    ASSERT_TRUE(waitForStillScreen());
    const auto reopened = windowTitled("Quillop Settings");
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(onScreen(*reopened))
        << reopened->x << "," << reopened->y << " " << reopened->width << "x" << reopened->height;
}

// A feed on the loopback address naming a newer version than the build's.
class NewerFeedServer {
  public:
    NewerFeedServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    const QByteArray body =
                        R"({"version":"999.0","downloadPage":"https://quillop.org/download"})";
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/feed.json";
    }
    int requests = 0;

  private:
    QTcpServer server_;
};

// A copy of the build's Quillop.app whose Info.plist names `feed`; its executable.
std::filesystem::path bundleReadingFeed(const std::string& feed) {
    const auto built = test::quillopExecutable().parent_path().parent_path().parent_path();
    const auto copy =
        test::outputDirectory() / ("feed-bundle-" + std::to_string(getpid())) / "Quillop.app";
    std::filesystem::remove_all(copy.parent_path());
    std::filesystem::create_directories(copy.parent_path());
    // Linked, not copied: the executable of a sanitised build is large. The Info.plist is
    // replaced by a file of its own, so the build's stays as it is.
    std::filesystem::copy(built, copy,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::create_hard_links);
    const auto plist = copy / "Contents/Info.plist";
    std::stringstream text;
    text << std::ifstream(plist).rdbuf();
    std::string info = text.str();
    std::filesystem::remove(plist);
    const std::string key = "<key>QuillopUpdateFeedURL</key>";
    const auto at = info.find(key);
    EXPECT_NE(at, std::string::npos);
    const auto open = info.find("<string>", at) + 8;
    info.replace(open, info.find("</string>", open) - open, feed);
    std::ofstream(plist) << info;
    return copy / "Contents/MacOS/quillop";
}

TEST_F(X11ShellTest, UpdatesAreCheckedByThemselvesAndFromTheStatusMenuOpenedByALeftClick) {
    NewerFeedServer server;
    start(false, true, bundleReadingFeed(server.address()).string());
    // The automatic check at start finds the newer version.
    ASSERT_TRUE(test::waitUntil([&] { return windowTitled("Software Update").has_value(); }))
        << "the automatic check shows the newer version";
    EXPECT_EQ(server.requests, 1);
    test::closeWindow(windowTitled("Software Update")->window);
    ASSERT_TRUE(test::waitUntil([&] { return !windowTitled("Software Update"); }));
    app->activate();

    openStatusMenu();
    chooseMenuItem(2);  // "Settings…", "Check for Updates…"
    EXPECT_TRUE(test::waitUntil([&] { return windowTitled("Software Update").has_value(); }))
        << "\"Check for Updates…\" shows the result";
    EXPECT_EQ(server.requests, 2);
}

// Whether the log reaches us: without a journal it is written on standard error.
bool logOnStandardError() { return !std::filesystem::exists("/run/systemd/journal/socket"); }

// Without network the automatic check at start cannot resolve the feed's host. The user goes
// back to the editor while Quillop is still busy with its start, and keeps the keyboard there
// once Quillop has caught up and the check has failed; the trigger opens the picker.
TEST_F(X11ShellTest, AnAutomaticCheckWithoutNetworkLeavesTheEditorTheKeyboardAndTheTrigger) {
    if (!logOnStandardError()) GTEST_SKIP() << "the log goes to the journal";
    app = std::make_unique<TextApp>(TextApp::Kind::gtk);
    const auto home =
        test::outputDirectory() / ("quillop-offline-home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "config");
    PreferencesStore(home / "config/com.quillop.Quillop.plist")
        .set("check-for-updates-automatically", PropertyValue(true));
    // The settings window takes the focus when it opens; the user goes back to the editor at
    // once. Quillop is held meanwhile, as a main thread busy with the start holds it: it sees its
    // window mapped only after the editor has the keyboard.
    const auto goBackToTheEditor = [&](qint64 pid) {
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindowPid() == pid; }));
        kill(static_cast<pid_t>(pid), SIGSTOP);
        app->activate();
        const bool focused = test::waitUntil([&] { return test::focusedPid() == app->pid(); });
        kill(static_cast<pid_t>(pid), SIGCONT);
        ASSERT_TRUE(focused);
    };
    // No resolver knows the reserved top-level domain "invalid", with or without network.
    test::Quillop offline(bundleReadingFeed("https://quillop.invalid/updates/feed.json").string(),
                          home, goBackToTheEditor);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& window : test::windowsOf(offline.pid())) {
        ASSERT_TRUE(test::waitForClientToCatchUp(window.window));
    }
    ASSERT_TRUE(test::waitUntil([&] {
        return offline.logged().find("The automatic update check failed: ") != std::string::npos;
    })) << offline.logged();
    EXPECT_EQ(test::activeWindowPid(), app->pid()) << "Quillop took the keyboard back";

    typist.type("\\t");
    ASSERT_TRUE(app->waitForText("\\t")) << "the editor keeps the keyboard: " << app->text();
    ASSERT_TRUE(test::waitUntil([&] { return offline.picker().has_value(); }))
        << "the trigger opens the picker\n"
        << offline.printed() << offline.logged();
    typist.type("h");
    EXPECT_TRUE(app->waitForText("\\th")) << app->text();
    EXPECT_EQ(test::activeWindowPid(), app->pid());
    EXPECT_TRUE(offline.picker().has_value()) << "the picker stays open under the caret";
}

TEST_F(X11ShellTest, ARestartedApplicationIsFrontmostForTheTriggerAndTheStatusMenu) {
    start(false);
    // The application quits and a new one of its kind takes the focus.
    app.reset();
    ASSERT_TRUE(waitForStillScreen());
    app = std::make_unique<TextApp>(TextApp::Kind::gtk);
    typist.type("\\thu");
    ASSERT_TRUE(app->waitForText("\\thu"));
    EXPECT_TRUE(test::waitUntil([&] { return !newWindows().empty(); }))
        << "the first trigger opens the picker: " << quillop->printed();
    EXPECT_EQ(quillop->printed().find("No frontmost application found."), std::string::npos);
    typist.tap(Evdev::escape);
    ASSERT_TRUE(test::waitUntil([&] { return newWindows().empty(); }));

    // The menu's per-application item names the new application and disables it.
    openStatusMenu();
    chooseMenuItem(3);  // "Settings…", "Check for Updates…", then the application's item
    const std::string entry = TextApp::desktopEntryPath(TextApp::Kind::gtk).string();
    EXPECT_TRUE(test::waitUntil([&] {
        PreferencesStore preferences(quillop->preferencesFile());
        const auto stored = preferences.storedObject("disabled-bundle-paths");
        if (!stored) return false;
        const auto* paths = stored->as<PropertyValue::Array>();
        return paths && paths->size() == 1 && (*paths)[0].as<std::string>() &&
               *(*paths)[0].as<std::string>() == entry;
    })) << "the item disables "
        << entry;
}

// With the settings window open behind it, a picker that closes leaves the keyboard to the editor
// it was opened from, whether the trigger opened it or the toggle opened a focused one, and
// whether Escape or Return closed it: the next key the user types reaches the editor.
TEST_F(X11ShellTest, AClosingPickerLeavesTheKeyboardToTheEditorWhileTheSettingsWindowIsOpen) {
    const std::string thumbsUp = "\xF0\x9F\x91\x8D";
    struct Case {
        const char* name;
        bool toggled;
        unsigned closingKey;
        std::string typed;  // what the editor holds of the case once the picker has closed
    };
    const Case cases[] = {
        {"trigger, Escape", false, Evdev::escape, " \\thu"},
        {"trigger, Return", false, Evdev::returnKey, " " + thumbsUp},
        {"toggle, Escape", true, Evdev::escape, " "},
        {"toggle, Return", true, Evdev::returnKey, " " + thumbsUp},
    };
    start(false);
    ASSERT_TRUE(windowTitled("Quillop Settings")) << "the settings window stays open";
    ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == app->pid(); }));
    std::string text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.toggled) {
            typist.type(" ");
            ASSERT_TRUE(app->waitForText(text + " "));
            typist.chord({Evdev::leftCtrl, Evdev::leftShift}, Evdev::e);
            ASSERT_TRUE(test::waitUntil([&] { return !newWindows().empty(); }));
            ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == quillop->pid(); }))
                << "the focused picker takes the keyboard";
            typist.type("thu");
        } else {
            typist.type(" \\thu");
            ASSERT_TRUE(app->waitForText(text + " \\thu"));
            ASSERT_TRUE(test::waitUntil([&] { return !newWindows().empty(); }));
        }
        typist.tap(c.closingKey);
        ASSERT_TRUE(test::waitUntil([&] { return newWindows().empty(); }));
        text += c.typed;
        ASSERT_TRUE(app->waitForText(text)) << app->text();
        typist.type("z");
        text += "z";
        ASSERT_TRUE(app->waitForText(text))
            << "the key after the picker reaches the editor; the keyboard is in process "
            << test::focusedPid() << ", Quillop is " << quillop->pid() << ": " << app->text();
        EXPECT_EQ(test::activeWindowPid(), app->pid());
    }
}

TEST_F(X11ShellTest, AClickOnAPickerCellInsertsItsEmojiInPlaceOfTheTypedName) {
    start(false);
    typist.type("\\thu");
    ASSERT_TRUE(app->waitForText("\\thu"));
    ASSERT_TRUE(test::waitUntil([&] { return !newWindows().empty(); }));
    ASSERT_TRUE(waitForStillScreen());  // the search runs off the main thread
    auto windows = newWindows();
    const auto popover = *std::max_element(
        windows.begin(), windows.end(),
        [](const auto& a, const auto& b) { return a.width * a.height < b.width * b.height; });
    // The second result's row, below the search field and the first row.
    typist.personClick(popover.x + popover.width / 2, popover.y + 80);
    EXPECT_TRUE(test::waitUntil([&] {
        return !app->text().empty() && app->text().find('\\') == std::string::npos;
    })) << app->text();
    EXPECT_TRUE(test::waitUntil([&] { return newWindows().empty(); }));
}

}  // namespace
}  // namespace quillop
