#pragma once

namespace quillop::testing {

// Creates the process's QApplication (offscreen in widget suites) on first use.
void ensureQApplication();

// Runs the deletions Qt deferred, so that closed windows are gone.
void flushDeferredDeletes();

}  // namespace quillop::testing
