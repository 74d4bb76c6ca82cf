#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/accessibility.h"

namespace quillop {

// A plain value taken out of, or to be put into, an object of the accessibility interface.
using AXPlainValue = std::variant<AXObject, AXUIElement, Point, Size, Rect, Range, AXError>;

// Unpacks an object of the interface: an element, a point, size, rectangle, range or error code
// from its box; any other object (a string, number, Boolean, list, or a box of another type
// code) as itself.
AXPlainValue convertFromAXValue(const AXObject& object);
// Packs a plain value for the interface: a range, point, rectangle or size (and an error code)
// into its box; an element or an object as itself.
AXObject convertToAXValue(const AXPlainValue& value);

// The result of one attribute read: success with a value of the requested type, success
// without a value (the attribute has a value of another type), or failure with the interface's
// error code.
template <class T>
struct AXResult {
    std::optional<T> value;
    std::optional<AXError> error;

    static AXResult success(std::optional<T> value) { return {std::move(value), std::nullopt}; }
    static AXResult failure(AXError code) { return {std::nullopt, code}; }
    bool succeeded() const { return !error.has_value(); }
};

// The typed readers Quillop uses on the interface's elements. None of them throws; each makes
// one request to the element's application. Main thread only.
class AXReader {
  public:
    explicit AXReader(Accessibility& accessibility) : accessibility_(accessibility) {}

    Accessibility& accessibility() const { return accessibility_; }

    AXResult<AXUIElement> attributeElement(const AXUIElement& element,
                                           const std::string& attribute) const;
    AXResult<Range> attributeRange(const AXUIElement& element, const std::string& attribute) const;
    AXResult<std::string> attributeString(const AXUIElement& element,
                                          const std::string& attribute) const;

    // The converted values of `attributes` in one request, one per name and in order (a failed
    // attribute as its AXError); no value when the whole request fails.
    std::optional<std::vector<AXPlainValue>> multipleAttributes(
        const AXUIElement& element, const std::vector<std::string>& attributes) const;

    // "AXBoundsForRange" of `range`; no value when the request fails or the answer is not a
    // rectangle.
    std::optional<Rect> bounds(const AXUIElement& element, Range range) const;

  private:
    template <class T>
    AXResult<T> attribute(const AXUIElement& element, const std::string& attribute) const;

    Accessibility& accessibility_;
};

}  // namespace quillop
