/*
 * Tests FeedUpdater against a local HTTP server that serves a JSON feed naming a version and a
 * download page. Feed parsing and version comparison are checked directly. The fixture writes a
 * bundle at version 1.0.0 whose Info.plist names the feed, then builds the updater over a virtual
 * run loop, a preferences file, a simulated desktop, a capturing log and a wall clock the test
 * moves by hand. Real network waits use QTest::qWaitFor, while scheduling and the per-check
 * deadline advance only with the virtual run loop. The wall clock decides whether an automatic
 * check is due, and the time of the last check is stored in preferences.
 */
#include "platform/qt/feed_updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "platform/log.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_desktop.h"
#include "platform/virtual_run_loop.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Creates the QApplication once for the process and never deletes it. argc and argv are static
// because QApplication requires them to stay valid for its whole lifetime.
void ensureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "feed-updater-tests";
    static char* argv[] = {name, nullptr};
    // Windows are drawn offscreen unless the run asks for another platform plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// An HTTP server on the loopback address that answers every request with one canned response:
// at once, without a length (the end of the connection ends the body), or trickled out one byte
// every tenth of a second.
class FeedServer {
  public:
    // Each accepted connection is answered when data arrives and deleted once it disconnects.
    // listen picks any free loopback port, which address() reports.
    FeedServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/feed.json";
    }

    QByteArray status = "200 OK";
    QByteArray body;
    bool sendsLength = true;
    bool trickles = false;
    // Counts requests whose headers were received and answered, so tests can tell whether a check
    // reached the network.
    int requests = 0;
    int trickled = 0;  // bytes sent one by one so far

  private:
    void answer(QTcpSocket* socket) {
        // Answers only when a read contains the blank line that ends the request headers.
        if (!socket->readAll().contains("\r\n\r\n")) return;
        ++requests;
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n";
        // Without Content-Length, the "Connection: close" header and the disconnect below are what
        // end the body.
        if (sendsLength) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        if (!trickles) {
            socket->write(body);
            socket->disconnectFromHost();
            return;
        }
        // The timer is parented to the socket, so it dies with the connection. Every 100 ms it
        // sends the next body byte and bumps trickled. It bumps trickled even after the body is
        // used up, and it never closes the connection.
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, sent = 0]() mutable {
            if (sent < body.size()) socket->write(body.mid(sent++, 1));
            ++trickled;
        });
        timer->start(100);
    }

    QTcpServer server_;
};

// A loopback address on which nothing listens.
std::string unreachableAddress() {
    // Binding and then closing finds a port that was just free, so a connection to it is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const auto port = closed.serverPort();
    closed.close();
    return "http://127.0.0.1:" + std::to_string(port) + "/feed.json";
}

// The Qt application comes before the fixture's server and network objects.
struct QtApplicationFirst {
    // As a base class, this runs before the fixture's members are built, so QApplication exists
    // before FeedServer's QTcpServer is made.
    QtApplicationFirst() { ensureApplication(); }
};

class FeedUpdaterTest : public ::testing::Test, QtApplicationFirst {
  protected:
    // A Quillop bundle at version 1.0.0 reading its feed from `feed`, and an updater over it.
    FeedUpdater& makeUpdater(const std::string& feed) {
        // The bundle reports version 1.0.0, which every expected message compares against.
        const auto contents = directory.path() / "Quillop.app" / "Contents";
        std::filesystem::create_directories(contents);
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleName</key><string>Quillop</string>"
               "<key>CFBundleShortVersionString</key><string>1.0.0</string>"
               "<key>QuillopUpdateFeedURL</key><string>"
            << feed << "</string></dict></plist>\n";
        // The clock lambda reads wallClock at each call, so a test moves the updater's idea of the
        // current date by changing that field.
        updater.emplace(FeedUpdater::Services{runLoop, preferences, &desktop, log,
                                              Bundle::open(contents.parent_path()),
                                              [this] { return Date{wallClock}; }});
        return *updater;
    }
    std::unique_ptr<UpdaterController> startController(bool automatic) {
        auto controller = updater->makeStandardController();
        controller->setAutomaticallyChecksForUpdates(automatic);
        // Running the loop until idle lets an automatic controller start any check that is due at
        // once, before the test looks.
        runLoop.runUntilIdle();
        return controller;
    }
    void waitForCheck() {
        // Waits up to ten real seconds for the network check to finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->isChecking(); }, 10000));
    }
    // Returns an empty string when there is no result window yet or no QLabel with that object
    // name.
    std::string resultText(const char* name) const {
        QWidget* window = updater->resultWindow();
        if (!window) return "";
        auto* label = window->findChild<QLabel*>(name);
        return label ? label->text().toStdString() : "";
    }
    // Gives the stored last-check time in seconds, or nullopt if nothing is stored or the stored
    // value is not a date.
    std::optional<double> lastCheck() const {
        auto stored = preferences.storedObject(FeedUpdater::lastCheckKey);
        if (!stored || !stored->as<PropertyDate>()) return std::nullopt;
        return stored->as<PropertyDate>()->secondsSinceReferenceDate;
    }

