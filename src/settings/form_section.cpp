/*
 * Builds the boxed sections the settings tabs are laid out in, and the dimmed colour their
 * secondary text uses. A section owns one vertical layout, and rows go into it either directly or
 * as label and content pairs.
 */
#include "settings/form_section.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quillop {

FormSection::FormSection(QWidget* parent) : QFrame(parent), rows_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("formSection"));
    setFrameShape(QFrame::StyledPanel);
    // The selector names this object only, so the border and background stay on the box and don't
    // spread to child frames such as labels, which derive from QFrame.
    setStyleSheet(
        QStringLiteral("QFrame#formSection { border: 1px solid palette(mid); border-radius: 6px; "
                       "background: palette(base); }"));
    rows_->setContentsMargins(10, 8, 10, 8);
    rows_->setSpacing(8);
}

void FormSection::addLabeledRow(QWidget* label, QWidget* content) {
    auto* row = new QHBoxLayout;
    // Stretch 1 on the label and 0 on the content lets the label take all spare width, so the
    // content keeps its natural size at the trailing edge.
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addWidget(content, 0, Qt::AlignVCenter);
    rows_->addLayout(row);
}

QColor secondaryColor(const QWidget& widget) {
    QColor color = widget.palette().color(QPalette::WindowText);
    // The palette's normal text colour at half opacity, so black text gives black at alpha 0.5 and
    // the colour follows whatever palette the widget has.
    color.setAlphaF(0.5);
    return color;
}

void makeSecondary(QLabel& label) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, secondaryColor(label));
    label.setPalette(palette);
}

}  // namespace quillop
