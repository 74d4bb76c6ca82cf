#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/accessibility.h"
#include "platform/x11/atspi_answers.h"

struct _AtspiAccessible;
struct _AtspiEventListener;

namespace quillop {

// The accessibility interface over AT-SPI (libatspi). Element references name AT-SPI objects in
// a table of this object; an application element is named by its process and found on the
// registry at each request, so it can be made before the application has registered.
// Attributes map to AT-SPI as Quillop reads them: roles to their nearest "AX" role, extents in
// screen coordinates, text offsets in UTF-16 units whatever the toolkit counts. The
// manual-accessibility switch is the session's AT-SPI switch (org.a11y.Status IsEnabled, which
// Qt, GTK 4 and Chromium watch); setting it succeeds once the application is on the registry.
// The process is trusted while that switch is on.
class AtspiAccessibility final : public Accessibility {
  public:
    // `frontmostPid` gives the process that receives the keys, whose focus the system-wide
    // element reports; `inputCount` changes whenever new input has been read (see AtspiAnswers).
    AtspiAccessibility(std::function<std::optional<std::int32_t>()> frontmostPid,
                       std::function<std::uint64_t()> inputCount);
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    bool isProcessTrusted(bool prompt) override;
    AXUIElement createApplication(std::int32_t pid) override;
    AXUIElement createSystemWide() override;
    CopyResult copyAttributeValue(const AXUIElement& element,
                                  const std::string& attribute) override;
    MultipleResult copyMultipleAttributeValues(const AXUIElement& element,
                                               const std::vector<std::string>& attributes,
                                               bool stopOnError) override;
    CopyResult copyParameterizedAttributeValue(const AXUIElement& element,
                                               const std::string& attribute,
                                               const AXObject& parameter) override;
    AXError setAttributeValue(const AXUIElement& element, const std::string& attribute,
                              const AXObject& value) override;
    AXError setMessagingTimeout(const AXUIElement& element, float seconds) override;

    // Whether the session's AT-SPI switch is on; no value when the bus cannot be asked.
    static std::optional<bool> busEnabled();
    // Switches it on or off, waiting for the bus's reply; false when that failed.
    static bool setBusEnabled(bool enabled);

  private:
    struct Resolved {
        _AtspiAccessible* object = nullptr;  // borrowed from the table or the application cache
        std::int32_t pid = 0;
        bool application = false;
    };
    std::optional<Resolved> resolve(const AXUIElement& element);
    _AtspiAccessible* findApplication(std::int32_t pid);
    AXUIElement reference(_AtspiAccessible* object, std::int32_t pid);
    _AtspiAccessible* focusedElement(std::int32_t pid);
    // The application's active window, else its first showing one; null for none. `answered`
    // turns false when a read of its windows went unanswered (an application busy past the
    // messaging time-out): a null then says nothing about its windows.
    _AtspiAccessible* focusedWindow(_AtspiAccessible* application, bool& answered);
    void applyTimeout(std::int32_t pid);
    // An answer of the application: `value` holds only on success.
    template <class T>
    struct Answer {
        AXError error = AXError::success;
        T value{};
    };
    struct Roles {
        const char* role = nullptr;
        const char* subrole = nullptr;  // null for none
    };
    Answer<Roles> rolesOf(_AtspiAccessible* object);
    // The extents in screen coordinates; cannotComplete while they stay unknown.
    Answer<Rect> frameOf(_AtspiAccessible* object);
    static CopyResult roleAttribute(const Answer<Roles>& roles, const std::string& attribute);
    static CopyResult frameAttribute(const Answer<Rect>& frame, const std::string& attribute);
    CopyResult elementAttribute(const Resolved& element, const std::string& attribute);
    CopyResult applicationAttribute(const Resolved& element, const std::string& attribute);
    CopyResult boundsForRange(const Resolved& element, Range range);
    bool countsUtf16(std::int32_t pid);
    void focusChanged(_AtspiAccessible* source, bool focused);
    bool hasState(_AtspiAccessible* object, int state);

    std::function<std::optional<std::int32_t>()> frontmostPid_;
    AtspiAnswers answers_;
    std::unordered_map<std::uint64_t, std::pair<_AtspiAccessible*, std::int32_t>> objects_;
    std::unordered_map<_AtspiAccessible*, std::uint64_t> handles_;
    std::unordered_map<std::int32_t, _AtspiAccessible*> applications_;
    std::unordered_map<std::int32_t, bool> utf16Toolkits_;
    std::uint64_t nextHandle_ = 2;
    std::optional<int> globalTimeoutMs_;
    std::map<std::int32_t, int> applicationTimeoutsMs_;
    int appliedTimeoutMs_ = -1;
    _AtspiAccessible* focus_ = nullptr;
    std::int32_t focusPid_ = 0;
    _AtspiEventListener* listener_ = nullptr;
};

}  // namespace quillop
