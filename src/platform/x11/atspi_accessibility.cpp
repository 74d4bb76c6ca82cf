/*
 * Maps an AX-style accessibility interface onto AT-SPI. Each AXUIElement handle resolves to an
 * AtspiAccessible in one of three ways: through the objects_ and handles_ tables, through the
 * per-pid application cache, or as the system-wide element. Each attribute read is then dispatched
 * to application or element helpers that query through answers_. A focus listener registered in
 * the constructor keeps the last object outside this process to gain focus, and focusedElement
 * tries it before a depth-first tree search. Timeouts set per application or globally are applied
 * lazily before requests, and text offsets are converted to UTF-16 with TextOffsets.
 */
#include "platform/x11/atspi_accessibility.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/x11/atspi_extents.h"
#include "platform/x11/g_owned.h"
#include "platform/x11/text_offsets.h"

namespace quillop {

namespace {

// Handle of the system-wide element. Table handles start at 2 (nextHandle_), so none of them
// equals it.
constexpr std::uint64_t systemWideHandle = 1;
// Marks an application handle, whose low 32 bits hold the pid: pid 1234 gives 2^62 | 1234. resolve
// tests this bit before looking in the table.
constexpr std::uint64_t applicationBit = std::uint64_t{1} << 62;
// libatspi's own defaults.
constexpr int defaultTimeoutMs = 800;
// Passed as the second argument of every atspi_set_timeout call, so only the first timeout ever
// varies.
constexpr int startupTimeMs = 15000;
// How often, and how far apart, unknown extents are asked for again.
constexpr int unknownExtentsRetries = 3;
// With 3 retries, frameOf sleeps at most 3 × 20 = 60 ms, on top of its four requests.
constexpr std::chrono::milliseconds unknownExtentsPause{20};
// How many objects the search for a focused element visits at most.
constexpr int focusSearchLimit = 4000;

// Owns one GError filled through out() and frees it on destruction. GLib expects the error slot to
// be null before a call, so each holder should serve a single request.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    GError** out() { return &error; }
    explicit operator bool() const { return error != nullptr; }
};

// Sorts a failure by substring of its message. A message containing "ServiceUnknown" or "unknown
// object" gives invalidUIElement, so the caller drops the element. Any other message, a null error
// or a null message gives cannotComplete.
AXError errorOf(const GError* error) {
    const std::string message = error && error->message ? error->message : "";
    for (const char* gone : {"UnknownObject", "ServiceUnknown", "does not exist", "unknown object",
                             "was not provided", "Disconnected"}) {
        if (message.find(gone) != std::string::npos) return AXError::invalidUIElement;
    }
    return AXError::cannotComplete;
}

struct RoleNames {
    const char* role;
    const char* subrole;
};

// multiLine matters only for ATSPI_ROLE_TEXT. Unlisted roles give AXUnknown, and rolesOf may still
// turn that into a window. Every name is a string literal, so Roles can keep the raw pointers.
RoleNames roleNames(AtspiRole role, bool multiLine) {
    switch (role) {
        case ATSPI_ROLE_APPLICATION:
            return {"AXApplication", nullptr};
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
            return {"AXWindow", "AXStandardWindow"};
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_FILE_CHOOSER:
        case ATSPI_ROLE_ALERT:
            return {"AXWindow", "AXDialog"};
        case ATSPI_ROLE_PASSWORD_TEXT:
            return {"AXTextField", "AXSecureTextField"};
        case ATSPI_ROLE_ENTRY:
            return {"AXTextField", nullptr};
        case ATSPI_ROLE_TEXT:
            return {multiLine ? "AXTextArea" : "AXTextField", nullptr};
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_TERMINAL:
            return {"AXTextArea", nullptr};
        case ATSPI_ROLE_PUSH_BUTTON:
            return {"AXButton", nullptr};
        case ATSPI_ROLE_TOGGLE_BUTTON:
            return {"AXCheckBox", "AXToggle"};
        case ATSPI_ROLE_CHECK_BOX:
            return {"AXCheckBox", nullptr};
        case ATSPI_ROLE_RADIO_BUTTON:
            return {"AXRadioButton", nullptr};
        case ATSPI_ROLE_COMBO_BOX:
            return {"AXComboBox", nullptr};
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_BOX:
            return {"AXList", nullptr};
        case ATSPI_ROLE_MENU_BAR:
            return {"AXMenuBar", nullptr};
        case ATSPI_ROLE_MENU:
        case ATSPI_ROLE_POPUP_MENU:
            return {"AXMenu", nullptr};
        case ATSPI_ROLE_MENU_ITEM:
            return {"AXMenuItem", nullptr};
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
            return {"AXStaticText", nullptr};
        case ATSPI_ROLE_SCROLL_PANE:
            return {"AXScrollArea", nullptr};
        case ATSPI_ROLE_SCROLL_BAR:
            return {"AXScrollBar", nullptr};
        case ATSPI_ROLE_TOOL_BAR:
            return {"AXToolbar", nullptr};
        case ATSPI_ROLE_TABLE:
        case ATSPI_ROLE_TREE_TABLE:
            return {"AXTable", nullptr};
        case ATSPI_ROLE_PAGE_TAB_LIST:
            return {"AXTabGroup", nullptr};
        case ATSPI_ROLE_SLIDER:
            return {"AXSlider", nullptr};
        case ATSPI_ROLE_IMAGE:
            return {"AXImage", nullptr};
        case ATSPI_ROLE_LINK:
            return {"AXLink", nullptr};
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_FILLER:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_GROUPING:
            return {"AXGroup", nullptr};
        default:
            return {"AXUnknown", nullptr};
    }
}

// Only the interface's presence is kept; the interface object is held just for the comparison.
bool hasComponent(AtspiAccessible* object) {
    return GOwned<AtspiComponent>(atspi_accessible_get_component_iface(object)) != nullptr;
}

bool hasText(AtspiAccessible* object) {
    return GOwned<AtspiText>(atspi_accessible_get_text_iface(object)) != nullptr;
}

// libatspi callback. data is the address of focusForwarder given at registration, and detail1 is
// nonzero when the focused state was set. The callback is handed the event and must free it.
void onFocusEvent(AtspiEvent* event, void* data) {
    auto* self = static_cast<std::function<void(AtspiAccessible*, bool)>*>(data);
    (*self)(event->source, event->detail1 != 0);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// A properties proxy for the accessibility bus's status object on the session bus, built fresh for
// each read or write.
QDBusInterface busProperties() {
    return QDBusInterface("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          QDBusConnection::sessionBus());
}

}  // namespace

// Distinguishes "off" from "could not ask": a missing interface or a failed Get gives nullopt,
// which callers then fold to false.
std::optional<bool> AtspiAccessibility::busEnabled() {
    auto properties = busProperties();
    if (!properties.isValid()) return std::nullopt;
    const QDBusReply<QDBusVariant> reply =
        properties.call("Get", QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    if (!reply.isValid()) return std::nullopt;
    return reply.value().variant().toBool();
}

// Blocks on the Set call. Only a method-return reply counts as success, so an error reply gives
// false.
bool AtspiAccessibility::setBusEnabled(bool enabled) {
    auto properties = busProperties();
    if (!properties.isValid()) return false;
    const QDBusMessage reply =
        properties.call("Set", QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                        QVariant::fromValue(QDBusVariant(enabled)));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// File-static, so its address stays valid as the listener's user data. The constructor points it
// at the newest instance and the destructor clears it.
static std::function<void(AtspiAccessible*, bool)> focusForwarder;

// The forwarder is set before the listener exists, so events that arrive early have a target. If
// registration fails, the holder frees the error and focus_ just stays null, and focusedElement
// then falls back to its tree search.
AtspiAccessibility::AtspiAccessibility(std::function<std::optional<std::int32_t>()> frontmostPid,
                                       std::function<std::uint64_t()> inputCount)
    : frontmostPid_(std::move(frontmostPid)), answers_(std::move(inputCount)) {
    atspi_init();
    atspi_set_timeout(defaultTimeoutMs, startupTimeMs);
    // Kept equal to libatspi's current setting so applyTimeout can skip redundant calls.
    appliedTimeoutMs_ = defaultTimeoutMs;
    focusForwarder = [this](AtspiAccessible* source, bool focused) {
        focusChanged(source, focused);
    };
    listener_ = atspi_event_listener_new(onFocusEvent, &focusForwarder, nullptr);
    ErrorHolder error;
    atspi_event_listener_register(listener_, "object:state-changed:focused", error.out());
}

// Deregisters before clearing the forwarder, then drops every reference this object took: focus_,
// one per table entry (taken in reference), and one per cached application (from findApplication).
// handles_ shares the table's references, so it is not walked.
AtspiAccessibility::~AtspiAccessibility() {
    if (listener_) {
        atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
        g_object_unref(listener_);
    }
    focusForwarder = nullptr;
    if (focus_) g_object_unref(focus_);
    for (const auto& [handle, entry] : objects_) g_object_unref(entry.first);
    for (const auto& [pid, application] : applications_) g_object_unref(application);
}

// Only gains of focus are recorded; losses leave focus_ in place, and focusedElement rechecks
// FOCUSED before trusting it. The new object is referenced before the old one is released.
void AtspiAccessibility::focusChanged(AtspiAccessible* source, bool focused) {
    if (!source || !focused) return;
    ErrorHolder error;
    const auto pid =
        static_cast<std::int32_t>(atspi_accessible_get_process_id(source, error.out()));
    // Quillop's own windows would be asked by its own blocked main thread.
    if (error || pid == getpid()) return;
    if (focus_) g_object_unref(focus_);
    focus_ = static_cast<AtspiAccessible*>(g_object_ref(source));
    focusPid_ = pid;
}

// Returns false both when the state is absent and when the state set could not be read.
bool AtspiAccessibility::hasState(_AtspiAccessible* object, int state) {
    GOwned<AtspiStateSet> states(answers_.states(object));
    return states && atspi_state_set_contains(states.get(), static_cast<AtspiStateType>(state));
}

// Reports the switch as it was before prompting. A call that turns the switch on still returns
// false; a later call sees the change.
bool AtspiAccessibility::isProcessTrusted(bool prompt) {
    const bool trusted = busEnabled().value_or(false);
    if (!trusted && prompt) setBusEnabled(true);
    return trusted;
}

// No registry lookup happens here, so the element can exist before the application registers. The
// pid is cast to uint32 first so a negative pid cannot sign-extend into the marker bit.
AXUIElement AtspiAccessibility::createApplication(std::int32_t pid) {
    return AXUIElement(pid, applicationBit | static_cast<std::uint32_t>(pid));
}

AXUIElement AtspiAccessibility::createSystemWide() { return AXUIElement(0, systemWideHandle); }

// Returns a pointer borrowed from applications_, or null. Non-positive pids and this process are
// refused. A cached entry is checked with a role request; if that fails, the entry is dropped and
// the desktop's children are scanned again.
_AtspiAccessible* AtspiAccessibility::findApplication(std::int32_t pid) {
    if (pid <= 0 || pid == getpid()) return nullptr;
    if (const auto known = applications_.find(pid); known != applications_.end()) {
        ErrorHolder error;
        answers_.role(known->second, error.out());
        if (!error) return known->second;
        g_object_unref(known->second);
        applications_.erase(known);
    }
    GOwned<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    ErrorHolder countError;
    const int count = atspi_accessible_get_child_count(desktop.get(), countError.out());
    for (int i = 0; i < count; ++i) {
        ErrorHolder error;
        GOwned<AtspiAccessible> child(
            atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        if (!child) continue;
        ErrorHolder pidError;
        if (static_cast<std::int32_t>(
                atspi_accessible_get_process_id(child.get(), pidError.out())) == pid) {
            // The reference moves into the cache, which the destructor releases.
            return applications_[pid] = child.release();
        }
    }
    return nullptr;
}

// Objects whose role is application become pid-named application handles, so they resolve through
// findApplication. Any other pointer seen before gets its old handle back. Nothing here erases a
// table entry, so a handle keeps resolving while this object lives.
AXUIElement AtspiAccessibility::reference(_AtspiAccessible* object, std::int32_t pid) {
    ErrorHolder error;
    if (answers_.role(object, error.out()) == ATSPI_ROLE_APPLICATION) return createApplication(pid);
    if (const auto known = handles_.find(object); known != handles_.end()) {
        return AXUIElement(pid, known->second);
    }
    const std::uint64_t handle = nextHandle_++;
    g_object_ref(object);
    objects_[handle] = {object, pid};
    handles_[object] = handle;
    return AXUIElement(pid, handle);
}

// The system-wide element resolves to a Resolved with a null object, and copyAttributeValue treats
// it that way. An application is looked up on the registry at each call and fails while it is not
// registered. An unknown table handle also fails.
std::optional<AtspiAccessibility::Resolved> AtspiAccessibility::resolve(
    const AXUIElement& element) {
    if (element.handle() == systemWideHandle) return Resolved{};
    if (element.handle() & applicationBit) {
        AtspiAccessible* application = findApplication(element.pid());
        if (!application) return std::nullopt;
        return Resolved{application, element.pid(), true};
    }
    const auto found = objects_.find(element.handle());
    if (found == objects_.end()) return std::nullopt;
    return Resolved{found->second.first, found->second.second, false};
}

// A per-application timeout overrides the global one, and no global value means 800 ms. Example:
// with a global 2 s and pid 1234 at 0.5 s, a request to 1234 sets 500 and the next request to
// another pid sets 2000. libatspi is called only when the value changes.
void AtspiAccessibility::applyTimeout(std::int32_t pid) {
    int timeout = globalTimeoutMs_.value_or(defaultTimeoutMs);
    if (const auto own = applicationTimeoutsMs_.find(pid); own != applicationTimeoutsMs_.end()) {
        timeout = own->second;
    }
    if (timeout == appliedTimeoutMs_) return;
    atspi_set_timeout(timeout, startupTimeMs);
    appliedTimeoutMs_ = timeout;
}

// Only stores the value; it takes effect at the next applyTimeout. Example: 1.5 s is stored as
// 1500 ms, and 0 removes the setting. Negative or NaN values are rejected, as are table elements.
AXError AtspiAccessibility::setMessagingTimeout(const AXUIElement& element, float seconds) {
    if (seconds < 0 || std::isnan(seconds)) return AXError::illegalArgument;
    const auto milliseconds = static_cast<int>(std::lround(seconds * 1000.0f));
    if (element.handle() == systemWideHandle) {
        globalTimeoutMs_ = seconds == 0 ? std::nullopt : std::optional<int>(milliseconds);
    } else if (element.handle() & applicationBit) {
        if (seconds == 0) {
            applicationTimeoutsMs_.erase(element.pid());
        } else {
            applicationTimeoutsMs_[element.pid()] = milliseconds;
        }
    } else {
        return AXError::illegalArgument;
    }
    return AXError::success;
}

// True only when the toolkit name is exactly "Qt". The answer is cached only when the name read
// succeeded, so an unregistered or failing application gives an uncached false.
bool AtspiAccessibility::countsUtf16(std::int32_t pid) {
    if (const auto known = utf16Toolkits_.find(pid); known != utf16Toolkits_.end()) {
        return known->second;
    }
    AtspiAccessible* application = findApplication(pid);
    if (!application) return false;
    ErrorHolder error;
    gchar* name = atspi_accessible_get_toolkit_name(application, error.out());
    const bool qt = name && std::string(name) == "Qt";
    g_free(name);
    if (!error) utf16Toolkits_[pid] = qt;
    return qt;
}

// The caller owns the returned reference. The first active child wins at once, and the first
// showing child is kept as a fallback, released if an active one turns up later. A negative child
// count or an unreadable child clears answered, but the scan goes on.
_AtspiAccessible* AtspiAccessibility::focusedWindow(_AtspiAccessible* application, bool& answered) {
    answered = true;
    ErrorHolder countError;
    const int count = answers_.childCount(application, countError.out());
    if (count < 0) answered = false;
    AtspiAccessible* showing = nullptr;
    for (int i = 0; i < count; ++i) {
        ErrorHolder error;
        GOwned<AtspiAccessible> child(answers_.child(application, i, error.out()));
        GOwned<AtspiStateSet> states(child ? answers_.states(child.get()) : nullptr);
        // A window always has some state: none at all is a read that went unanswered.
        if (!states || atspi_state_set_is_empty(states.get())) {
            answered = false;
            continue;
        }
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE)) {
            if (showing) g_object_unref(showing);
            return child.release();
        }
        if (!showing && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) {
            showing = child.release();
        }
    }
    return showing;
}

// The caller owns the returned reference. The recorded focus is used only for the same pid and
// only while it still reports FOCUSED. Otherwise the focused window's tree is searched.
_AtspiAccessible* AtspiAccessibility::focusedElement(std::int32_t pid) {
    if (focus_ && focusPid_ == pid && hasState(focus_, ATSPI_STATE_FOCUSED)) {
        return static_cast<AtspiAccessible*>(g_object_ref(focus_));
    }
    AtspiAccessible* application = findApplication(pid);
    if (!application) return nullptr;
    bool answered = false;
    GOwned<AtspiAccessible> window(focusedWindow(application, answered));
    if (!window) return nullptr;
    // Depth first through the showing part of the window's tree.
    std::vector<GOwned<AtspiAccessible>> stack;
    stack.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window.get())));
    int visited = 0;
    // Counts every node taken off the stack, unreadable ones included, so at most 4000 state
    // requests are made.
    while (!stack.empty() && visited++ < focusSearchLimit) {
        GOwned<AtspiAccessible> node = std::move(stack.back());
        stack.pop_back();
        GOwned<AtspiStateSet> states(answers_.states(node.get()));
        if (!states) continue;
        // The window itself is returned when it holds the focus.
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) return node.release();
        // Descendants that are not showing are pruned together with their subtrees. The window is
        // always expanded.
        if (node.get() != window.get() &&
            !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) {
            continue;
        }
        // Containers that manage their descendants can expose very many children, so their
        // subtrees are not entered.
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
        ErrorHolder error;
        const int count = answers_.childCount(node.get(), error.out());
        // Pushed last to first, so child 0 is popped first: children 0, 1, 2 go on as 2, 1, 0.
        for (int i = count - 1; i >= 0; --i) {
            ErrorHolder childError;
            if (auto* child = answers_.child(node.get(), i, childError.out())) {
                stack.emplace_back(child);
            }
        }
    }
    return nullptr;
}

