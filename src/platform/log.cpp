/*
 * Sends log entries to the systemd journal over a datagram socket, falls back to stderr, and
 * collects entries in memory for tests. Logger stamps each message with its subsystem and category
 * and passes it to a Log; SystemLog encodes it as journal fields under a mutex.
 */
#include "platform/log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace quillop {

namespace {

constexpr const char* journalSocketPath = "/run/systemd/journal/socket";

// syslog priorities as the journal expects them.
int priority(LogLevel level) { return level == LogLevel::error ? 3 : 6; }

const char* levelName(LogLevel level) { return level == LogLevel::error ? "error" : "info"; }

// One field of the journal's native protocol; values with a newline use the length-prefixed
// binary form.
void appendField(std::string& datagram, std::string_view name, std::string_view value) {
    datagram.append(name);
    // E.g. "hi" gives "MESSAGE=hi\n", while "a\nb" gives "MESSAGE\n", eight size bytes, the value
    // and "\n".
    if (value.find('\n') == std::string_view::npos) {
        datagram.push_back('=');
        datagram.append(value);
    } else {
        datagram.push_back('\n');
        std::uint64_t size = value.size();
        // The size goes lowest byte first: 3 gives a 03 byte followed by seven zero bytes.
        for (int i = 0; i < 8; ++i) datagram.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
        datagram.append(value);
    }
    datagram.push_back('\n');
}

}  // namespace

Logger::Logger(Log& log, std::string subsystem, std::string category)
    : log_(log), subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::info(std::string_view message) const {
    log_.write({subsystem_, category_, LogLevel::info, std::string(message)});
}

void Logger::error(std::string_view message) const {
    log_.write({subsystem_, category_, LogLevel::error, std::string(message)});
}

SystemLog::SystemLog() {
    // No socket is opened when the journal is not writable; a negative journalSocket_ then sends
    // every entry to stderr.
    if (access(journalSocketPath, W_OK) == 0) {
        journalSocket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
}

SystemLog::~SystemLog() {
    if (journalSocket_ >= 0) close(journalSocket_);
}

bool SystemLog::sendToJournal(const LogEntry& entry) {
    if (journalSocket_ < 0) return false;
    std::string datagram;
    appendField(datagram, "MESSAGE", entry.message);
    appendField(datagram, "PRIORITY", std::to_string(priority(entry.level)));
    appendField(datagram, "SYSLOG_IDENTIFIER", "quillop");
    appendField(datagram, "QUILLOP_SUBSYSTEM", entry.subsystem);
    appendField(datagram, "QUILLOP_CATEGORY", entry.category);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The socket is never connected, so each send names the destination; zero-initialising address
    // terminates the copied path.
    std::strncpy(address.sun_path, journalSocketPath, sizeof(address.sun_path) - 1);
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; any failure makes write print to
    // stderr.
    return sendto(journalSocket_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&address), sizeof(address)) >= 0;
}

void SystemLog::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    if (sendToJournal(entry)) return;
    std::fprintf(stderr, "[%s:%s] %s: %s\n", entry.subsystem.c_str(), entry.category.c_str(),
                 levelName(entry.level), entry.message.c_str());
}

void CapturingLog::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> CapturingLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<LogEntry> CapturingLog::take() {
    std::lock_guard lock(mutex_);
    // Returns the entries and empties the list in one locked step, so a concurrent write is
    // neither lost nor returned twice.
    return std::exchange(entries_, {});
}

}  // namespace quillop
