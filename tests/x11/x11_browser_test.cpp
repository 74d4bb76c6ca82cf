// Real browsers on the test desktop with the real `quillop`: website exceptions in the Chromium
// family, and the picker's place in Firefox.
//
// No Chrome can be installed here, so Debian's Chromium, the same engine with the same
// accessibility tree, stands in for it: started with Chrome's window class under a desktop entry
// named google-chrome, it is the browser that entry describes. Pages come from a server on
// 127.0.0.1; the browsers reach no other address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <fstream>
#include <memory>

#include "app/values/exceptional_website.h"
#include "platform/preferences_store.h"
#include "platform/x11/atspi_address_reader.h"
#include "x11_test_support.h"

namespace quillop {
namespace {

// How often `text` holds `part`.
int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

using namespace std::chrono_literals;
namespace Evdev = test::Evdev;

constexpr unsigned tabKey = 15, pageDown = 109;

// A page with one text field at a fixed place that keeps the window's title at
// "<name>:<the field's text>", the name being the page's query, and keeps the keyboard focus
// in the field when the page is clicked.
constexpr const char* fieldPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>page</title></head><body>
<input id="field" style="position:absolute; left:300px; top:200px; width:400px; font-size:16px">
<script>
const field = document.getElementById("field");
const name = location.search.slice(1) || "page";
const show = () => { document.title = name + ":" + field.value; };
field.addEventListener("input", show);
field.addEventListener("blur", () => setTimeout(() => field.focus()));
show();
field.focus();
</script></body></html>
)";

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(3000);
}

// Python's static file server on 127.0.0.1, on a port it chooses, serving fieldPage.
class PageServer {
  public:
    PageServer() {
        const auto folder = test::outputDirectory() / "browser-pages";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "field.html") << fieldPage;
        process_.start("/usr/bin/python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                            "--directory", QString::fromStdString(folder)});
        std::string printed;
        EXPECT_TRUE(test::waitUntil([&] {
            printed += process_.readAllStandardOutput().toStdString();
            const auto match =
                QRegularExpression(" port (\\d+)").match(QString::fromStdString(printed));
            if (match.hasMatch()) port_ = match.captured(1).toInt();
            return port_ != 0;
        })) << "the page server did not start";
    }
    ~PageServer() { stop(process_); }
    QString page(const char* host, const char* name) const {
        return QString("http://%1:%2/field.html?%3").arg(host).arg(port_).arg(name);
    }

  private:
    QProcess process_;
    int port_ = 0;
};

// A browser with a profile of its own, showing `pages` in tabs of one window, the first active.
class Browser {
  public:
    enum class Kind { chromiumAsChrome, chromium, firefox };

