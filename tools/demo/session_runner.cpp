/*
 * Replays a parsed session script against a simulated desktop. Each step is performed, settle then
 * runs the background work it started, and for acting steps the frontmost application's text and
 * Quillop's visible windows are printed. Each step also gets a report entry with its output and
 * any picture. The runner owns the desktop and a WindowStack of Quillop's windows, and records the
 * applications the script launched and the order in which they were activated. From that state,
 * scene() builds what paintScene draws and what point clicks are tested against. A point click
 * goes first to an open status menu, then to title-bar close buttons, Quillop's windows and the
 * simulated mouse. A named control is found in the windows and clicked at its on-screen point. Run
 * stops at the first failing step, pictures the section it ended in and writes the HTML report.
 */
#include "session_runner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "activation/mode.h"
#include "app/panel/floating_panel.h"
#include "platform/pasteboard.h"
#include "platform/qt/hot_key_recorder_field.h"
#include "platform/qt/qt_popover.h"
#include "platform/sim/sim_browser.h"
#include "platform/sim/sim_text_editor.h"
#include "session_settings.h"
#include "settings/trigger_key_recorder_view.h"

namespace fs = std::filesystem;

namespace quillop::demo {

namespace {

std::string describe(const QRect& frame) {
    std::ostringstream text;
    text << "(" << frame.x() << ", " << frame.y() << ", " << frame.width() << " x "
         << frame.height() << ")";
    return text.str();
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The editor's text with the caret as "‸", or a selection in "«»".
std::string withCaret(const SimTextEditor& editor) {
    QString text = QString::fromStdString(editor.text());
    const Range selection = editor.selection();
    // Both ends are clamped into the text, so a selection that is out of range still produces a
    // marked string.
    const auto start = std::clamp<qsizetype>(selection.location, 0, text.size());
    const auto end =
        std::clamp<qsizetype>(selection.location + selection.length, start, text.size());
    if (start == end) {
        text.insert(start, QStringLiteral("‸"));
    } else {
        // The closing mark goes in first, so the opening mark's index is not shifted by it.
        text.insert(end, QStringLiteral("»"));
        text.insert(start, QStringLiteral("«"));
    }
    return quoted(text.toStdString());
}

// Strips the ampersands Qt uses to mark shortcut letters, so a control labelled "&Save" matches
// the name "Save".
QString plain(QString text) { return text.remove('&'); }

// Where a person clicks `button`: a check box or radio button on its indicator and label (its
// row may be wider), any other button in its middle.
QPoint clickPoint(QAbstractButton& button) {
    QStyle::SubElement clickArea;
    if (qobject_cast<QCheckBox*>(&button)) {
        clickArea = QStyle::SE_CheckBoxClickRect;
    } else if (qobject_cast<QRadioButton*>(&button)) {
        clickArea = QStyle::SE_RadioButtonClickRect;
    } else {
        return button.rect().center();
    }
    // The option is filled the way the style sees the button when drawing it, so subElementRect
    // measures this button's own indicator, text and icon.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return button.style()->subElementRect(clickArea, &option, &button).center();
}

}  // namespace

SessionRunner::SessionRunner(std::string title, const fs::path& outputDirectory,
                             const Bundle& mainBundle, std::ostream& out)
    : title_(std::move(title)), outputDirectory_(outputDirectory), out_(out) {
    std::error_code error;
    // Any earlier output is deleted first. A failure to remove it is ignored, and creating the
    // directories then throws if the path cannot be made.
    fs::remove_all(outputDirectory_, error);
    fs::create_directories(outputDirectory_ / "desktop");
    desktop_ = std::make_unique<DemoDesktop>(outputDirectory_ / "desktop", mainBundle);
    const Screen screen = desktop_->sim.screens.screens().front();
    // The simulated screen counts y upward, so the menu bar is the strip between the visible
    // frame's top and the screen's top. For example, 1080 − 1055 gives 25. The window stack's area
    // starts below that strip.
    const double menuBar = screen.frame.maxY() - screen.visibleFrame.maxY();
    windows_ = std::make_unique<WindowStack>(
        QRect(0, static_cast<int>(menuBar), static_cast<int>(screen.frame.size.width),
              static_cast<int>(screen.visibleFrame.size.height)));
    // Keeps activationOrder_ with the most recently activated application last, removing its
    // earlier entry so each appears once. A process with no known application is removed and not
    // added back.
    activations_ = desktop_->sim.desktop.observeActivations([this](const RunningApplication& app) {
        SimApplication* activated = desktop_->sim.desktop.application(app.processIdentifier);
        std::erase(activationOrder_, activated);
        if (activated) activationOrder_.push_back(activated);
    });
}

SessionRunner::~SessionRunner() {
    // The observer is dropped before the desktop because its callback reaches into desktop_.
    // settle then runs with no desktop, so only Qt's pending events and deletions are processed.
    activations_.reset();
    desktop_.reset();
    settle();
}

void SessionRunner::say(const std::string& text) {
    // Everything said is also collected for the current step's report entry.
    out_ << "  " << text << "\n";
    printedThisStep_.push_back(text);
}

void SessionRunner::settle() {
    // The background work a step submitted (a search, a website check) finishes before the next
    // step, as it would while a person moves on, and its results reach the main queue. A bound
    // keeps work that keeps submitting more from holding the session.
    for (int round = 0; round < 100; ++round) {
        std::size_t ran = 0;
        if (desktop_) {
            ran += desktop_->sim.runLoop.runUntilIdle();
            ran += desktop_->sim.background.drain();
        }
        // Widgets scheduled with deleteLater are destroyed each round; processEvents on its own
        // does not carry out those deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Only tasks from the simulated run loop and background queue count, so Qt events alone
        // never extend the loop.
        if (ran == 0) break;
    }
}

SessionRunner::App* SessionRunner::find(const std::string& name) {
    for (App& app : apps_) {
        // launch refuses a second application with the same name, so the first match is the only
        // one.
        if (app.name == name) return &app;
    }
    return nullptr;
}

// Null when no application is frontmost or when the frontmost one was not launched by the script.
SessionRunner::App* SessionRunner::frontmost() {
    SimApplication* front = desktop_->sim.desktop.frontmost();
    for (App& app : apps_) {
        if (app.app == front) return &app;
    }
    return nullptr;
}

// Checked in this order: the input popover, the anchor panel, the debug overlay, a menu listed by
// its items, a window's title, and finally the widget's class name.
std::string SessionRunner::describeWindow(QWidget* window) const {
    const Mode* mode = desktop_->mode();
    if (mode && mode->inputPopover() && mode->inputPopover()->window() == window) return "popover";
    if (mode && window == mode->inputPanel()) return "anchor";
    if (mode && window == mode->debugPanel()) return "debug overlay";
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        std::string items;
        for (QAction* action : menu->actions()) {
            if (!items.empty()) items += " | ";
            items += action->isSeparator() ? "---" : plain(action->text()).toStdString();
        }
        return "menu [" + items + "]";
    }
    if (!window->windowTitle().isEmpty()) return quoted(window->windowTitle().toStdString());
    return window->metaObject()->className();
}

std::vector<std::string> SessionRunner::windowTitles() const {
    std::vector<std::string> titles;
    for (QWidget* window : windows_->visibleWindows()) {
        // expectWindow matches against these names, so a titled window is named by its title and
        // any other by describeWindow, such as "popover".
        titles.push_back(window->windowTitle().isEmpty() ? describeWindow(window)
                                                         : window->windowTitle().toStdString());
    }
    return titles;
}

void SessionRunner::printState(const Step& step) {
    // Quillop's output is printed for every acting step and kept in quillopPrinted_ for
    // expectOutput. Launch, setting and permission steps stop there.
    for (const std::string& line : desktop_->output.take()) {
        say("quillop: " + line);
        quillopPrinted_.push_back(line);
    }
    if (step.kind == StepKind::launch || step.kind == StepKind::setting ||
        step.kind == StepKind::permission) {
        return;
    }
    std::string state;
    if (App* front = frontmost()) {
        // Reads like `Notes: "hi‸"`, with " at <address>" added for a browser, or "nothing" when
        // it shows no page.
        state = front->name + ": " + (front->editor ? withCaret(*front->editor) : "(no text)");
        if (front->browser) state += " at " + front->browser->currentAddress().value_or("nothing");
    } else {
        state = "no application frontmost";
    }
    std::string windows;
    for (QWidget* window : windows_->visibleWindows()) {
        windows += (windows.empty() ? "" : ", ") + describeWindow(window) + " " +
                   describe(window->geometry());
    }
    if (statusMenuOpen_) {
        std::string items;
        for (const std::string& title : statusMenuTitles())
            items += (items.empty() ? "" : " | ") + title;
        windows += (windows.empty() ? "" : ", ") + std::string("status menu [") + items + "]";
    }
    say(state);
    say("windows: " + (windows.empty() ? std::string("none of Quillop's") : windows));
}

std::optional<std::string> SessionRunner::launch(const Step& step) {
    // Words are the kind, the name and an optional bundle identifier. A browser's fourth word
    // picks its family: "safari", or chromium for anything else.
    const std::string& kind = step.words[0];
    const std::string& name = step.words[1];
    if (find(name)) return name + " is running already";
    const std::optional<std::string> identifier =
        step.words.size() > 2 ? std::optional(step.words[2]) : std::nullopt;
    SimBackend& sim = desktop_->sim;
    App app;
    app.name = name;
    if (kind == "editor") {
        app.editor = &sim.launch<SimTextEditor>(name, identifier);
        app.app = app.editor;
    } else if (kind == "browser") {
        const auto family =
            step.words[3] == "safari" ? SimBrowser::Family::safari : SimBrowser::Family::chromium;
        app.browser = &sim.launch<SimBrowser>(name, identifier, family);
        // A browser window with a toolbar for its address, beside and below the editor's.
        SimTextEditor::Layout layout;
        // A fixed window, with the page starting 68 px below the window's top to leave room for
        // the title bar and address bar that paintScene draws.
        layout.window = {{560, 260}, {900, 620}};
        layout.scrollArea = {{560, 328}, {900, 552}};
        layout.textArea = {{560, 328}, {885, 552}};
        app.browser->setLayout(layout);
        sim.scripts.addApplication(*app.browser);
        // A browser is also its own editor, so text steps, caret printing and painting treat its
        // page as an editor.
        app.editor = app.browser;
        app.app = app.browser;
    } else {
        // Any other kind has no editor and no browser. scene() skips it when painting, but it can
        // still be frontmost and be switched to.
        app.app = &sim.launch<SimApplication>(name, identifier);
    }
    apps_.push_back(app);
    return std::nullopt;
}

std::optional<std::string> SessionRunner::setting(const Step& step) {
    // Applications named in a setting are resolved to the bundle path of one the script launched.
    // An unknown name gives nullopt.
    return applySetting(desktop_->settings, step, [this](const std::string& name) {
        App* app = find(name);
        return app ? app->app->identity().bundlePath : std::nullopt;
    });
}

std::vector<std::string> SessionRunner::statusMenuTitles() const {
    SimStatusItem* item = desktop_->statusItem();
    return item ? item->menuTitles() : std::vector<std::string>{};
}

std::optional<std::string> SessionRunner::openStatusMenu(bool option) {
    SimStatusItem* item = desktop_->statusItem();
    if (!item) return "Quillop has no status item";
    if (!item->isVisible()) return "Quillop's status item is hidden";
    // The option variant opens the menu with the option modifier held. The flag makes scene() draw
    // the menu and routes the next clicks to it.
    item->openMenu(option ? ModifierFlags::option : 0);
    statusMenuOpen_ = true;
    return std::nullopt;
}

std::optional<std::string> SessionRunner::clickInStatusMenu(Point point) {
    // The scene is taken before the flag is cleared so that it still holds the menu's titles and
    // rows; any click closes the menu.
    const Scene shown = scene();
    statusMenuOpen_ = false;
    const std::vector<std::string> titles = shown.statusMenu;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const Rect row = statusMenuItemFrame(shown, i);
        if (point.x < row.minX() || point.x >= row.maxX() || point.y < row.minY() ||
            point.y >= row.maxY()) {
            continue;
        }
        // A row is chosen by its title, and a separator takes the click without doing anything. A
        // point outside every row falls through to clickAt, which now sees the menu closed.
        if (titles[i] != "---") desktop_->statusItem()->choose(titles[i]);
        return std::nullopt;
    }
    return clickAt(point);
}

