/*
 * Checks the conversion between boxed accessibility values and the plain point, size, rect, range
 * and error types. It also checks `AXReader`'s typed reads against a simulated editor desktop,
 * which supplies the accessibility service, the editor and its text area. A read result keeps its
 * error and its optional value apart. A value of another type is a success without a value, and a
 * failed read carries the interface error.
 */
#include "activation/ax_reader.h"

#include <gtest/gtest.h>

#include "../platform/sim/sim_editor_desktop.h"

namespace quillop {
namespace {

TEST(ConvertFromAXValue, UnpacksBoxesByTheirTypeCodeAndPassesOtherObjectsThrough) {
    const AXUIElement element(7, 3);
    // An element is not a box and comes back unchanged as the element alternative.
    EXPECT_EQ(std::get<AXUIElement>(convertFromAXValue(element)), element);
    EXPECT_EQ(std::get<Point>(convertFromAXValue(AXValue::create(Point{1, 2}))), (Point{1, 2}));
    EXPECT_EQ(std::get<Size>(convertFromAXValue(AXValue::create(Size{3, 4}))), (Size{3, 4}));
    EXPECT_EQ(std::get<Rect>(convertFromAXValue(AXValue::create(Rect{{1, 2}, {3, 4}}))),
              (Rect{{1, 2}, {3, 4}}));
    EXPECT_EQ(std::get<Range>(convertFromAXValue(AXValue::create(Range{5, 6}))), (Range{5, 6}));
    // A boxed error comes back as the error alternative, not as an object.
    EXPECT_EQ(std::get<AXError>(convertFromAXValue(AXValue::create(AXError::noValue))),
              AXError::noValue);

    // A box of another type code is the object itself; so are strings, numbers and lists.
    for (const AXObject& object :
         {AXObject(AXValue::withTypeCode(0)), AXObject(AXValue::withTypeCode(9)),
          AXObject("AXTextArea"), AXObject(2.5), AXObject(true),
          AXObject(AXObject::List{AXObject("a")})}) {
        // Each of these comes back as the object alternative, equal to what went in.
        EXPECT_EQ(std::get<AXObject>(convertFromAXValue(object)), object);
    }
}

TEST(ConvertToAXValue, BoxesGeometryAndRangesAndKeepsOtherValues) {
    struct Case {
        AXPlainValue value;
        AXValueType type;
    };
    // Each plain value must be boxed with its own type code and unbox back to an equal value.
    const Case boxes[] = {{Range{1, 2}, AXValueType::range},
                          {Point{1, 2}, AXValueType::point},
                          {Rect{{1, 2}, {3, 4}}, AXValueType::rect},
                          {Size{3, 4}, AXValueType::size}};
    for (const Case& c : boxes) {
        const AXObject object = convertToAXValue(c.value);
        ASSERT_NE(object.getIf<AXValue>(), nullptr);
        EXPECT_EQ(object.getIf<AXValue>()->type(), c.type);
        EXPECT_EQ(convertFromAXValue(object), c.value);
    }
    // Values that are not geometry or ranges come back unchanged.
    EXPECT_EQ(convertToAXValue(AXObject(true)), AXObject(true));
    EXPECT_EQ(convertToAXValue(AXObject("text")), AXObject("text"));
}

// The reader is a member of the derived fixture, so it is built after the simulated desktop whose
// `accessibility` it is given.
class AXReaderTest : public ::testing::Test, protected testing::SimEditorDesktop {
  protected:
    AXUIElement text() const { return textArea(); }

    AXReader reader{accessibility};
};

TEST_F(AXReaderTest, TypedReadsSucceedWithoutValueForAnotherType) {
    editor.setText("hello");
    // On "hello", location 1 and length 3 select "ell".
    editor.setSelection({1, 3});

    const auto range = reader.attributeRange(text(), "AXSelectedTextRange");
    EXPECT_TRUE(range.succeeded());
    EXPECT_EQ(range.value, (Range{1, 3}));
    EXPECT_EQ(reader.attributeString(text(), "AXSelectedText").value, "ell");

    // A range is not a string, a string not an element: success, but no value.
    const auto notText = reader.attributeString(text(), "AXSelectedTextRange");
    EXPECT_TRUE(notText.succeeded());
    EXPECT_FALSE(notText.value);
    const auto notElement = reader.attributeElement(text(), "AXRole");
    EXPECT_TRUE(notElement.succeeded());
    EXPECT_FALSE(notElement.value);

    const auto parent = reader.attributeElement(text(), "AXParent");
    // The text area's parent is the scroll area element in the editor's own process.
    EXPECT_EQ(parent.value, AXUIElement(editor.processIdentifier(), editor.scrollAreaElement()));
}

TEST_F(AXReaderTest, FailedReadsCarryTheInterfaceErrorCode) {
    // An attribute the element lacks fails with `attributeUnsupported` and gives no value.
    const auto missing = reader.attributeString(text(), "AXPlaceholderValue");
    EXPECT_FALSE(missing.succeeded());
    EXPECT_EQ(missing.error, AXError::attributeUnsupported);
    EXPECT_FALSE(missing.value);

    editor.setWindowUnreadable(AXError::cannotComplete);
    // An error set on the editor's window reaches the caller unchanged through the application
    // element.
    const auto window = reader.attributeElement(
        accessibility.createApplication(editor.processIdentifier()), "AXFocusedWindow");
    EXPECT_EQ(window.error, AXError::cannotComplete);
}

TEST_F(AXReaderTest, MultipleAttributesConvertEachValueInOrder) {
    // Values come back in the order asked. An unsupported attribute fills its own slot with an
    // error rather than failing the whole read.
    const auto values =
        reader.multipleAttributes(text(), {"AXRole", "AXPosition", "AXSize", "AXSubrole"});
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 4u);
    EXPECT_EQ(std::get<AXObject>((*values)[0]), AXObject("AXTextArea"));
    EXPECT_EQ(std::get<Point>((*values)[1]), (Point{200, 178}));
    EXPECT_EQ(std::get<Size>((*values)[2]), (Size{785, 572}));
    EXPECT_EQ(std::get<AXError>((*values)[3]), AXError::attributeUnsupported);

    // A one-second response delay against a 0.1-second messaging timeout on the system-wide
    // element makes the whole read fail.
    editor.setResponseDelay(1);
    accessibility.setMessagingTimeout(accessibility.createSystemWide(), 0.1f);
    EXPECT_FALSE(reader.multipleAttributes(text(), {"AXRole"}));
}

TEST_F(AXReaderTest, BoundsGivesARectangleOnlyForAnAnswerThatIsOne) {
    editor.setText("ab");
    // On "ab", range {0, 1} is the first character; {2, 1} starts at the end of the text and {-1,
    // 1} before its start.
    EXPECT_EQ(reader.bounds(text(), {0, 1}), (Rect{{205, 182}, {8, 17}}));
    EXPECT_FALSE(reader.bounds(text(), {2, 1}));   // past the end
    EXPECT_FALSE(reader.bounds(text(), {-1, 1}));  // before the start

    // The replaced answer is a boxed size, not a rectangle, so `bounds` gives nothing even though
    // the read succeeds.
    editor.setParameterized(editor.textAreaElement(), "AXBoundsForRange", [](const AXObject&) {
        return AXObject(AXValue::create(Size{1, 1}));
    });
    EXPECT_FALSE(reader.bounds(text(), {0, 1}));
}

}  // namespace
}  // namespace quillop
