#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "catalogue/catalogue.h"
#include "mode_environment.h"
#include "picker/main_view.h"

namespace quillop::testing {

// The picker as the application wires it, over the shipped catalogue, on the simulated desktop
// with a text editor holding "Hello " in front, and the trigger detection started.
struct PickerViewEnvironment : ModeEnvironment {
    PickerViewEnvironment();
    ~PickerViewEnvironment();

    // The open picker's view; null when none is open.
    MainView* view() const;
    // Runs the searches and main-queue blocks that are due, without moving the clock.
    void settle();
    // Opens a focused picker (as the toggle hot key does).
    MainView& openFocused();
    // Types `text` in the editor and settles.
    void type(const std::string& text);
    // What the open picker's window shows, saved under the test output folder as `name`.png.
    QImage screenshot(const std::string& name) const;
    // The results' emoji texts, the first `count`.
    std::vector<std::string> shown(std::size_t count) const;
    std::vector<std::string> searched(const std::string& query, std::size_t count) const;

    Platform bundlePlatform;
    Catalogue catalogue;
    MainViewFactory factory;
    std::unique_ptr<Mode> pickerMode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> monitor;
    SimTextEditor& editor;
};

}  // namespace quillop::testing
