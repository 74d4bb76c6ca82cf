/*
 * Runs tell scripts against the simulated applications. A source is parsed, logged, matched by
 * localized name to a registered application and answered by that application when it is
 * scriptable. Registration and the run log share a mutex, while the answer is computed outside the
 * lock.
 */
#include "platform/sim/sim_script_runner.h"

#include "platform/sim/sim_application.h"
#include "platform/tell_script.h"

namespace quillop {

class SimScriptRunner::SimScript final : public Script {
  public:
    SimScript(SimScriptRunner& runner, std::string source)
        : runner_(runner), source_(std::move(source)) {}
    ScriptResult run() override { return runner_.run(source_); }

  private:
    SimScriptRunner& runner_;
    std::string source_;
};

void SimScriptRunner::addApplication(SimApplication& app) {
    std::lock_guard lock(mutex_);
    applications_.push_back(&app);
}

std::unique_ptr<Script> SimScriptRunner::makeScript(const std::string& source) {
    // A source that is not UTF-8 text yields no script at all.
    if (!isUtf8Text(source)) return nullptr;
    return std::make_unique<SimScript>(*this, source);
}

ScriptResult SimScriptRunner::run(const std::string& source) {
    auto script = TellScript::parse(source);
    SimApplication* target = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Every run is logged before any failure is returned; an unparseable one is logged with no
        // application name.
        runs_.push_back({source, script ? std::optional(script->applicationName) : std::nullopt});
        if (!script)
            return scriptFailure(scriptErrorNumbers::syntaxError,
                                 "A syntax error was found in the script.");
        for (SimApplication* app : applications_) {
            // The first registered application with a matching name wins.
            if (app->identity().localizedName == script->applicationName) {
                target = app;
                break;
            }
        }
    }
    if (!target) {
        return scriptFailure(scriptErrorNumbers::applicationNotRunning,
                             "Application isn't running.", script->applicationName);
    }
    // A running application that is not scriptable fails with an error naming the query.
    auto* scriptable = dynamic_cast<SimScriptable*>(target);
    if (!scriptable) {
        return scriptFailure(
            scriptErrorNumbers::notUnderstood,
            script->applicationName + " got an error: Can't get " + script->query.text() + ".",
            script->applicationName);
    }
    return scriptable->answer(script->query);
}

std::vector<SimScriptRunner::Run> SimScriptRunner::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

}  // namespace quillop
