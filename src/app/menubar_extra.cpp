/*
 * Puts Quillop's status item in the desktop's status bar and rebuilds its menu at each opening
 * from the current event, the settings and the frontmost application. The menu's actions either
 * write settings through SharedParts or call the AppDelegate. The item's visibility follows
 * "show-menubar-icon": a SettingWatcher hears changes on the background queue and posts them to
 * the main run loop. A weak pointer to lifetime_ guards each post, so none touches a destroyed
 * object.
 */
#include "app/menubar_extra.h"

#include "app/app_delegate.h"
#include "app/values/bundle_values.h"
#include "app/shared_parts.h"
#include "platform/application_service.h"
#include "platform/current_event.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/run_loop.h"
#include "platform/workspace.h"

namespace quillop {

namespace {

StatusMenuItem separator() {
    StatusMenuItem item;
    item.isSeparator = true;
    return item;
}

StatusMenuItem menuItem(std::string title, std::function<void()> action,
                        std::string keyEquivalent = "") {
    // The final false marks an ordinary item, unlike separator(), which sets isSeparator.
    return StatusMenuItem{std::move(title), std::move(keyEquivalent), std::move(action), false};
}

}  // namespace

MenubarExtra::MenubarExtra(const Platform& platform, SharedParts& parts, AppDelegate& delegate)
    : platform_(platform), parts_(parts), delegate_(delegate) {
    // A missing status bar and a failed item both lead to the logged error, leaving an object with
    // no item and no watcher.
    if (platform.statusBar) statusItem_ = platform.statusBar->makeSquareItem();
    if (!statusItem_) {
        if (platform.log) {
            Logger(*platform.log, "Quillop", "MenubarExtra")
                .error("The desktop has no status bar; reopen Quillop to reach its settings.");
        }
        return;
    }
    std::filesystem::path image;
    if (platform.mainBundle) {
        // A missing resource leaves the path empty; setImage is still called with it.
        if (auto found = platform.mainBundle->pathForResource(imageResource, "png")) image = *found;
    }
    statusItem_->setImage(image, true);
    statusItem_->setMenuWillOpen([this] { return populateMenu(); });
    // Sets the starting visibility from the current value, because the watcher reports only later
    // changes.
    statusItem_->setVisible(parts.settings.showMenubarIcon().get());

    RunLoop* mainRunLoop = platform.mainRunLoop;
    std::weak_ptr<int> alive = lifetime_;
    iconVisibility_ = std::make_unique<SettingWatcher<bool>>(
        parts.settings.showMenubarIcon(), *platform.background,
        [this, mainRunLoop, alive](const bool& visible) {
            // The watcher's handler runs on the background queue, so the item itself is changed
            // only from the main run loop.
            mainRunLoop->post([this, alive, visible] {
                // lifetime_ is released with this object, so a post that runs after destruction
                // finds alive expired and does nothing.
                if (!alive.expired()) statusItem_->setVisible(visible);
            });
        });
}

MenubarExtra::~MenubarExtra() = default;

std::optional<std::vector<StatusMenuItem>> MenubarExtra::populateMenu() {
    // The menu needs the event being handled to read its modifier keys; without one, no menu is
    // given.
    if (!platform_.currentEvent) return std::nullopt;
    const std::optional<Event> event = platform_.currentEvent->event();
    if (!event) return std::nullopt;

    std::vector<StatusMenuItem> items;
    items.push_back(menuItem("Settings…", [this] { delegate_.openSettings(); }));
    // The debug item appears only when Option is held as the menu opens.
    if (event->modifierFlags & ModifierFlags::option) {
        const bool debug = parts_.settings.isDebugMode().get();
        items.push_back(menuItem(debug ? "Disable debug mode" : "Enable debug mode",
                                 [this] { toggleDebugMode(); }));
    }
    items.push_back(menuItem("Check for Updates…", [this] { delegate_.checkForUpdates(); }));

    std::string localizedName;
    // localizedName is filled only when a record comes back, so it is never used empty here.
    if (auto record = frontmostRecord(localizedName)) {
        items.push_back(separator());
        // Disabled apps are matched by bundle path, the same key that disableApp and enableApp
        // write.
        const bool disabled = parts_.settings.disabledBundlePaths().get().contains(record->path);
        const std::string quillop = platform_.mainBundle ? appName(*platform_.mainBundle) : "";
        const std::string title =
            std::string(disabled ? "Enable" : "Disable") + " " + quillop + " in " + localizedName;
        // The record and the disabled state are copied into the action as they were when the menu
        // opened.
        items.push_back(menuItem(title, [this, disabled, app = *record] {
            disabled ? enableApp(app) : disableApp(app);
        }));
    }

    items.push_back(separator());
    items.push_back(menuItem(
        "Quit",
        [this] {
            if (platform_.application) platform_.application->terminate();
        },
        "q"));
    return items;
}

std::optional<ExceptionalApp> MenubarExtra::frontmostRecord(std::string& localizedName) const {
    // A record is given only for a frontmost application that has a name and a file bundle URL,
    // and whose bundle opens and qualifies as an ExceptionalApp.
    if (!platform_.workspace) return std::nullopt;
    const auto app = platform_.workspace->frontmostApplication();
    if (!app || !app->localizedName || !app->bundleURL || !app->bundleURL->isFileUrl()) {
        return std::nullopt;
    }
    const auto bundle = Bundle::open(app->bundleURL->path());
    if (!bundle) return std::nullopt;
    auto record = ExceptionalApp::fromBundle(*bundle, *platform_.workspace);
    if (record) localizedName = *app->localizedName;
    return record;
}

void MenubarExtra::toggleDebugMode() {
    const auto& key = parts_.settings.isDebugMode();
    // Read, flip and write back; nothing guards against a change made between get and set.
    key.set(!key.get());
}

void MenubarExtra::disableApp(const ExceptionalApp& app) {
    const auto& key = parts_.settings.disabledBundlePaths();
    auto paths = key.get();
    // Inserting a path that is already present leaves the set unchanged, but it is still written.
    paths.insert(app.path);
    key.set(paths);
}

void MenubarExtra::enableApp(const ExceptionalApp& app) {
    const auto& key = parts_.settings.disabledBundlePaths();
    auto paths = key.get();
    paths.erase(app.path);
    key.set(paths);
    if (!platform_.workspace) return;
    // After the path is removed, the application that is frontmost at this moment is handed to the
    // enabler.
    if (auto frontmost = platform_.workspace->frontmostApplication())
        parts_.enabler.enable(*frontmost);
}

}  // namespace quillop
