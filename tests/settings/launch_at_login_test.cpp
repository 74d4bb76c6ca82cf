/*
 * Tests LaunchAtLoginObservable and LaunchAtLoginToggle. ScriptedLoginItems implements LoginItems
 * by recording the name of each call and returning a status or error set by the test. This lets
 * the tests check the exact sequence of service calls and the log entries that follow a failure.
 * The last test uses XdgLoginItems on a temporary autostart directory, so toggles are checked
 * against a real entry file.
 */
#include "settings/launch_at_login.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/login_items.h"
#include "platform/xdg_login_items.h"
#include "qt_application.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

using testing::TemporaryDirectory;

// A login-item service that records the calls it gets and can be made to fail.
class ScriptedLoginItems final : public LoginItems {
  public:
    Status status() const override {
        // status() is const but still records the call, which is why `calls` is mutable.
        calls.push_back("status");
        return current;
    }
    Result registerMainApp() override {
        calls.push_back("register");
        // A non-empty error makes the call fail and leaves the status as it was, while an empty
        // error means success.
        if (!registerError.empty()) return {false, registerError};
        current = Status::enabled;
        return {};
    }
    Result unregisterMainApp() override {
        calls.push_back("unregister");
        if (!unregisterError.empty()) return {false, unregisterError};
        current = Status::notRegistered;
        return {};
    }

    Status current = Status::notRegistered;
    std::string registerError;
    std::string unregisterError;
    mutable std::vector<std::string> calls;
};

TEST(LaunchAtLogin, ReadsTheLiveStatusAndRegistersAgainWhenAlreadyOn) {
    ScriptedLoginItems items;
    CapturingLog log;
    LaunchAtLoginObservable launchAtLogin(&items, log);

    for (auto status : {LoginItems::Status::notRegistered, LoginItems::Status::requiresApproval,
                        LoginItems::Status::notFound}) {
        items.current = status;
        EXPECT_FALSE(launchAtLogin.isEnabled());
    }
    items.current = LoginItems::Status::enabled;
    EXPECT_TRUE(launchAtLogin.isEnabled()) << "a change made elsewhere shows at the next read";

    items.current = LoginItems::Status::requiresApproval;
    items.calls.clear();
    launchAtLogin.setEnabled(true);
    // When the service is not enabled, enabling reads the status and then registers.
    EXPECT_EQ(items.calls, (std::vector<std::string>{"status", "register"}));

    items.calls.clear();
    launchAtLogin.setEnabled(true);
    // When the service is already enabled, enabling unregisters first and then registers again.
    EXPECT_EQ(items.calls, (std::vector<std::string>{"status", "unregister", "register"}));

    items.calls.clear();
    launchAtLogin.setEnabled(false);
    // Disabling unregisters without reading the status.
    EXPECT_EQ(items.calls, (std::vector<std::string>{"unregister"}));
    EXPECT_TRUE(log.entries().empty());
}

TEST(LaunchAtLogin, LogsAFailedWriteAtErrorLevelOnly) {
    ScriptedLoginItems items;
    CapturingLog log;
    LaunchAtLoginObservable launchAtLogin(&items, log);

    items.current = LoginItems::Status::enabled;
    items.unregisterError = "the item is locked";
    items.registerError = "the disk is full";
    // With the status enabled and both calls failing, enabling runs status, then the failing
    // unregister (not logged), then the failing register (logged). Disabling then logs its own
    // unregister failure.
    launchAtLogin.setEnabled(true);
    launchAtLogin.setEnabled(false);
    items.unregisterError.clear();
    items.registerError.clear();

    const auto entries = log.take();
    ASSERT_EQ(entries.size(), 2u) << "the unregister before a registration is not logged";
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.subsystem, "com.wendlebrook.LaunchAtLogin");
        EXPECT_EQ(entry.category, "main");
        EXPECT_EQ(entry.level, LogLevel::error);
    }
    // A logged message is a fixed prefix followed by the service's error text.
    EXPECT_EQ(entries[0].message, "Failed to enable launch at login: the disk is full");
    EXPECT_EQ(entries[1].message, "Failed to disable launch at login: the item is locked");
}

TEST(LaunchAtLogin, WithoutALoginItemServiceItIsOffAndSaysWhy) {
    CapturingLog log;
    LaunchAtLoginObservable launchAtLogin(nullptr, log);
    EXPECT_FALSE(launchAtLogin.isEnabled());
    launchAtLogin.setEnabled(true);
    const auto entries = log.take();
    ASSERT_EQ(entries.size(), 1u);
    // rfind with position 0 only matches at the start, so this checks the message prefix.
    EXPECT_EQ(entries[0].message.rfind("Failed to enable launch at login: ", 0), 0u);
}

TEST(LaunchAtLoginToggle, SwitchesTheAutostartEntryAndShowsTheStatusAfterAFailure) {
    testing::ensureQApplication();
    TemporaryDirectory home;
    const auto directory = home.path() / "autostart";
    XdgLoginItems items(directory, "com.quillop.Quillop", "Quillop", "/usr/bin/quillop");
    CapturingLog log;
    LaunchAtLoginObservable launchAtLogin(&items, log);
    LaunchAtLoginToggle toggle(launchAtLogin);
    // A second toggle on the same observable shows that every toggle reads the state again after a
    // change.
    LaunchAtLoginToggle other(launchAtLogin);
    EXPECT_EQ(toggle.text(), "Launch at login");
    EXPECT_FALSE(toggle.isChecked());

    toggle.click();
    EXPECT_TRUE(std::filesystem::exists(items.entryFile()));
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(other.isChecked()) << "every toggle reads the state again";

    toggle.click();
    EXPECT_FALSE(std::filesystem::exists(items.entryFile()));
    EXPECT_FALSE(other.isChecked());

    // An autostart directory that cannot be made: the toggle goes back to what the service says.
    std::filesystem::remove_all(directory);
    // A regular file at the directory path makes the directory impossible to create, so
    // registration fails. The toggle then shows the service's status, off, and one error is
    // logged.
    std::ofstream(directory) << "in the way";
    toggle.click();
    EXPECT_FALSE(toggle.isChecked());
    const auto entries = log.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message.rfind("Failed to enable launch at login: ", 0), 0u)
        << entries[0].message;
    EXPECT_EQ(entries[0].level, LogLevel::error);
}

}  // namespace
}  // namespace quillop
