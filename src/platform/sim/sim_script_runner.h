#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/script_runner.h"

namespace quillop {

class SimApplication;

// What a script asks an application for: `return <words>` with its reference words in order
// ("URL", "of", "front", "document") and whether it ends in "as string".
struct SimScriptQuery {
    std::vector<std::string> reference;
    bool asString = false;

    std::string text() const;  // the words joined by single spaces
};

// An application of the simulated desktop that answers scripts.
class SimScriptable {
  public:
    virtual ~SimScriptable() = default;
    // Answers `query`; called on the script's thread.
    virtual ScriptResult answer(const SimScriptQuery& query) = 0;
};

// The scripting system of the simulated desktop. It understands one script form, the tell block
//
//     tell application "NAME"
//         return REFERENCE [as string]
//     end tell
//
// with NAME a string literal (\" and \\ escaped), and asks the application of that literal name
// for the reference. Nothing in a script is ever evaluated as code: any other source is a syntax
// error. Safe from any thread.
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
