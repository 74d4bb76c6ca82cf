// `quillop` typed at as a fast typist types, with XTest on the test desktop: the keys that come
// while the picker opens, modifiers released together with the key, the skin-tone menu from the
// keyboard and roads that follow each other in one editor.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/preferences_store.h"
#include "x11_test_support.h"

namespace quillop {
namespace {

using namespace std::chrono_literals;
using test::TextApp;
using TimedKey = test::Typist::TimedKey;
namespace Evdev = test::Evdev;

constexpr unsigned letterGap = 40;
constexpr unsigned downArrow = 108, upArrow = 103, rightArrow = 106;

const std::string thumbsUp = "\xF0\x9F\x91\x8D";    // 👍
const std::string thumbsDown = "\xF0\x9F\x91\x8E";  // 👎, the second result for "thu"
const std::string thinking = "\xF0\x9F\xA4\x94";    // 🤔, the first result for "th"
const std::string wave = "\xF0\x9F\x91\x8B";        // 👋
const std::string lightTone = "\xF0\x9F\x8F\xBB";   // 🏻
const std::string darkTone = "\xF0\x9F\x8F\xBF";    // 🏿

// The keys of `text` as a fast typist types them: each key `letterGap` ms after the one before,
// the first `firstAfter` ms after what came before it.
std::vector<TimedKey> typed(const std::string& text, unsigned firstAfter = letterGap) {
    std::vector<TimedKey> keys;
    unsigned after = firstAfter;
    for (const char c : text) {
        bool shifted = false;
        const unsigned evdev = test::evdevFor(c, shifted);
        EXPECT_NE(evdev, 0u) << "no key types " << c;
        if (shifted) keys.push_back({Evdev::leftShift, true, after});
        keys.push_back({evdev, true, shifted ? 0 : after});
        keys.push_back({evdev, false, 0});
        if (shifted) keys.push_back({Evdev::leftShift, false, 0});
        after = letterGap;
    }
    return keys;
}

std::vector<TimedKey> operator+(std::vector<TimedKey> keys, const std::vector<TimedKey>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// A tap of `evdev` `after` ms after the key before, with `modifiers` held around it.
std::vector<TimedKey> tap(unsigned evdev, unsigned after = letterGap,
                          std::vector<unsigned> modifiers = {}) {
    std::vector<TimedKey> keys;
    for (const unsigned modifier : modifiers)
        keys.push_back({modifier, true, keys.empty() ? after : 0});
    keys.push_back({evdev, true, modifiers.empty() ? after : 10});
    keys.push_back({evdev, false, 0});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        keys.push_back({*it, false, 0});
    return keys;
}

int triesPerCase() {
    const char* tries = std::getenv("QUILLOP_TYPING_TRIES");
    return tries && std::atoi(tries) > 0 ? std::atoi(tries) : 3;
}

class X11TypingTest : public ::testing::TestWithParam<TextApp::Kind> {
  protected:
    void SetUp() override {
        test::requireTestDesktop();
        const auto home =
            test::outputDirectory() / ("quillop-typing-home-" + std::to_string(getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "config");
        // The test desktop has no network, and an automatic update check that fails to find its
        // host at start disturbs the focus these tests follow.
        PreferencesStore(home / "config/com.quillop.Quillop.plist")
            .set("check-for-updates-automatically", PropertyValue(false));
        app = std::make_unique<TextApp>(GetParam());
        quillop = std::make_unique<test::Quillop>(QUILLOP_EXECUTABLE, home);
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindowPid() == quillop->pid(); }))
            << "the settings window takes the focus when it opens";
        // The user closes it: where a closing picker leaves the focus is not what these tests
        // follow.
        for (const auto& window : test::windowsOf(quillop->pid())) test::closeWindow(window.window);
        ASSERT_TRUE(test::waitUntil([&] { return test::windowsOf(quillop->pid()).empty(); }));
        app->activate();
        ASSERT_TRUE(test::waitUntil([&] { return test::focusedPid() == app->pid(); }));
        // Typing starts once Quillop has taken the editor's activation (its accessibility
        // enabler reports it), as a person's first key comes after the window is up.
        ASSERT_TRUE(test::waitUntil([&] {
            return quillop->printed().find("AXEnablerService: enabled AX on com.quillop.Test") !=
                   std::string::npos;
        })) << quillop->printed();
        // Right after its start Quillop's main thread is busy for a while (up to seconds on a
        // loaded machine): a key the server routes before Quillop has seen the trigger and
        // taken the picker's keys reaches the editor. One road taken at a person's pace, each
        // step once the one before has shown, lets the start end first.
        typist.play(typed(" \\thu"));
        ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(); }));
        ASSERT_TRUE(road(tap(Evdev::returnKey), " " + thumbsUp));
    }
    void TearDown() override {
        quillop.reset();
        app.reset();
    }

    bool pickerOpen() const { return !quillop->newWindows().empty(); }
    // The picker and the skin-tone menu over it.
    bool menuOpen() const { return quillop->newWindows().size() >= 2; }

    // Plays `keys`, then waits until the editor holds `expected` and the picker is closed (open
    // when `pickerStays`). On a miss, closes the picker and takes the editor's text as it is.
    //
    // Quillop gives up on an application that does not answer its accessibility reads within
    // its 0.1 s time-out ("No frontmost window found."), and the keys go on to the editor as
    // typed. A loaded machine can hold the test editor that long: that is the time-out at work,
    // not a key routed wrong. For a road whose keys type `typedText` when no picker opens, such
    // a try is counted in `unanswered` and the road is taken again, at most `retries` times.
    bool road(const std::vector<TimedKey>& keys, const std::string& expected,
              bool pickerStays = false, const std::optional<std::string>& typedText = {},
              int retries = 3) {
        const std::string before = app->text();
        const std::size_t printedBefore = quillop->printed().size();
        typist.play(keys);
        const bool done = test::waitUntil(
            [&] { return app->text() == expected && pickerOpen() == pickerStays; }, 10s);
        if (done) return true;
        const bool gaveUp = quillop->printed().find("No frontmost window found.", printedBefore) !=
                            std::string::npos;
        if (typedText && retries > 0 && gaveUp && expected.starts_with(before) &&
            test::waitUntil([&] { return app->text() == before + *typedText && !pickerOpen(); })) {
            ++unanswered;
            return road(keys, app->text() + expected.substr(before.size()), pickerStays, typedText,
                        retries - 1);
        }
        ADD_FAILURE() << "expected \"" << expected << "\", the editor holds \"" << app->text()
                      << "\"" << (pickerOpen() ? ", the picker open" : "") << "; Quillop printed:\n"
                      << quillop->printed().substr(printedBefore);
        if (pickerOpen()) typist.play(tap(Evdev::escape));
        test::waitUntil([&] { return !pickerOpen(); });
        return false;
    }

    std::unique_ptr<TextApp> app;
    std::unique_ptr<test::Quillop> quillop;
    test::Typist typist;
    int unanswered = 0;
};