std::optional<std::string> SessionRunner::clickAt(Point point) {
    if (statusMenuOpen_) return clickInStatusMenu(point);
    const QPoint global(static_cast<int>(point.x), static_cast<int>(point.y));
    // The title bars are the desktop's: their close button closes the window.
    const std::vector<QWidget*> shown = windows_->visibleWindows();
    QWidget* under = nullptr;
    // visibleWindows lists back to front, as scene() paints them, so reversing searches from the
    // front window.
    for (auto window = shown.rbegin(); window != shown.rend(); ++window) {
        if (WindowStack::isDecorated(*window) && closeButtonFrame(**window).contains(global)) {
            (*window)->close();
            return std::nullopt;
        }
        // under becomes the frontmost window at the point that accepts mouse events, narrowed to
        // the child widget there when there is one.
        if (!under && (*window)->geometry().contains(global) &&
            !(*window)->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            under = (*window)->childAt((*window)->mapFromGlobal(global));
            if (!under) under = *window;
        }
    }
    SimBackend& sim = desktop_->sim;
    const double height = sim.screens.screens().front().frame.size.height;
    // The simulated mouse counts y from the bottom. On a 1080 px screen, a click at y 100 is sent
    // at y 980.
    sim.mouse.click({point.x, height - point.y});
    // A click that landed on one of Quillop's windows does not bring any application forward.
    if (under) return std::nullopt;
    // A click in another application's window brings that application forward.
    for (auto app = activationOrder_.rbegin(); app != activationOrder_.rend(); ++app) {
        const auto* editor = dynamic_cast<SimTextEditor*>(*app);
        if (!editor) continue;
        const Rect& frame = editor->layout().window;
        if (point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() &&
            point.y < frame.maxY()) {
            sim.switchTo(**app);
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SessionRunner::clickControl(const std::string& name) {
    if (statusMenuOpen_) {
        const std::vector<std::string> titles = statusMenuTitles();
        // With the menu open, the name must be one of its titles. It is clicked at its row's
        // centre so the click goes through the same row test as a point click.
        const auto found = std::find(titles.begin(), titles.end(), name);
        if (found == titles.end()) return "no item " + quoted(name) + " in the status menu";
        const Scene shown = scene();
        const Rect row =
            statusMenuItemFrame(shown, static_cast<std::size_t>(found - titles.begin()));
        return clickInStatusMenu({row.midX(), row.midY()});
    }
    const QString wanted = QString::fromStdString(name);
    // Named controls are clicked at their global point through clickAt, so covering windows and
    // close buttons are hit-tested exactly as for a point click.
    auto at = [this](QWidget* widget, QPoint local) {
        const QPoint global = widget->mapToGlobal(local);
        return clickAt({static_cast<double>(global.x()), static_cast<double>(global.y())});
    };
    const std::vector<QWidget*> windows = windows_->visibleWindows();
    if (name == "close") {
        // Only the frontmost decorated window's close button is clicked.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
            if (!WindowStack::isDecorated(*window)) continue;
            const QPoint button = closeButtonFrame(**window).center();
            return clickAt({static_cast<double>(button.x()), static_cast<double>(button.y())});
        }
        return std::string("no window with a close button is shown");
    }
    // Within each window, from the front, the order is: menu actions that are enabled, visible
    // buttons, tab titles, then top-level rows of item views by their first column. The first
    // match wins.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (auto* menu = qobject_cast<QMenu*>(*window)) {
            for (QAction* action : menu->actions()) {
                if (action->isEnabled() && plain(action->text()) == wanted)
                    return at(menu, menu->actionGeometry(action).center());
            }
        }
        for (auto* button : (*window)->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && plain(button->text()) == wanted) return clickButton(*button);
        }
        for (auto* tabs : (*window)->findChildren<QTabBar*>()) {
            for (int i = 0; tabs->isVisible() && i < tabs->count(); ++i) {
                if (plain(tabs->tabText(i)) == wanted) return at(tabs, tabs->tabRect(i).center());
            }
        }
        for (auto* view : (*window)->findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->model()) continue;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                if (index.data().toString() == wanted) {
                    // Scrolling first makes the row's visual rect lie inside the viewport, where
                    // the click can reach it.
                    view->scrollTo(index);
                    return at(view->viewport(), view->visualRect(index).center());
                }
            }
        }
    }
    return "no control " + quoted(name) + " in Quillop's windows";
}