// The system-wide element answers only AXRole and AXFocusedUIElement, and the latter asks the
// frontmostPid_ callback which process to search. Every other element first gets its pid's timeout
// applied.
Accessibility::CopyResult AtspiAccessibility::copyAttributeValue(const AXUIElement& element,
                                                                 const std::string& attribute) {
    const auto resolved = resolve(element);
    if (!resolved) return {AXError::invalidUIElement, std::nullopt};
    if (!resolved->object) {
        if (attribute == "AXRole") return {AXError::success, AXObject("AXSystemWide")};
        if (attribute != "AXFocusedUIElement") return {AXError::attributeUnsupported, std::nullopt};
        const auto pid = frontmostPid_ ? frontmostPid_() : std::nullopt;
        if (!pid) return {AXError::noValue, std::nullopt};
        applyTimeout(*pid);
        GOwned<AtspiAccessible> focused(focusedElement(*pid));
        if (!focused) return {AXError::noValue, std::nullopt};
        return {AXError::success, AXObject(reference(focused.get(), *pid))};
    }
    applyTimeout(resolved->pid);
    if (resolved->application) return applicationAttribute(*resolved, attribute);
    return elementAttribute(*resolved, attribute);
}

// AXManualAccessibility reports the session-wide switch, the same for every application.
Accessibility::CopyResult AtspiAccessibility::applicationAttribute(const Resolved& element,
                                                                   const std::string& attribute) {
    if (attribute == "AXRole") return {AXError::success, AXObject("AXApplication")};
    if (attribute == "AXManualAccessibility") {
        return {AXError::success, AXObject(busEnabled().value_or(false))};
    }
    if (attribute == "AXTitle") {
        ErrorHolder error;
        gchar* name = atspi_accessible_get_name(element.object, error.out());
        if (error) return {errorOf(error.error), std::nullopt};
        std::string title = name ? name : "";
        g_free(name);
        return {AXError::success, AXObject(title)};
    }
    if (attribute == "AXFocusedWindow") {
        // An application busy with the key that led here (a redraw, a write, its own
        // accessibility events) leaves a read of its windows unanswered past the messaging
        // time-out now and then, and answers the next one: its windows are read once more.
        bool answered = false;
        GOwned<AtspiAccessible> window(focusedWindow(element.object, answered));
        // A second read is made only when the first went unanswered.
        if (!answered) window.reset(focusedWindow(element.object, answered));
        // If the application answered and had no window, the result is noValue; if it stayed
        // silent both times, cannotComplete.
        if (!window) return {answered ? AXError::noValue : AXError::cannotComplete, std::nullopt};
        return {AXError::success, AXObject(reference(window.get(), element.pid))};
    }
    if (attribute == "AXFocusedUIElement") {
        GOwned<AtspiAccessible> focused(focusedElement(element.pid));
        if (!focused) return {AXError::noValue, std::nullopt};
        return {AXError::success, AXObject(reference(focused.get(), element.pid))};
    }
    return {AXError::attributeUnsupported, std::nullopt};
}