TEST_P(X11TypingTest, ReturnRightAfterTheNameInsertsTheEmojiAndNothingElse) {
    const unsigned returnDelays[] = {0, 10, 20, 30, 45, 60, 80, 100, 150};
    const int tries = triesPerCase();
    std::ostringstream figures;
    for (const unsigned delay : returnDelays) {
        SCOPED_TRACE("Return " + std::to_string(delay) + " ms after the last letter");
        int inserted = 0;
        for (int attempt = 0; attempt < tries; ++attempt) {
            const std::string before = app->text();
            if (road(typed(" \\thu") + tap(Evdev::returnKey, delay), before + " " + thumbsUp, false,
                     " \\thu\n")) {
                ++inserted;
            }
        }
        figures << "  Return +" << delay << " ms: " << inserted << "/" << tries << "\n";
    }
    std::cout << (GetParam() == TextApp::Kind::gtk ? "GTK" : "Qt") << " editor, letters "
              << letterGap << " ms apart:\n"
              << figures.str()
              << "  tries taken again, the editor not answering within 0.1 s: " << unanswered
              << "\n";
}

TEST_P(X11TypingTest, AShiftReturnReleasedAtOnceLeavesNoKeyDown) {
    // Shift and Return go up in the same instant, while the insertion's keys are due.
    const std::vector<TimedKey> shiftReturn = {{Evdev::leftShift, true, 20},
                                               {Evdev::returnKey, true, 20},
                                               {Evdev::returnKey, false, 20},
                                               {Evdev::leftShift, false, 0}};
    for (int attempt = 0; attempt < triesPerCase(); ++attempt) {
        const std::string before = app->text();
        ASSERT_TRUE(road(typed(" \\thu") + shiftReturn, before + " " + thumbsUp, true, " \\thu\n"));
        EXPECT_TRUE(test::waitUntil([&] { return typist.keysDown().empty(); }, 2s))
            << "a key stays down: evdev " << typist.keysDown().front();
        // The next letter is the user's own, lower case, and joins the open picker's query.
        ASSERT_TRUE(road(typed("a"), before + " " + thumbsUp + "a", true));
        ASSERT_TRUE(road(tap(Evdev::escape), before + " " + thumbsUp + "a"));
    }
}

