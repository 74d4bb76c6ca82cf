#pragma once

#include <memory>

#include "activation/picker_view_factory.h"

namespace quillop {

// The popover content of tests that exercise the picker mode without the picker itself: a small
// view that shows the typed query.
class PlaceholderPickerViewFactory final : public PickerViewFactory {
  public:
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override;
};

}  // namespace quillop
