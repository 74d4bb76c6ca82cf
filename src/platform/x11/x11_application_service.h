#pragma once

#include <filesystem>
#include <functional>

#include "platform/application_service.h"

namespace quillop {

// Quillop's application object on a Linux desktop, over the Qt application. Linux desktops have
// no accessory applications: Quillop never has a task-bar entry of its own beyond its windows,
// so the policy is kept and changes nothing.
class X11ApplicationService final : public ApplicationService {
  public:
    // The icon is the picture at `iconFile` (a generic icon when it is empty or missing).
    explicit X11ApplicationService(const std::filesystem::path& iconFile);

    ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    // Raises and focuses Quillop's visible top-level window that was active last.
    void activateIgnoringOtherApps() override;
    void terminate() override;
    ImageRef applicationIconImage() const override { return icon_; }
    void setShowSettingsWindowHandler(std::function<void()> handler) override {
        showSettingsWindow_ = std::move(handler);
    }
    void showSettingsWindow() override {
        if (showSettingsWindow_) showSettingsWindow_();
    }

  private:
    ActivationPolicy policy_ = ActivationPolicy::regular;
    ImageRef icon_;
    std::function<void()> showSettingsWindow_;
};

}  // namespace quillop