// Makes one role request, plus a multi-line state read only for text. A group or unknown object
// whose parent has the application role becomes a standard window.
AtspiAccessibility::Answer<AtspiAccessibility::Roles> AtspiAccessibility::rolesOf(
    _AtspiAccessible* object) {
    ErrorHolder error;
    const auto role = static_cast<AtspiRole>(answers_.role(object, error.out()));
    if (error) return {errorOf(error.error), {}};
    const RoleNames names =
        roleNames(role, role == ATSPI_ROLE_TEXT && hasState(object, ATSPI_STATE_MULTI_LINE));
    if (std::string_view(names.role) == "AXGroup" || std::string_view(names.role) == "AXUnknown") {
        // Whatever a toolkit calls a top-level window (Qt: a plain widget's "filler"), it is a
        // window of its application.
        ErrorHolder parentError;
        GOwned<AtspiAccessible> parent(answers_.parent(object, parentError.out()));
        ErrorHolder roleError;
        if (parent && answers_.role(parent.get(), roleError.out()) == ATSPI_ROLE_APPLICATION) {
            return {AXError::success, {"AXWindow", "AXStandardWindow"}};
        }
    }
    return {AXError::success, {names.role, names.subrole}};
}

// Makes up to four extents requests (one plus three retries) with 20 ms pauses. An error, or no
// extents with no error (read as cannotComplete), ends the loop at once. Extents that are still
// unknown give cannotComplete.
AtspiAccessibility::Answer<Rect> AtspiAccessibility::frameOf(_AtspiAccessible* object) {
    if (!hasComponent(object)) return {AXError::attributeUnsupported, {}};
    // Gecko answers "unknown" until its cache holds the object, and fills that cache a few
    // milliseconds after the first request: ask again a few times, well within the messaging
    // time-out of an activation.
    for (int ask = 0; ask <= unknownExtentsRetries; ++ask) {
        if (ask > 0) std::this_thread::sleep_for(unknownExtentsPause);
        ErrorHolder error;
        const auto extents = answers_.extents(object, error.out());
        if (error || !extents) return {errorOf(error.error), {}};
        if (const auto frame =
                knownExtents(extents->x, extents->y, extents->width, extents->height)) {
            return {AXError::success, *frame};
        }
    }
    return {AXError::cannotComplete, {}};
}

