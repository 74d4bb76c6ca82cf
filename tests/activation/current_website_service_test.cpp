/*
 * Runs CurrentWebsiteService inside a simulated desktop, run loop and background queue to fix how
 * it reads the frontmost browser's address. The fixture shows a page in the safari fixture and
 * activates it. Tests then start the 0.3-second timer themselves. Each tick queues a check on the
 * background queue, and its result reaches url() only after the run loop runs. Scripts are
 * recorded rather than run, so tests compare their exact source text, and log entries are captured
 * for the failure cases.
 */
#include "activation/current_website_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "sim_environment.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CurrentWebsiteServiceTest : public ::testing::Test {
  protected:
    // Runs the loop until idle so the activation has taken effect before any test starts the timer
    // or calls getURL.
    CurrentWebsiteServiceTest() {
        safari.show("https://www.example.org/page");
        env.desktop.activate(safari);
        env.runLoop.runUntilIdle();
    }

    // Schedules the poll timer as the application shell does.
    void startTimer() {
        // Stores the repeating timer on the service. Each tick calls checkAsync without waiting
        // for the previous check, so two ticks can leave two checks pending.
        service->timer = env.runLoop.scheduleRepeating(0.3, [this] { service->checkAsync(); });
    }
    std::optional<std::string> url() const {
        // Returns nullopt when nothing has been published, so a comparison with a string fails
        // instead of dereferencing an empty value.
        if (!service->url()) return std::nullopt;
        return service->url()->absoluteString();
    }
    std::vector<std::string> sources() const {
        std::vector<std::string> all;
        for (const auto& run : env.scripts.runs()) all.push_back(run.source);
        return all;
    }

    testing::SimEnvironment env;
    // Members are initialised in declaration order: env exists before the three applications
    // launch, and service is created last, after all of them.
    SimBrowser& safari =
        env.launchBrowser("Safari", "com.apple.Safari", SimBrowser::Family::safari, "about:blank");
    SimBrowser& chrome = env.launchBrowser("Google Chrome", "com.google.Chrome",
                                           SimBrowser::Family::chromium, "https://b.example.com/");
    SimApplication& editor = env.launch<SimApplication>("Editor", "com.example.Editor");
    std::shared_ptr<CurrentWebsiteService> service =
        CurrentWebsiteService::create(env.platform, env.settings);
};

TEST_F(CurrentWebsiteServiceTest, WithoutAValidExceptionNoScriptRunsAndUrlStaysAbsent) {
    startTimer();
    env.pass(1.0);
    // Each of these strings, including the empty one, is set as the disabled website. After each
    // one, a second of ticks must still run no script and queue no background work.
    for (const char* invalid : {"example", "a b.c", "a_b.c", "", "ex/ample.com"}) {
        env.disableWebsite(invalid);
        env.pass(1.0);
    }
    EXPECT_THAT(env.scripts.runs(), IsEmpty());
    EXPECT_FALSE(service->url());
    EXPECT_EQ(env.background.pendingCount(), 0u);
}

TEST_F(CurrentWebsiteServiceTest, UrlFollowsTheFrontmostBrowserEveryThreeTenthsOfASecond) {
    env.disableWebsite("nothing.example");
    startTimer();
    // 0.29 seconds is just short of the 0.3-second interval, so nothing is queued yet. The further
    // 0.01 reaches the first tick and queues exactly one check.
    env.runLoop.advance(0.29);
    EXPECT_EQ(env.background.pendingCount(), 0u);
    env.runLoop.advance(0.01);
    ASSERT_EQ(env.background.pendingCount(), 1u);
    // Draining runs the check off the main queue. The address is then posted back to the run loop,
    // so it appears only after runUntilIdle.
    env.background.drain();
    EXPECT_FALSE(url()) << "published through the main queue, not from the check";
    env.runLoop.runUntilIdle();
    EXPECT_EQ(url(), "https://www.example.org/page");

    safari.show("https://news.example.net/today");
    env.pass(0.3);
    EXPECT_EQ(url(), "https://news.example.net/today");

    env.desktop.activate(chrome);
    env.pass(0.3);
    EXPECT_EQ(url(), "https://b.example.com/");

    env.desktop.activate(editor);
    env.pass(0.3);
    EXPECT_FALSE(url());
    // Three scripts ran, one per tick while safari or the chromium-family browser was frontmost.
    // The tick with the editor frontmost ran none.
    EXPECT_EQ(env.scripts.runs().size(), 3u) << "no script for an application that is no browser";
}

TEST_F(CurrentWebsiteServiceTest, UrlKeepsItsValueWithoutFrontmostApplicationOrValidException) {
    env.disableWebsite("nothing.example");
    startTimer();
    env.pass(0.3);
    ASSERT_EQ(url(), "https://www.example.org/page");

    // With no frontmost application the check publishes nothing, so url() keeps the old page even
    // though safari now shows another.
    env.desktop.clearFrontmost();
    safari.show("https://elsewhere.example/");
    env.pass(0.9);
    EXPECT_EQ(url(), "https://www.example.org/page");

    env.desktop.activate(safari);
    // An empty disabled-website list leaves no valid exception. The check then runs no script and
    // leaves url() as it was, so only the first tick's script is counted.
    env.settings.disabledWebsites().set({});
    env.pass(0.9);
    EXPECT_EQ(url(), "https://www.example.org/page");
    EXPECT_EQ(env.scripts.runs().size(), 1u);
}

TEST_F(CurrentWebsiteServiceTest, ChecksAreNotSerialisedAndTheLastToFinishWins) {
    env.disableWebsite("nothing.example");
    startTimer();
    // Ticks at 0.3 and 0.6 queue two checks, neither of which has run yet.
    env.runLoop.advance(0.6);
    ASSERT_EQ(env.background.pendingCount(), 2u) << "a tick does not wait for the check before";

    safari.show("https://first.example/");
    // runLast runs the later check first, and it reads the first address. The earlier check then
    // reads the second address and, finishing last, decides url().
    env.background.runLast();
    safari.show("https://second.example/");
    env.background.runNext();
    env.runLoop.runUntilIdle();
    EXPECT_EQ(url(), "https://second.example/");
}

TEST_F(CurrentWebsiteServiceTest, ScriptsAddressTheBrowserByNameInTheFormOfItsFamily) {
    // getURL is called directly and synchronously, with no timer, so the recorded sources come out
    // in call order.
    EXPECT_EQ(service->getURL(safari.runningApplication())->absoluteString(),
              "https://www.example.org/page");
    EXPECT_EQ(service->getURL(chrome.runningApplication())->absoluteString(),
              "https://b.example.com/");
    EXPECT_THAT(sources(), ElementsAre("tell application \"Safari\"\n"
                                       "    return URL of front document as string\n"
                                       "end tell",
                                       "tell application \"Google Chrome\"\n"
                                       "    return URL of active tab of front window\n"
                                       "end tell"));
}

TEST_F(CurrentWebsiteServiceTest, ANameWithQuotesAndBackslashesIsOnlyEverALiteral) {
    // The name contains quotes, a backslash and a script fragment. The expected source escapes
    // each quote and backslash with a backslash, so the whole name stays inside one string
    // literal.
    const std::string name = "Evil\" & do shell script \"x \\ y";
    SimBrowser& evil = env.launchBrowser(name, "com.google.Chrome.beta",
                                         SimBrowser::Family::chromium, "https://evil.example/");
    // This browser is named like the text before the first quote. scriptsAnswered staying zero
    // shows the script never reached it.
    SimBrowser& plain = env.launchBrowser("Evil", "com.google.Chrome.dev",
                                          SimBrowser::Family::chromium, "https://plain.example/");

    auto address = service->getURL(evil.runningApplication());
    ASSERT_TRUE(address);
    EXPECT_EQ(address->absoluteString(), "https://evil.example/");
    EXPECT_THAT(sources(),
                ElementsAre("tell application \"Evil\\\" & do shell script \\\"x \\\\ y\"\n"
                            "    return URL of active tab of front window\n"
                            "end tell"));
    // The recorded run targets the full unescaped name, which is why plain receives nothing.
    EXPECT_EQ(env.scripts.runs()[0].addressedApplication, name);
    EXPECT_EQ(plain.scriptsAnswered(), 0);
}

TEST_F(CurrentWebsiteServiceTest, OtherApplicationsGetNoAddressAndNoScript) {
    SimBrowser& vivaldi = env.launchBrowser("Vivaldi", "com.vivaldi.Vivaldi",
                                            SimBrowser::Family::chromium, "https://v.example/");
    // This application shares the first browser's bundle identifier and family but has no name, so
    // there is nothing to address. Vivaldi shows that a chromium family alone does not earn a
    // script either.
    auto& nameless = env.desktop.launch(std::make_unique<SimBrowser>(
        SimApplication::Identity{std::nullopt, "com.apple.Safari", std::nullopt},
        SimBrowser::Family::safari));
    nameless.show("https://nameless.example/");
    for (const SimApplication* app :
         std::initializer_list<const SimApplication*>{&vivaldi, &editor, &nameless}) {
        EXPECT_FALSE(service->getURL(app->runningApplication()));
    }
    EXPECT_THAT(env.scripts.runs(), IsEmpty());
    // Refusing these applications writes no log entry.
    EXPECT_THAT(env.log.entries(), IsEmpty());
}

TEST_F(CurrentWebsiteServiceTest, AFailedScriptLogsOneErrorAndPublishesNoAddress) {
    env.disableWebsite("nothing.example");
    startTimer();
    env.pass(0.3);
    ASSERT_TRUE(url());

    // With no window the script fails, and url() is cleared rather than kept. A missing frontmost
    // application, by contrast, keeps the old value.
    safari.closeAllWindows();
    env.pass(0.3);
    EXPECT_FALSE(url());
    auto entries = env.log.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subsystem, "org.example.Quillop");
    EXPECT_EQ(entries[0].category, "CurrentWebsiteService");
    EXPECT_EQ(entries[0].level, LogLevel::error);
    // The message appends the script error's number, message and application, as a brace-delimited
    // record, after the browser's name.
    EXPECT_EQ(entries[0].message,
              "Error getting Safari's current URL: {number = -1728; message = \"Safari got an "
              "error: Can't get document 1.\"; application = \"Safari\"}");

    env.desktop.activate(chrome);
    // Refused automation gives a different error number. Only the start of the message is checked.
    chrome.setAutomationAllowed(false);
    env.pass(0.3);
    entries = env.log.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_THAT(entries[0].message, ::testing::StartsWith("Error getting Google Chrome's current "
                                                          "URL: {number = -1743;"));
}

TEST_F(CurrentWebsiteServiceTest, TextThatIsNoAddressGivesNoneSilently) {
    // Text that does not parse as an address yields nothing and, unlike a failed script, logs
    // nothing.
    safari.show("not an address");
    EXPECT_FALSE(service->getURL(safari.runningApplication()));
    EXPECT_THAT(env.log.entries(), IsEmpty());
}

}  // namespace
}  // namespace quillop
