/*
 * Test wiring for the picker mode: the view factory records each set of view arguments before
 * handing them to the placeholder factory, the environment makes sure a QApplication exists, and
 * an editor is activated and settled before any mode is built.
 */
#include "mode_environment.h"

#include <QWidget>

#include "placeholder_picker_view.h"
#include "qt_application.h"

namespace quillop::testing {

std::unique_ptr<QWidget> RecordingViewFactory::makeView(const PickerViewArguments& arguments) {
    made.push_back(arguments);
    return PlaceholderPickerViewFactory().makeView(arguments);
}

ModeEnvironment::ModeEnvironment() { ensureQApplication(); }

SimTextEditor& ModeEnvironment::launchEditor(const std::string& name,
                                             SimTextEditor::Layout layout) {
    SimTextEditor& editor = launch<SimTextEditor>(name, "com.example." + name, layout);
    desktop.activate(editor);
    runLoop.runUntilIdle();
    return editor;
}

std::unique_ptr<Mode> ModeEnvironment::makeMode() {
    return std::make_unique<Mode>(platform, settings, views);
}

}  // namespace quillop::testing
