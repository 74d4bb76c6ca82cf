/*
 * Two Output sinks: StandardOutput prints each line whole under its mutex, and CapturingOutput
 * keeps lines in memory for tests.
 */
#include "platform/output.h"

#include <cstdio>
#include <utility>

namespace quillop {

void StandardOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so output appears at once even when stdout is a buffered pipe.
    std::fflush(stdout);
}

void CapturingOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> CapturingOutput::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> CapturingOutput::take() {
    std::lock_guard lock(mutex_);
    // Swapped under the lock, so a concurrent line lands in this batch or the next, never lost.
    return std::exchange(lines_, {});
}

}  // namespace quillop
