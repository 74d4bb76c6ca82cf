/*
 * Simulates a browser's windows and its answers to URL scripts, with the window list, permission
 * and counter guarded by one mutex. answer() checks in turn whether automation is allowed, whether
 * its family knows the query, and whether a window is open, and returns the front window's address
 * only when all three pass. show() replaces the front window's address or opens the first window;
 * openWindow() puts a new window in front.
 */
#include "platform/sim/sim_browser.h"

namespace quillop {

namespace {

// The script error number reported while automation of this browser is not allowed.
constexpr int notAuthorised = -1743;

}  // namespace

SimBrowser::SimBrowser(Identity identity, Family family)
    : SimTextEditor(std::move(identity)), family_(family) {}

void SimBrowser::show(std::string address) {
    std::lock_guard lock(mutex_);
    if (windows_.empty()) {
        windows_.push_back(std::move(address));
    } else {
        windows_.front() = std::move(address);
    }
}

void SimBrowser::openWindow(std::string address) {
    std::lock_guard lock(mutex_);
    windows_.insert(windows_.begin(), std::move(address));
}

void SimBrowser::closeAllWindows() {
    std::lock_guard lock(mutex_);
    windows_.clear();
}

void SimBrowser::setAutomationAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    automationAllowed_ = allowed;
}

std::optional<std::string> SimBrowser::currentAddress() const {
    std::lock_guard lock(mutex_);
    if (windows_.empty()) return std::nullopt;
    return windows_.front();
}

int SimBrowser::scriptsAnswered() const {
    std::lock_guard lock(mutex_);
    return scriptsAnswered_;
}

ScriptResult SimBrowser::answer(const ScriptQuery& query) {
    // The application name goes into every error message, and is read before the lock is taken.
    const std::string name = identity().localizedName.value_or("");
    std::lock_guard lock(mutex_);
    // Every query counts, refused and failed ones included.
    ++scriptsAnswered_;
    const auto fail = [&](int number, const std::string& message) {
        return ScriptResult{std::nullopt, ScriptError{number, message, name}};
    };
    if (!automationAllowed_) {
        return fail(notAuthorised, "Not authorized to send Apple events to " + name + ".");
    }
    const std::string reference = query.text();
    // The Safari family accepts two references and the Chromium family one; any other text fails
    // with a cannot-get error quoting it.
    const bool known = family_ == Family::safari
                           ? reference == "URL of front document" ||
                                 reference == "URL of current tab of front window"
                           : reference == "URL of active tab of front window";
    if (!known)
        return fail(scriptErrorNumbers::cannotGet,
                    name + " got an error: Can't get " + reference + ".");
    if (windows_.empty()) {
        // With no window open, the message names document 1 for the front-document query and
        // window 1 for the window queries.
        const bool asksDocument = reference == "URL of front document";
        return fail(
            scriptErrorNumbers::cannotGet,
            name + " got an error: Can't get " + (asksDocument ? "document 1." : "window 1."));
    }
    return ScriptResult{windows_.front(), std::nullopt};
}

}  // namespace quillop
