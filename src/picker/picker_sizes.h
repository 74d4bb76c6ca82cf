#pragma once

#include "app/values/emoji_control_size.h"

namespace quillop {

// The picker's sizes in points (one point is one logical pixel here) for one control size.
struct PickerSizes {
    double emojiFontSize;
    double emojiFrameSide;
    double gridItemSpacing;
    double gridCellPadding;
    double gridVisibleRows;
    double gridRowSpacing;
    double listVisibleRows;
    double listPanelWidth;
    double textFontSize;
};

const PickerSizes& pickerSizes(EmojiControlSize size);

}  // namespace quillop
