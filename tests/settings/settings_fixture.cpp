/*
 * Sets up the simulated desktop for settings tests. It makes sure a QApplication exists, routes
 * named hot keys to the fixture's own store, and opens the built bundle. On teardown it flushes
 * deferred deletions. Its helpers show a widget as the active window, build key-down events and
 * save pictures of widgets.
 */
#include "settings_fixture.h"

#include <QApplication>
#include <QPixmap>

#include "qt_application.h"

namespace quillop::testing {

SettingsFixture::SettingsFixture() {
    // Every widget a test creates needs a QApplication, so one is ensured first.
    ensureQApplication();
    sim.platform.namedHotKeys = &hotKeys;
    // The built bundle, with its name and version.
    sim.platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
}

// The destructor body runs before the members are destroyed, so deferred deletions are flushed
// while the simulated environment still exists.
SettingsFixture::~SettingsFixture() { flushDeferredDeletes(); }

void SettingsFixture::showActive(QWidget& widget) {
    widget.show();
    QApplication::setActiveWindow(&widget);
    runMainQueue();
    QApplication::processEvents();
}

Event SettingsFixture::key(std::uint16_t keyCode, const std::string& characters,
                           std::uint64_t modifierFlags) {
    Event event;
    event.type = EventType::keyDown;
    event.keyCode = keyCode;
    event.characters = characters;
    // Both character fields get the same text, so whichever field the reader consults, it sees the
    // given characters.
    event.charactersIgnoringModifiers = characters;
    event.modifierFlags = modifierFlags;
    return event;
}

std::string SettingsFixture::savePicture(QWidget& widget, const std::string& name) {
    const auto path = testOutputDirectory() / (name + ".png");
    // A failed save is recorded as a non-fatal failure; the path is returned either way.
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(path.string())));
    return path.string();
}

}  // namespace quillop::testing