    Browser(Kind kind, const QStringList& pages) {
        // A profile of its own: the helper processes of an earlier browser may still be
        // writing to theirs while it goes.
        static int started = 0;
        profile_ = test::outputDirectory() / ("browser-profile-" + std::to_string(getpid()) + "-" +
                                              std::to_string(++started));
        std::filesystem::remove_all(profile_);
        std::filesystem::create_directories(profile_);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        const QString profile = QString::fromStdString(profile_.string());
        QStringList arguments;
        QString program;
        if (kind == Kind::firefox) {
            program = "/usr/bin/firefox-esr";
            // Gecko serves AT-SPI only to a client it knows of; no first-run pages or updates.
            environment.insert("MOZ_FORCE_ENABLE_ACCESSIBILITY", "1");
            std::ofstream(profile_ / "user.js")
                << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                   "user_pref(\"app.update.enabled\", false);\n"
                   "user_pref(\"app.normandy.enabled\", false);\n"
                   "user_pref(\"network.captive-portal-service.enabled\", false);\n"
                   "user_pref(\"network.connectivity-service.enabled\", false);\n"
                   "user_pref(\"extensions.update.enabled\", false);\n"
                   "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
                   "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n";
            arguments << "--no-remote"
                      << "--profile" << profile;
        } else {
            program = "/usr/bin/chromium";
            if (getuid() == 0) arguments << "--no-sandbox";
            arguments << "--no-first-run"
                      << "--disable-background-networking"
                      << "--disable-component-update"
                      << "--disable-sync"
                      << "--user-data-dir=" + profile << "--force-renderer-accessibility";
            // Chrome's own window class, which names its desktop entry.
            if (kind == Kind::chromiumAsChrome) arguments << "--class=google-chrome";
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process_.start(program, arguments + pages);
        EXPECT_TRUE(process_.waitForStarted(5000));
    }
    ~Browser() {
        stop(process_);
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }

    qint64 pid() const { return process_.processId(); }
    // The browser's largest window.
    unsigned long window() const {
        test::ScreenWindow largest;
        for (const auto& frame : test::windowsOf(pid())) {
            if (frame.width * frame.height > largest.width * largest.height) largest = frame;
        }
        return largest.window;
    }
    // Waits until the active tab shows page `name` with `text` in its field, its window active.
    bool waitForField(const std::string& name, const std::string& text,
                      std::chrono::milliseconds timeout = 30s) const {
        return test::waitUntil(
            [&] {
                const unsigned long shown = window();
                return shown && test::windowTitle(shown).starts_with(name + ":" + text) &&
                       test::activeWindowPid() == pid();
            },
            timeout);
    }

    // Waits until the browser's accessibility tree names the active tab's page `name`: right
    // after a tab switch, Chromium's tree still shows the tab being left, or no address.
    bool waitForAddress(const std::string& name) const {
        AtspiAddressReader reader;
        return test::waitUntil([&] {
            const auto reading = reader.activeTabAddress(static_cast<std::int32_t>(pid()));
            return reading.address && reading.address->ends_with("?" + name);
        });
    }

  private:
    std::filesystem::path profile_;
    QProcess process_;
};

// `quillop` with the disabled website "127.0.0.1".
std::unique_ptr<test::Quillop> startQuillop() {
    const auto home =
        test::outputDirectory() / ("quillop-browser-home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "config");
    PreferencesStore preferences(home / "config/com.quillop.Quillop.plist");
    // The test desktop has no network, and an automatic update check that fails to find its host
    // at start disturbs the focus these tests follow; the checks have tests of their own.
    preferences.set("check-for-updates-automatically", PropertyValue(false));
    ExceptionalWebsite website;
    website.entry = "127.0.0.1";
    preferences.set("disabled-websites",
                    DefaultsCodec<std::vector<ExceptionalWebsite>>::encode({website}));
    return std::make_unique<test::Quillop>(QUILLOP_EXECUTABLE, home);
}

// Whether the log reaches us: without a journal it is written on standard error.
bool logOnStandardError() { return !std::filesystem::exists("/run/systemd/journal/socket"); }

class X11ChromiumTest : public ::testing::Test {
  protected:
    void SetUp() override { test::requireTestDesktop(); }

    // Types the trigger and a letter into the field of the active tab `name` until the picker
    // opens (`opens`) or stays closed, and clears the field again. The poller follows a tab
    // within 0.3 seconds of the switch, which may still be running when the keys come: a try
    // that comes too early is undone and made again. Whether it came out as asked.
    bool triggerIn(const Browser& browser, test::Quillop& quillop, const std::string& name,
                   bool opens) {
        // How often Quillop has matched and ignored a trigger: its verdict on the typed one.
        const auto verdicts = [&] {
            const std::string log = quillop.logged();
            return std::pair(count(log, "Matched trigger key"), count(log, "Ignored trigger key"));
        };
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto before = verdicts();
            typist.type("\\t");
            if (!browser.waitForField(name, "\\t")) return false;
            const auto shown = [&] { return quillop.picker().has_value(); };
            bool opened = false;
            if (logOnStandardError()) {
                if (!test::waitUntil([&] { return verdicts() != before; })) return false;
                // A matched trigger opens the picker once the caret is read.
                opened = verdicts().first > before.first && test::waitUntil(shown);
            } else {
                // Quillop logs to the journal: only the picker tells.
                opened = test::waitUntil(shown, 3s);
            }
            if (opened) {
                // A click on the page outside the field closes it.
                const auto windows = test::windowsOf(browser.pid());
                if (windows.empty()) return false;
                typist.click(windows.front().x + windows.front().width - 100,
                             windows.front().y + windows.front().height - 100);
                if (!test::waitUntil([&] { return !quillop.picker(); })) return false;
            }
            typist.chord({Evdev::leftCtrl}, Evdev::a);
            typist.tap(Evdev::backspace);
            if (!browser.waitForField(name, "")) return false;
            if (opened == opens) return true;
        }
        return false;
    }

    test::Typist typist;
};

TEST_F(X11ChromiumTest, UnderChromesEntryTheTriggerFollowsTheActiveTabOntoAndOffADisabledSite) {
    const auto applications = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications";
    std::ofstream(applications / "google-chrome.desktop")
        << "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=google-chrome\n";
    PageServer server;
    Browser browser(Browser::Kind::chromiumAsChrome,
                    {server.page("localhost", "other"), server.page("127.0.0.1", "disabled")});
    ASSERT_TRUE(browser.waitForField("other", "", 60s)) << "Chromium did not show the page";
    auto quillop = startQuillop();
    test::activateWindow(browser.window());
    ASSERT_TRUE(browser.waitForField("other", ""));

    EXPECT_TRUE(triggerIn(browser, *quillop, "other", true))
        << "another site opens the picker\n"
        << quillop->printed() << quillop->logged();
    typist.chord({Evdev::leftCtrl}, pageDown);
    ASSERT_TRUE(browser.waitForField("disabled", ""));
    ASSERT_TRUE(browser.waitForAddress("disabled"));
    EXPECT_TRUE(triggerIn(browser, *quillop, "disabled", false)) << "the disabled site opens none";
    if (logOnStandardError()) {
        EXPECT_NE(quillop->logged().find(
                      "Ignored trigger key. Website is disabled. Website: http://127.0.0.1:"),
                  std::string::npos)
            << quillop->logged();
    }
    typist.chord({Evdev::leftCtrl}, tabKey);
    ASSERT_TRUE(browser.waitForField("other", ""));
    ASSERT_TRUE(browser.waitForAddress("other"));
    EXPECT_TRUE(triggerIn(browser, *quillop, "other", true)) << "back on the other site";
}

TEST_F(X11ChromiumTest, UnderItsOwnEntryChromiumYieldsNoAddressSoADisabledSiteOpensThePicker) {
    PageServer server;
    Browser browser(Browser::Kind::chromium, {server.page("127.0.0.1", "disabled")});
    ASSERT_TRUE(browser.waitForField("disabled", "", 60s)) << "Chromium did not show the page";
    auto quillop = startQuillop();
    test::activateWindow(browser.window());
    ASSERT_TRUE(browser.waitForField("disabled", ""));

    EXPECT_TRUE(triggerIn(browser, *quillop, "disabled", true));
    if (logOnStandardError()) {
        EXPECT_EQ(quillop->logged().find("Website is disabled"), std::string::npos);
        EXPECT_EQ(quillop->logged().find("current URL"), std::string::npos)
            << "no script is run for a browser outside the Chromium family";
    }
}

TEST(X11FirefoxTest, ThePickerOpensUnderTheCaretOfAPageField) {
    test::requireTestDesktop();
    test::Typist typist;
    PageServer server;
    Browser browser(Browser::Kind::firefox, {server.page("localhost", "field")});
    ASSERT_TRUE(browser.waitForField("field", "", 60s)) << "Firefox did not show the page";
    auto quillop = startQuillop();
    test::activateWindow(browser.window());
    ASSERT_TRUE(browser.waitForField("field", ""));

    // The field starts 300 pixels into the page and 200 below its top, under the toolbars; the
    // picker hangs below the caret, centred on it.
    const auto windows = test::windowsOf(browser.pid());
    ASSERT_FALSE(windows.empty());
    const auto& window = windows.front();
    std::optional<test::ScreenWindow> shown;
    for (int attempt = 0; attempt < 5; ++attempt) {
        typist.type("Hi \\t");
        ASSERT_TRUE(browser.waitForField("field", "Hi \\t"));
        ASSERT_TRUE(test::waitUntil([&] { return quillop->picker().has_value(); }))
            << quillop->printed();
        // The popover is placed once it knows its size: wait until it stays where it is.
        auto placed = quillop->picker();
        ASSERT_TRUE(test::waitUntil([&] {
            const auto now = quillop->picker();
            const bool still = now && placed && now->x == placed->x && now->y == placed->y &&
                               now->width == placed->width;
            placed = now;
            return still;
        }));
        shown = placed;
        if (shown->y > window.y + 200) break;
        // Firefox's tree, switched on by Quillop a moment ago, still named the page focused rather
        // than the field, so the picker hung from the page's frame: undone and typed again.
        typist.tap(Evdev::escape);
        ASSERT_TRUE(test::waitUntil([&] { return !quillop->picker(); }));
        typist.chord({Evdev::leftCtrl}, Evdev::a);
        typist.tap(Evdev::backspace);
        ASSERT_TRUE(browser.waitForField("field", ""));
    }
    const auto picker = *shown;
    const int centre = picker.x + picker.width / 2;
    EXPECT_GT(centre, window.x + 300) << quillop->printed();
    EXPECT_LT(centre, window.x + 700) << quillop->printed();
    EXPECT_GT(picker.y, window.y + 200) << quillop->printed();
    EXPECT_LT(picker.y, window.y + 450) << quillop->printed();
}

}  // namespace
}  // namespace quillop