std::optional<std::string> SessionRunner::clickButton(QAbstractButton& button) {
    const QPoint local = clickPoint(button);
    const QPoint global = button.mapToGlobal(local);
    bool pressed = false;
    // The pressed signal shows whether the click actually reached the button, rather than landing
    // on something covering it.
    const QMetaObject::Connection watch =
        QObject::connect(&button, &QAbstractButton::pressed, [&pressed] { pressed = true; });
    const auto problem =
        clickAt({static_cast<double>(global.x()), static_cast<double>(global.y())});
    // The connection is removed before returning because its lambda refers to the local pressed.
    QObject::disconnect(watch);
    if (problem) return problem;
    if (pressed) return std::nullopt;
    // Reports the point that missed, adding that the button is disabled when it is.
    return quoted(plain(button.text()).toStdString()) + " took no click at (" +
           std::to_string(global.x()) + ", " + std::to_string(global.y()) + ")" +
           (button.isEnabled() ? "" : ": it is disabled");
}

std::optional<std::string> SessionRunner::record(bool toggle, const KeyPress& key) {
    QLineEdit* field = nullptr;
    for (QWidget* window : windows_->visibleWindows()) {
        for (QLineEdit* candidate : window->findChildren<QLineEdit*>()) {
            // A toggle shortcut is recorded in a HotKeyRecorderField, a trigger key in a
            // TriggerKeyRecorderCocoaView. If several are visible, the last one found is used.
            const bool matches =
                toggle ? dynamic_cast<HotKeyRecorderField*>(candidate) != nullptr
                       : dynamic_cast<TriggerKeyRecorderCocoaView*>(candidate) != nullptr;
            if (matches && candidate->isVisible()) field = candidate;
        }
    }
    if (!field) {
        return std::string("the settings window shows no ") +
               (toggle ? "shortcut" : "trigger-key") + " recorder";
    }
    const QPoint centre = field->mapToGlobal(field->rect().center());
    if (auto problem = clickAt({static_cast<double>(centre.x()), static_cast<double>(centre.y())}))
        return problem;
    // Settling after the click lets the field react to it before the key is pressed.
    settle();
    desktop_->sim.keyboard.press(key.keyCode, key.modifierFlags);
    return std::nullopt;
}

