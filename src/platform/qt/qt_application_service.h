#pragma once

#include <functional>
#include <optional>

#include "platform/application_service.h"
#include "platform/bundle.h"

namespace quillop {

// Quillop's application object over the Qt application. Linux desktops show no Dock icon, so
// the activation policy is only kept; activating raises Quillop's own front window. Main thread
// only; the QApplication must exist.
class QtApplicationService final : public ApplicationService {
  public:
    // The icon is the main bundle's "AppIcon.png", else the theme's generic application icon.
    explicit QtApplicationService(const std::optional<Bundle>& mainBundle);

    ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    void activateIgnoringOtherApps() override;
    // Leaves Qt's event loop once the events being handled are done.
    void terminate() override;
    ImageRef applicationIconImage() const override { return icon_; }
    void setShowSettingsWindowHandler(std::function<void()> handler) override {
        showSettingsWindow_ = std::move(handler);
    }
    void showSettingsWindow() override;

  private:
    ActivationPolicy policy_ = ActivationPolicy::regular;
    ImageRef icon_;
    std::function<void()> showSettingsWindow_;
};

}  // namespace quillop
