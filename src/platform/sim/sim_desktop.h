#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_application.h"
#include "platform/workspace.h"

namespace quillop {

class RunLoop;

// The simulated desktop: running applications with real bundle directories, the frontmost one,
// and the workspace's activation notifications. Tests and the demo drive it.
class SimDesktop final : public Workspace {
  public:
    // Bundles made by makeBundle() go under `bundlesRoot`.
    SimDesktop(RunLoop& mainRunLoop, std::filesystem::path bundlesRoot);
    ~SimDesktop() override;

    struct BundleSpec {
        std::string directoryName;              // "TextEdit.app"
        std::optional<std::string> bundleName;  // CFBundleName; no value leaves it out
        std::optional<std::string> bundleIdentifier;
    };
    // Writes a bundle directory with Contents/Info.plist; returns its path.
    std::filesystem::path makeBundle(const BundleSpec& spec);

    // Starts `app` (not frontmost yet) and returns it.
    template <class App>
    App& launch(std::unique_ptr<App> app) {
        App& ref = *app;
        adopt(std::move(app));
        return ref;
    }
    // The running application of `pid`; null when none runs (or it has quit).
    SimApplication* application(std::int32_t pid) const;
    // Ends `app`: it is frontmost no more and receives nothing from then on.
    void quit(SimApplication& app);

    SimApplication* frontmost() const { return frontmost_.load(); }

    // Makes `app` frontmost, as a click on it would, and posts the activation notification to
    // the observers on the main run loop. Activating the frontmost application again posts
    // nothing.
    void activate(SimApplication& app);
    // No application frontmost (all windows closed, the desktop clicked).
    void clearFrontmost() { frontmost_ = nullptr; }

    std::optional<RunningApplication> frontmostApplication() const override;
    [[nodiscard]] std::unique_ptr<Subscription> observeActivations(
        ActivationObserver observer) override;
    ImageRef iconForFile(const std::string& path) override;
    bool openUrl(const Url& url) override;

    // Addresses opened through openUrl(), oldest first.
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  private:
    void adopt(std::unique_ptr<SimApplication> app);

    RunLoop& mainRunLoop_;
    std::filesystem::path bundlesRoot_;
    std::int32_t nextPid_ = 1001;
    // Background work reads the workspace too (the website check), so the application list and
    // the frontmost one are safe from any thread; applications are never removed.
    mutable std::mutex applicationsMutex_;
    std::vector<std::unique_ptr<SimApplication>> applications_;
    std::atomic<SimApplication*> frontmost_ = nullptr;
    std::uint64_t nextObserver_ = 0;
    std::shared_ptr<std::map<std::uint64_t, ActivationObserver>> observers_;
    std::vector<std::string> openedUrls_;
};

}  // namespace quillop
