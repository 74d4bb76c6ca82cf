#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/geometry.h"

namespace quillop {

// Error codes of the accessibility interface, with the interface's own values.
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,  // also what a request that timed out reports
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// A range of text in the interface's units (UTF-16 code units).
struct Range {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const Range&) const = default;
};

// Type codes of boxed values, the interface's own.
enum class AXValueType : std::int32_t {
    illegal = 0,
    point = 1,
    size = 2,
    rect = 3,
    range = 4,
    error = 5,
};

// A value boxed by the interface: a point, size, rectangle, range or error code with its type
// code. A box may carry a type code it cannot be unpacked as (`illegal`, or a code unknown here).
class AXValue {
  public:
    static AXValue create(Point point) { return AXValue(AXValueType::point, point); }
    static AXValue create(Size size) { return AXValue(AXValueType::size, size); }
    static AXValue create(Rect rect) { return AXValue(AXValueType::rect, rect); }
    static AXValue create(Range range) { return AXValue(AXValueType::range, range); }
    static AXValue create(AXError error) { return AXValue(AXValueType::error, error); }
    // A box with a type code and no payload.
    static AXValue withTypeCode(std::int32_t code) {
        return AXValue(static_cast<AXValueType>(code), std::monostate{});
    }

    AXValueType type() const { return type_; }

    // Unpacks the box into `out`; false, leaving `out` alone, when the box holds no such value.
    template <class T>
    bool getValue(T& out) const {
        const T* value = std::get_if<T>(&payload_);
        if (!value) return false;
        out = *value;
        return true;
    }

    bool operator==(const AXValue&) const = default;

  private:
    using Payload = std::variant<std::monostate, Point, Size, Rect, Range, AXError>;
    AXValue(AXValueType type, Payload payload) : type_(type), payload_(payload) {}

    AXValueType type_;
    Payload payload_;
};

// A reference to an accessibility element: an application's element, one of its user-interface
// elements, or the system-wide element. It stays a valid reference after the element has gone;
// requests on it then fail with `invalidUIElement`. Two references are equal when they name the
// same element.
class AXUIElement {
  public:
    // `handle` is the backend's name for the element within process `pid`.
    AXUIElement(std::int32_t pid, std::uint64_t handle) : pid_(pid), handle_(handle) {}

    std::int32_t pid() const { return pid_; }
    std::uint64_t handle() const { return handle_; }

    bool operator==(const AXUIElement&) const = default;

  private:
    std::int32_t pid_;
    std::uint64_t handle_;
};

// An object the interface hands out or takes: an element, a boxed value, a string, a Boolean, a
// number or a list of such objects.
struct AXObject {
    using List = std::vector<AXObject>;
    using Storage = std::variant<AXUIElement, AXValue, std::string, bool, double, List>;

    AXObject(AXUIElement element) : value(element) {}
    AXObject(AXValue box) : value(box) {}
    AXObject(std::string text) : value(std::move(text)) {}
    AXObject(const char* text) : value(std::string(text)) {}
    AXObject(bool flag) : value(flag) {}
    AXObject(double number) : value(number) {}
    AXObject(List list) : value(std::move(list)) {}

    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&value);
    }

    bool operator==(const AXObject&) const = default;

    Storage value;
};

}  // namespace quillop

template <>
struct std::hash<quillop::AXUIElement> {
    std::size_t operator()(const quillop::AXUIElement& element) const noexcept {
        return std::hash<std::uint64_t>()(element.handle()) * 31 +
               std::hash<std::int32_t>()(element.pid());
    }
};
