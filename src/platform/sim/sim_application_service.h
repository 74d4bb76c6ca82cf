#pragma once

#include <filesystem>
#include <functional>

#include "platform/application_service.h"

namespace quillop {

// Quillop's application object on the simulated desktop: records the activation policy, the
// activations and the end of the process for tests to read.
class SimApplicationService final : public ApplicationService {
  public:
    // The icon is the picture at `iconFile` (a generic icon when it is empty).
    explicit SimApplicationService(const std::filesystem::path& iconFile = {});

    ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    void activateIgnoringOtherApps() override { ++activations_; }
    void terminate() override;
    ImageRef applicationIconImage() const override { return icon_; }
    void setIconFile(const std::filesystem::path& file);
    void setShowSettingsWindowHandler(std::function<void()> handler) override {
        showSettingsWindow_ = std::move(handler);
    }
    void showSettingsWindow() override;

    int activationCount() const { return activations_; }
    bool isTerminated() const { return terminated_; }
    // Runs once when the process is asked to end, as the real run loop's end would.
    void setTerminationHandler(std::function<void()> handler) { onTerminate_ = std::move(handler); }

  private:
    ActivationPolicy policy_ = ActivationPolicy::regular;
    int activations_ = 0;
    bool terminated_ = false;
    ImageRef icon_;
    std::function<void()> showSettingsWindow_;
    std::function<void()> onTerminate_;
};

}  // namespace quillop