// Any attribute other than AXRole gets the subrole, and a null subrole gives noValue. An earlier
// failure is passed on unchanged.
Accessibility::CopyResult AtspiAccessibility::roleAttribute(const Answer<Roles>& roles,
                                                            const std::string& attribute) {
    if (roles.error != AXError::success) return {roles.error, std::nullopt};
    if (attribute == "AXRole") return {AXError::success, AXObject(roles.value.role)};
    if (!roles.value.subrole) return {AXError::noValue, std::nullopt};
    return {AXError::success, AXObject(roles.value.subrole)};
}

// Any attribute other than AXPosition gets the size.
Accessibility::CopyResult AtspiAccessibility::frameAttribute(const Answer<Rect>& frame,
                                                             const std::string& attribute) {
    if (frame.error != AXError::success) return {frame.error, std::nullopt};
    if (attribute == "AXPosition") {
        return {AXError::success, AXObject(AXValue::create(frame.value.origin))};
    }
    return {AXError::success, AXObject(AXValue::create(frame.value.size))};
}

Accessibility::CopyResult AtspiAccessibility::elementAttribute(const Resolved& element,
                                                               const std::string& attribute) {
    AtspiAccessible* object = element.object;
    // Shared by the branches below. Each branch passes it to at most one call before returning.
    ErrorHolder error;
    if (attribute == "AXRole" || attribute == "AXSubrole") {
        return roleAttribute(rolesOf(object), attribute);
    }
    if (attribute == "AXPosition" || attribute == "AXSize") {
        return frameAttribute(frameOf(object), attribute);
    }
    if (attribute == "AXParent") {
        GOwned<AtspiAccessible> parent(answers_.parent(object, error.out()));
        if (error) return {errorOf(error.error), std::nullopt};
        if (!parent) return {AXError::noValue, std::nullopt};
        ErrorHolder roleError;
        // A parent with the desktop role gives noValue, so the hierarchy ends at the top. A
        // window's application parent becomes an application handle through reference.
        if (answers_.role(parent.get(), roleError.out()) == ATSPI_ROLE_DESKTOP_FRAME) {
            return {AXError::noValue, std::nullopt};
        }
        return {AXError::success, AXObject(reference(parent.get(), element.pid))};
    }
    if (attribute == "AXTitle") {
        gchar* name = atspi_accessible_get_name(object, error.out());
        if (error) return {errorOf(error.error), std::nullopt};
        std::string title = name ? name : "";
        g_free(name);
        return {AXError::success, AXObject(title)};
    }
    if (attribute == "AXFocused") {
        return {AXError::success, AXObject(hasState(object, ATSPI_STATE_FOCUSED))};
    }
    if (attribute == "AXValue" || attribute == "AXSelectedText" ||
        attribute == "AXSelectedTextRange") {
        if (!hasText(object)) return {AXError::attributeUnsupported, std::nullopt};
        // The selected text alone needs no request for the whole text.
        std::string content;
        // The whole text is needed both for AXValue and for converting offsets to UTF-16.
        if (attribute != "AXSelectedText") {
            auto all = answers_.text(object, error.out());
            if (error || !all) return {errorOf(error.error), std::nullopt};
            content = std::move(*all);
        }
        if (attribute == "AXValue") return {AXError::success, AXObject(content)};
        std::int64_t start = 0, end = 0;
        ErrorHolder countError;
        // With no selection, the range is the caret, empty at its offset.
        if (answers_.selectionCount(object, countError.out()) > 0) {
            ErrorHolder selectionError;
            const auto selection = answers_.firstSelection(object, selectionError.out());
            if (selectionError || !selection) return {errorOf(selectionError.error), std::nullopt};
            // Ordered so that a backwards selection still gives start ≤ end: (7, 3) becomes start
            // 3, end 7.
            start = std::min(selection->first, selection->second);
            end = std::max(selection->first, selection->second);
        } else {
            ErrorHolder caretError;
            start = end = answers_.caretOffset(object, caretError.out());
            if (caretError) return {errorOf(caretError.error), std::nullopt};
            // No caret known yet (Gecko before its cache holds the text) is no range.
            if (start < 0) return {AXError::cannotComplete, std::nullopt};
        }
        if (attribute == "AXSelectedText") {
            // An empty range answers an empty string without a text request.
            if (start == end) return {AXError::success, AXObject(std::string())};
            GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
            gchar* selected = atspi_text_get_text(text.get(), static_cast<gint>(start),
                                                  static_cast<gint>(end), error.out());
            if (error) return {errorOf(error.error), std::nullopt};
            std::string value = selected ? selected : "";
            g_free(selected);
            return {AXError::success, AXObject(value)};
        }
        // Offsets here are in the toolkit's units, and the range is location = toUtf16(start),
        // length = toUtf16(end) − location. Example: if 3 and 7 map to 4 and 9, the range is {4,
        // 5}.
        const TextOffsets offsets(content, countsUtf16(element.pid));
        const std::int64_t location = offsets.toUtf16(start);
        return {AXError::success,
                AXObject(AXValue::create(Range{location, offsets.toUtf16(end) - location}))};
    }
    return {AXError::attributeUnsupported, std::nullopt};
}

