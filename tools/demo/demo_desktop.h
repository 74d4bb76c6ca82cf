#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "activation/picker_view_factory.h"
#include "app/quillop_app.h"
#include "app/values/settings_keys.h"
#include "demo_log.h"
#include "platform/output.h"
#include "platform/sim/sim_backend.h"
#include "platform/stored_named_hot_keys.h"

namespace quillop {
class MainViewFactory;
class Mode;
}  // namespace quillop

namespace quillop::demo {

// Keeps what Quillop prints until the session shows it beside the step that caused it.
class SessionOutput final : public Output {
  public:
    void line(std::string_view text) override;
    std::vector<std::string> take();

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The picker's views, made by the picker's factory over the running application's catalogue,
// which exists only once the application does.
class ApplicationPickerViews final : public PickerViewFactory {
  public:
    ApplicationPickerViews();
    ~ApplicationPickerViews() override;
    void attach(QuillopApp& app, const Platform& platform);
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override;

  private:
    std::unique_ptr<MainViewFactory> factory_;
};

// The whole application on the simulated desktop on a virtual clock, started as `main` starts
// it, with the picker's views. The session's settings live in
// `workDirectory`, never in the user's own preference file.
class DemoDesktop {
  public:
    DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle);
    ~DemoDesktop();

    // Makes the application object and finishes its launch.
    void start();
    QuillopApp* app() const { return app_.get(); }
    // The picker mode; null before the start.
    Mode* mode() const;
    // Quillop's status item; null until set-up has made it.
    SimStatusItem* statusItem() const;

    SessionOutput output;
    DemoLog log{output};
    SimBackend sim;
    SettingsKeys settings{sim.preferences};
    StoredNamedHotKeys namedHotKeys{sim.preferences, &sim.hotKeys, log};

  private:
    ApplicationPickerViews pickerViews_;
    std::unique_ptr<QuillopApp> app_;
};

}  // namespace quillop::demo
