/*
 * Moves values between the accessibility interface's objects and plain C++ types, and reads
 * attributes through them. convertFromAXValue unboxes geometry and error boxes and passes elements
 * and other objects through unchanged. convertToAXValue does the reverse. AXReader's typed readers
 * all go through attribute<T>. It turns one copy request into an AXResult that tells apart a
 * failure, a missing value and a value of another type. multipleAttributes and bounds return no
 * value on any failure.
 */
#include "activation/ax_reader.h"

namespace quillop {

namespace {

template <class T>
AXPlainValue unbox(const AXValue& box) {
    // Unpacked into zeroed storage; a box that does not hold the type of its code gives zeros.
    T value{};
    box.getValue(value);
    return value;
}

// Returns a value only when the variant holds exactly T, and never converts between types.
template <class T>
std::optional<T> as(const AXPlainValue& value) {
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    return std::nullopt;
}

// A string has no alternative of its own in AXPlainValue, so it is looked for inside an AXObject.
template <>
std::optional<std::string> as<std::string>(const AXPlainValue& value) {
    if (const AXObject* object = std::get_if<AXObject>(&value)) {
        if (const std::string* text = object->getIf<std::string>()) return *text;
    }
    return std::nullopt;
}

}  // namespace

// An element is checked before boxes, so it comes back as the AXUIElement alternative and not as a
// plain object.
AXPlainValue convertFromAXValue(const AXObject& object) {
    if (const AXUIElement* element = object.getIf<AXUIElement>()) return *element;
    if (const AXValue* box = object.getIf<AXValue>()) {
        switch (box->type()) {
            case AXValueType::point:
                return unbox<Point>(*box);
            case AXValueType::size:
                return unbox<Size>(*box);
            case AXValueType::rect:
                return unbox<Rect>(*box);
            case AXValueType::range:
                return unbox<Range>(*box);
            // The code starts out as success before the box is read into it.
            case AXValueType::error: {
                AXError error = AXError::success;
                box->getValue(error);
                return error;
            }
            // An illegal box leaves the switch and is returned unchanged as an object.
            case AXValueType::illegal:
                break;
        }
    }
    return object;
}

// Only boxable values are wrapped; an element is passed through as itself.
AXObject convertToAXValue(const AXPlainValue& value) {
    if (const Range* range = std::get_if<Range>(&value)) return AXValue::create(*range);
    if (const Point* point = std::get_if<Point>(&value)) return AXValue::create(*point);
    if (const Rect* rect = std::get_if<Rect>(&value)) return AXValue::create(*rect);
    if (const Size* size = std::get_if<Size>(&value)) return AXValue::create(*size);
    if (const AXError* error = std::get_if<AXError>(&value)) return AXValue::create(*error);
    if (const AXUIElement* element = std::get_if<AXUIElement>(&value)) return *element;
    // Every other alternative has been handled above, so only AXObject can be left here and
    // std::get does not throw.
    return std::get<AXObject>(value);
}

// An error code becomes a failure; no value, or a value of another type, becomes a success without
// a value.
template <class T>
AXResult<T> AXReader::attribute(const AXUIElement& element, const std::string& name) const {
    Accessibility::CopyResult result = accessibility_.copyAttributeValue(element, name);
    if (result.error != AXError::success) return AXResult<T>::failure(result.error);
    // The request succeeded, but the attribute returned no object.
    if (!result.value) return AXResult<T>::success(std::nullopt);
    // A value of another type turns into nullopt through as<T> and still counts as a success.
    return AXResult<T>::success(as<T>(convertFromAXValue(*result.value)));
}

AXResult<AXUIElement> AXReader::attributeElement(const AXUIElement& element,
                                                 const std::string& name) const {
    return attribute<AXUIElement>(element, name);
}

AXResult<Range> AXReader::attributeRange(const AXUIElement& element,
                                         const std::string& name) const {
    return attribute<Range>(element, name);
}

AXResult<std::string> AXReader::attributeString(const AXUIElement& element,
                                                const std::string& name) const {
    return attribute<std::string>(element, name);
}

std::optional<std::vector<AXPlainValue>> AXReader::multipleAttributes(
    const AXUIElement& element, const std::vector<std::string>& attributes) const {
    Accessibility::MultipleResult result =
        accessibility_.copyMultipleAttributeValues(element, attributes, false);
    // The call fails as a whole when it reports an error or returns no list; otherwise each object
    // is converted, keeping the order of the names.
    if (result.error != AXError::success || !result.values) return std::nullopt;
    std::vector<AXPlainValue> values;
    values.reserve(result.values->size());
    for (const AXObject& object : *result.values) values.push_back(convertFromAXValue(object));
    return values;
}

std::optional<Rect> AXReader::bounds(const AXUIElement& element, Range range) const {
    // The range is boxed first, because the interface takes its parameter as an object.
    const AXObject parameter = convertToAXValue(range);
    Accessibility::CopyResult result =
        accessibility_.copyParameterizedAttributeValue(element, "AXBoundsForRange", parameter);
    if (result.error != AXError::success || !result.value) return std::nullopt;
    return as<Rect>(convertFromAXValue(*result.value));
}

}  // namespace quillop
