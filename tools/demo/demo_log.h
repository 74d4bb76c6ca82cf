#pragma once

#include "platform/log.h"
#include "platform/output.h"

namespace quillop::demo {

// Shows the unified-log entries of the session among its printed steps.
class DemoLog final : public Log {
  public:
    explicit DemoLog(Output& output) : output_(output) {}
    void write(const LogEntry& entry) override;

  private:
    Output& output_;
};

}  // namespace quillop::demo
