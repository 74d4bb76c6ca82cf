#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax_value.h"

namespace quillop {

// The accessibility interface through which Quillop reads and writes other applications'
// elements. Every request is synchronous and waits at most the messaging time-out for the other
// process; a request that times out fails with `AXError::cannotComplete`. Main thread only.
class Accessibility {
  public:
    virtual ~Accessibility() = default;

    // Whether this process may use the interface. With `prompt`, an untrusted process also asks
    // the user (the system's prompt, shown at most once per call); the answer is still the
    // current state.
    virtual bool isProcessTrusted(bool prompt) = 0;

    // The application element of process `pid`; any pid gives a reference, requests on one with
    // no such process fail with `invalidUIElement`.
    virtual AXUIElement createApplication(std::int32_t pid) = 0;
    // The system-wide element, whose "AXFocusedUIElement" is the focused element of the focused
    // application.
    virtual AXUIElement createSystemWide() = 0;

    struct CopyResult {
        AXError error = AXError::success;
        std::optional<AXObject> value;  // no value on failure
    };
    // The value of `attribute` of `element`.
    virtual CopyResult copyAttributeValue(const AXUIElement& element,
                                          const std::string& attribute) = 0;

    struct MultipleResult {
        AXError error = AXError::success;
        std::optional<AXObject::List> values;  // one per name, in order; no value on failure
    };
    // The values of `attributes` in one request. With `stopOnError` false (the interface's
    // options 0), an attribute that fails comes back in its place as a boxed error
    // (AXValueType::error); with it true, the first failure fails the whole request.
    virtual MultipleResult copyMultipleAttributeValues(const AXUIElement& element,
                                                       const std::vector<std::string>& attributes,
                                                       bool stopOnError) = 0;

    // The value of the parameterised `attribute` ("AXBoundsForRange") for `parameter`.
    virtual CopyResult copyParameterizedAttributeValue(const AXUIElement& element,
                                                       const std::string& attribute,
                                                       const AXObject& parameter) = 0;

    // Sets `attribute` of `element` to `value`; the interface's error code.
    virtual AXError setAttributeValue(const AXUIElement& element, const std::string& attribute,
                                      const AXObject& value) = 0;

    // Sets the messaging time-out in seconds: on the system-wide element for every request of
    // this process, on an application element for the requests to that application (which then
    // take precedence). Zero restores the default. `illegalArgument` for a negative time-out.
    virtual AXError setMessagingTimeout(const AXUIElement& element, float seconds) = 0;
};

}  // namespace quillop
