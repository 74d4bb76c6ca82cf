/*
 * Prints each log entry as one line; every level but error shows as info.
 */
#include "demo_log.h"

namespace quillop::demo {

void DemoLog::write(const LogEntry& entry) {
    const char* level = entry.level == LogLevel::error ? "error" : "info";
    output_.line("[log " + entry.category + " " + level + "] " + entry.message);
}

}  // namespace quillop::demo