    testing::TemporaryDirectory directory;
    VirtualRunLoop runLoop;
    PreferencesStore preferences{directory.path() / "preferences.plist"};
    SimDesktop desktop{runLoop, directory.path() / "Applications"};
    CapturingLog log;
    double wallClock = 800'000'000;
    FeedServer server;
    std::optional<FeedUpdater> updater;
};

// Rejected in order: empty text, a non-object, truncated JSON, a missing downloadPage, a numeric
// version, non-numeric and empty version parts, and download pages with a file, javascript or
// missing scheme. "1.2" is not itself the fault in the last three, since compareVersions accepts
// such versions.
TEST(UpdateFeed, ReadsAVersionAndAWebDownloadPage) {
    const auto feed =
        parseUpdateFeed(R"({"version":"1.2.0","downloadPage":"https://quillop.org/d"})");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->version, "1.2.0");
    EXPECT_EQ(feed->downloadPage, "https://quillop.org/d");
    for (const char* bad : {"", "[]", "{", R"({"version":"1.2.0"})",
                            R"({"version":1.2,"downloadPage":"https://quillop.org/d"})",
                            R"({"version":"1.x","downloadPage":"https://quillop.org/d"})",
                            R"({"version":"1..2","downloadPage":"https://quillop.org/d"})",
                            R"({"version":"1.2","downloadPage":"file:///bin/sh"})",
                            R"j({"version":"1.2","downloadPage":"javascript:alert(1)"})j",
                            R"({"version":"1.2","downloadPage":"quillop.org/d"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseUpdateFeed(bad), std::nullopt);
    }
}

// Missing parts count as zero, so 1.2 equals 1.2.0. Parts compare as numbers, so 1.10 beats 1.9. A
// part that is not a number makes the result nullopt.
TEST(UpdateFeed, ComparesVersionsNumberByNumber) {
    EXPECT_EQ(compareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(compareVersions("1.0.0", "1.0.1"), -1);
    EXPECT_EQ(compareVersions("2", "1.99.99"), 1);
    EXPECT_EQ(compareVersions("1.0-beta", "1.0"), std::nullopt);
}

// Equal ("1.0" against 1.0.0) and older feeds both report up to date. For the 404 case only the
// message prefix is checked. Five requests in five cases show that each user check fetches exactly
// once, and an empty log shows that user checks report only through the window.
TEST_F(FeedUpdaterTest, ACheckTheUserAsksForAlwaysShowsItsResult) {
    struct Case {
        const char* name;
        QByteArray status;
        QByteArray body;
        std::string title;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"newer", "200 OK", R"({"version":"1.2.0","downloadPage":"https://quillop.org/download"})",
         "A new version of Quillop is available!",
         "Quillop 1.2.0 is now available—you have 1.0.0."},
        {"same", "200 OK", R"({"version":"1.0","downloadPage":"https://quillop.org/download"})",
         "You’re up to date!", "Quillop 1.0.0 is currently the newest version available."},
        {"older", "200 OK", R"({"version":"0.9.5","downloadPage":"https://quillop.org/download"})",
         "You’re up to date!", "Quillop 1.0.0 is currently the newest version available."},
        {"malformed", "200 OK", R"({"version": "1.2.0", "downloadPage": )", "Update Error!",
         "Quillop could not read the update feed: the feed is not readable."},
        {"missing", "404 Not Found", "", "Update Error!",
         "Quillop could not read the update feed: "},
    };
    makeUpdater(server.address());
    auto controller = startController(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.status = c.status;
        server.body = c.body;
        controller->checkForUpdates();
        waitForCheck();
        EXPECT_EQ(resultText("title"), c.title);
        EXPECT_THAT(resultText("text"), HasSubstr(c.text));
        EXPECT_TRUE(updater->resultWindow()->isVisible());
    }
    EXPECT_EQ(server.requests, 5);
    EXPECT_THAT(log.entries(), IsEmpty());
}

TEST_F(FeedUpdaterTest, TheDownloadButtonOpensThePageAndNothingElse) {
    server.body = R"({"version":"1.2.0","downloadPage":"https://quillop.org/download/1.2.0"})";
    makeUpdater(server.address());
    auto controller = startController(false);
    controller->checkForUpdates();
    waitForCheck();
    // Saves a picture of the result window for inspection under QUILLOP_TEST_OUTPUT_DIR, or
    // test-output when that is unset.
    const QString output = qEnvironmentVariable("QUILLOP_TEST_OUTPUT_DIR", "test-output");
    QDir().mkpath(output);
    updater->resultWindow()->grab().save(output + "/update-available.png");
    auto* download = updater->resultWindow()->findChild<QPushButton*>("download");
    ASSERT_NE(download, nullptr);
    download->click();
    // Exactly one URL is opened, the feed's download page, and the click also hides the window.
    EXPECT_THAT(desktop.openedUrls(), ElementsAre("https://quillop.org/download/1.2.0"));
    EXPECT_FALSE(updater->resultWindow()->isVisible());
}

TEST_F(FeedUpdaterTest, AnUnreachableFeedIsReportedToTheUser) {
    makeUpdater(unreachableAddress());
    auto controller = startController(false);
    controller->checkForUpdates();
    waitForCheck();
    EXPECT_EQ(resultText("title"), "Update Error!");
}

// With no stored last check, turning automatic checks on starts one at once. An up-to-date result
// shows no window, and the check time stored is the wall clock at that moment.
TEST_F(FeedUpdaterTest, AutomaticChecksRunOnceADayAndShowOnlyANewerVersion) {
    server.body = R"({"version":"1.0.0","downloadPage":"https://quillop.org/download"})";
    makeUpdater(server.address());
    auto controller = startController(true);
    ASSERT_TRUE(updater->isChecking()) << "never checked before: the first look checks";
    waitForCheck();
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(updater->resultWindow(), nullptr) << "up to date: nothing shown";
    EXPECT_EQ(lastCheck(), wallClock);

    // Twenty-three hours later nothing is due; a day after the last check it is.
    wallClock += 23 * 3600;
    // Both clocks move together: the run loop fires the scheduled look, and the wall clock decides
    // whether a day has passed. At 23 hours nothing is due; at 24 a check starts.
    runLoop.advance(23 * 3600);
    EXPECT_FALSE(updater->isChecking());
    server.body = R"({"version":"1.1.0","downloadPage":"https://quillop.org/download"})";
    wallClock += 3600;
    runLoop.advance(3600);
    ASSERT_TRUE(updater->isChecking());
    waitForCheck();
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(resultText("title"), "A new version of Quillop is available!");
}

TEST_F(FeedUpdaterTest, TheLastCheckIsRememberedAcrossLaunches) {
    server.body = R"({"version":"1.1.0","downloadPage":"https://quillop.org/download"})";
    makeUpdater(server.address());
    // A last check one hour before now, as left by an earlier launch, makes the first look find
    // nothing due.
    preferences.set(FeedUpdater::lastCheckKey, PropertyDate{wallClock - 3600});
    auto controller = startController(true);
    EXPECT_FALSE(updater->isChecking());
    EXPECT_EQ(server.requests, 0);
}

TEST_F(FeedUpdaterTest, WithAutomaticChecksOffNothingIsFetchedByItself) {
    makeUpdater(server.address());
    auto controller = startController(false);
    EXPECT_TRUE(controller->automaticallyChecksForUpdates() == false);
    // Three days pass on both clocks with automatic checks off; nothing is fetched and no check
    // time is stored.
    wallClock += 3 * 24 * 3600;
    runLoop.advance(3 * 24 * 3600);
    EXPECT_FALSE(updater->isChecking());
    EXPECT_EQ(server.requests, 0);
    EXPECT_FALSE(lastCheck());
}

TEST_F(FeedUpdaterTest, AFailedAutomaticCheckWritesOneLogLineAndShowsNothing) {
    server.body = "not json";
    makeUpdater(server.address());
    auto controller = startController(true);
    waitForCheck();
    EXPECT_EQ(updater->resultWindow(), nullptr);
    // take returns the entries so far; exactly one error entry shows that the failure is logged
    // once and shown nowhere else.
    const auto entries = log.take();
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_THAT(entries[0].message, HasSubstr("automatic update check failed"));
}

// A feed of `size` bytes that names a newer version; spaces fill it up.
QByteArray newerFeedOfSize(long long size) {
    // The opening fragment has no closing brace. Spaces fill the gap up to size minus one, and "}"
    // ends it, so the result is exactly size bytes. For size = cap the feed is exactly the cap.
    QByteArray feed = R"({"version":"9.0","downloadPage":"https://quillop.org/download")";
    const QByteArray end = "}";
    feed += QByteArray(size - feed.size() - end.size(), ' ') + end;
    return feed;
}

TEST_F(FeedUpdaterTest, AFeedIsReadUpToOneMebibyteAndNoFurther) {
    struct Case {
        long long size;
        bool sendsLength;
        bool accepted;
    };
    // Each size is tried with and without Content-Length: exactly the cap passes, one byte over
    // fails, and five times the cap fails, all with the 1 MiB message.
    const long long cap = FeedUpdater::maximumFeedSize;
    const std::vector<Case> cases = {
        {cap, true, true},       {cap, false, true},     {cap + 1, true, false},
        {cap + 1, false, false}, {5 * cap, true, false}, {5 * cap, false, false},
    };
    makeUpdater(server.address());
    auto controller = startController(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.sendsLength ? " with" : " without") + " a length");
        server.body = newerFeedOfSize(c.size);
        server.sendsLength = c.sendsLength;
        controller->checkForUpdates();
        waitForCheck();
        if (c.accepted) {
            EXPECT_EQ(resultText("title"), "A new version of Quillop is available!");
        } else {
            EXPECT_EQ(resultText("title"), "Update Error!");
            EXPECT_EQ(resultText("text"),
                      "Quillop could not read the update feed: the feed is larger than 1 MiB.");
        }
    }
}

