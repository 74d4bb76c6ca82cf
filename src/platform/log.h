#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillop {

enum class LogLevel { info, error };

struct LogEntry {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;
};

// The unified system log.
class Log {
  public:
    virtual ~Log() = default;
    // Never fails; an entry that cannot be delivered is dropped. Safe from any thread.
    virtual void write(const LogEntry& entry) = 0;
};

// A log handle bound to one subsystem and category.
class Logger {
  public:
    Logger(Log& log, std::string subsystem, std::string category);
    void info(std::string_view message) const;
    void error(std::string_view message) const;

  private:
    Log& log_;
    std::string subsystem_;
    std::string category_;
};

// Writes to the systemd journal when one runs, else to standard error.
class SystemLog final : public Log {
  public:
    SystemLog();
    ~SystemLog() override;
    void write(const LogEntry& entry) override;

  private:
    bool sendToJournal(const LogEntry& entry);

    std::mutex mutex_;
    int journalSocket_ = -1;
};

class CapturingLog final : public Log {
  public:
    void write(const LogEntry& entry) override;
    std::vector<LogEntry> entries() const;
    std::vector<LogEntry> take();

  private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace quillop
