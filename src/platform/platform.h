#pragma once

#include <optional>

#include "platform/bundle.h"
#include "platform/key_combination_wording.h"

namespace quillop {

class Accessibility;
class ApplicationService;
class BackgroundQueue;
class CurrentEvent;
class EventMonitors;
class EventPoster;
class HotKeyActions;
class Log;
class LoginItems;
class NamedHotKeys;
class Output;
class Pasteboard;
class PreferencesStore;
class RunLoop;
class Screens;
class ScriptRunner;
class StatusBar;
class SystemSound;
class Updater;
class Workspace;

// Every platform service Quillop's code reaches, set up once at start by the chosen backend
// (which owns the services) and handed in. A service a backend does not provide is null.
struct Platform {
    RunLoop* mainRunLoop = nullptr;
    BackgroundQueue* background = nullptr;
    Output* output = nullptr;
    Log* log = nullptr;
    PreferencesStore* preferences = nullptr;
    std::optional<Bundle> mainBundle;

    ApplicationService* application = nullptr;
    CurrentEvent* currentEvent = nullptr;
    Workspace* workspace = nullptr;
    Accessibility* accessibility = nullptr;
    EventMonitors* eventMonitors = nullptr;
    EventPoster* eventPoster = nullptr;
    HotKeyActions* hotKeyActions = nullptr;
    NamedHotKeys* namedHotKeys = nullptr;
    Pasteboard* pasteboard = nullptr;
    ScriptRunner* scriptRunner = nullptr;
    LoginItems* loginItems = nullptr;
    Updater* updater = nullptr;
    Screens* screens = nullptr;
    StatusBar* statusBar = nullptr;
    SystemSound* systemSound = nullptr;

    // How recorded key combinations are shown to the user.
    KeyCombinationWording keyCombinationWording = KeyCombinationWording::symbols;
};

}  // namespace quillop
