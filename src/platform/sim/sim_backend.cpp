/*
 * Wires the simulated services into one Platform and connects them: the keyboard consults the hot
 * keys and reads the virtual clock, accessibility waits keep the keyboard busy, and preferences
 * are watched and written through the background queue. pass() advances the virtual clock in
 * tenth-second steps, draining background work and the main queue after each.
 */
#include "platform/sim/sim_backend.h"

namespace quillop {

SimBackend::SimBackend(const std::filesystem::path& workDirectory, Output& output, Log& log)
    : preferences(workDirectory / "preferences.plist"),
      desktop(runLoop, workDirectory / "Applications"),
      namedHotKeys(preferences, &hotKeys, log),
      loginItems(workDirectory / "autostart", "com.quillop.Quillop", "Quillop",
                 XdgLoginItems::currentExecutable()) {
    platform.mainRunLoop = &runLoop;
    platform.background = &background;
    platform.output = &output;
    platform.log = &log;
    platform.preferences = &preferences;
    platform.workspace = &desktop;
    platform.eventMonitors = &monitors;
    platform.scriptRunner = &scripts;
    platform.accessibility = &accessibility;
    platform.screens = &screens;
    platform.systemSound = &sound;

    platform.currentEvent = &currentEvent;
    platform.hotKeyActions = &hotKeys;
    keyboard.setCurrentEvent(&currentEvent);
    keyboard.setHotKeyHandler([this](const Event& event) { return hotKeys.handle(event); });
    keyboard.setHotKeyQuery([this](const Event& event) { return hotKeys.holds(event); });
    keyboard.setClock(&runLoop);
    // Each accessibility wait marks the keyboard busy for that long, as the main thread takes no
    // keys while it waits.
    accessibility.setWaitHandler([this](Seconds seconds) { keyboard.busy(seconds); });
    keyboard.setKeyWindowFinder([this] { return qtWindows.keyWindow(); });
    mouse.setCurrentEvent(&currentEvent);
    mouse.setQuillopWindows(qtWindows.mouseWindows());
    platform.eventPoster = &poster;
    platform.pasteboard = &pasteboard;
    preferences.watch(runLoop);
    preferences.writeInBackground(background, runLoop, log);
    platform.application = &application;
    platform.statusBar = &statusBar;
    platform.updater = &updater;
    platform.loginItems = &loginItems;
    platform.namedHotKeys = &namedHotKeys;
}

void SimBackend::pass(Seconds seconds) {
    const Seconds end = runLoop.now() + seconds;
    // The 1e-9 slack absorbs float drift: pass(0.3) from 0 takes three steps though 0.2 + 0.1
    // lands slightly above 0.3; pass(0.25) takes two and leaves the last 0.05 unpassed.
    while (runLoop.now() + 0.1 <= end + 1e-9) {
        runLoop.advance(0.1);
        background.drain();
        runLoop.runUntilIdle();
    }
}

void SimBackend::switchTo(SimApplication& app) {
    // Quillop's window gives up key status before the other application comes forward.
    qtWindows.resignKey();
    desktop.activate(app);
    runLoop.runUntilIdle();
}

}  // namespace quillop
