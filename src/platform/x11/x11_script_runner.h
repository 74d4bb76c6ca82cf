#pragma once

#include <memory>

#include "platform/script_runner.h"
#include "platform/x11/atspi_address_reader.h"

namespace quillop {

class Workspace;

// The scripting system on X11, where browsers take no scripts: it understands the tell block
// Quillop sends (TellScript) addressed to the frontmost application by its name, and answers
// the one reference "URL of active tab of front window" from that application's AT-SPI tree.
// Any other source is a syntax error, any other application is not running, any other
// reference is not understood. Safe from any thread.
class X11ScriptRunner final : public ScriptRunner {
  public:
    // `workspace` must be safe to ask for the frontmost application from any thread.
    explicit X11ScriptRunner(const Workspace& workspace);

    std::unique_ptr<Script> makeScript(const std::string& source) override;

  private:
    class X11Script;
    ScriptResult run(const std::string& source);

    const Workspace& workspace_;
    AtspiAddressReader reader_;
};

}  // namespace quillop
