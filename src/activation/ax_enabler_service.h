#pragma once

#include <functional>
#include <memory>

#include "platform/run_loop.h"
#include "platform/running_application.h"
#include "platform/subscription.h"

namespace quillop {

class Mode;
class SettingsKeys;
struct Platform;

// Asks other applications to switch on their accessibility interface by setting
// "AXManualAccessibility" on their application element: the frontmost one at start and every
// one that becomes active afterwards, retrying while an application does not answer yet. Every
// application activation closes the picker first. Main thread only.
class AXEnablerService {
  public:
    // Attempts per call of enable(), the first one immediate.
    static constexpr int attemptLimit = 10;
    static constexpr Seconds retryDelay = 0.5;

    // `platform` needs its main run loop, output, workspace and accessibility interface.
    AXEnablerService(const Platform& platform, const SettingsKeys& settings, Mode& mode);
    AXEnablerService(const AXEnablerService&) = delete;
    AXEnablerService& operator=(const AXEnablerService&) = delete;

    // Enables the frontmost application, then follows the workspace's activations for as long
    // as the service lives.
    void start();
    // One activation: closes the picker, then enables `app` unless it is disabled.
    void handleActivation(const RunningApplication& app);
    // Sets the attribute on `app`; when that fails, retries every retryDelay seconds, at most
    // attemptLimit attempts in all.
    void enable(const RunningApplication& app);
    // Runs `attempt` (number `number` of a chain); when it fails and `number + 1 < limit`, runs
    // the next one `delay` seconds later.
    void retry(int limit, int number, Seconds delay, std::function<bool()> attempt);
    // Sets "AXManualAccessibility" to true on `app`'s application element and reports, in one
    // printed line, whether its role can be read back; returns that.
    bool setManualAccessibility(const RunningApplication& app);

  private:
    const Platform& platform_;
    const SettingsKeys& settings_;
    Mode& mode_;
    std::unique_ptr<Subscription> activations_;
    // Retries scheduled on the run loop hold this weakly, so that none runs after the service.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quillop
