#pragma once

#include <gtest/gtest.h>

#include "../activation/qt_application.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_text_editor.h"
#include "temporary_directory.h"

namespace quillop::testing {

// The whole simulated backend with a text editor launched (not frontmost), under a Qt
// application drawing offscreen.
class SimEditorBackend : public ::testing::Test {
  protected:
    void SetUp() override { ensureQApplication(); }

    TemporaryDirectory directory;
    CapturingOutput output;
    CapturingLog log;
    SimBackend backend{directory.path(), output, log};
    SimTextEditor& editor = backend.launch<SimTextEditor>("TextEdit", "com.example.TextEdit");
};

}  // namespace quillop::testing