Scene SessionRunner::scene() {
    Scene scene;
    const Screen screen = desktop_->sim.screens.screens().front();
    scene.screen = screen.frame.size;
    scene.menuBarHeight = screen.frame.maxY() - screen.visibleFrame.maxY();
    if (App* front = frontmost()) scene.frontmostName = front->name;
    SimStatusItem* item = desktop_->statusItem();
    scene.statusItem = item && item->isVisible();
    if (item) scene.statusItemImage = QString::fromStdString(item->image().string());
    if (statusMenuOpen_) scene.statusMenu = statusMenuTitles();
    // Windows follow activation order, so the last activated is painted on top. An editor's title
    // gets " — Untitled", a browser shows just its name.
    for (SimApplication* app : activationOrder_) {
        for (const App& known : apps_) {
            if (known.app != app || !known.editor) continue;
            AppWindow window{known.editor, known.name + (known.browser ? "" : " — Untitled"),
                             std::nullopt, app == desktop_->sim.desktop.frontmost()};
            if (known.browser) window.address = known.browser->currentAddress();
            scene.apps.push_back(window);
        }
    }
    const Mode* mode = desktop_->mode();
    for (QWidget* window : windows_->visibleWindows()) {
        const bool popover =
            mode && mode->inputPopover() && mode->inputPopover()->window() == window;
        // Popovers and menus are framed with a shadow and outline; decoration comes from the
        // WindowStack.
        scene.quillop.push_back({window, popover || qobject_cast<QMenu*>(window) != nullptr,
                                 WindowStack::isDecorated(window)});
    }
    return scene;
}

