#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/running_application.h"

namespace quillop {

// One application running on the simulated desktop. Subclasses model what it does with input
// and how it answers the accessibility interface.
class SimDesktop;

class SimApplication {
  public:
    struct Identity {
        std::optional<std::filesystem::path>
            bundlePath;  // no value: an application without a bundle
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> localizedName;
    };

    explicit SimApplication(Identity identity) : identity_(std::move(identity)) {}
    virtual ~SimApplication() = default;

    std::int32_t processIdentifier() const { return pid_; }
    const Identity& identity() const { return identity_; }
    RunningApplication runningApplication() const;

    // A key press that reached this application (no hot key or monitor took it away).
    virtual void receiveKey(const Event& event) { (void)event; }

    // The desktop it runs on; null before it is launched.
    SimDesktop* desktop() const { return desktop_; }
    bool hasQuit() const { return quit_; }

  private:
    friend class SimDesktop;
    Identity identity_;
    std::int32_t pid_ = 0;
    SimDesktop* desktop_ = nullptr;
    std::atomic<bool> quit_ = false;
};

}  // namespace quillop
