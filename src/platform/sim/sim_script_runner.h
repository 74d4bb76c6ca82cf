#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/script_runner.h"
#include "platform/tell_script.h"

namespace quillop {

class SimApplication;

// An application of the simulated desktop that answers scripts.
class SimScriptable {
  public:
    virtual ~SimScriptable() = default;
    // Answers `query`; called on the script's thread.
    virtual ScriptResult answer(const ScriptQuery& query) = 0;
};

// The scripting system of the simulated desktop. It understands the tell block of TellScript
// and asks the application of that literal name for the reference; any other source is a
// syntax error. Safe from any thread.
class SimScriptRunner final : public ScriptRunner {
  public:
    // Makes `app` known to the scripting system under its localised name; it must outlive the
    // runner's use.
    void addApplication(SimApplication& app);

    std::unique_ptr<Script> makeScript(const std::string& source) override;

    // One script run: its source and the name of the application it addressed (no value when the
    // source did not parse).
    struct Run {
        std::string source;
        std::optional<std::string> addressedApplication;
    };
    std::vector<Run> runs() const;

  private:
    class SimScript;
    ScriptResult run(const std::string& source);

    mutable std::mutex mutex_;
    std::vector<SimApplication*> applications_;
    std::vector<Run> runs_;
};

}  // namespace quillop
