#pragma once

#include <string>

namespace quillop {

// The login item of the main application: whether the desktop starts Quillop when the user logs
// in. Main thread only.
class LoginItems {
  public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };
    struct Result {
        bool ok = true;
        std::string error;  // why it failed, for the log
    };

    virtual ~LoginItems() = default;
    // Read afresh at every call.
    virtual Status status() const = 0;
    virtual Result registerMainApp() = 0;
    virtual Result unregisterMainApp() = 0;
};

}  // namespace quillop
