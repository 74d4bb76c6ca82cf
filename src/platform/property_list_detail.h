#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/property_value.h"

// Shared by the property-list readers and the writer; not for use outside them.
namespace quillop::property_list_detail {

// Valid UTF-8 of characters an XML document can hold: tab, line feed, carriage return, and
// U+0020 onwards, without U+FFFE and U+FFFF.
bool isXmlText(std::string_view text);

bool isWritableDate(double secondsSinceReferenceDate);

// Builds a value from a reader's events without recursion, bounding the nesting depth.
class TreeBuilder {
  public:
    // Each returns false when the event does not fit: too deep, a dictionary value without its
    // key, a second root.
    bool open(PropertyValue container);
    bool key(std::string name);
    bool value(PropertyValue value);
    bool close();

    bool expectsKey() const;
    // The root, once every container is closed.
    std::optional<PropertyValue> finish();

  private:
    struct Frame {
        PropertyValue container;
        std::optional<std::string> key;
    };
    std::vector<Frame> open_;
    std::optional<PropertyValue> root_;
};

std::optional<PropertyValue> parseBinary(std::string_view bytes);
std::optional<PropertyValue> parseXml(std::string_view bytes);

}  // namespace quillop::property_list_detail