// Within one call, the role and subrole share one role reading and the position and size share one
// extents reading. Any other attribute goes through copyAttributeValue, which resolves the element
// again.
Accessibility::MultipleResult AtspiAccessibility::copyMultipleAttributeValues(
    const AXUIElement& element, const std::vector<std::string>& attributes, bool stopOnError) {
    const auto resolved = resolve(element);
    if (!resolved) return {AXError::invalidUIElement, std::nullopt};
    // The role and subrole come from one reading of the role, the position and size from one
    // of the extents: each costs a request to the application.
    std::optional<Answer<Roles>> roles;
    std::optional<Answer<Rect>> frame;
    const bool ofElement = resolved->object && !resolved->application;
    AXObject::List values;
    for (const auto& attribute : attributes) {
        CopyResult result;
        if (ofElement && (attribute == "AXRole" || attribute == "AXSubrole")) {
            applyTimeout(resolved->pid);
            if (!roles) roles = rolesOf(resolved->object);
            result = roleAttribute(*roles, attribute);
        } else if (ofElement && (attribute == "AXPosition" || attribute == "AXSize")) {
            applyTimeout(resolved->pid);
            if (!frame) frame = frameOf(resolved->object);
            result = frameAttribute(*frame, attribute);
        } else {
            result = copyAttributeValue(element, attribute);
        }
        // A success with no value counts as noValue. With stopOnError, the first error ends the
        // call. Otherwise the error value takes the attribute's place, so positions match the
        // request.
        if (result.error != AXError::success || !result.value) {
            const AXError error =
                result.error == AXError::success ? AXError::noValue : result.error;
            if (stopOnError) return {error, std::nullopt};
            values.emplace_back(AXValue::create(error));
        } else {
            values.push_back(std::move(*result.value));
        }
    }
    return {AXError::success, std::move(values)};
}

