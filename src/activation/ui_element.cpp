/*
 * Builds UIElement snapshots from accessibility attributes and turns them and geometry values into
 * readable text for logs. make() asks the reader for four attributes in one request. It keeps the
 * element only when the role, position and size have the expected types; every other detail starts
 * empty. debugDescription() and the format helpers share one number style, so frames print as "(x,
 * y, width, height)".
 */
#include "activation/ui_element.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "platform/uuid.h"

namespace quillop {

namespace {

std::string orNil(const std::optional<std::string>& text) { return text.value_or("<nil>"); }

// Items are quoted and comma-separated, as ["AXPress", "AXShowMenu"]; an absent list prints
// "<nil>", while an empty one prints "[]".
std::string listDescription(const std::optional<std::vector<std::string>>& list) {
    if (!list) return "<nil>";
    std::string out = "[";
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (i > 0) out += ", ";
        out += '"' + (*list)[i] + '"';
    }
    return out + "]";
}

}  // namespace

UIElement::UIElement(AXUIElement ref, std::string id, std::string role,
                     std::optional<std::string> subrole, Point position, Size size, Details details)
    : id(std::move(id)),
      ref(ref),
      role(std::move(role)),
      subrole(std::move(subrole)),
      position(position),
      size(size),
      title(std::move(details.title)),
      value(std::move(details.value)),
      description(std::move(details.description)),
      help(std::move(details.help)),
      roleDescription(std::move(details.roleDescription)),
      placeholderValue(std::move(details.placeholderValue)),
      enabled(details.enabled),
      actions(std::move(details.actions)),
      attributes(std::move(details.attributes)) {}

std::shared_ptr<UIElement> UIElement::make(const AXReader& reader, const AXUIElement& element) {
    const auto values =
        reader.multipleAttributes(element, {"AXRole", "AXPosition", "AXSize", "AXSubrole"});
    // Values come back in request order: index 0 is the role, 1 the position, 2 the size and 3 the
    // subrole.
    if (!values || values->size() < 4) return nullptr;
    // A text attribute arrives as an AXObject holding a std::string; any other shape yields no
    // text.
    const auto textOf = [](const AXPlainValue& value) -> std::optional<std::string> {
        if (const AXObject* object = std::get_if<AXObject>(&value)) {
            if (const std::string* text = object->getIf<std::string>()) return *text;
        }
        return std::nullopt;
    };
    const std::optional<std::string> role = textOf((*values)[0]);
    // get_if gives null when the value is not of that type, which the check below turns into a
    // null result.
    const Point* position = std::get_if<Point>(&(*values)[1]);
    const Size* size = std::get_if<Size>(&(*values)[2]);
    if (!role || !position || !size) return nullptr;
    // A missing or non-text subrole is allowed and stays empty. Each call draws a new id, so two
    // snapshots of the same element differ by id.
    return std::make_shared<UIElement>(element, Uuid::random().uuidString(), *role,
                                       textOf((*values)[3]), *position, *size, Details{});
}

std::string UIElement::debugDescription() const {
    std::string out = "id=" + id;
    out += ", role=" + role;
    out += ", subrole=" + orNil(subrole);
    out += ", frame=" + formatRect(frame());
    out += ", title=" + orNil(title);
    out += ", description=" + orNil(description);
    out += ", value=" + orNil(value);
    out += ", attributes=" + listDescription(attributes);
    out += ", actions=" + listDescription(actions);
    return out;
}

std::string formatNumber(double number) {
    if (std::isnan(number)) return "nan";
    if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
    char buffer[64];
    const double magnitude = std::fabs(number);
    // Zero takes the fixed branch and prints "0.0"; 0.00005 prints as "5e-05" and 1e16 as "1e+16".
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
        (void)error;
        return std::string(buffer, end);
    }
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    (void)error;
    std::string text(buffer, end);
    // The shortest fixed form drops a zero fraction, so 100 comes out as "100" and gets ".0"
    // appended; 240.5 already has its point.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

namespace {

// Appended piece by piece: GCC 12 warns (-Wrestrict) about the insertion at the front that
// `"(" + std::string&&` makes, though it is sound.
std::string formatTuple(std::initializer_list<std::string> values) {
    std::string text = "(";
    for (const std::string& value : values) {
        // The separator goes before every value after the first, found by the text still being
        // just "("; {"1", "2"} gives "(1, 2)".
        if (text.size() > 1) text += ", ";
        text += value;
    }
    text += ")";
    return text;
}

}  // namespace

std::string formatRect(const Rect& rect) {
    return formatTuple({formatNumber(rect.origin.x), formatNumber(rect.origin.y),
                        formatNumber(rect.size.width), formatNumber(rect.size.height)});
}

std::string formatRange(const Range& range) {
    // Both fields go through std::to_string rather than formatNumber, so no ".0" suffix rule
    // applies here.
    return formatTuple({std::to_string(range.location), std::to_string(range.length)});
}

}  // namespace quillop
