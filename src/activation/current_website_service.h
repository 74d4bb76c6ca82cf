#pragma once

#include <memory>
#include <optional>

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/running_application.h"
#include "platform/url.h"

namespace quillop {

class SettingsKeys;
class Timer;

// Reads the address of the page in the frontmost browser while at least one valid website
// exception exists, and keeps the last address it got. Shared ownership lets a check outlive
// its submitter on the background queue.
class CurrentWebsiteService : public std::enable_shared_from_this<CurrentWebsiteService> {
  public:
    // `platform` needs its main run loop, background queue and log; without a workspace or a
    // script runner every check finds no address.
    static std::shared_ptr<CurrentWebsiteService> create(const Platform& platform,
                                                         const SettingsKeys& settings);

    // The poll timer; set once by the application shell, which schedules it every 0.3 seconds.
    std::shared_ptr<Timer> timer;

    // The address last read from the frontmost browser; may be stale. Main thread only.
    const std::optional<Url>& url() const { return url_; }

    // Submits one check() to the background queue and returns at once. Checks are not
    // serialised: the one that finishes last sets url().
    void checkAsync();
    // Reads the frontmost browser's address and publishes it in url() through the main queue.
    // Does nothing while no valid website exception exists or no application is frontmost.
    void check();
    // The address shown in `app` when it is a browser of the Safari or Chromium family; no value
    // for another application, one without a localised name, or a script that fails (logged).
    std::optional<Url> getURL(const RunningApplication& app);

  protected:
    CurrentWebsiteService(const Platform& platform, const SettingsKeys& settings);

  private:
    const Platform& platform_;
    const SettingsKeys& settings_;
    const Logger logger_;
    std::optional<Url> url_;
};

}  // namespace quillop