TEST_P(X11TypingTest, TheSkinToneMenuTakesTheKeyboard) {
    const struct {
        const char* name;
        std::vector<TimedKey> opening;
        int downs;
        std::string inserted;
    } cases[] = {
        {"Option-Return", tap(Evdev::returnKey, 300, {Evdev::leftAlt}), 5, wave + darkTone},
        {"Right", tap(rightArrow, 300), 1, wave + lightTone},
    };
    for (const auto& menu : cases) {
        SCOPED_TRACE(menu.name);
        const std::string before = app->text();
        typist.play(typed(" \\wave") + menu.opening);
        ASSERT_TRUE(test::waitUntil([&] { return menuOpen(); })) << "no menu opened";
        std::vector<TimedKey> choice;
        for (int i = 0; i < menu.downs; ++i) choice = choice + tap(downArrow, 100);
        EXPECT_TRUE(road(choice + tap(Evdev::returnKey, 100), before + " " + menu.inserted));
    }
    // Escape closes the menu alone; the picker then takes its keys again.
    const std::string before = app->text();
    typist.play(typed(" \\wave") + tap(rightArrow, 300));
    ASSERT_TRUE(test::waitUntil([&] { return menuOpen(); }));
    typist.play(tap(Evdev::escape, 100));
    ASSERT_TRUE(test::waitUntil([&] { return !menuOpen() && pickerOpen(); }));
    EXPECT_TRUE(road(tap(Evdev::returnKey, 100), before + " " + wave));
}

TEST_P(X11TypingTest, RoadAfterRoadEachMatchesItsTrigger) {
    const auto name = [] { return typed(" \\thu"); };
    const struct {
        const char* road;
        std::vector<TimedKey> keys;
        std::string added;
    } roads[] = {
        {"Return", name() + tap(Evdev::returnKey), " " + thumbsUp},
        {"Down, Down, Up, Return",
         name() + tap(downArrow) + tap(downArrow) + tap(upArrow) + tap(Evdev::returnKey),
         " " + thumbsDown},
        {"Escape", name() + tap(Evdev::escape), " \\thu"},
        {"Command-2", name() + tap(Evdev::digit1 + 1, letterGap, {Evdev::leftCtrl}),
         " " + thumbsDown},
        {"Shift-Return, Escape",
         name() + tap(Evdev::returnKey, letterGap, {Evdev::leftShift}) + tap(Evdev::escape, 300),
         " " + thumbsUp},
        {"double trigger, Return", typed(" \\\\") + tap(Evdev::returnKey, 300), " " + thumbsUp},
        {"Backspace, Return", name() + tap(Evdev::backspace) + tap(Evdev::returnKey),
         " " + thinking},
        {"Down, Down, Up, Return again",
         name() + tap(downArrow) + tap(downArrow) + tap(upArrow) + tap(Evdev::returnKey),
         " " + thumbsDown},
        {"Return again", name() + tap(Evdev::returnKey), " " + thumbsUp},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        EXPECT_TRUE(this->road(road.keys, app->text() + road.added));
    }
}

const auto toolkitName = [](const auto& info) {
    return info.param == TextApp::Kind::gtk ? "Gtk" : "Qt";
};
INSTANTIATE_TEST_SUITE_P(Toolkits, X11TypingTest,
                         ::testing::Values(TextApp::Kind::gtk, TextApp::Kind::qt), toolkitName);

}  // namespace
}  // namespace quillop
