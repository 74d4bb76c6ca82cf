/*
 * Test popover content: a vertical layout holding one label that reads the trigger phrase followed
 * by the input, pushed to the top by a stretch, with a 300 by 240 preferred size.
 */
#include "placeholder_picker_view.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace quillop {

namespace {

class PlaceholderPickerView final : public QWidget {
  public:
    explicit PlaceholderPickerView(const PickerViewArguments& arguments) {
        auto* layout = new QVBoxLayout(this);
        // A missing trigger phrase adds nothing, so nullopt with "a" reads "a", and a backslash
        // with "s" reads a backslash followed by "s".
        const std::string query = arguments.triggerPhrase.value_or("") + arguments.input;
        auto* label = new QLabel(QString::fromStdString(query), this);
        label->setObjectName("query");
        layout->addWidget(label);
        layout->addStretch();
    }

    QSize sizeHint() const override { return {300, 240}; }
};

}  // namespace

std::unique_ptr<QWidget> PlaceholderPickerViewFactory::makeView(
    const PickerViewArguments& arguments) {
    return std::make_unique<PlaceholderPickerView>(arguments);
}

}  // namespace quillop
