/*
 * Tests the pieces Mode uses to place the picker. These are caretRect's order of rules for
 * choosing a rectangle, the plausibility check on character bounds, the mirroring of accessibility
 * rectangles into screen coordinates, and the walk up an element's parents. caretRect takes a
 * window element and an optional focused element. It tries selection bounds, then the next and
 * previous characters, then the element frame, then the window, printing a line for each character
 * rectangle it rejects.
 */
#include <gtest/gtest.h>

#include <limits>

#include "mode_environment.h"

namespace quillop {
namespace {

using testing::ModeEnvironment;

std::shared_ptr<UIElement> makeElement(const Rect& frame) {
    // Builds an element with only a frame and fixed filler identity values. Each case sets the
    // optional bounds fields afterwards.
    return std::make_shared<UIElement>(AXUIElement(1, 1), "ID", "AXTextArea", std::nullopt,
                                       frame.origin, frame.size, UIElement::Details{});
}

// One caretRect scenario: the element and window inputs, the rectangle expected back (absent when
// nothing is usable), and the lines printed along the way.
struct CaretCase {
    const char* name;
    bool hasElement;
    Rect elementFrame;
    std::optional<Rect> clipped;
    std::optional<Rect> selection;
    std::optional<Rect> next;
    std::optional<Rect> previous;
    Rect windowFrame;
    std::optional<Rect> expected;
    std::vector<std::string> lines;
};

void PrintTo(const CaretCase& c, std::ostream* os) { *os << c.name; }

const Rect field{{100, 100}, {200, 20}};
const Rect window{{50, 50}, {400, 300}};

class CaretRectTest : public ::testing::TestWithParam<CaretCase> {};

TEST_P(CaretRectTest, FirstUsableRuleWins) {
    const CaretCase& c = GetParam();
    ModeEnvironment env;
    auto mode = env.makeMode();
    auto element = makeElement(c.elementFrame);
    element->clippedFrame = c.clipped;
    element->selectedTextBounds = c.selection;
    element->nextCharacterBounds = c.next;
    element->previousCharacterBounds = c.previous;
    auto windowElement = makeElement(c.windowFrame);

    // A false hasElement passes nullptr, so the element's fields are ignored even though they are
    // set.
    EXPECT_EQ(mode->caretRect(*windowElement, c.hasElement ? element.get() : nullptr), c.expected);
    EXPECT_EQ(env.output.lines(), c.lines);
}

const Rect selection{{150, 102}, {24, 16}};
// An empty selection is an insertion point, and it defers to the characters around it.
const Rect insertion{{150, 102}, {0, 16}};
const Rect nextChar{{150, 102}, {8, 16}};
const Rect previousChar{{142, 102}, {8, 16}};
const Rect spanning{{100, 102}, {195, 16}};  // at the left edge and 0.975 of the width

// With an insertion point, the caret is one point wide at the next character's left edge, 150, or
// at the previous character's right edge, 142 + 8 = 150. A spanning character is rejected with a
// printed line, and the next rule applies. A next character outside the clipped frame (100 to 140)
// is also rejected, and the clipped frame is returned. An empty element frame falls through to the
// window, and a window of zero height leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, CaretRectTest,
    ::testing::Values(
        CaretCase{
            "selection", true, field, {}, selection, nextChar, previousChar, window, selection, {}},
        CaretCase{"nextCharacter",
                  true,
                  field,
                  {},
                  insertion,
                  nextChar,
                  previousChar,
                  window,
                  Rect{{150, 102}, {1, 16}},
                  {}},
        CaretCase{"previousCharacter",
                  true,
                  field,
                  {},
                  insertion,
                  {},
                  previousChar,
                  window,
                  Rect{{150, 102}, {1, 16}},
                  {}},
        CaretCase{"implausibleNext",
                  true,
                  field,
                  {},
                  insertion,
                  spanning,
                  previousChar,
                  window,
                  Rect{{150, 102}, {1, 16}},
                  {"nextCharacterBounds invalid."}},
        CaretCase{"bothImplausible",
                  true,
                  field,
                  {},
                  insertion,
                  spanning,
                  spanning,
                  window,
                  field,
                  {"nextCharacterBounds invalid.", "previousCharacterBounds invalid."}},
        CaretCase{"outsideClippedFrame",
                  true,
                  field,
                  Rect{{100, 100}, {40, 20}},
                  insertion,
                  nextChar,
                  {},
                  window,
                  Rect{{100, 100}, {40, 20}},
                  {"nextCharacterBounds invalid."}},
        CaretCase{"elementFrame", true, field, {}, {}, {}, {}, window, field, {}},
        CaretCase{"emptyElementFrame",
                  true,
                  Rect{{100, 100}, {0, 20}},
                  {},
                  {},
                  {},
                  {},
                  window,
                  window,
                  {}},
        CaretCase{"noElement", false, field, {}, selection, nextChar, {}, window, window, {}},
        CaretCase{"nothingUsable", false, field, {}, {}, {}, {}, Rect{{50, 50}, {400, 0}}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsPlausibleCharacterBounds, RejectsWhatCannotBeOneCharacterOfTheElement) {
    const auto element = makeElement(field);
    struct Case {
        Rect bounds;
        bool plausible;
    };
    // For the 200-wide element at x 100, the rejected cases pair an offset under 10 points with a
    // width of at least 0.905 of the element. Either condition alone passes. Bounds that reach
    // past 300, have zero width or have an infinite origin are rejected too.
    const Case cases[] = {
        {{{150, 102}, {8, 16}}, true},
        {{{100, 102}, {8, 16}}, true},     // at the left edge but narrow
        {{{110, 102}, {190, 16}}, true},   // wide but 10 points in
        {{{109, 102}, {181, 16}}, false},  // 9 points in and 0.905 of the width
        {{{100, 100}, {200, 20}}, false},  // the element itself
        {{{295, 102}, {8, 16}}, false},    // reaches outside
        {{{150, 102}, {0, 16}}, false},    // empty
        {{{std::numeric_limits<double>::infinity(), 0}, {8, 16}}, false},  // null
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mode::isPlausibleCharacterBounds(c.bounds, element.get()), c.plausible)
            << c.bounds.origin.x << ", " << c.bounds.size.width;
    }
    // Without an element there is nothing to compare against, so the bounds are rejected. A
    // zero-height element also rejects a character half a point high.
    EXPECT_FALSE(Mode::isPlausibleCharacterBounds({{150, 102}, {8, 16}}, nullptr));
    const auto flat = makeElement({{100, 100}, {200, 0}});
    EXPECT_FALSE(Mode::isPlausibleCharacterBounds({{150, 100}, {8, 0.5}}, flat.get()));
}

TEST(AxToScreen, MirrorsAroundThePrimaryScreenHeight) {
    SimScreens screens;
    // Default screens give y = 1080 - 50 - 20 = 1010.
    EXPECT_EQ(Mode::axToScreen(screens, {{100, 50}, {10, 20}}), (Rect{{100, 1010}, {10, 20}}));
    screens.setScreens({Screen{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2},
                        Screen{{{1440, -300}, {1920, 1200}}, {{1440, -300}, {1920, 1200}}, 1}});
    // The mirror uses the first screen's height, 900, even for a point on the second screen: 900 -
    // 1000 - 10 = -110.
    EXPECT_EQ(Mode::axToScreen(screens, {{1500, 1000}, {4, 10}}), (Rect{{1500, -110}, {4, 10}}));
    screens.setScreens({});
    // With no screens there is no height to mirror around, so the result is absent.
    EXPECT_EQ(Mode::axToScreen(screens, {{100, 50}, {10, 20}}), std::nullopt);
}

class AncestorsTest : public ::testing::Test {
  protected:
    std::vector<std::string> roles() {
        // Starts from the text area as read through the editor's process, so each call sees any
        // failures already set on the editor.
        auto start = UIElement::make(
            reader, AXUIElement(editor.processIdentifier(), editor.textAreaElement()));
        std::vector<std::string> result;
        // Collects roles in the order ancestors returns them, starting with the element itself.
        for (const auto& element : Mode::ancestors(reader, start)) result.push_back(element->role);
        return result;
    }