std::optional<std::string> SessionRunner::screenshot(const Step& step) {
    const std::string& name = step.text();
    // A name without separators and not starting with "." keeps the file inside the output
    // directory.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.starts_with("."))
        return "a screenshot name is a plain file name";
    return picture(name, step.region);
}

std::optional<QRect> SessionRunner::pickerFrame() const {
    const Mode* mode = desktop_->mode();
    if (!mode || !mode->inputPopover()) return std::nullopt;
    const QWidget* popover = mode->inputPopover()->window();
    if (!popover || !popover->isVisible()) return std::nullopt;
    QRect frame = popover->geometry();
    // When the anchor panel is visible, the frame grows to cover both it and the popover.
    if (mode->inputPanel() && mode->inputPanel()->isVisible())
        frame = frame.united(mode->inputPanel()->geometry());
    return frame;
}

std::optional<std::string> SessionRunner::picture(const std::string& name,
                                                  const std::optional<Rect>& region) {
    const std::string file = name + ".png";
    const QImage screen = paintScene(scene());
    QImage shown = screen;
    if (region) {
        // A region crops the whole-screen image, in top-left screen coordinates.
        shown = screen.copy(
            QRectF(region->origin.x, region->origin.y, region->size.width, region->size.height)
                .toRect());
    }
    if (!shown.save(QString::fromStdString((outputDirectory_ / file).string())))
        return "could not write " + (outputDirectory_ / file).string();
    say("screenshot: " + (outputDirectory_ / file).string());
    // Attached to the latest report entry, which is the running step or, from pictureSectionEnd,
    // the last entry of the section.
    report_.back().picture = file;
    sectionPictured_ = true;
    // Beside a whole-screen picture, the picker at full size with the caret line above it.
    const std::optional<QRect> picker = pickerFrame();
    if (region || !picker) return std::nullopt;
    const int margin = 48;
    // A 48 px margin around the picker, clipped to the screen. For example, a picker at (800, 500,
    // 300×200) gives (752, 452, 396×296).
    const QRect around = picker->adjusted(-margin, -margin, margin, margin) & screen.rect();
    const std::string closeUp = name + "-picker.png";
    if (!screen.copy(around).save(QString::fromStdString((outputDirectory_ / closeUp).string())))
        return "could not write " + (outputDirectory_ / closeUp).string();
    report_.back().closeUp = closeUp;
    return std::nullopt;
}