// The range is in UTF-16 and is checked against the text's UTF-16 length before conversion to the
// toolkit's offsets.
Accessibility::CopyResult AtspiAccessibility::boundsForRange(const Resolved& element, Range range) {
    AtspiAccessible* object = element.object;
    if (!hasText(object)) {
        return {AXError::parameterizedAttributeUnsupported, std::nullopt};
    }
    ErrorHolder error;
    const auto all = answers_.text(object, error.out());
    if (error || !all) return {errorOf(error.error), std::nullopt};
    const TextOffsets offsets(*all, countsUtf16(element.pid));
    // Written as location > length − range.length so the sum cannot overflow. Example: for length
    // 10, {8, 3} fails because 8 > 7.
    if (range.location < 0 || range.length < 0 ||
        range.location > offsets.utf16Length() - range.length) {
        return {AXError::illegalArgument, std::nullopt};
    }
    const auto start = static_cast<gint>(offsets.fromUtf16(range.location));
    const auto end = static_cast<gint>(offsets.fromUtf16(range.location + range.length));
    // Unknown extents give no rectangle, as a failed request does.
    const auto box = [](const std::optional<Rect>& rect) -> CopyResult {
        if (!rect) return {AXError::cannotComplete, std::nullopt};
        return {AXError::success, AXObject(AXValue::create(*rect))};
    };
    // A single character or an empty range uses character extents, while longer ranges use range
    // extents.
    if (end - start <= 1) {
        // An empty range is the insertion point: no width, at the next character's left edge,
        // or at the end of the text at the previous character's right edge.
        const bool atEnd = end == start && start == offsets.fromUtf16(offsets.utf16Length());
        const gint character = atEnd ? start - 1 : start;
        // Empty text at offset 0 has no character to measure and gives an empty rectangle.
        if (character < 0) return box(Rect{});
        const auto extents = answers_.characterExtents(object, character, error.out());
        if (error || !extents) return {errorOf(error.error), std::nullopt};
        auto rect = knownExtents(extents->x, extents->y, extents->width, extents->height);
        // The insertion point has zero width. At the end it moves to the right edge: a character
        // at x 100, width 8, gives x 108, width 0.
        if (rect && end == start) {
            if (atEnd) rect->origin.x += rect->size.width;
            rect->size.width = 0;
        }
        return box(rect);
    }
    GOwned<AtspiText> text(atspi_accessible_get_text_iface(object));
    // The rectangle comes back allocated and is freed with g_free.
    std::unique_ptr<AtspiRect, decltype(&g_free)> extents(
        atspi_text_get_range_extents(text.get(), start, end, ATSPI_COORD_TYPE_SCREEN, error.out()),
        g_free);
    if (error || !extents) return {errorOf(error.error), std::nullopt};
    return box(knownExtents(extents->x, extents->y, extents->width, extents->height));
}

