/*
 * Builds a title on the left and a row of checkable buttons on the right, joined in one exclusive
 * QButtonGroup whose ids are the option indexes. User clicks reach the onSelect handler by index.
 * setSelectedIndex checks a button with the group's signals blocked, so a selection made in code
 * is never reported.
 */
#include "settings/segmented_picker.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace quillop {

SegmentedPicker::SegmentedPicker(const QString& title, const QStringList& options, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title_);
    // The stretch pushes the segments to the trailing edge.
    row->addStretch(1);
    auto* segments = new QHBoxLayout;
    // Zero spacing draws the buttons as one joined control.
    segments->setSpacing(0);
    row->addLayout(segments);
    group_.setExclusive(true);
    for (int i = 0; i < options.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(options[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(44);
        // The id is the option's index, which both selectedIndex and idClicked report.
        group_.addButton(button, i);
        segments->addWidget(button);
    }
    connect(&group_, &QButtonGroup::idClicked, this, [this](int index) {
        if (onSelect_) onSelect_(index);
    });
}

void SegmentedPicker::setSelectedIndex(int index) {
    const QSignalBlocker blocker(&group_);
    // An index without a button, such as -1, changes nothing.
    if (auto* button = group_.button(index)) button->setChecked(true);
}

void SegmentedPicker::setLarge() {
    // Only the buttons that already exist are enlarged; the constructor makes all of them.
    for (auto* button : group_.buttons()) {
        QFont font = button->font();
        font.setPixelSize(20);
        button->setFont(font);
        button->setMinimumHeight(32);
        button->setMinimumWidth(40);
    }
}

}  // namespace quillop
