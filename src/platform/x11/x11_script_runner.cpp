/*
 * Makes a Script whose run() hands its source back to the runner. The runner parses it as a tell
 * block, checks that it names the frontmost application, accepts only the active-tab address
 * reference, and reads that address through the AT-SPI reader. Each failed check returns a script
 * failure with its own error number and message.
 */
#include "platform/x11/x11_script_runner.h"

#include "platform/tell_script.h"
#include "platform/workspace.h"

namespace quillop {

namespace {

constexpr std::string_view activeTabAddress = "URL of active tab of front window";

}  // namespace

class X11ScriptRunner::X11Script final : public Script {
  public:
    X11Script(X11ScriptRunner& runner, std::string source)
        : runner_(runner), source_(std::move(source)) {}
    // The script keeps a reference to its runner, so the runner must outlive every script it
    // makes.
    ScriptResult run() override { return runner_.run(source_); }

  private:
    X11ScriptRunner& runner_;
    std::string source_;
};

X11ScriptRunner::X11ScriptRunner(const Workspace& workspace) : workspace_(workspace) {}

std::unique_ptr<Script> X11ScriptRunner::makeScript(const std::string& source) {
    // Source that is not UTF-8 makes no script at all: the caller gets null, not a failing result.
    if (!isUtf8Text(source)) return nullptr;
    return std::make_unique<X11Script>(*this, source);
}

ScriptResult X11ScriptRunner::run(const std::string& source) {
    const auto script = TellScript::parse(source);
    if (!script) {
        return scriptFailure(scriptErrorNumbers::syntaxError,
                             "A syntax error was found in the script.");
    }
    const std::string& name = script->applicationName;
    const auto frontmost = workspace_.frontmostApplication();
    if (!frontmost || frontmost->localizedName != name) {
        return scriptFailure(scriptErrorNumbers::applicationNotRunning,
                             "Application isn't running.", name);
    }
    // A reference asked as a string is refused even when its text matches.
    if (script->query.text() != activeTabAddress || script->query.asString) {
        return scriptFailure(scriptErrorNumbers::notUnderstood,
                             name + " got an error: Can't get " + script->query.text() + ".", name);
    }
    auto reading = reader_.activeTabAddress(frontmost->processIdentifier);
    if (!reading.address) {
        return scriptFailure(scriptErrorNumbers::cannotGet,
                             name + " got an error: Can't get " + reading.missing + ".", name);
    }
    return ScriptResult{std::move(reading.address), std::nullopt};
}

}  // namespace quillop
