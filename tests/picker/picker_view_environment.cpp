/*
 * Builds the picker fixture as the application wires it over the shipped catalogue, and gives
 * tests helpers for driving and reading it. The constructor builds the catalogue, then the
 * factory, then the mode and the trigger monitor; the destructor tears them down in reverse.
 * settle pumps Qt events, background searches and the run loop together. shown and searched give
 * the same first-N slices, taken from the open view and straight from the catalogue, so tests can
 * compare them.
 */
#include "picker_view_environment.h"

#include <QCoreApplication>
#include <QWidget>
#include <filesystem>

#include "platform/qt/qt_popover.h"
#include "qt_application.h"

namespace quillop::testing {

namespace {

// Only the catalogue sees this copy, with the main bundle pointed at the shipped bundle directory.
// The factory and the mode keep the original platform.
Platform withShippedBundle(const Platform& platform) {
    Platform copy = platform;
    copy.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    return copy;
}

}  // namespace

PickerViewEnvironment::PickerViewEnvironment()
    : bundlePlatform(withShippedBundle(platform)),
      catalogue(bundlePlatform, settings),
      factory(platform, settings, catalogue),
      editor(launchEditor()) {
    // The mode needs the factory and the factory needs the mode, so the factory gets the mode
    // through setMode once the mode exists. The monitor, built last, needs both the website
    // service and the mode.
    catalogue.prepare();
    pickerMode = std::make_unique<Mode>(platform, settings, factory);
    factory.setMode(pickerMode.get());
    website = CurrentWebsiteService::create(platform, settings);
    monitor = std::make_unique<TriggerKeyMonitor>(platform, settings, *website, *pickerMode);
    monitor->start(settings.triggerKey().get());
    editor.setText("Hello ");
}

PickerViewEnvironment::~PickerViewEnvironment() {
    // The monitor is stopped before the mode is deactivated, so no trigger can reopen a picker
    // during teardown. Flushing deferred deletes destroys the closed popover's widgets before the
    // members go away.
    monitor->stop();
    pickerMode->deactivate();
    flushDeferredDeletes();
}

MainView* PickerViewEnvironment::view() const {
    QtPopover* popover = pickerMode->inputPopover();
    return popover ? dynamic_cast<MainView*>(popover->contentView()) : nullptr;
}

void PickerViewEnvironment::settle() {
    // Each pass runs Qt events, then the background searches, then the main-loop blocks. Running
    // four passes lets work queued by a later step in one pass, such as results posted back after
    // a search, run in the next.
    for (int i = 0; i < 4; ++i) {
        // Qt delivers window activation as a queued window-system event.
        QCoreApplication::processEvents();
        background.drain();
        runLoop.runUntilIdle();
    }
}

MainView& PickerViewEnvironment::openFocused() {
    // A trigger of nullopt and an empty query open the picker without typed text. The returned
    // reference assumes that activation opened a popover.
    pickerMode->activate(std::nullopt, "");
    settle();
    return *view();
}

void PickerViewEnvironment::type(const std::string& text) {
    keyboard.type(text);
    settle();
}

QImage PickerViewEnvironment::screenshot(const std::string& name) const {
    QWidget* window = pickerMode->inputPopover()->window();
    const QImage image = window->grab().toImage();
    // Images go to a picker subfolder of QUILLOP_TEST_OUTPUT_DIR, or of the current directory when
    // that variable is unset. The folder is created if it is missing.
    const std::filesystem::path folder =
        std::filesystem::path(
            std::getenv("QUILLOP_TEST_OUTPUT_DIR") ? std::getenv("QUILLOP_TEST_OUTPUT_DIR") : ".") /
        "picker";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
    return image;
}

std::vector<std::string> PickerViewEnvironment::shown(std::size_t count) const {
    std::vector<std::string> texts;
    for (const Emoji* emoji : view()->filteredEmojis()) {
        // Stops after count entries, and returns fewer when there are fewer results.
        if (texts.size() == count) break;
        texts.push_back(emoji->value);
    }
    return texts;
}

std::vector<std::string> PickerViewEnvironment::searched(const std::string& query,
                                                         std::size_t count) const {
    std::vector<std::string> texts;
    // Queries the catalogue directly, with no view involved, so the result is what the open view
    // should show for the same query.
    for (const Emoji* emoji : catalogue.search(query)) {
        if (texts.size() == count) break;
        texts.push_back(emoji->value);
    }
    return texts;
}

}  // namespace quillop::testing
