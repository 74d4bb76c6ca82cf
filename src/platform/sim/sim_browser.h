#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_script_runner.h"
#include "platform/sim/sim_text_editor.h"

namespace quillop {

// A web browser on the simulated desktop whose page holds one text field, typed into and read
// through accessibility as in SimTextEditor. It answers the scripting system the way its family
// does: the Safari family knows "URL of front document" (and "URL of current tab of front
// window"), the Chromium family "URL of active tab of front window". Give it the bundle
// identifier of its family for Quillop to treat it as a browser.
class SimBrowser : public SimTextEditor, public SimScriptable {
  public:
    enum class Family { safari, chromium };

    SimBrowser(Identity identity, Family family);

    Family family() const { return family_; }

    // Shows `address` in the front window's active tab, opening a window when none is open.
    void show(std::string address);
    // Opens a new front window showing `address`.
    void openWindow(std::string address);
    void closeAllWindows();
    // Whether the user lets Quillop control this browser; scripts fail while not.
    void setAutomationAllowed(bool allowed);

    // The address in the front window, if a window is open.
    std::optional<std::string> currentAddress() const;
    // The number of scripts answered (successfully or not).
    int scriptsAnswered() const;

    ScriptResult answer(const ScriptQuery& query) override;

  private:
    const Family family_;
    mutable std::mutex mutex_;
    std::vector<std::string> windows_;  // the address each window shows, front window first
    bool automationAllowed_ = true;
    int scriptsAnswered_ = 0;
};

}  // namespace quillop
