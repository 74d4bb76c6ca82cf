/*
 * Models one property-list value as a variant over booleans, 64-bit integers, doubles, strings,
 * dates, byte data, arrays and string-keyed dictionaries, which nest through Array and Dictionary.
 * Implicit constructors let literals convert directly, and as<T>() reads a value only when it
 * holds exactly that alternative.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillop {

// A date as property lists store it: seconds since 2001-01-01 00:00:00 UTC.
struct PropertyDate {
    double secondsSinceReferenceDate = 0;
    bool operator==(const PropertyDate&) const = default;
};

struct PropertyData {
    std::vector<std::uint8_t> bytes;
    bool operator==(const PropertyData&) const = default;
};

// One property-list value: the value types of the user-defaults database and of Info.plist.
struct PropertyValue {
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, PropertyDate,
                                 PropertyData, Array, Dictionary>;

    Storage storage;

    // A default value holds false.
    PropertyValue() : storage(false) {}
    PropertyValue(bool value) : storage(value) {}
    PropertyValue(std::int64_t value) : storage(value) {}
    // Without this overload a plain int literal would be ambiguous among the int64_t, double and
    // bool constructors.
    PropertyValue(int value) : storage(std::int64_t{value}) {}
    PropertyValue(double value) : storage(value) {}
    PropertyValue(std::string value) : storage(std::move(value)) {}
    // Without this overload a string literal would take the bool constructor, because
    // pointer-to-bool is a standard conversion and is preferred over the user-defined one to
    // std::string.
    PropertyValue(const char* value) : storage(std::string(value)) {}
    PropertyValue(PropertyDate value) : storage(value) {}
    PropertyValue(PropertyData value) : storage(std::move(value)) {}
    PropertyValue(Array value) : storage(std::move(value)) {}
    PropertyValue(Dictionary value) : storage(std::move(value)) {}

    template <class T>
    const T* as() const {
        // There is no conversion between alternatives: an integer value gives null for
        // as<double>().
        return std::get_if<T>(&storage);
    }

    bool operator==(const PropertyValue&) const = default;
};

}  // namespace quillop
