/*
 * Builds a simulated desktop for shell tests and starts the app on it. The constructor opens the
 * built bundle, gives the platform the named hot keys, sets the app icon and accessibility trust,
 * and launches an editor; launch() then creates the app over that platform and view state and runs
 * the loop until idle. KeyboardHotKeyActions installs one handler on the simulated keyboard that
 * matches each key event against the actions added to it. The destructor drops the app before
 * flushing deferred deletes.
 */
#include "shell_environment.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "qt_application.h"

namespace quillop::testing {

namespace {

// Only these four modifier bits count when matching a hot key; any other bits in an event's flags
// are masked off before the comparison.
constexpr std::uint64_t deviceIndependentModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

}  // namespace

KeyboardHotKeyActions::KeyboardHotKeyActions(SimKeyboard& keyboard) {
    keyboard.setHotKeyHandler([this](const Event& event) {
        // Newest first; copied because a handler may change the actions.
        const auto candidates = actions;
        // Walks from the back, so the action added last is tried first when two share a key and
        // modifiers; an action whose handler returns false lets the search go on to older ones.
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            const HotKeyAction& action = **it;
            if (action.keyCode == event.keyCode &&
                action.modifierFlags == (event.modifierFlags & deviceIndependentModifiers) &&
                action.handler(event)) {
                return true;
            }
        }
        return false;
    });
}

bool KeyboardHotKeyActions::add(const std::shared_ptr<HotKeyAction>& action) {
    // While refuseAll is set, every add fails and nothing is stored.
    if (refuseAll) return false;
    // A pointer that is already present is kept once, and the call still reports success.
    if (std::find(actions.begin(), actions.end(), action) == actions.end())
        actions.push_back(action);
    return true;
}

void KeyboardHotKeyActions::remove(const std::shared_ptr<HotKeyAction>& action) {
    std::erase(actions, action);
}

ShellEnvironment::ShellEnvironment(bool trusted) {
    platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    platform.namedHotKeys = &namedHotKeys;
    application.setIconFile(*platform.mainBundle->pathForResource("AppIcon", "png"));
    accessibility.setTrusted(trusted);
    editor = &launchEditor();
}

ShellEnvironment::~ShellEnvironment() {
    // The app is reset before the flush, so deletions it defers while being destroyed are carried
    // out here too.
    app.reset();
    flushDeferredDeletes();
}

void ShellEnvironment::launch() {
    // Created here rather than in the constructor, so a test can adjust the platform and views
    // before the app starts.
    app = std::make_unique<QuillopApp>(platform, nullptr, &views);
    app->launch();
    runLoop.runUntilIdle();
}

SimStatusItem* ShellEnvironment::statusItem() const {
    // Null when the bar has no items; otherwise the first one.
    return statusBar.items().empty() ? nullptr : statusBar.items().front();
}

bool ShellEnvironment::settingsWindowVisible() const {
    // False before launch() too, because app is still empty then.
    return app && app->settingsWindow().isVisible();
}

void savePicture(QWidget& widget, const std::string& name) {
    // Falls back to a relative test-output directory when the variable is unset; mkpath also
    // creates any missing parents.
    const QString directory = qEnvironmentVariable("QUILLOP_TEST_OUTPUT_DIR", "test-output");
    QDir().mkpath(directory);
    widget.grab().save(directory + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace quillop::testing
