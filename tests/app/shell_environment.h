#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/quillop_app.h"
#include "app/settings_window.h"
#include "app/shared_parts.h"
#include "mode_environment.h"
#include "platform/sim/sim_status_bar.h"

class QWidget;

namespace quillop::testing {

// The whole application on the simulated desktop as `main` starts it, over the built bundle
// (its data files, icon and status image), with a text editor frontmost.
struct ShellEnvironment : ModeEnvironment {
    explicit ShellEnvironment(bool trusted = true);
    ~ShellEnvironment();

    // Makes the application and launches it.
    void launch();
    SimStatusItem* statusItem() const;
    AppDelegate& delegate() const { return app->appDelegate(); }
    SharedParts& parts() const { return app->parts(); }
    bool settingsWindowVisible() const;

    SimTextEditor* editor = nullptr;
    std::unique_ptr<QuillopApp> app;
};

// Saves `widget` as <test output>/<name>.png.
void savePicture(QWidget& widget, const std::string& name);

}  // namespace quillop::testing
