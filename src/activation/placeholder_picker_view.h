#pragma once

#include <memory>

#include "activation/picker_view_factory.h"

namespace quillop {

// Stands in for the picker's content view until the picker subsystem supplies it: a small view
// that shows the typed query and keeps the arguments it was made with.
class PlaceholderPickerViewFactory final : public PickerViewFactory {
  public:
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override;
};

}  // namespace quillop
