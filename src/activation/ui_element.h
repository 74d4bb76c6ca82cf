#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/ax_reader.h"
#include "platform/geometry.h"

namespace quillop {

// A snapshot of one accessibility element of another application: its reference, role,
// subrole, position and size as read when the object was built, plus the text-selection
// geometry the picker mode fills in for the focused element. All rectangles are in the
// interface's top-left global coordinates. Shared by reference (the picker mode and the picker
// view hold the same object); main thread only.
class UIElement {
  public:
    struct Details {
        std::optional<std::string> title;
        std::optional<std::string> value;
        std::optional<std::string> description;
        std::optional<std::string> help;
        std::optional<std::string> roleDescription;
        std::optional<std::string> placeholderValue;
        std::optional<bool> enabled;
        std::optional<std::vector<std::string>> actions;
        std::optional<std::vector<std::string>> attributes;
    };

    UIElement(AXUIElement ref, std::string id, std::string role, std::optional<std::string> subrole,
              Point position, Size size, Details details);

    // Reads "AXRole", "AXPosition", "AXSize" and "AXSubrole" in one request; null when the
    // request fails or the role, position or size is missing or of another type.
    static std::shared_ptr<UIElement> make(const AXReader& reader, const AXUIElement& element);

    const std::string id;  // a fresh random UUID, upper-case text form
    const std::optional<AXUIElement> ref;
    const std::string role;
    std::optional<std::string> subrole;
    Point position;
    Size size;
    std::optional<std::string> title;
    std::optional<std::string> value;
    std::optional<std::string> description;
    std::optional<std::string> help;
    std::optional<std::string> roleDescription;
    std::optional<std::string> placeholderValue;
    std::optional<bool> enabled;
    std::optional<std::vector<std::string>> actions;
    std::optional<std::vector<std::string>> attributes;
    std::optional<std::vector<std::string>> parameterizedAttributes;
    std::optional<std::string> selectedText;
    std::optional<Range> selectedTextRange;
    std::optional<Rect> selectedTextBounds;
    std::optional<Rect> nextCharacterBounds;
    std::optional<Rect> previousCharacterBounds;
    std::optional<Rect> clippedFrame;  // the frame intersected with all ancestors' frames

    // The rectangle at `position` with `size`.
    Rect frame() const { return {position, size}; }
    // `clippedFrame` when present, else `frame`.
    Rect visibleFrame() const { return clippedFrame.value_or(frame()); }

    // "id=…, role=…, subrole=…, frame=(x, y, width, height), title=…, description=…, value=…,
    // attributes=[…], actions=[…]", absent values as "<nil>".
    std::string debugDescription() const;
};

// A number in its shortest decimal form with at least one digit after the point ("240.5",
// "100.0"; exponent form below 1e-4 and from 1e16 on, as "1e-05").
std::string formatNumber(double number);
// "(x, y, width, height)".
std::string formatRect(const Rect& rect);
// "(location, length)".
std::string formatRange(const Range& range);

}  // namespace quillop
