/*
 * Keeps the simulated desktop's applications, its frontmost one and its activation observers.
 * Launched applications are adopted under a mutex with rising process identifiers and never
 * removed; quitting only marks them, so lookups by identifier then return null. Activation swaps
 * the frontmost pointer atomically and posts the notification to the main run loop, reaching
 * observers through a weak pointer so that a destroyed desktop turns the task into a no-op.
 */
#include "platform/sim/sim_desktop.h"

#include <fstream>

#include "platform/property_list.h"
#include "platform/run_loop.h"

namespace quillop {

namespace fs = std::filesystem;

SimDesktop::SimDesktop(RunLoop& mainRunLoop, fs::path bundlesRoot)
    : mainRunLoop_(mainRunLoop),
      bundlesRoot_(std::move(bundlesRoot)),
      observers_(std::make_shared<std::map<std::uint64_t, ActivationObserver>>()) {}

SimDesktop::~SimDesktop() = default;

fs::path SimDesktop::makeBundle(const BundleSpec& spec) {
    const fs::path bundle = bundlesRoot_ / spec.directoryName;
    fs::create_directories(bundle / "Contents" / "Resources");
    PropertyValue::Dictionary info;
    if (spec.bundleName) info["CFBundleName"] = *spec.bundleName;
    if (spec.bundleIdentifier) info["CFBundleIdentifier"] = *spec.bundleIdentifier;
    info["CFBundlePackageType"] = "APPL";
    std::ofstream(bundle / "Contents" / "Info.plist") << serializePropertyListXml(info);
    return bundle;
}

void SimDesktop::adopt(std::unique_ptr<SimApplication> app) {
    std::lock_guard lock(applicationsMutex_);
    // Identifiers start at 1001 and rise by one per launch, so the first two applications get 1001
    // and 1002.
    app->pid_ = nextPid_++;
    app->desktop_ = this;
    applications_.push_back(std::move(app));
}

void SimDesktop::quit(SimApplication& app) {
    app.quit_ = true;
    SimApplication* expected = &app;
    // Clears the frontmost slot only if it still holds this application; any other frontmost
    // application stays.
    frontmost_.compare_exchange_strong(expected, nullptr);
}

SimApplication* SimDesktop::application(std::int32_t pid) const {
    std::lock_guard lock(applicationsMutex_);
    for (const auto& app : applications_) {
        if (app->processIdentifier() == pid) return app->hasQuit() ? nullptr : app.get();
    }
    return nullptr;
}

void SimDesktop::activate(SimApplication& app) {
    // exchange returns the previous frontmost application, so activating it again posts nothing.
    if (frontmost_.exchange(&app) == &app) return;
    RunningApplication running = app.runningApplication();
    std::weak_ptr<std::map<std::uint64_t, ActivationObserver>> weak = observers_;
    mainRunLoop_.post([weak, running] {
        auto observers = weak.lock();
        if (!observers) return;
        // Copy first: an observer may add or remove observers.
        auto current = *observers;
        for (const auto& [id, observer] : current) {
            // An observer removed by an earlier one in this round is skipped.
            if (observers->count(id)) observer(running);
        }
    });
}

std::optional<RunningApplication> SimDesktop::frontmostApplication() const {
    SimApplication* app = frontmost_.load();
    if (!app) return std::nullopt;
    return app->runningApplication();
}

std::unique_ptr<Subscription> SimDesktop::observeActivations(ActivationObserver observer) {
    const std::uint64_t id = nextObserver_++;
    observers_->emplace(id, std::move(observer));
    std::weak_ptr<std::map<std::uint64_t, ActivationObserver>> weak = observers_;
    // Destroying the subscription erases the observer, unless the desktop is already gone.
    return std::make_unique<Subscription>([weak, id] {
        if (auto observers = weak.lock()) observers->erase(id);
    });
}

ImageRef SimDesktop::iconForFile(const std::string& path) {
    auto icon = std::make_shared<Image>();
    const fs::path candidate = fs::path(path) / "Contents" / "Resources" / "AppIcon.png";
    std::error_code error;
    // An error from the check counts as no file, giving the generic symbol.
    if (fs::is_regular_file(candidate, error)) {
        icon->file = candidate;
    } else {
        icon->symbolName = "application-x-executable";
    }
    return icon;
}

bool SimDesktop::openUrl(const Url& url) {
    // Only records the address; every call reports success.
    openedUrls_.push_back(url.absoluteString());
    return true;
}

}  // namespace quillop
