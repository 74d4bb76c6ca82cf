#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/run_loop.h"

namespace quillop {

class SimApplication;
class SimDesktop;

// The accessibility tree of one simulated application, and how the application answers requests
// on it. Element 0 is the application element; the others are added by the application. An
// application class derives from this to be accessible; SimAccessibility gives a plain one (an
// application element with a role and a title) to any other simulated application.
class SimAccessible {
  public:
    using Handle = std::uint64_t;
    static constexpr Handle applicationElement = 0;

    // A computed answer: an object, or an error code.
    struct Answer {
        Answer(AXObject object) : value(std::move(object)) {}
        Answer(AXError code) : error(code) {}
        std::optional<AXObject> value;
        AXError error = AXError::success;
    };
    using Getter = std::function<Answer()>;
    using ParameterizedGetter = std::function<Answer(const AXObject& parameter)>;

    // How the application treats writes of "AXManualAccessibility": until it answers, every
    // request on its application element fails with `cannotComplete` after the full time-out.
    struct ManualAccessibility {
        enum class Kind {
            answers,             // answers at once (the default)
            answersFromAttempt,  // answers from the `attempt`-th write on
            neverAnswers,        // never answers
            fails,               // answers every write and request on the application element
                                 // with `error`
        };
        Kind kind = Kind::answers;
        int attempt = 1;
        AXError error = AXError::failure;
    };

    SimAccessible();
    virtual ~SimAccessible() = default;

    // Adds an element whose "AXParent" is `parent` (none for a top element); returns its handle.
    Handle addElement(std::optional<Handle> parent);
    // Removes the element; requests on references to it then fail with `invalidUIElement`.
    void removeElement(Handle element);
    // Changes "AXParent"; any element may be given, a cycle included.
    void setParent(Handle element, std::optional<Handle> parent);

    // Gives `attribute` a fixed value; AXObject values that name an element of this application
    // are made with element(handle).
    void setValue(Handle element, const std::string& attribute, AXObject value);
    // Gives `attribute` a value computed at each request.
    void setGetter(Handle element, const std::string& attribute, Getter getter);
    // Lets `attribute` be written; `setter` answers the write.
    void setSetter(Handle element, const std::string& attribute,
                   std::function<AXError(const AXObject&)> setter);
    void setParameterized(Handle element, const std::string& attribute, ParameterizedGetter getter);
    void removeAttribute(Handle element, const std::string& attribute);
    // Makes every request for `attribute` (plain or parameterised) fail with `error`, whatever
    // its value; `AXError::success` undoes it.
    void setFailure(Handle element, const std::string& attribute, AXError error);

    // An element value of this application, for setValue().
    AXObject element(Handle handle) const;

    // Seconds the application takes to answer each request; a request whose answer would come
    // after the messaging time-out fails with `cannotComplete`.
    void setResponseDelay(Seconds delay) { responseDelay_ = delay; }
    Seconds responseDelay() const { return responseDelay_; }

    void setManualAccessibility(ManualAccessibility behaviour) { manual_ = behaviour; }
    // The writes of "AXManualAccessibility" received, answered or not.
    int manualAccessibilityWrites() const { return manualWrites_; }
    // The value last written to "AXManualAccessibility" while the application answered.
    const std::optional<AXObject>& manualAccessibilityValue() const { return manualValue_; }

    // Requests, called by SimAccessibility with the application's process identifier. `answered`
    // is set to false when the application did not answer at all (a request that waits the full
    // time-out).
    struct Request {
        std::int32_t pid = 0;
        bool answered = true;
    };
    Accessibility::CopyResult copy(Request& request, Handle element, const std::string& name);
    Accessibility::CopyResult copyParameterized(Request& request, Handle element,
                                                const std::string& name, const AXObject& parameter);
    AXError set(Request& request, Handle element, const std::string& name, const AXObject& value);
    // Whether the element exists.
    bool contains(Handle element) const { return elements_.count(element) > 0; }

  private:
    struct Attribute {
        std::optional<AXObject> value;
        Getter getter;
        std::function<AXError(const AXObject&)> setter;
        ParameterizedGetter parameterized;
        AXError failure = AXError::success;
    };
    struct Element {
        std::optional<Handle> parent;
        std::map<std::string, Attribute> attributes;
    };

    // Before the application answers "AXManualAccessibility", its application element is mute.
    bool applicationElementMute() const;
    std::optional<AXError> applicationElementFailure() const;
    // Puts the requesting process's identifier into element values of this application.
    AXObject resolve(const AXObject& value, std::int32_t pid) const;
    Attribute* find(Handle element, const std::string& name);

    std::map<Handle, Element> elements_;
    Handle nextHandle_ = 1;
    Seconds responseDelay_ = 0;
    ManualAccessibility manual_;
    int manualWrites_ = 0;
    std::optional<AXObject> manualValue_;
};

// The accessibility interface of the simulated desktop: requests go to the simulated
// applications' trees, the system-wide focused element is the frontmost application's, and
// each request counts against the messaging time-out on the virtual clock of waits.
class SimAccessibility final : public Accessibility {
  public:
    // The interface's default messaging time-out.
    static constexpr Seconds defaultTimeout = 6.0;

    explicit SimAccessibility(SimDesktop& desktop);
    ~SimAccessibility() override;

    // The tree of `app`: its own when it is accessible, else a plain one made on first use.
    SimAccessible& accessible(SimApplication& app);

    // The user's permission for Quillop; starts granted.
    void setTrusted(bool trusted) { trusted_ = trusted; }
    // Times the system's prompt was shown.
    int promptCount() const { return promptCount_; }

    // Called with the seconds each request keeps Quillop waiting, on the main thread, which is
    // busy meanwhile.
    void setWaitHandler(std::function<void(Seconds)> handler) { waitHandler_ = std::move(handler); }

    // Requests made so far, and the seconds Quillop spent waiting for their answers.
    int requestCount() const { return requestCount_; }
    Seconds secondsWaited() const { return secondsWaited_; }
    // The time-out that applies to requests to process `pid`.
    Seconds timeoutFor(std::int32_t pid) const;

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

  private:
    static constexpr std::uint64_t systemWideHandle = ~std::uint64_t{0};

    // Runs `body` against the tree of the element's application, with the time-out rule; the
    // system-wide element is answered by the frontmost application.
    template <class Result, class Body>
    Result request(const AXUIElement& element, Result failure, Body body);
    bool isSystemWide(const AXUIElement& element) const;
    void wait(Seconds seconds);

    SimDesktop& desktop_;
    std::map<const SimApplication*, std::unique_ptr<SimAccessible>> plainTrees_;
    bool trusted_ = true;
    int promptCount_ = 0;
    int requestCount_ = 0;
    Seconds secondsWaited_ = 0;
    std::optional<Seconds> globalTimeout_;
    std::map<std::int32_t, Seconds> applicationTimeouts_;
    std::function<void(Seconds)> waitHandler_;
};

}  // namespace quillop
