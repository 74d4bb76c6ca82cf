/*
 * Opens Quillop's own X connection and builds every X11 service on top of it, each sharing
 * references to the ones built before it. install then hands non-owning pointers to the Platform.
 */
#include "platform/x11/x11_backend.h"

#include "platform/platform.h"
#include "platform/qt/qt_screens.h"
#include "platform/x11/atspi_accessibility.h"
#include "platform/x11/qt_local_monitors.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_monitors.h"
#include "platform/x11/x11_event_poster.h"
#include "platform/x11/x11_hot_key_actions.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_workspace.h"

namespace quillop {

std::unique_ptr<X11Backend> X11Backend::connect(Log& log) {
    auto connection = X11Connection::open();
    // Without a connection no service is built.
    if (!connection) return nullptr;
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(connection), log));
}

// Members are initialised in their declaration order, and each one receives references to members
// declared earlier. The keyboard needs the connection, the monitors need the keyboard, posted keys
// and local monitors, and the hot keys need the monitors. Reordering the header's members would
// pass references to objects not yet built. Destruction runs in the reverse order. The
// accessibility callbacks read workspace_ and connection_ only when they are called.
X11Backend::X11Backend(std::unique_ptr<X11Connection> connection, Log& log)
    : connection_(std::move(connection)),
      keyboard_(std::make_unique<X11Keyboard>(*connection_)),
      localMonitors_(std::make_unique<QtLocalMonitors>(currentEvent)),
      posted_(std::make_unique<PostedKeys>()),
      monitors_(std::make_unique<X11EventMonitors>(*connection_, *keyboard_, *posted_, currentEvent,
                                                   localMonitors_.get())),
      hotKeys_(std::make_unique<X11HotKeyActions>(*connection_, *keyboard_, *monitors_,
                                                  currentEvent, log)),
      workspace_(std::make_unique<X11Workspace>(*connection_)),
      poster_(
          std::make_unique<X11EventPoster>(*connection_, *keyboard_, *posted_, *workspace_, log)),
      accessibility_(std::make_unique<AtspiAccessibility>(
          [this]() -> std::optional<std::int32_t> {
              // Gives the process id of the frontmost application, or none when there is no
              // frontmost application.
              const auto frontmost = workspace_->frontmostApplication();
              if (!frontmost) return std::nullopt;
              return frontmost->processIdentifier;
          },
          [this] { return connection_->eventsRead(); })),
      screens_(std::make_unique<QtScreens>()) {}

X11Backend::~X11Backend() = default;

// Only pointers are set, so the backend must outlive any use of them through `platform`. The
// keyboard, posted keys and local monitors are not installed.
void X11Backend::install(Platform& platform) {
    platform.currentEvent = &currentEvent;
    platform.workspace = workspace_.get();
    platform.accessibility = accessibility_.get();
    platform.eventMonitors = monitors_.get();
    platform.eventPoster = poster_.get();
    platform.hotKeyActions = hotKeys_.get();
    platform.screens = screens_.get();
}

}  // namespace quillop