void SessionRunner::pictureSectionEnd() {
    // Does nothing if the section already has a picture, if nothing has been reported yet, or if
    // desktop_->app() returns nothing. A picture taken before any section is named "end".
    if (sectionPictured_ || report_.empty() || !desktop_->app()) return;
    sectionPictured_ = true;
    (void)picture(sectionLine_ ? "section-" + std::to_string(sectionLine_) : "end", std::nullopt);
}

std::optional<std::string> SessionRunner::expectWindow(const std::string& title, bool shown) const {
    const std::vector<std::string> titles = windowTitles();
    const bool found = std::find(titles.begin(), titles.end(), title) != titles.end();
    // Passes when the title's presence matches what is expected; otherwise the message lists every
    // shown window.
    if (found == shown) return std::nullopt;
    std::string list;
    for (const std::string& each : titles) list += (list.empty() ? "" : ", ") + quoted(each);
    return std::string(shown ? "no window " : "a window ") + quoted(title) +
           " is shown; windows: " + (list.empty() ? "none" : list);
}

// Returns a description of what went wrong, or nullopt when the step succeeded.
std::optional<std::string> SessionRunner::perform(const Step& step) {
    SimBackend& sim = desktop_->sim;
    switch (step.kind) {
        case StepKind::launch:
            return launch(step);
        case StepKind::setText:
        case StepKind::openAddress: {
            App* front = frontmost();
            if (step.kind == StepKind::setText) {
                if (!front || !front->editor) return "no editor is frontmost";
                front->editor->setText(step.text());
            } else {
                if (!front || !front->browser) return "no browser is frontmost";
                front->browser->show(step.text());
            }
            return std::nullopt;
        }
        case StepKind::setting:
            return setting(step);
        case StepKind::permission:
            sim.accessibility.setTrusted(step.flag);
            return std::nullopt;
        case StepKind::start:
            desktop_->start();
            return std::nullopt;
        case StepKind::section:
            return std::nullopt;
        case StepKind::type:
            try {
                sim.keyboard.type(step.text());
            } catch (const std::invalid_argument&) {
                return "the US keyboard has no key for a character of " + quoted(step.text());
            }
            return std::nullopt;
        case StepKind::press:
            // Each press is settled on its own, so its effects land before the next press.
            for (int i = 0; i < step.count; ++i) {
                sim.keyboard.press(step.key->keyCode, step.key->modifierFlags);
                settle();
            }
            return std::nullopt;
        case StepKind::wait: {
            // In steps of 0.1 seconds, each measured from the start so that ten of them make
            // exactly one second and a timer due then fires.
            const Seconds start = sim.runLoop.now();
            // The tiny epsilon keeps a product that falls a hair below a whole number, such as 2.5
            // × 10, from losing a tick.
            const auto ticks = static_cast<long>(std::floor(step.seconds * 10 + 1e-9));
            for (long tick = 1; tick <= ticks; ++tick) {
                // Each tick advances to an absolute target from start, so rounding errors do not
                // build up across ticks.
                sim.runLoop.advance(start + static_cast<double>(tick) / 10 - sim.runLoop.now());
                sim.background.drain();
                settle();
            }
            // The remainder below 0.1 s is advanced at the end. For example, 0.25 s runs two ticks
            // to 0.2 s and then advances 0.05 s. The max keeps time from going backwards.
            sim.runLoop.advance(std::max(0.0, start + step.seconds - sim.runLoop.now()));
            return std::nullopt;
        }
        case StepKind::switchTo: {
            App* app = find(step.text());
            if (!app) return step.text() + " is not running";
            sim.switchTo(*app->app);
            return std::nullopt;
        }
        case StepKind::clickPoint:
            return clickAt(step.point);
        case StepKind::clickControl:
            return clickControl(step.text());
        case StepKind::statusMenu:
            return openStatusMenu(step.flag);
        case StepKind::grant:
            sim.accessibility.setTrusted(true);
            return std::nullopt;
        case StepKind::recordToggle:
        case StepKind::recordTrigger:
            return record(step.kind == StepKind::recordToggle, *step.key);
        case StepKind::screenshot:
            return screenshot(step);
        case StepKind::expectText: {
            App* front = frontmost();
            if (!front || !front->editor) return "no editor is frontmost";
            if (front->editor->text() == step.text()) return std::nullopt;
            return "the editor's text is " + quoted(front->editor->text());
        }
        case StepKind::expectClipboard: {
            if (!sim.platform.pasteboard) return "this desktop has no pasteboard";
            const auto text = sim.platform.pasteboard->stringForType(Pasteboard::stringType);
            if (text.value_or("") == step.text()) return std::nullopt;
            return "the clipboard holds " + (text ? quoted(*text) : std::string("no text"));
        }
        case StepKind::expectPicker: {
            const bool open = desktop_->mode() && desktop_->mode()->active();
            if (open == step.flag) return std::nullopt;
            return std::string("the picker is ") + (open ? "open" : "closed");
        }
        case StepKind::expectWindow:
            return expectWindow(step.text(), true);
        case StepKind::expectNoWindow:
            return expectWindow(step.text(), false);
        case StepKind::expectOutput:
            for (const std::string& line : quillopPrinted_) {
                if (line.find(step.text()) != std::string::npos) return std::nullopt;
            }
            return "Quillop printed no line with " + quoted(step.text());
    }
    return std::nullopt;
}