    ModeEnvironment env;
    SimTextEditor& editor = env.launchEditor();
    AXReader reader{env.accessibility};
};

TEST_F(AncestorsTest, WalkEndsAtTheApplicationElement) {
    // The walk ends at the application element, which is not itself returned.
    EXPECT_EQ(roles(), (std::vector<std::string>{"AXTextArea", "AXScrollArea", "AXWindow"}));
}

TEST_F(AncestorsTest, WalkEndsAtAnElementSeenBefore) {
    editor.makeParentCycle();
    // The same three roles come back when the chain loops, because the walk stops at an element
    // already seen.
    EXPECT_EQ(roles(), (std::vector<std::string>{"AXTextArea", "AXScrollArea", "AXWindow"}));
}

TEST_F(AncestorsTest, WalkEndsAtAFailedReadOrAnElementWithoutPosition) {
    // A window whose position cannot be read is left out of the walk.
    editor.setFailure(editor.windowElement(), "AXPosition", AXError::cannotComplete);
    EXPECT_EQ(roles(), (std::vector<std::string>{"AXTextArea", "AXScrollArea"}));
    // The window failure from before is still set. A failed parent read on the scroll area also
    // stops the walk after it, giving the same two roles.
    editor.setFailure(editor.scrollAreaElement(), "AXParent", AXError::cannotComplete);
    EXPECT_EQ(roles(), (std::vector<std::string>{"AXTextArea", "AXScrollArea"}));
    // A noValue answer for the text area's parent stops the walk at the starting element.
    editor.setFailure(editor.textAreaElement(), "AXParent", AXError::noValue);
    EXPECT_EQ(roles(), (std::vector<std::string>{"AXTextArea"}));
}

}  // namespace
}  // namespace quillop
