/*
 * Maps each control size to a fixed set of picker metrics, listed in the field order of
 * PickerSizes.
 */
#include "picker/picker_sizes.h"

namespace quillop {

namespace {

constexpr PickerSizes small{18, 28, 4, 2, 8.5, 4, 10.5, 300, 13};
constexpr PickerSizes regular{24, 30, 8, 4, 8.5, 8, 10.5, 320, 14};
constexpr PickerSizes large{28, 35, 8, 4, 6.5, 8, 8.5, 350, 16};

}  // namespace

// Regular is also what any value outside the three named cases gets.
const PickerSizes& pickerSizes(EmojiControlSize size) {
    switch (size) {
        case EmojiControlSize::small:
            return small;
        case EmojiControlSize::large:
            return large;
        case EmojiControlSize::regular:
            break;
    }
    return regular;
}

}  // namespace quillop
