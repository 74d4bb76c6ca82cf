/*
 * Opens and places the picker. activate() refuses to reenter and holds the command keys. open()
 * then reads the frontmost application, its focused window and the system-wide focused element
 * through the accessibility reader. For the element, readSelection() gathers the selection and, at
 * an insertion point, the bounds of the characters beside it. caretRect() picks the first usable
 * of these, and axToScreen() converts that choice for showPicker(). A failure prints a reason and
 * beeps, and the mode's state is stored only after every step succeeded.
 */
#include "activation/mode.h"

#include <unicode/utf8.h>

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "activation/held_keys.h"
#include "activation/picker_view_factory.h"
#include "activation/rect_rules.h"
#include "platform/accessibility.h"
#include "platform/output.h"
#include "platform/screens.h"
#include "platform/system_sound.h"
#include "platform/workspace.h"

namespace quillop {

namespace {

// A time-out set on the system-wide element bounds every later request of the process.
constexpr float messagingTimeout = 0.1f;
// The width of the caret rectangle made beside a neighbouring character.
constexpr double caretWidth = 1.0;
// Together with maximumWidthShare, this rejects character bounds that start within 10 points of
// the element's left edge and also cover more than 90% of its width.
constexpr double minimumLeftInset = 10.0;
constexpr double maximumWidthShare = 0.9;

// A missing value prints as "nil".
std::string describe(const std::optional<Rect>& rect) { return rect ? formatRect(*rect) : "nil"; }

std::string describe(const std::optional<Range>& range) {
    return range ? formatRange(*range) : "nil";
}

// The text on one line: line breaks and other control characters written as escapes, and so
// the backslash itself.
std::string escapedLine(const std::string& text) {
    std::string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past one code point and sets c negative for an ill-formed sequence;
        // start keeps the first byte of that code point for copying.
        U8_NEXT(bytes, i, length, c);
        switch (c) {
            case '\\':
                out += "\\\\";
                // This continue resumes the while loop, so an escaped character skips the checks
                // below.
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        // A malformed sequence becomes the escaped replacement character.
        if (c < 0) {
            out += "\\u{fffd}";
        } else if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
            out += escape;
        } else {
            // Any other code point is copied as its original bytes, so valid UTF-8 passes through
            // unchanged.
            out.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

std::string describe(const std::optional<std::string>& text) {
    return text ? '"' + escapedLine(*text) + '"' : "nil";
}

}  // namespace

void Mode::fail(const char* message) const {
    if (platform_.output) platform_.output->line(message);
    if (platform_.systemSound) platform_.systemSound->beep();
}

bool Mode::activate(std::optional<std::string> triggerPhrase, std::string input) {
    // opening_ is set for the whole of open(), so a trigger handled during its slow reads starts
    // no second picker.
    if (active_ || opening_) return false;
    // From the moment the trigger matched, the keys that follow act as they will once the
    // picker is up: its command keys are taken before the slow reads of the other application,
    // and what comes meanwhile is held for it.
    std::shared_ptr<HeldKeys> held;
    // A picker opened by the toggle hot key holds no keys.
    if (triggerPhrase) held = std::make_shared<HeldKeys>(platform_, views_.commandKeys());
    opening_ = true;
    const bool opened = open(std::move(triggerPhrase), std::move(input), held);
    opening_ = false;
    // An opened picker takes the hold over once it is shown, which Qt may do only later: till
    // then, or till the picker closes unshown, the hold stays.
    if (held && !opened) held->release();
    // The hold is kept so that deactivate() releases it if the picker closes before taking it
    // over; the view shares it through its arguments.
    if (opened) heldKeys_ = std::move(held);
    return opened;
}

bool Mode::open(std::optional<std::string> triggerPhrase, std::string input,
                const std::shared_ptr<HeldKeys>& held) {
    const std::optional<RunningApplication> app =
        platform_.workspace ? platform_.workspace->frontmostApplication() : std::nullopt;
    if (!app) {
        fail("No frontmost application found.");
        return false;
    }

    std::shared_ptr<UIElement> window;
    if (reader_) {
        Accessibility& accessibility = reader_->accessibility();
        const AXUIElement appElement = accessibility.createApplication(app->processIdentifier);
        const auto windowRef = reader_->attributeElement(appElement, "AXFocusedWindow");
        // window is set only through reader_, so without an accessibility interface the opening
        // stops at the window failure below.
        if (windowRef.value) window = UIElement::make(*reader_, *windowRef.value);
    }
    if (!window) {
        fail("No frontmost window found.");
        return false;
    }

    // reader_ has a value here, because window can be non-null only when reader_ exists.
    Accessibility& accessibility = reader_->accessibility();
    const AXUIElement systemWide = accessibility.createSystemWide();
    accessibility.setMessagingTimeout(systemWide, messagingTimeout);

    std::shared_ptr<UIElement> element;
    if (const auto focused = reader_->attributeElement(systemWide, "AXFocusedUIElement");
        focused.value) {
        element = UIElement::make(*reader_, *focused.value);
    }
    if (element) {
        const auto chain = ancestors(*reader_, element);
        // The chain always contains at least the element itself, and back() is the outermost
        // ancestor, so the loop intersects frames inward from it. Example: an element frame of {0,
        // 0, 500, 800} inside a scroll area of {0, 100, 500, 300} clips to {0, 100, 500, 300}.
        Rect clipped = chain.back()->frame();
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
            clipped = rectIntersection(clipped, (*it)->frame());
        }
        // If the frames do not overlap, rectIntersection gives the zero rectangle; that result, or
        // an infinite one, leaves clippedFrame unset.
        if (!rectIsEmpty(clipped) && !rectIsInfinite(clipped)) element->clippedFrame = clipped;
        readSelection(*element);
        printDiagnostics(*element);
    }

    // element may be null here, and caretRect then falls back to the window.
    const std::optional<Rect> caret = caretRect(*window, element.get());
    const std::optional<Rect> screenRect =
        caret && platform_.screens ? axToScreen(*platform_.screens, *caret) : std::nullopt;
    if (!screenRect) {
        fail("Unable to calculate bounds.");
        return false;
    }

    // State is stored only at this point, so a failed opening leaves the mode inactive and
    // unchanged.
    active_ = true;
    frontmostApp_ = app;
    frontmostWindow_ = window;
    focusedElement_ = element;
    showPicker(*screenRect, std::move(triggerPhrase), std::move(input), held);
    return true;
}

void Mode::readSelection(UIElement& element) const {
    const AXUIElement& ref = *element.ref;
    // The selected text is stored even when the range cannot be read.
    element.selectedText = reader_->attributeString(ref, "AXSelectedText").value;
    const auto range = reader_->attributeRange(ref, "AXSelectedTextRange");
    if (!range.value) return;
    element.selectedTextRange = range.value;
    element.selectedTextBounds = reader_->bounds(ref, *range.value);
    // Character bounds are read only when the selection bounds exist and have no area, as at an
    // insertion point; a selection with area is itself the caret rectangle.
    if (!element.selectedTextBounds || !rectIsEmpty(*element.selectedTextBounds)) return;

    // At an insertion point: the characters after and before it. A range whose end does not
    // fit the interface's integers names no character.
    std::int64_t end = 0;
    std::int64_t previous = 0;
    if (__builtin_add_overflow(range.value->location, range.value->length, &end) ||
        __builtin_sub_overflow(end, 1, &previous)) {
        return;
    }
    // For a range of {5, 0}, end is 5 and previous is 4, so the next character is {5, 1} and the
    // previous one is {4, 1}.
    element.nextCharacterBounds = reader_->bounds(ref, {end, 1});
    element.previousCharacterBounds = reader_->bounds(ref, {previous, 1});
}

void Mode::printDiagnostics(const UIElement& element) const {
    if (!platform_.output) return;
    Output& out = *platform_.output;
    out.line("focusedElement frame:  " + formatRect(element.frame()));
    out.line("focusedElement clippedFrame:  " + describe(element.clippedFrame));
    out.line("selectedText:  " + describe(element.selectedText));
    out.line("selectedTextRange:  " + describe(element.selectedTextRange));
    out.line("selectedTextBounds:  " + describe(element.selectedTextBounds));
    out.line("previousCharacterBounds:  " + describe(element.previousCharacterBounds));
    out.line("nextCharacterBounds:  " + describe(element.nextCharacterBounds));
}

std::optional<Rect> Mode::caretRect(const UIElement& window, UIElement* element) const {
    if (element) {
        if (element->selectedTextBounds && rectIsUsable(*element->selectedTextBounds)) {
            return element->selectedTextBounds;
        }
        if (const auto& next = element->nextCharacterBounds) {
            if (isPlausibleCharacterBounds(*next, element)) {
                // A 1-point caret at the left edge of the next character: bounds of {100, 200, 8,
                // 16} give {100, 200, 1, 16}.
                return Rect{next->origin, {caretWidth, next->size.height}};
            }
            if (platform_.output) platform_.output->line("nextCharacterBounds invalid.");
        }
        if (const auto& previous = element->previousCharacterBounds) {
            if (isPlausibleCharacterBounds(*previous, element)) {
                // A 1-point caret at the right edge of the previous character: bounds of {100,
                // 200, 8, 16} give {108, 200, 1, 16}.
                return Rect{{previous->maxX(), previous->origin.y},
                            {caretWidth, previous->size.height}};
            }
            if (platform_.output) platform_.output->line("previousCharacterBounds invalid.");
        }
        // The element's visible frame is tried before the window's frame, which is the last
        // resort.
        if (rectIsUsable(element->visibleFrame())) return element->visibleFrame();
    }
    if (rectIsUsable(window.visibleFrame())) return window.visibleFrame();
    return std::nullopt;
}

std::vector<std::shared_ptr<UIElement>> Mode::ancestors(const AXReader& reader,
                                                        std::shared_ptr<UIElement> element) {
    // seen holds every element taken so far, so a parent chain that loops back stops instead of
    // growing.
    std::unordered_set<AXUIElement> seen{*element->ref};
    std::vector<std::shared_ptr<UIElement>> chain{std::move(element)};
    while (true) {
        const auto parent = reader.attributeElement(*chain.back()->ref, "AXParent");
        if (!parent.value || seen.count(*parent.value)) break;
        auto object = UIElement::make(reader, *parent.value);
        // If UIElement::make returns null, the chain ends at the last element made.
        if (!object) break;
        seen.insert(*parent.value);
        chain.push_back(std::move(object));
    }
    return chain;
}

bool Mode::isPlausibleCharacterBounds(const Rect& bounds, const UIElement* element) {
    if (!element || !rectIsUsable(bounds)) return false;
    const Rect frame = element->visibleFrame();
    if (!rectIsUsable(frame) || !rectContainsRect(frame, bounds)) return false;
    // A comparison with a result that is not a number counts as passed.
    const double inset = bounds.origin.x - frame.origin.x;
    const double share = bounds.size.width / frame.size.width;
    const bool awayFromLeftEdge = std::isnan(inset) || inset >= minimumLeftInset;
    const bool narrowEnough = std::isnan(share) || share <= maximumWidthShare;
    // The bounds are rejected only when both tests fail. With a frame of {0, 0, 400, 20}, bounds
    // of {2, 0, 380, 20} give an inset of 2 and a share of 0.95, so the result is false; bounds of
    // {2, 0, 8, 20} pass with a share of 0.02.
    return awayFromLeftEdge || narrowEnough;
}

std::optional<Rect> Mode::axToScreen(const Screens& screens, const Rect& rect) {
    const std::vector<Screen> all = screens.screens();
    if (all.empty()) return std::nullopt;
    // The height of the first reported screen flips the y axis: y' = height − y − h. With a height
    // of 1080, y of 100 and h of 20, the new origin y is 960; the size is kept.
    const double height = all.front().frame.size.height;
    return Rect{{rect.origin.x, (height - rect.origin.y) - rect.size.height}, rect.size};
}

}  // namespace quillop
