#include "platform/x11/x11_workspace.h"

#include <signal.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_own_windows.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillop {

namespace {

// GNOME, KDE Plasma, Xfce and MATE, in that order.
const std::pair<QString, QStringList> accessibilitySettingsPrograms[] = {
    {"gnome-control-center", {"universal-access"}},
    {"systemsettings", {"kcm_access"}},
    {"xfce4-accessibility-settings", {}},
    {"mate-at-properties", {}},
};

}  // namespace

X11Workspace::X11Workspace(X11Connection& connection)
    : connection_(connection),
      activeWindowAtom_(connection.atom("_NET_ACTIVE_WINDOW")),
      pidAtom_(connection.atom("_NET_WM_PID")) {
    XWindowAttributes attributes;
    XGetWindowAttributes(connection.display(), connection.root(), &attributes);
    XSelectInput(connection.display(), connection.root(),
                 attributes.your_event_mask | PropertyChangeMask);
    connection.addListener([this](XEvent& event) { handle(event); });
    refresh();
    if (active_) lastNotified_ = active_->application.processIdentifier;
}

RunningApplication X11Workspace::describe(std::int32_t pid, unsigned long window) const {
    if (const auto known = known_.find(pid); known != known_.end()) return known->second;
    WindowIdentity identity;
    identity.applicationId = connection_.stringProperty(window, "_GTK_APPLICATION_ID");
    if (identity.applicationId.empty()) {
        identity.applicationId = connection_.stringProperty(window, "_KDE_NET_WM_DESKTOP_FILE");
    }
    std::tie(identity.instance, identity.windowClass) = connection_.windowClass(window);
    std::error_code error;
    identity.executable =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);

    RunningApplication application;
    application.processIdentifier = pid;
    if (const auto entry = matchDesktopEntry(installedDesktopEntries(), identity)) {
        application.bundleURL = Url::fromFilePath(entry->path.string());
        application.bundleIdentifier = bundleIdentifierOf(*entry);
        application.localizedName = entry->name;
    } else {
        // Like an application without a bundle: no path, so it cannot be disabled.
        std::string name = identity.windowClass;
        if (name.empty()) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::getline(comm, name);
        }
        if (!name.empty()) application.localizedName = name;
    }
    known_[pid] = application;
    return application;
}

void X11Workspace::refresh() const {
    const unsigned long window =
        connection_.cardinalProperty(connection_.root(), activeWindowAtom_);
    if (window == 0 || OwnWindows::contain(window)) return;
    const auto pid = static_cast<std::int32_t>(connection_.cardinalProperty(window, pidAtom_));
    if (pid <= 0 || pid == getpid()) return;
    // The X server hands a quitting client's window identifiers to the next client, so a new
    // process's window may carry the identifier the last one had: the process decides.
    if (active_ && active_->window == window && active_->application.processIdentifier == pid) {
        return;
    }
    if (!active_ || active_->application.processIdentifier != pid) known_.erase(pid);
    Active active{window, describe(pid, window)};
    std::lock_guard lock(activeMutex_);
    active_ = std::move(active);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    // Off the main thread (the website poller) the X connection is not ours to use: the last
    // active window read there is current, since every change of it is handled there.
    if (std::this_thread::get_id() == mainThread_) refresh();
    std::optional<RunningApplication> application;
    {
        std::lock_guard lock(activeMutex_);
        if (active_) application = active_->application;
    }
    // A process that has quit is no application.
    if (!application || (kill(application->processIdentifier, 0) != 0 && errno == ESRCH)) {
        return std::nullopt;
    }
    return application;
}

std::unique_ptr<Subscription> X11Workspace::observeActivations(ActivationObserver observer) {
    const std::uint64_t id = nextObserver_++;
    observers_[id] = std::move(observer);
    return std::make_unique<Subscription>([this, id] { observers_.erase(id); });
}

void X11Workspace::handle(XEvent& event) {
    if (event.type != PropertyNotify || event.xproperty.window != connection_.root() ||
        event.xproperty.atom != activeWindowAtom_) {
        return;
    }
    refresh();
    if (!active_ || lastNotified_ == active_->application.processIdentifier) return;
    lastNotified_ = active_->application.processIdentifier;
    const RunningApplication application = active_->application;
    std::vector<ActivationObserver> observers;
    for (const auto& [id, observer] : observers_) observers.push_back(observer);
    for (const auto& observer : observers) observer(application);
}

void X11Workspace::focusFrontmostWindow() {
    refresh();
    if (!active_) return;
    Display* display = connection_.display();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Toolkits focus a child of their window (GTK an input-only proxy): the focus belongs to
    // the first window up the tree that names its process.
    for (Window at = focus; at > PointerRoot && at != connection_.root();) {
        if (at == active_->window) return;
        const auto pid = static_cast<std::int32_t>(connection_.cardinalProperty(at, pidAtom_));
        if (pid != 0) {
            if (pid == active_->application.processIdentifier) return;
            break;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        at = parent;
    }
    const Window window = active_->window;
    connection_.trapErrors([&] {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    });
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = activeWindowAtom_;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;  // from a pager: the window manager obeys at once
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, connection_.root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(display);
}

ImageRef X11Workspace::iconForFile(const std::string& path) {
    auto image = std::make_shared<Image>();
    if (path.ends_with(".desktop")) {
        if (const auto entry = readDesktopEntry(path, {})) image->file = iconFile(entry->icon);
    }
    if (image->file.empty()) image->symbolName = "application-x-executable";
    return image;
}

bool X11Workspace::openUrl(const Url& url) {
    if (url.scheme() == "x-apple.systempreferences") {
        // The accessibility page of the desktop's own settings, where a known program is
        // installed; other pages of that scheme have no counterpart here.
        if (url.absoluteString().find("Privacy_Accessibility") == std::string::npos) return false;
        for (const auto& [program, arguments] : accessibilitySettingsPrograms) {
            const QString path = QStandardPaths::findExecutable(program);
            if (!path.isEmpty()) return QProcess::startDetached(path, arguments);
        }
        return false;
    }
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url.absoluteString())));
}

}  // namespace quillop
