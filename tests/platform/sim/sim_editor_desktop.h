/*
 * Sets up the fixture for simulated-desktop tests: a temporary directory, a virtual run loop, a
 * SimDesktop built over both, its SimAccessibility, and a SimTextEditor launched from a bundle
 * made in that directory. Members are initialised in declaration order, so editor depends on
 * desktop and directory being built before it.
 */
#pragma once

#include <memory>

#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_text_editor.h"
#include "platform/virtual_run_loop.h"
#include "temporary_directory.h"

namespace quillop::testing {

// A simulated desktop running one text editor (not frontmost), with its accessibility.
struct SimEditorDesktop {
    AXUIElement element(SimAccessible::Handle handle) const {
        return AXUIElement(editor.processIdentifier(), handle);
    }
    AXUIElement textArea() const { return element(editor.textAreaElement()); }

    TemporaryDirectory directory;
    VirtualRunLoop runLoop;
    SimDesktop desktop{runLoop, directory.path()};
    SimAccessibility accessibility{desktop};
    SimTextEditor& editor = desktop.launch(std::make_unique<SimTextEditor>(SimApplication::Identity{
        desktop.makeBundle({"TextEdit.app", "TextEdit", "com.example.TextEdit"}),
        "com.example.TextEdit", "TextEdit"}));
};

}  // namespace quillop::testing
