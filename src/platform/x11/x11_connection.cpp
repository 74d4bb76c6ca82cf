#include "platform/x11/x11_connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <utility>
#include <vector>

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace quillop {

namespace {

// The trap in force: the first request it covers, the errors those caused (serial and code, in
// the order they came), and the handler for the errors of earlier requests.
std::vector<std::pair<unsigned long, int>> trappedErrors;
unsigned long trappedFrom = 0;
XErrorHandler untrapped = nullptr;

int recordError(Display* display, XErrorEvent* error) {
    if (error->serial < trappedFrom) return untrapped ? untrapped(display, error) : 0;
    trappedErrors.emplace_back(error->serial, error->error_code);
    return 0;
}

}  // namespace

namespace {

// Whether `display` offers XInput 2.2 and XTest; `opcode` is XInput's.
bool hasExtensions(Display* display, int& opcode) {
    int event = 0, error = 0;
    int major = 2, minor = 2;
    int testMajor = 0, testMinor = 0;
    return XQueryExtension(display, "XInputExtension", &opcode, &event, &error) &&
           XIQueryVersion(display, &major, &minor) == Success &&
           XTestQueryExtension(display, &event, &error, &testMajor, &testMinor);
}

}  // namespace

bool X11Connection::reachable(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return false;
    int opcode = 0;
    const bool usable = hasExtensions(display, opcode);
    XCloseDisplay(display);
    return usable;
}

std::unique_ptr<X11Connection> X11Connection::open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    int opcode = 0;
    if (!hasExtensions(display, opcode)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display, opcode));
}

X11Connection::X11Connection(Display* display, int xinputOpcode)
    : display_(display), root_(DefaultRootWindow(display)), xinputOpcode_(xinputOpcode) {
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatchPending(); });
    // A round trip reads events into Xlib's queue behind the socket's back; they are handled
    // before the loop waits again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier_.get(),
                         [this] {
                             if (XEventsQueued(display_, QueuedAlready) > 0) dispatchPending();
                         });
    }
}

X11Connection::~X11Connection() {
    notifier_.reset();
    XCloseDisplay(display_);
}

int X11Connection::rootHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void X11Connection::dispatchPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        ++eventsRead_;
        const bool cookie =
            event.xcookie.type == GenericEvent && XGetEventData(display_, &event.xcookie);
        for (const auto& listener : listeners_) listener(event);
        if (cookie) XFreeEventData(display_, &event.xcookie);
    }
}

void X11Connection::sync() { XSync(display_, False); }

unsigned long X11Connection::atom(const char* name) const {
    return XInternAtom(display_, name, False);
}

unsigned long X11Connection::cardinalProperty(unsigned long window, unsigned long property) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    int status = 0;
    const_cast<X11Connection*>(this)->trapReplyErrors([&] {
        status = XGetWindowProperty(display_, window, property, 0, 1, False, AnyPropertyType, &type,
                                    &format, &count, &after, &data);
    });
    if (status == Success && data && format == 32 && count > 0) {
        value = reinterpret_cast<unsigned long*>(data)[0];
    }
    if (data) XFree(data);
    return value;
}

std::string X11Connection::stringProperty(unsigned long window, const char* property) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    int status = 0;
    const_cast<X11Connection*>(this)->trapReplyErrors([&] {
        status = XGetWindowProperty(display_, window, atom(property), 0, 1024, False,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    });
    if (status == Success && data && format == 8) {
        value.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return value;
}

std::pair<std::string, std::string> X11Connection::windowClass(unsigned long window) const {
    XClassHint hint{nullptr, nullptr};
    Status status = 0;
    const_cast<X11Connection*>(this)->trapReplyErrors(
        [&] { status = XGetClassHint(display_, window, &hint); });
    std::pair<std::string, std::string> result;
    if (status) {
        if (hint.res_name) result.first = hint.res_name;
        if (hint.res_class) result.second = hint.res_class;
    }
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return result;
}

int X11Connection::trapErrors(const std::function<void()>& request) {
    return trap({request}, true).front();
}

int X11Connection::trapReplyErrors(const std::function<void()>& request) {
    return trap({request}, false).front();
}

std::vector<int> X11Connection::trapErrorsOfEach(
    const std::vector<std::function<void()>>& requests) {
    return trap(requests, true);
}

std::vector<int> X11Connection::trap(const std::vector<std::function<void()>>& requests,
                                     bool settle) {
    // Errors are told apart by the serial of the request that caused them: one round trip after
    // all the requests (or the reply the last of them waits for) then settles them, and an
    // error of an earlier request, which arrives meanwhile, still goes to the handler it would
    // have met without the trap.
    std::vector<std::pair<unsigned long, int>> saved = std::move(trappedErrors);
    const unsigned long savedFrom = trappedFrom;
    trappedErrors.clear();
    trappedFrom = NextRequest(display_);
    XErrorHandler previous = XSetErrorHandler(recordError);
    const XErrorHandler savedUntrapped = untrapped;
    if (previous != recordError) untrapped = previous;
    // The first serial of each request's part.
    std::vector<unsigned long> starts;
    starts.reserve(requests.size());
    for (const auto& request : requests) {
        starts.push_back(NextRequest(display_));
        request();
    }
    if (settle) XSync(display_, False);
    XSetErrorHandler(previous);
    std::vector<int> errors(requests.size(), 0);
    for (const auto& [serial, code] : trappedErrors) {
        const auto after = std::upper_bound(starts.begin(), starts.end(), serial);
        if (after == starts.begin()) continue;
        int& error = errors[static_cast<std::size_t>(after - starts.begin() - 1)];
        if (error == 0) error = code;
    }
    trappedErrors = std::move(saved);
    trappedFrom = savedFrom;
    untrapped = savedUntrapped;
    return errors;
}

}  // namespace quillop
