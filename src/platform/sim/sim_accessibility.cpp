/*
 * Simulates the accessibility interface over a simulated desktop. SimAccessible is one
 * application's element tree. Its attributes are fixed values, getters, setters or parameterized
 * getters, each of which can be given a failure, and its application element can be scripted to
 * answer or stay mute for the manual-accessibility attribute. SimAccessibility routes each call by
 * the element's pid, or for the system-wide element to the frontmost application, then weighs the
 * tree's response delay against the messaging timeout and adds the simulated wait to a total
 * instead of sleeping. Stored elements with the placeholder pid leave stamped with the requester's
 * pid.
 */
#include "platform/sim/sim_accessibility.h"

#include <algorithm>

#include "platform/sim/sim_application.h"
#include "platform/sim/sim_desktop.h"

namespace quillop {

namespace {

// The process identifier of element values stored in a tree, before a request names the process.
constexpr std::int32_t localPid = -1;

constexpr const char* manualAccessibilityAttribute = "AXManualAccessibility";

Accessibility::CopyResult failed(AXError error) { return {error, std::nullopt}; }

}  // namespace

// Indexing the map creates the application element's entry, so every tree has it from
// construction.
SimAccessible::SimAccessible() { elements_[applicationElement]; }

SimAccessible::Handle SimAccessible::addElement(std::optional<Handle> parent) {
    // Handles only count upwards and are never reused, even after removeElement.
    const Handle handle = nextHandle_++;
    elements_[handle].parent = parent;
    return handle;
}

void SimAccessible::removeElement(Handle element) {
    // The application element can't be removed. Children of a removed element keep its handle as
    // their parent.
    if (element != applicationElement) elements_.erase(element);
}

void SimAccessible::setParent(Handle element, std::optional<Handle> parent) {
    // Indexing creates a missing element, so setParent and the attribute setters also add unknown
    // handles.
    elements_[element].parent = parent;
}

void SimAccessible::setValue(Handle element, const std::string& attribute, AXObject value) {
    Attribute& entry = elements_[element].attributes[attribute];
    entry.value = std::move(value);
    // A fixed value and a getter exclude each other: setting one clears the other, while setter,
    // parameterized getter and failure stay.
    entry.getter = nullptr;
}

void SimAccessible::setGetter(Handle element, const std::string& attribute, Getter getter) {
    Attribute& entry = elements_[element].attributes[attribute];
    entry.value.reset();
    entry.getter = std::move(getter);
}

void SimAccessible::setSetter(Handle element, const std::string& attribute,
                              std::function<AXError(const AXObject&)> setter) {
    elements_[element].attributes[attribute].setter = std::move(setter);
}

void SimAccessible::setParameterized(Handle element, const std::string& attribute,
                                     ParameterizedGetter getter) {
    elements_[element].attributes[attribute].parameterized = std::move(getter);
}

void SimAccessible::removeAttribute(Handle element, const std::string& attribute) {
    elements_[element].attributes.erase(attribute);
}

void SimAccessible::setFailure(Handle element, const std::string& attribute, AXError error) {
    // A failure other than success overrides value, getter, setter and parameterized getter on
    // every read and write of the attribute.
    elements_[element].attributes[attribute].failure = error;
}

// The placeholder pid marks the value for resolve to stamp with the requester's pid.
AXObject SimAccessible::element(Handle handle) const { return AXUIElement(localPid, handle); }

bool SimAccessible::applicationElementMute() const {
    // Mute means the application element does not answer. answersFromAttempt stays mute until
    // manualWrites_ reaches attempt: with attempt 2, the first manual-accessibility write is
    // unanswered and the second is answered.
    switch (manual_.kind) {
        case ManualAccessibility::Kind::answersFromAttempt:
            return manualWrites_ < manual_.attempt;
        case ManualAccessibility::Kind::neverAnswers:
            return true;
        case ManualAccessibility::Kind::answers:
        case ManualAccessibility::Kind::fails:
            return false;
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

std::optional<AXError> SimAccessible::applicationElementFailure() const {
    if (manual_.kind == ManualAccessibility::Kind::fails) return manual_.error;
    return std::nullopt;
}

AXObject SimAccessible::resolve(const AXObject& value, std::int32_t pid) const {
    // Elements with the placeholder pid take the requester's pid, and elements of other processes
    // keep theirs.
    if (const auto* element = value.getIf<AXUIElement>()) {
        if (element->pid() == localPid) return AXUIElement(pid, element->handle());
        return value;
    }
    // Lists are rewritten item by item and recursively, so elements in nested lists are stamped
    // too.
    if (const auto* list = value.getIf<AXObject::List>()) {
        AXObject::List resolved;
        resolved.reserve(list->size());
        for (const AXObject& item : *list) resolved.push_back(resolve(item, pid));
        return resolved;
    }
    return value;
}

SimAccessible::Attribute* SimAccessible::find(Handle element, const std::string& name) {
    auto found = elements_.find(element);
    if (found == elements_.end()) return nullptr;
    auto attribute = found->second.attributes.find(name);
    return attribute == found->second.attributes.end() ? nullptr : &attribute->second;
}

Accessibility::CopyResult SimAccessible::copy(Request& request, Handle element,
                                              const std::string& name) {
    // An unknown handle fails as an invalid element before any application-element behaviour
    // applies.
    auto found = elements_.find(element);
    if (found == elements_.end()) return failed(AXError::invalidUIElement);
    if (element == applicationElement) {
        if (applicationElementMute()) {
            // answered false tells SimAccessibility that the call timed out, so it waits the full
            // timeout rather than the response delay.
            request.answered = false;
            return failed(AXError::cannotComplete);
        }
        if (auto error = applicationElementFailure()) return failed(*error);
    }
    if (Attribute* attribute = find(element, name)) {
        // Precedence is failure, then fixed value, then getter. An attribute with none of these
        // falls through to the AXParent fallback and then to unsupported.
        if (attribute->failure != AXError::success) return failed(attribute->failure);
        if (attribute->value) return {AXError::success, resolve(*attribute->value, request.pid)};
        if (attribute->getter) {
            Answer answer = attribute->getter();
            if (!answer.value) return failed(answer.error);
            return {AXError::success, resolve(*answer.value, request.pid)};
        }
    }
    // AXParent comes from the tree structure unless an attribute of that name is stored, and is
    // stamped with the requester's pid directly.
    if (name == "AXParent") {
        const auto& parent = found->second.parent;
        if (!parent) return failed(AXError::noValue);
        return {AXError::success, AXUIElement(request.pid, *parent)};
    }
    return failed(AXError::attributeUnsupported);
}

Accessibility::CopyResult SimAccessible::copyParameterized(Request& request, Handle element,
                                                           const std::string& name,
                                                           const AXObject& parameter) {
    if (!contains(element)) return failed(AXError::invalidUIElement);
    if (element == applicationElement) {
        if (applicationElementMute()) {
            request.answered = false;
            return failed(AXError::cannotComplete);
        }
        if (auto error = applicationElementFailure()) return failed(*error);
    }
    Attribute* attribute = find(element, name);
    // Unlike copy, an attribute without a parameterized getter answers
    // parameterizedAttributeUnsupported even when it has a value.
    if (!attribute) return failed(AXError::parameterizedAttributeUnsupported);
    if (attribute->failure != AXError::success) return failed(attribute->failure);
    if (!attribute->parameterized) return failed(AXError::parameterizedAttributeUnsupported);
    Answer answer = attribute->parameterized(parameter);
    if (!answer.value) return failed(answer.error);
    return {AXError::success, resolve(*answer.value, request.pid)};
}

AXError SimAccessible::set(Request& request, Handle element, const std::string& name,
                           const AXObject& value) {
    if (!contains(element)) return AXError::invalidUIElement;
    if (element == applicationElement && name == manualAccessibilityAttribute) {
        // Every write counts, even one that then fails or goes unanswered, so answersFromAttempt
        // makes later attempts succeed.
        ++manualWrites_;
        if (applicationElementMute()) {
            request.answered = false;
            return AXError::cannotComplete;
        }
        if (auto error = applicationElementFailure()) return *error;
        // Only a bool is accepted. The value goes to manualValue_ and this branch returns before
        // the attribute table, so a setter registered for this attribute is never called.
        if (!value.getIf<bool>()) return AXError::illegalArgument;
        manualValue_ = value;
        return AXError::success;
    }
    // Writes of other attributes on the application element meet the same mute and failure
    // behaviour but are not counted.
    if (element == applicationElement) {
        if (applicationElementMute()) {
            request.answered = false;
            return AXError::cannotComplete;
        }
        if (auto error = applicationElementFailure()) return *error;
    }
    Attribute* attribute = find(element, name);
    if (!attribute) return AXError::attributeUnsupported;
    if (attribute->failure != AXError::success) return attribute->failure;
    if (!attribute->setter) return AXError::attributeUnsupported;
    return attribute->setter(value);
}

SimAccessibility::SimAccessibility(SimDesktop& desktop) : desktop_(desktop) {}

SimAccessibility::~SimAccessibility() = default;

SimAccessible& SimAccessibility::accessible(SimApplication& app) {
    // A simulated application that is itself a SimAccessible provides its own tree. Any other gets
    // a tree built on first use with only role and title, kept per application pointer.
    if (auto* own = dynamic_cast<SimAccessible*>(&app)) return *own;
    auto& tree = plainTrees_[&app];
    if (!tree) {
        tree = std::make_unique<SimAccessible>();
        tree->setValue(SimAccessible::applicationElement, "AXRole", "AXApplication");
        if (app.identity().localizedName) {
            tree->setValue(SimAccessible::applicationElement, "AXTitle",
                           *app.identity().localizedName);
        }
    }
    return *tree;
}

bool SimAccessibility::isProcessTrusted(bool prompt) {
    // Only a prompt asked while untrusted is counted.
    if (prompt && !trusted_) ++promptCount_;
    return trusted_;
}

AXUIElement SimAccessibility::createApplication(std::int32_t pid) {
    return AXUIElement(pid, SimAccessible::applicationElement);
}

// pid 0 together with systemWideHandle marks the system-wide element, and isSystemWide checks
// both.
AXUIElement SimAccessibility::createSystemWide() { return AXUIElement(0, systemWideHandle); }

bool SimAccessibility::isSystemWide(const AXUIElement& element) const {
    return element.pid() == 0 && element.handle() == systemWideHandle;
}

Seconds SimAccessibility::timeoutFor(std::int32_t pid) const {
    // A per-application timeout wins over the global one, which wins over defaultTimeout.
    if (auto found = applicationTimeouts_.find(pid); found != applicationTimeouts_.end()) {
        return found->second;
    }
    return globalTimeout_.value_or(defaultTimeout);
}

void SimAccessibility::wait(Seconds seconds) {
    // Zero and negative waits are added to the total but not passed to the handler.
    secondsWaited_ += seconds;
    if (waitHandler_ && seconds > 0) waitHandler_(seconds);
}

template <class Result, class Body>
Result SimAccessibility::request(const AXUIElement& element, Result failure, Body body) {
    ++requestCount_;
    SimApplication* app = nullptr;
    // The system-wide element uses the frontmost application with the global timeout, not that
    // application's own timeout.
    Seconds timeout = globalTimeout_.value_or(defaultTimeout);
    if (isSystemWide(element)) {
        app = desktop_.frontmost();
    } else {
        app = desktop_.application(element.pid());
        timeout = timeoutFor(element.pid());
    }
    // With no such application, the call is counted but returns the caller's failure without any
    // wait.
    if (!app) return failure;
    SimAccessible& tree = accessible(*app);
    // A tree slower than the timeout never sees the call: body gets a null tree and the full
    // timeout is waited. With a 2 s delay and a 1 s timeout, 1 s is waited and the read answers
    // cannotComplete.
    if (tree.responseDelay() > timeout) {
        wait(timeout);
        SimAccessible::Request unanswered{app->processIdentifier(), false};
        return body(nullptr, unanswered);
    }
    SimAccessible::Request call{app->processIdentifier(), true};
    Result result = body(&tree, call);
    // An answered call costs the tree's response delay, and an unanswered one costs the timeout.
    wait(call.answered ? tree.responseDelay() : timeout);
    return result;
}

Accessibility::CopyResult SimAccessibility::copyAttributeValue(const AXUIElement& element,
                                                               const std::string& attribute) {
    // With no application, a system-wide read answers noValue and any other read answers
    // invalidUIElement.
    const AXError missing = isSystemWide(element) ? AXError::noValue : AXError::invalidUIElement;
    return request(
        element, failed(missing),
        [&](SimAccessible* tree, SimAccessible::Request& call) -> CopyResult {
            if (!tree) return failed(AXError::cannotComplete);
            if (!isSystemWide(element)) {
                return tree->copy(call, element.handle(), attribute);
            }
            // AXFocusedApplication is the frontmost application's element, and AXFocusedUIElement
            // is read from that element. Any other system-wide attribute is unsupported.
            if (attribute == "AXFocusedApplication") {
                return {AXError::success, AXUIElement(call.pid, SimAccessible::applicationElement)};
            }
            if (attribute != "AXFocusedUIElement") {
                return failed(AXError::attributeUnsupported);
            }
            return tree->copy(call, SimAccessible::applicationElement, attribute);
        });
}

namespace {

// Gathers the answers to several attributes as the interface does: an error either ends the
// request or stands in the list as an error value; an unanswered read ends it as cannotComplete.
template <class CopyOne>
Accessibility::MultipleResult collectValues(const std::vector<std::string>& attributes,
                                            bool stopOnError, CopyOne copyOne) {
    AXObject::List values;
    for (const std::string& attribute : attributes) {
        std::optional<Accessibility::CopyResult> result = copyOne(attribute);
        // nullopt from copyOne marks an unanswered read, which ends the whole list.
        if (!result) return {AXError::cannotComplete, std::nullopt};
        if (result->error != AXError::success) {
            if (stopOnError) return {result->error, std::nullopt};
            // Without stopOnError the error stays in its slot as an AXValue, so values stay
            // aligned with attributes.
            values.emplace_back(AXValue::create(result->error));
        } else {
            values.push_back(*result->value);
        }
    }
    return {AXError::success, std::move(values)};
}

}  // namespace

Accessibility::MultipleResult SimAccessibility::copyMultipleAttributeValues(
    const AXUIElement& element, const std::vector<std::string>& attributes, bool stopOnError) {
    if (isSystemWide(element)) {
        // The system-wide element answers its attributes one by one, each from the frontmost
        // application.
        return collectValues(attributes, stopOnError, [&](const std::string& attribute) {
            return std::optional(copyAttributeValue(element, attribute));
        });
    }
    return request(element, MultipleResult{AXError::invalidUIElement, std::nullopt},
                   [&](SimAccessible* tree, SimAccessible::Request& call) -> MultipleResult {
                       if (!tree) return {AXError::cannotComplete, std::nullopt};
                       if (!tree->contains(element.handle())) {
                           return {AXError::invalidUIElement, std::nullopt};
                       }
                       return collectValues(
                           attributes, stopOnError,
                           [&](const std::string& attribute) -> std::optional<CopyResult> {
                               // All attributes share one call, so the tree's delay is waited once
                               // for the whole batch, and a mute application element ends it.
                               CopyResult result = tree->copy(call, element.handle(), attribute);
                               if (!call.answered) return std::nullopt;
                               return result;
                           });
                   });
}

Accessibility::CopyResult SimAccessibility::copyParameterizedAttributeValue(
    const AXUIElement& element, const std::string& attribute, const AXObject& parameter) {
    if (isSystemWide(element)) return failed(AXError::parameterizedAttributeUnsupported);
    return request(element, failed(AXError::invalidUIElement),
                   [&](SimAccessible* tree, SimAccessible::Request& call) -> CopyResult {
                       if (!tree) return failed(AXError::cannotComplete);
                       return tree->copyParameterized(call, element.handle(), attribute, parameter);
                   });
}

AXError SimAccessibility::setAttributeValue(const AXUIElement& element,
                                            const std::string& attribute, const AXObject& value) {
    if (isSystemWide(element)) return AXError::attributeUnsupported;
    return request(element, AXError::invalidUIElement,
                   [&](SimAccessible* tree, SimAccessible::Request& call) -> AXError {
                       if (!tree) return AXError::cannotComplete;
                       return tree->set(call, element.handle(), attribute, value);
                   });
}

AXError SimAccessibility::setMessagingTimeout(const AXUIElement& element, float seconds) {
    // Zero removes a timeout so the next fallback applies: the global timeout falls back to
    // defaultTimeout, a per-application one to the global.
    if (seconds < 0) return AXError::illegalArgument;
    if (isSystemWide(element)) {
        if (seconds == 0) {
            globalTimeout_.reset();
        } else {
            globalTimeout_ = seconds;
        }
        return AXError::success;
    }
    // Only an application element can carry a per-application timeout.
    if (element.handle() != SimAccessible::applicationElement) return AXError::illegalArgument;
    if (seconds == 0) {
        applicationTimeouts_.erase(element.pid());
    } else {
        applicationTimeouts_[element.pid()] = seconds;
    }
    return AXError::success;
}

}  // namespace quillop
