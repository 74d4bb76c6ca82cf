/*
 * Keeps other applications' accessibility switched on while Quillop runs. start() handles the
 * frontmost application once, then subscribes to activations. Each activation closes the picker
 * and, unless the application is disabled, calls enable(). enable() tries once at once and, on
 * failure, starts a chain of delayed attempts through retry(). Every delayed callback holds a weak
 * reference to lifetime_ and returns without doing anything once the service is gone.
 */
#include "activation/ax_enabler_service.h"

#include "activation/ax_reader.h"
#include "activation/mode.h"
#include "activation/running_application_checks.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/workspace.h"

namespace quillop {

AXEnablerService::AXEnablerService(const Platform& platform, const SettingsKeys& settings,
                                   Mode& mode)
    : platform_(platform), settings_(settings), mode_(mode) {}

void AXEnablerService::start() {
    if (auto frontmost = platform_.workspace->frontmostApplication()) enable(*frontmost);
    // The subscription is kept in activations_, so activations keep arriving only while it is
    // held.
    activations_ = platform_.workspace->observeActivations(
        [this](const RunningApplication& app) { handleActivation(app); });
}

void AXEnablerService::handleActivation(const RunningApplication& app) {
    mode_.deactivate();
    if (!isDisabled(app, settings_)) enable(app);
}

void AXEnablerService::enable(const RunningApplication& app) {
    // Attempt 0 runs here. A chain then starts after retryDelay with number 1: retry stops after
    // number 9, since 9 + 1 >= 10, which gives attemptLimit attempts in all.
    if (setManualAccessibility(app)) return;
    // A weak reference is captured, not lifetime_ itself, so the pending callback does not keep
    // the token alive.
    std::weak_ptr<int> alive = lifetime_;
    platform_.mainRunLoop->postAfter(retryDelay, [this, alive, app] {
        if (alive.expired()) return;
        // `app` is captured by value so that it outlives the caller's reference.
        retry(attemptLimit, 1, retryDelay, [this, app] { return setManualAccessibility(app); });
    });
}

void AXEnablerService::retry(int limit, int number, Seconds delay, std::function<bool()> attempt) {
    if (attempt()) return;
    // The attempt just made was number `number`, so the chain ends when the next number would
    // reach `limit`.
    if (number + 1 >= limit) return;
    std::weak_ptr<int> alive = lifetime_;
    platform_.mainRunLoop->postAfter(delay, [this, alive, limit, number, delay, attempt] {
        if (alive.expired()) return;
        retry(limit, number + 1, delay, attempt);
    });
}

bool AXEnablerService::setManualAccessibility(const RunningApplication& app) {
    Accessibility& accessibility = *platform_.accessibility;
    const AXUIElement element = accessibility.createApplication(app.processIdentifier);
    // The write's result is not consulted: the role read below shows whether the application
    // answers.
    accessibility.setAttributeValue(element, "AXManualAccessibility",
                                    convertToAXValue(AXObject(true)));
    // A role that can be read back is taken as proof that the application now answers.
    const AXResult<std::string> role = AXReader(accessibility).attributeString(element, "AXRole");
    const bool success = role.succeeded() && role.value.has_value();
    platform_.output->line(std::string("AXEnablerService: ") +
                           (success ? "enabled" : "failed to enable") + " AX on " +
                           app.bundleIdentifier.value_or("<nil>"));
    return success;
}

}  // namespace quillop
