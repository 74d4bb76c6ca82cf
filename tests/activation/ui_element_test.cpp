/*
 * Checks that UIElement::make builds an element snapshot from a single accessibility request
 * against the simulated editor desktop. It returns no object when role or frame is missing or has
 * the wrong type, but only drops the subrole when that is missing or not text. Other tests check
 * debugDescription and the number formatting on hand-built elements. The fixture also inherits
 * SimEditorDesktop, so the reader and the tests share one simulated accessibility object.
 */
#include "activation/ui_element.h"

#include <gtest/gtest.h>

#include <regex>

#include "../platform/sim/sim_editor_desktop.h"

namespace quillop {
namespace {

class UIElementTest : public ::testing::Test, protected testing::SimEditorDesktop {
  protected:
    // Built on the desktop's own accessibility object, so requestCount on that object counts
    // exactly the queries this reader makes.
    AXReader reader{accessibility};
};

TEST_F(UIElementTest, IsBuiltFromOneRequestWithRoleFrameAndSubrole) {
    // Comparing the count before and after shows that role, subrole and frame all come back from
    // one batched request, not one request per attribute.
    const int before = accessibility.requestCount();
    const auto window = UIElement::make(reader, element(editor.windowElement()));
    EXPECT_EQ(accessibility.requestCount(), before + 1);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ref, element(editor.windowElement()));
    EXPECT_EQ(window->role, "AXWindow");
    EXPECT_EQ(window->subrole, "AXStandardWindow");
    EXPECT_EQ(window->frame(), (Rect{{200, 150}, {800, 600}}));
    // With no clipped frame set, visibleFrame falls back to the full frame; once clippedFrame is
    // assigned below, it is returned instead.
    EXPECT_EQ(window->visibleFrame(), window->frame());
    // The id is an uppercase UUID-shaped string, and each make call gives a fresh one even for the
    // same element.
    EXPECT_TRUE(std::regex_match(
        window->id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_FALSE(window->title);
    EXPECT_FALSE(window->selectedTextBounds);

    window->clippedFrame = Rect{{210, 160}, {10, 10}};
    EXPECT_EQ(window->visibleFrame(), (Rect{{210, 160}, {10, 10}}));

    const auto again = UIElement::make(reader, element(editor.windowElement()));
    EXPECT_NE(again->id, window->id);
}

TEST_F(UIElementTest, MissingRoleOrFrameGivesNoObjectAndMissingSubroleNone) {
    const auto text = UIElement::make(reader, element(editor.textAreaElement()));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->subrole);

    // The application element gives no object, so in the simulation it lacks a role or a frame.
    EXPECT_FALSE(UIElement::make(reader, element(SimAccessible::applicationElement)));

    // A Size where a position point belongs makes the frame unreadable: a wrongly typed attribute
    // counts as missing and make fails.
    editor.setValue(editor.scrollAreaElement(), "AXPosition", AXValue::create(Size{1, 1}));
    EXPECT_FALSE(UIElement::make(reader, element(editor.scrollAreaElement())));
    editor.setValue(editor.windowElement(), "AXRole", 3.0);
    EXPECT_FALSE(UIElement::make(reader, element(editor.windowElement())));
    // A numeric subrole is treated like an absent one, and the element is still built.
    editor.setValue(editor.textAreaElement(), "AXSubrole", 1.0);
    const auto withNumberSubrole = UIElement::make(reader, element(editor.textAreaElement()));
    ASSERT_TRUE(withNumberSubrole);
    EXPECT_FALSE(withNumberSubrole->subrole);
}

// Fields print in a fixed order, with <nil> for each absent optional; an empty vector prints as
// [], so absent and empty lists stay distinct.
TEST(UIElementDescription, NamesEveryFieldAndNilForAbsentOnes) {
    UIElement plain(AXUIElement(1, 2), "ID-1", "AXTextArea", std::nullopt, {100, 240.5}, {320, 22},
                    {});
    EXPECT_EQ(plain.debugDescription(),
              "id=ID-1, role=AXTextArea, subrole=<nil>, frame=(100.0, 240.5, 320.0, 22.0), "
              "title=<nil>, description=<nil>, value=<nil>, attributes=<nil>, actions=<nil>");

    UIElement::Details details;
    details.title = "Note";
    details.description = "body";
    details.value = "text";
    details.attributes = std::vector<std::string>{"AXRole", "AXValue"};
    details.actions = std::vector<std::string>{};
    // Very small and very large coordinates switch to exponent form: 1e-5 prints as 1e-05 and 1e16
    // as 1e+16, while 3 prints as 3.0.
    UIElement full(AXUIElement(1, 2), "ID-2", "AXTextField", "AXSearchField", {-0.25, 1e-5},
                   {1e16, 3}, details);
    EXPECT_EQ(full.debugDescription(),
              "id=ID-2, role=AXTextField, subrole=AXSearchField, "
              "frame=(-0.25, 1e-05, 1e+16, 3.0), title=Note, description=body, value=text, "
              "attributes=[\"AXRole\", \"AXValue\"], actions=[]");
}

// formatNumber gives the shortest decimal that reads back exactly, with at least one fraction
// digit; 1e15 is still written out in full.
TEST(FormatNumber, ShortestDecimalWithAFractionDigit) {
    const std::pair<double, const char*> cases[] = {
        {0, "0.0"},
        {100, "100.0"},
        {240.5, "240.5"},
        {0.1, "0.1"},
        {-3, "-3.0"},
        {1010, "1010.0"},
        {0.0001, "0.0001"},
        {1e15, "1000000000000000.0"},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(formatNumber(number), text) << number;
    EXPECT_EQ(formatRange({5, 0}), "(5, 0)");
}

}  // namespace
}  // namespace quillop
