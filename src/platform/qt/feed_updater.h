#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bundle.h"
#include "platform/date.h"
#include "platform/updater.h"

class QWidget;

namespace quillop {

class Log;
class PreferencesStore;
class RunLoop;
class Workspace;

// What the update feed says: the newest version and the page where it can be downloaded.
struct UpdateFeed {
    std::string version;
    std::string downloadPage;
};

// A feed is the JSON object {"version": "1.2.0", "downloadPage": "https://…"}: a version of
// dot-separated numbers and an http or https address. No value for anything else.
std::optional<UpdateFeed> parseUpdateFeed(const std::string& json);
// Compares dot-separated version numbers ("1.2" equals "1.2.0"); no value when either is not one.
std::optional<int> compareVersions(const std::string& a, const std::string& b);

// The software-update facility over Qt Network. The feed address is the main bundle's
// "QuillopUpdateFeedURL"; its version is compared with "CFBundleShortVersionString". A check
// only reads the feed, at most `maximumFeedSize` bytes within `checkDeadline` seconds on the main
// run loop: nothing is downloaded or run. One check runs at a time; a check asked for while one
// runs is answered by it. Main thread only; runs on Qt's event loop.
class FeedUpdater final : public Updater {
  public:
    static constexpr const char* feedURLKey = "QuillopUpdateFeedURL";
    // When the last check started, kept in the preferences across launches.
    static constexpr const char* lastCheckKey = "update-last-check-date";
    static constexpr double checkInterval = 24 * 60 * 60;
    // How often a running controller asks itself whether a day has passed.
    static constexpr double scheduleInterval = 60 * 60;
    static constexpr long long maximumFeedSize = 1 << 20;
    // How long one check may take from its request to the feed's last byte.
    static constexpr double checkDeadline = 30;

    struct Services {
        RunLoop& mainRunLoop;
        PreferencesStore& preferences;
        Workspace* workspace =
            nullptr;  // opens the download page; without one the button does nothing
        Log& log;
        std::optional<Bundle> mainBundle;
        std::function<Date()> now = Date::now;
    };
    explicit FeedUpdater(Services services);
    ~FeedUpdater() override;

    std::unique_ptr<UpdaterController> makeStandardController() override;

    // The window showing the last result the user sees; null before one.
    QWidget* resultWindow() const;
    // Whether a check is waiting for the feed.
    bool isChecking() const;

  private:
    class Controller;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillop
