/*
 * Holds Quillop's application state for tests to read: the icon image, activation count and
 * policy, and termination and settings-window requests forwarded to optional handlers.
 */
#include "platform/sim/sim_application_service.h"

namespace quillop {

SimApplicationService::SimApplicationService(const std::filesystem::path& iconFile) {
    setIconFile(iconFile);
}

void SimApplicationService::setIconFile(const std::filesystem::path& file) {
    icon_ = std::make_shared<Image>(Image{file, file.empty() ? "application-x-executable" : ""});
}

void SimApplicationService::terminate() {
    // Only the first call marks the end and runs the handler; later calls do nothing.
    if (terminated_) return;
    terminated_ = true;
    if (onTerminate_) onTerminate_();
}

void SimApplicationService::showSettingsWindow() {
    if (showSettingsWindow_) showSettingsWindow_();
}

}  // namespace quillop
