/*
 * Finds the address shown by the frontmost browser. checkAsync() moves the work to the background
 * queue. check() runs a script against the frontmost application and posts the address it gets
 * back to the main run loop, which stores it in url_. The work is skipped unless at least one
 * valid disabled website exists to compare the address with.
 */
#include "activation/current_website_service.h"

#include <algorithm>

#include "activation/running_application_checks.h"
#include "activation/service_logger.h"
#include "app/values/settings_keys.h"
#include "platform/background_queue.h"
#include "platform/run_loop.h"
#include "platform/script_runner.h"
#include "platform/workspace.h"

namespace quillop {

// Created only as a shared_ptr, because checkAsync and check call shared_from_this, which needs an
// owning shared_ptr to exist.
std::shared_ptr<CurrentWebsiteService> CurrentWebsiteService::create(const Platform& platform,
                                                                     const SettingsKeys& settings) {
    return std::shared_ptr<CurrentWebsiteService>(new CurrentWebsiteService(platform, settings));
}

CurrentWebsiteService::CurrentWebsiteService(const Platform& platform, const SettingsKeys& settings)
    : platform_(platform),
      settings_(settings),
      logger_(serviceLogger(platform, "CurrentWebsiteService")) {}

void CurrentWebsiteService::checkAsync() {
    // Capturing `self` keeps the service alive until the background work has finished.
    platform_.background->async([self = shared_from_this()] { self->check(); });
}

void CurrentWebsiteService::check() {
    // With no valid disabled website, the current address cannot matter, so no script is run.
    const auto websites = settings_.disabledWebsites().get();
    if (std::none_of(websites.begin(), websites.end(),
                     [](const ExceptionalWebsite& website) { return website.isValid(); })) {
        return;
    }
    if (!platform_.workspace) return;
    auto frontmost = platform_.workspace->frontmostApplication();
    if (!frontmost) return;
    // The script runs here, on the background queue, and not on the main thread.
    std::optional<Url> address = getURL(*frontmost);
    // url_ is written only on the main run loop; an empty result is stored too and clears the
    // previous address.
    platform_.mainRunLoop->post(
        [self = shared_from_this(), address = std::move(address)] { self->url_ = address; });
}

std::optional<Url> CurrentWebsiteService::getURL(const RunningApplication& app) {
    // Safari and Chromium browsers need different script phrasing, and other applications get no
    // address.
    const char* query = nullptr;
    if (isSafari(app)) {
        query = "URL of front document as string";
    } else if (isChromiumBrowser(app)) {
        query = "URL of active tab of front window";
    } else {
        return std::nullopt;
    }
    // Without a name to address the application by, or without a script runner, nothing can be
    // asked.
    if (!app.localizedName || !platform_.scriptRunner) return std::nullopt;
    // The name is passed through scriptStringLiteral, not pasted in raw.
    const std::string source = "tell application " + scriptStringLiteral(*app.localizedName) +
                               "\n    return " + query + "\nend tell";
    auto script = platform_.scriptRunner->makeScript(source);
    if (!script) return std::nullopt;
    ScriptResult result = script->run();
    // If the text does not parse as an address, the result is none.
    if (result.text) return Url::parse(*result.text);
    // No text and no error is logged too, with a fixed explanation.
    const std::string information =
        result.error ? result.error->description() : "(the script returned no text)";
    logger_.error("Error getting " + *app.localizedName + "'s current URL: " + information);
    return std::nullopt;
}

}  // namespace quillop
