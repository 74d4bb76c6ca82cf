/*
 * Builds Quillop's Linux platform in three steps. reachable probes the X display and makes Qt use
 * xcb. handOverToRunningInstance settles single-instance handling. start creates each service and
 * fills platform_, which the desktop owns and returns by reference. Services are created before
 * anything that takes them, so the order of the lines in start matters.
 */
#include "platform/x11/x11_desktop.h"

#include <cstdio>
#include <cstdlib>

#include "platform/background_queue.h"
#include "platform/bundle.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/preferences_store.h"
#include "platform/qt/feed_updater.h"
#include "platform/qt/qt_application_service.h"
#include "platform/qt/qt_pasteboard.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/qt_system_sound.h"
#include "platform/stored_named_hot_keys.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_script_runner.h"
#include "platform/x11/x11_single_instance.h"
#include "platform/x11/x11_window_shapes.h"
#include "platform/x11/x11_workspace.h"

namespace quillop {

namespace {

// Used when there is no main bundle or it has no identifier.
constexpr const char* defaultIdentifier = "com.quillop.Quillop";

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::reachable() {
    // The probe opens and closes a display of its own, so no Qt application is needed yet.
    if (!X11Connection::reachable()) return nullptr;
    // Quillop's windows must be X11 windows too, also under XWayland, so that the backend
    // recognises them.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return std::unique_ptr<X11Desktop>(new X11Desktop());
}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::handOverToRunningInstance(std::function<void()> onReopen) {
    // When DISPLAY is unset, the instance name is made from an empty string.
    const char* display = std::getenv("DISPLAY");
    instance_ = std::make_unique<X11SingleInstance>(
        X11SingleInstance::nameForDisplay(display ? display : ""));
    // instance_ is kept, so it stays alive to call `onReopen` for later starts.
    return instance_->handOver(std::move(onReopen));
}

const Platform& X11Desktop::start() {
    runLoop_ = std::make_unique<QtRunLoop>();
    background_ = std::make_unique<ThreadPoolQueue>();
    output_ = std::make_unique<StandardOutput>();
    log_ = std::make_unique<SystemLog>();
    platform_.mainBundle = Bundle::containingExecutable();
    const std::string identifier =
        platform_.mainBundle ? platform_.mainBundle->bundleIdentifier().value_or(defaultIdentifier)
                             : defaultIdentifier;
    // The file quillop-defaults reads and writes too; the store follows what others write there.
    preferences_ = PreferencesStore::openApplicationStore(identifier);
    // Watching needs the run loop, which is why the run loop is created first.
    preferences_->watch(*runLoop_);
    // connect returns null when no display is reachable, and the lines below use the backend
    // directly. start therefore relies on the display that reachable() found.
    backend_ = X11Backend::connect(*log_);
    // The status bar shares the backend's current event instead of holding its own.
    statusBar_ = std::make_unique<QtStatusBar>(backend_->currentEvent, *log_);
    sound_ = std::make_unique<QtSystemSound>();
    application_ = std::make_unique<QtApplicationService>(platform_.mainBundle);
    pasteboard_ = std::make_unique<QtPasteboard>();
    windowShapes_ = std::make_unique<X11WindowShapes>();
    updater_ = std::make_unique<FeedUpdater>(FeedUpdater::Services{
        *runLoop_, *preferences_, &backend_->workspace(), *log_, platform_.mainBundle});

    platform_.mainRunLoop = runLoop_.get();
    platform_.background = background_.get();
    platform_.output = output_.get();
    platform_.log = log_.get();
    platform_.preferences = preferences_.get();
    // install must run before the named hot keys are built, because they read
    // platform_.hotKeyActions, which install sets.
    backend_->install(platform_);
    scriptRunner_ = std::make_unique<X11ScriptRunner>(backend_->workspace());
    platform_.scriptRunner = scriptRunner_.get();
    namedHotKeys_ =
        std::make_unique<StoredNamedHotKeys>(*preferences_, platform_.hotKeyActions, *log_);
    platform_.namedHotKeys = namedHotKeys_.get();
    platform_.statusBar = statusBar_.get();
    platform_.systemSound = sound_.get();
    platform_.application = application_.get();
    platform_.pasteboard = pasteboard_.get();
    platform_.updater = updater_.get();
    // Key combinations are worded with key names.
    platform_.keyCombinationWording = KeyCombinationWording::keyNames;
    return platform_;
}

}  // namespace quillop
