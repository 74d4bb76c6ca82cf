#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/stored_named_hot_keys.h"
#include "platform/updater.h"
#include "settings/launch_at_login.h"
#include "settings/settings_environment.h"
#include "sim_environment.h"

namespace quillop::testing {

// The update controller as the settings window sees it.
class RecordingUpdaterController final : public UpdaterController {
  public:
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool value) override {
        automatic = value;
        ++flagWrites;
    }
    void checkForUpdates() override { ++checks; }

    bool automatic = true;
    int flagWrites = 0;
    int checks = 0;
};

// The simulated desktop with Quillop's own bundle, and what the settings window needs.
class SettingsFixture : public ::testing::Test {
  protected:
    SettingsFixture();
    ~SettingsFixture() override;

    // Shows `widget` as the active window and lets the main queue run.
    void showActive(QWidget& widget);
    void runMainQueue() { sim.runLoop.runUntilIdle(); }
    // Presses a key on the simulated keyboard; Quillop's key window gets it.
    void press(const Event& event) {
        sim.keyboard.press(event);
        runMainQueue();
    }
    // A key press as the desktop reports it.
    static Event key(std::uint16_t keyCode, const std::string& characters,
                     std::uint64_t modifierFlags = 0);
    // Writes `widget`'s picture to the test output directory as `name`.png; returns its path.
    std::string savePicture(QWidget& widget, const std::string& name);

    SimEnvironment sim;
    StoredNamedHotKeys hotKeys{sim.preferences, sim.platform.hotKeyActions, sim.log};
    RecordingUpdaterController updater;
    bool updaterCreated = true;
    LaunchAtLoginObservable launchAtLogin{sim.platform.loginItems, sim.log};
    SettingsEnvironment environment{
        sim.platform, sim.settings, launchAtLogin,
        [this]() -> UpdaterController* { return updaterCreated ? &updater : nullptr; }, "toggle"};
};

}  // namespace quillop::testing