int SessionRunner::run(const Script& script) {
    // Every parse error is printed, but failure_ keeps only the last one. Nothing is run when
    // there are any.
    for (const ScriptError& error : script.errors) {
        failure_ = "line " + std::to_string(error.line) + ": " + error.message;
        out_ << "error: " << failure_ << "\n";
    }
    if (!script.errors.empty()) return 1;

    for (const Step& step : script.steps) {
        printedThisStep_.clear();
        // Relies on the enumerator order: expectText and every kind after it are expectations.
        const bool isExpectation = step.kind >= StepKind::expectText;
        if (step.kind == StepKind::section) {
            // Pictures the section that is ending if it took no picture, then starts a heading
            // entry for the new one.
            pictureSectionEnd();
            out_ << "\n== " << step.text() << "\n";
            report_.push_back(reportEntryFor(step));
            sectionPictured_ = false;
            sectionLine_ = step.line;
            continue;
        }
        out_ << "[" << step.line << "] " << step.source << "\n";
        report_.push_back(reportEntryFor(step));
        // Expectations, screenshots and clicks leave an open status menu open; any other step
        // closes it.
        const bool keepsMenu = isExpectation || step.kind == StepKind::screenshot ||
                               step.kind == StepKind::clickPoint ||
                               step.kind == StepKind::clickControl;
        if (!keepsMenu) statusMenuOpen_ = false;
        // Acting steps reset Quillop's collected output, so expectOutput searches only what the
        // latest acting step made Quillop print.
        if (!isExpectation && step.kind != StepKind::screenshot) quillopPrinted_.clear();
        auto problem = perform(step);
        // Settling before printing makes the printed state include the background work the step
        // started.
        settle();
        if (!isExpectation && step.kind != StepKind::screenshot) printState(step);
        report_.back().printed = printedThisStep_;
        if (problem) {
            failure_ =
                "step at line " + std::to_string(step.line) + " (" + step.source + "): " + *problem;
            out_ << "FAILED " << failure_ << "\n";
            report_.back().failed = true;
            // The failure is printed both to out_ and in the step's report entry, and nothing
            // after it runs.
            report_.back().printed.push_back("FAILED: " + *problem);
            break;
        }
        ++passed_;
    }
    // A section that took no picture of its own, and the one a failure ended, get one of the
    // screen as it was left.
    if (!failure_.empty()) sectionPictured_ = false;
    // A section that already has its own picture is not pictured again, except the section a
    // failure ended.
    pictureSectionEnd();
    const std::string summary = failure_.empty()
                                    ? std::to_string(passed_) + " steps passed"
                                    : std::to_string(passed_) + " steps passed, then " + failure_;
    // The report is written whether or not a step failed, and its result does not change the exit
    // code.
    writeReport(outputDirectory_, title_, script.description, report_, summary);
    return failure_.empty() ? 0 : 1;
}

}  // namespace quillop::demo