// The trickling server keeps bytes arriving, so only the updater's own deadline on the virtual run
// loop can end the check.
TEST_F(FeedUpdaterTest, ACheckEndsThirtySecondsAfterItStartedHoweverTheFeedTrickles) {
    server.body = R"({"version":"1.2.0","downloadPage":"https://quillop.org/download"})";
    server.trickles = true;
    makeUpdater(server.address());
    auto controller = startController(false);
    controller->checkForUpdates();
    // The server keeps the connection busy; Qt's own idle time-out never comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.trickled >= 5; }, 10000));
    runLoop.advance(FeedUpdater::checkDeadline - 0.1);
    EXPECT_TRUE(updater->isChecking());
    // A request made while a check runs is absorbed by it; the server still sees one request.
    controller->checkForUpdates();
    EXPECT_EQ(server.requests, 1) << "the running check answers a second request";
    runLoop.advance(0.1);
    EXPECT_FALSE(updater->isChecking());
    EXPECT_EQ(resultText("title"), "Update Error!");
    EXPECT_EQ(resultText("text"),
              "Quillop could not read the update feed: the feed did not arrive within 30 "
              "seconds.");

    // The next check, by the user or by itself, runs.
    server.trickles = false;
    controller->checkForUpdates();
    waitForCheck();
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(resultText("title"), "A new version of Quillop is available!");
    // An earlier check's deadline does not end a later one.
    runLoop.advance(FeedUpdater::checkDeadline - 10);
    server.trickles = true;
    controller->checkForUpdates();
    // Waits for the third request to reach the server before advancing virtual time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 3; }, 10000));
    runLoop.advance(FeedUpdater::checkDeadline / 2);
    EXPECT_TRUE(updater->isChecking());
}

TEST_F(FeedUpdaterTest, AnAutomaticCheckThatTimesOutLogsAndLetsTheNextRun) {
    server.body = R"({"version":"1.2.0","downloadPage":"https://quillop.org/download"})";
    server.trickles = true;
    makeUpdater(server.address());
    auto controller = startController(true);
    ASSERT_TRUE(updater->isChecking());
    // An automatic check that times out shows no window and writes a single log entry.
    runLoop.advance(FeedUpdater::checkDeadline);
    EXPECT_FALSE(updater->isChecking());
    EXPECT_EQ(updater->resultWindow(), nullptr);
    const auto entries = log.take();
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_THAT(entries[0].message, HasSubstr("did not arrive within 30 seconds"));

    server.trickles = false;
    // The wall clock moves a full check interval on, so the next look finds a check due.
    wallClock += FeedUpdater::checkInterval;
    // To the next hourly look, short of that check's own deadline.
    runLoop.advance(FeedUpdater::scheduleInterval - FeedUpdater::checkDeadline);
    ASSERT_TRUE(updater->isChecking());
    waitForCheck();
    EXPECT_EQ(resultText("title"), "A new version of Quillop is available!");
}

}  // namespace
}  // namespace quillop