// Only AXBoundsForRange is supported, and only on table elements. The parameter must be an AXValue
// holding a Range.
Accessibility::CopyResult AtspiAccessibility::copyParameterizedAttributeValue(
    const AXUIElement& element, const std::string& attribute, const AXObject& parameter) {
    const auto resolved = resolve(element);
    if (!resolved) return {AXError::invalidUIElement, std::nullopt};
    if (attribute != "AXBoundsForRange" || !resolved->object || resolved->application) {
        return {AXError::parameterizedAttributeUnsupported, std::nullopt};
    }
    const auto* box = parameter.getIf<AXValue>();
    Range range;
    if (!box || !box->getValue(range)) return {AXError::illegalArgument, std::nullopt};
    applyTimeout(resolved->pid);
    return boundsForRange(*resolved, range);
}

AXError AtspiAccessibility::setAttributeValue(const AXUIElement& element,
                                              const std::string& attribute, const AXObject& value) {
    // Anything other than the manual switch on an application handle gives unsupported when the
    // element resolves, and invalidUIElement when it does not.
    if (attribute != "AXManualAccessibility" || !(element.handle() & applicationBit)) {
        return resolve(element) ? AXError::attributeUnsupported : AXError::invalidUIElement;
    }
    const auto* flag = value.getIf<bool>();
    if (!flag) return AXError::illegalArgument;
    // Switching accessibility on can bring applications onto the registry anew.
    answers_.forget();
    // The switch is the whole session's; Quillop only ever turns it on.
    if (*flag && !busEnabled().value_or(false) && !setBusEnabled(true)) {
        return AXError::cannotComplete;
    }
    // Succeeds only once the application is found on the registry.
    return findApplication(element.pid()) ? AXError::success : AXError::cannotComplete;
}

}  // namespace quillop
