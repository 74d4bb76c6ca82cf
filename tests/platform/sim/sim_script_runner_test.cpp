#include "platform/sim/sim_script_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_browser.h"

namespace quillop {
namespace {

class SimScriptRunnerTest : public ::testing::Test {
  protected:
    SimScriptRunnerTest() {
        for (SimApplication* app :
             std::initializer_list<SimApplication*>{&safari, &chrome, &editor, &evil, &quoted}) {
            runner.addApplication(*app);
        }
        safari.show("https://www.example.org/a");
        chrome.show("https://b.example.com/");
        evil.show("https://evil.example/");
        quoted.show("https://quoted.example/");
    }

    ScriptResult run(const std::string& source) {
        auto script = runner.makeScript(source);
        if (!script) {
            ADD_FAILURE() << "no script made of " << source;
            return {};
        }
        return script->run();
    }

    static std::string tell(const std::string& literal, const std::string& body) {
        return "tell application " + literal + "\n    " + body + "\nend tell";
    }

    SimScriptRunner runner;
    SimBrowser safari{{std::nullopt, "com.apple.Safari", "Safari"}, SimBrowser::Family::safari};
    SimBrowser chrome{{std::nullopt, "com.google.Chrome", "Google Chrome"},
                      SimBrowser::Family::chromium};
    SimApplication editor{{std::nullopt, "com.example.Editor", "Editor"}};
    SimBrowser evil{{std::nullopt, "com.apple.Safari", "Evil"}, SimBrowser::Family::safari};
    SimBrowser quoted{{std::nullopt, "com.apple.Safari", "Evil\" & do shell script \"x"},
                      SimBrowser::Family::safari};
};

TEST_F(SimScriptRunnerTest, EachFamilyAnswersItsOwnAddressQuery) {
    EXPECT_EQ(run(tell("\"Safari\"", "return URL of front document as string")).text,
              "https://www.example.org/a");
    EXPECT_EQ(run(tell("\"Google Chrome\"", "return URL of active tab of front window")).text,
              "https://b.example.com/");

    const ScriptResult wrongFamily =
        run(tell("\"Safari\"", "return URL of active tab of front window"));
    EXPECT_FALSE(wrongFamily.text);
    ASSERT_TRUE(wrongFamily.error);
    EXPECT_EQ(wrongFamily.error->number, -1728);
}

TEST_F(SimScriptRunnerTest, ABrowserWithoutWindowOrPermissionFails) {
    safari.closeAllWindows();
    const ScriptResult noWindow = run(tell("\"Safari\"", "return URL of front document as string"));
    ASSERT_TRUE(noWindow.error);
    EXPECT_EQ(noWindow.error->number, -1728);
    EXPECT_EQ(noWindow.error->applicationName, "Safari");

    chrome.setAutomationAllowed(false);
    const ScriptResult refused =
        run(tell("\"Google Chrome\"", "return URL of active tab of front window"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->number, -1743);
    EXPECT_EQ(refused.error->message, "Not authorized to send Apple events to Google Chrome.");
}

TEST_F(SimScriptRunnerTest, OnlyNamedRunningScriptableApplicationsAnswer) {
    const ScriptResult missing = run(tell("\"Firefox\"", "return URL of front document as string"));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->number, -600);
    const ScriptResult notABrowser = run(tell("\"Editor\"", "return URL of front document"));
    ASSERT_TRUE(notABrowser.error);
    EXPECT_EQ(notABrowser.error->number, -1708);
}

TEST_F(SimScriptRunnerTest, AnEscapedLiteralAddressesTheApplicationOfThatLiteralName) {
    const std::string source =
        tell(R"("Evil\" & do shell script \"x")", "return URL of front document as string");
    EXPECT_EQ(run(source).text, "https://quoted.example/");
    EXPECT_EQ(quoted.scriptsAnswered(), 1);
    EXPECT_EQ(evil.scriptsAnswered(), 0);
    ASSERT_EQ(runner.runs().size(), 1u);
    EXPECT_EQ(runner.runs()[0].addressedApplication, "Evil\" & do shell script \"x");
}

TEST_F(SimScriptRunnerTest, AnyOtherSourceIsASyntaxErrorThatAddressesNobody) {
    const std::vector<std::string> sources = {
        tell(R"("Evil" & do shell script "x")", "return URL of front document as string"),
        tell("\"Safari\"", "do shell script \"x\""),
        tell("\"Safari\"", "return URL of front document & \"x\""),
        tell(R"("Saf\ari")", "return URL of front document"),
        tell("\"Safari", "return URL of front document"),
        "tell application \"Safari\"\n    return URL of front document",
        tell("\"Safari\"", "return URL of front document") + "\ndo shell script \"x\"",
        "do shell script \"x\"",
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source);
        const ScriptResult result = run(source);
        EXPECT_FALSE(result.text);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->number, -2741);
    }
    for (const auto& recorded : runner.runs()) EXPECT_FALSE(recorded.addressedApplication);
    EXPECT_EQ(safari.scriptsAnswered() + evil.scriptsAnswered(), 0);
}

TEST_F(SimScriptRunnerTest, NoScriptIsMadeOfTextThatIsNotUtf8) {
    EXPECT_EQ(runner.makeScript(tell("\"Saf\xff\"", "return URL of front document")), nullptr);
}

TEST(ScriptErrorTest, DescriptionQuotesItsTexts) {
    EXPECT_EQ(scriptStringLiteral(R"(a\b"c)"), R"("a\\b\"c")");
    EXPECT_EQ((ScriptError{-1743, "Say \"no\"", "Safari"}.description()),
              R"({number = -1743; message = "Say \"no\""; application = "Safari"})");
    EXPECT_EQ((ScriptError{-2741, "Bad.", std::nullopt}.description()),
              R"({number = -2741; message = "Bad."})");
}

}  // namespace
}  // namespace quillop
