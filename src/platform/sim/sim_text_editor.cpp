/*
 * Simulates a text editor whose accessibility tree of application, window, scroll area and text
 * area is built in the constructor, with fixed values plus getters that read the UTF-16 buffer and
 * the anchor/head selection at query time. Keys arrive through receiveKey, wait in a queue while
 * the editor is held, and handleKey dispatches them to paste, deleteBackward, moveCaret or
 * replaceSelection. Caret steps use ICU character break iterators so they land only on
 * user-perceived character boundaries, and boundsForRange derives rectangles from the layout's
 * fixed glyph grid. Geometry changes must go through setLayout so the published positions and
 * sizes follow.
 */
#include "platform/sim/sim_text_editor.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <memory>

#include "platform/key_codes.h"

namespace quillop {

namespace {

std::u16string toUtf16(const std::string& text) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The buffer belongs to the local UnicodeString, so it is copied into the result before that
    // string is destroyed.
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::string toUtf8(const std::u16string& text) {
    std::string out;
    icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size())).toUTF8String(out);
    return out;
}

// Text a key press types, or nothing for keys that type none (controls, function keys).
bool isTypedText(const std::u16string& text) {
    // A key with no characters types nothing.
    if (text.empty()) return false;
    return std::none_of(text.begin(), text.end(), [](char16_t unit) {
        // A single rejected unit rejects the whole text; tab is the only control character let
        // through, and Return never reaches here because handleKey inserts a line break for it
        // first.
        return (unit < 0x20 && unit != u'\t') || unit == 0x7f || (unit >= 0xf700 && unit <= 0xf8ff);
    });
}

Rect unite(const Rect& a, const Rect& b) {
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    const double maxX = std::max(a.maxX(), b.maxX());
    const double maxY = std::max(a.maxY(), b.maxY());
    // Smallest rectangle holding both; e.g. (0,0,8,17) united with (8,0,8,17) gives (0,0,16,17).
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

}  // namespace

SimTextEditor::SimTextEditor(Identity identity) : SimTextEditor(std::move(identity), Layout{}) {}

SimTextEditor::SimTextEditor(Identity identity, Layout layout)
    : SimApplication(std::move(identity)), layout_(layout) {
    // Each element is added under the one before it, giving the chain application, window, scroll
    // area, text area that parent walks follow.
    window_ = addElement(applicationElement);
    scrollArea_ = addElement(window_);
    textArea_ = addElement(scrollArea_);

    setValue(applicationElement, "AXRole", "AXApplication");
    // The application gets a title only when its identity has a localized name.
    if (this->identity().localizedName) {
        setValue(applicationElement, "AXTitle", *this->identity().localizedName);
    }
    setValue(applicationElement, "AXFocusedWindow", element(window_));
    setValue(applicationElement, "AXFocusedUIElement", element(textArea_));

    setValue(window_, "AXRole", "AXWindow");
    setValue(window_, "AXSubrole", "AXStandardWindow");
    setValue(window_, "AXTitle", "Untitled");
    setValue(scrollArea_, "AXRole", "AXScrollArea");
    setValue(textArea_, "AXRole", "AXTextArea");
    setValue(textArea_, "AXFocused", true);
    publishGeometry();

    // The getters capture this and read text_ and the selection on every query, so edits show
    // without republishing anything.
    setGetter(textArea_, "AXValue", [this] { return Answer(toUtf8(text_)); });
    setGetter(textArea_, "AXNumberOfCharacters",
              [this] { return Answer(static_cast<double>(text_.size())); });
    setGetter(textArea_, "AXSelectedText", [this] {
        const Range selected = selection();
        // The substring stays inside the buffer because every edit and move keeps anchor_ and
        // head_ within 0 to the buffer's size.
        return Answer(toUtf8(text_.substr(static_cast<std::size_t>(selected.location),
                                          static_cast<std::size_t>(selected.length))));
    });
    setGetter(textArea_, "AXSelectedTextRange",
              [this] { return Answer(AXValue::create(selection())); });
    setParameterized(textArea_, "AXBoundsForRange",
                     [this](const AXObject& parameter) { return boundsForRange(parameter); });
}

void SimTextEditor::publishGeometry() {
    // Position and size are published for each of the three frames from layout_; the text area's
    // own frame is also what cellBounds measures from.
    const std::pair<Handle, Rect> frames[] = {{window_, layout_.window},
                                              {scrollArea_, layout_.scrollArea},
                                              {textArea_, layout_.textArea}};
    for (const auto& [handle, frame] : frames) {
        setValue(handle, "AXPosition", AXValue::create(frame.origin));
        setValue(handle, "AXSize", AXValue::create(frame.size));
    }
}

void SimTextEditor::setLayout(const Layout& layout) {
    layout_ = layout;
    publishGeometry();
}

std::string SimTextEditor::text() const { return toUtf8(text_); }

void SimTextEditor::setText(const std::string& text) {
    // Stored as UTF-16 so every offset, selection and column counts code units.
    text_ = toUtf16(text);
    anchor_ = head_ = static_cast<std::int64_t>(text_.size());
}

Range SimTextEditor::selection() const {
    // Normalises the direction: anchor 7 and head 3 give location 3, length 4.
    return {std::min(anchor_, head_), std::max(anchor_, head_) - std::min(anchor_, head_)};
}

void SimTextEditor::setSelection(Range selection) {
    const auto size = static_cast<std::int64_t>(text_.size());
    const std::int64_t location = std::clamp<std::int64_t>(selection.location, 0, size);
    // With a 5-unit text, {3, 10} becomes {3, 2} and {-2, 4} becomes {0, 4}; the anchor goes at
    // the start, so a Shift-arrow afterwards moves the end.
    const std::int64_t length = std::clamp<std::int64_t>(selection.length, 0, size - location);
    anchor_ = location;
    head_ = location + length;
}

void SimTextEditor::setNoFocusedElement() {
    setFailure(applicationElement, "AXFocusedUIElement", AXError::noValue);
}

void SimTextEditor::setWindowUnreadable(AXError error) {
    setFailure(applicationElement, "AXFocusedWindow", error);
}

// Parent walks from the text area then go scroll area, window, text area and round again.
void SimTextEditor::makeParentCycle() { setParent(window_, textArea_); }

void SimTextEditor::resume() {
    held_ = false;
    std::vector<Event> waiting;
    // The queue is swapped out before handling, so waiting_ is empty afterwards and no queued key
    // is handled twice.
    waiting.swap(waiting_);
    for (const Event& event : waiting) handleKey(event);
}

void SimTextEditor::receiveKey(const Event& event) {
    if (held_) {
        waiting_.push_back(event);
        return;
    }
    handleKey(event);
}

void SimTextEditor::handleKey(const Event& event) {
    if (event.type != EventType::keyDown) return;
    // Only these four modifiers count, so Caps Lock and other flags do not stop Command-V or plain
    // arrow moves.
    const std::uint64_t modifiers =
        event.modifierFlags & (ModifierFlags::shift | ModifierFlags::control |
                               ModifierFlags::option | ModifierFlags::command);
    // Command alone must be held; Command-Shift-V falls to the next test and is dropped.
    if (modifiers == ModifierFlags::command && event.keyCode == KeyCode::v) {
        paste();
        return;
    }
    // Any other chord with Command or Control types nothing; this tests the raw flags, not the
    // masked ones.
    if (event.modifierFlags & (ModifierFlags::command | ModifierFlags::control)) return;
    if (event.keyCode == KeyCode::deleteKey) {
        deleteBackward();
        return;
    }
    // Takes every code from leftArrow to upArrow; moveCaret ignores any that is not one of the
    // four arrows.
    if (event.keyCode >= KeyCode::leftArrow && event.keyCode <= KeyCode::upArrow) {
        // An arrow with Option or another non-Shift modifier is consumed without moving the caret.
        if ((modifiers & ~ModifierFlags::shift) == 0)
            moveCaret(event.keyCode, modifiers == ModifierFlags::shift);
        return;
    }
    if (event.keyCode == KeyCode::returnKey || event.keyCode == KeyCode::keypadEnter) {
        // Return and keypad Enter both insert a line feed, whatever characters the event carries.
        replaceSelection(u"\n");
        return;
    }
    const std::u16string typed = toUtf16(event.characters);
    if (isTypedText(typed)) replaceSelection(typed);
}

void SimTextEditor::paste() {
    // Without a QGuiApplication there is no clipboard to read, so paste does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    replaceSelection(data->text().toStdU16String());
}

void SimTextEditor::replaceSelection(const std::u16string& replacement) {
    const Range replaced = selection();
    text_.replace(static_cast<std::size_t>(replaced.location),
                  static_cast<std::size_t>(replaced.length), replacement);
    // The caret lands after the inserted text: "abcd" with selection {1, 2} replaced by "X"
    // becomes "aXd" with the caret at 2.
    anchor_ = head_ = replaced.location + static_cast<std::int64_t>(replacement.size());
}

void SimTextEditor::deleteBackward() {
    if (anchor_ == head_) {
        // A caret at the very start has nothing before it to delete; a non-empty selection skips
        // this block and is deleted whole.
        if (head_ == 0) return;
        // One user-perceived character, as a text view deletes an emoji sequence whole.
        anchor_ = previousBoundary(head_);
    }
    replaceSelection(u"");
}

void SimTextEditor::moveCaret(std::uint16_t arrowKey, bool extend) {
    const Range selected = selection();
    // A plain arrow with a selection goes to the selection's edge instead of stepping a character
    // from the caret.
    const bool collapsing = !extend && selected.length > 0;
    std::int64_t to = head_;
    switch (arrowKey) {
        case KeyCode::leftArrow:
            to = collapsing ? selected.location : previousBoundary(head_);
            break;
        case KeyCode::rightArrow:
            to = collapsing ? selected.location + selected.length : nextBoundary(head_);
            break;
        case KeyCode::upArrow:
            to = verticalMove(collapsing ? selected.location : head_, -1);
            break;
        case KeyCode::downArrow:
            to = verticalMove(collapsing ? selected.location + selected.length : head_, 1);
            break;
        default:
            return;
    }
    head_ = to;
    // When extending, the anchor stays where the selection began and only the moving end travels.
    if (!extend) anchor_ = to;
}

std::int64_t SimTextEditor::previousBoundary(std::int64_t index) const {
    // At or before the start the boundary is the start itself.
    if (index <= 0) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // A fresh character iterator over the whole buffer is built on each call.
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // If ICU cannot make the iterator, the step falls back to one code unit.
    if (U_FAILURE(status)) return index - 1;
    const icu::UnicodeString unicode(text_.data(), static_cast<std::int32_t>(text_.size()));
    characters->setText(unicode);
    const std::int32_t previous = characters->preceding(static_cast<std::int32_t>(index));
    return previous == icu::BreakIterator::DONE ? index - 1 : previous;
}

std::int64_t SimTextEditor::nextBoundary(std::int64_t index) const {
    const auto size = static_cast<std::int64_t>(text_.size());
    if (index >= size) return size;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return index + 1;
    const icu::UnicodeString unicode(text_.data(), static_cast<std::int32_t>(text_.size()));
    characters->setText(unicode);
    const std::int32_t next = characters->following(static_cast<std::int32_t>(index));
    // Past the last boundary the end of the text is returned.
    return next == icu::BreakIterator::DONE ? size : next;
}

std::int64_t SimTextEditor::verticalMove(std::int64_t index, int lines) const {
    const auto lineStart = [this](std::int64_t at) -> std::int64_t {
        if (at == 0) return 0;
        // Searching from at - 1 makes a line feed just before `at` count, so lineStart(3) in
        // "ab\ncd" is 3.
        const auto found = text_.rfind(u'\n', static_cast<std::size_t>(at - 1));
        return found == std::u16string::npos ? 0 : static_cast<std::int64_t>(found) + 1;
    };
    const auto lineEnd = [this](std::int64_t at) {
        const auto found = text_.find(u'\n', static_cast<std::size_t>(at));
        return found == std::u16string::npos ? static_cast<std::int64_t>(text_.size())
                                             : static_cast<std::int64_t>(found);
    };
    // In "ab\ncdef\ng", index 6 has start 3 and column 3; up targets line start 0 and lands at
    // min(3, 2) = 2, down targets 8 and lands at min(11, 9) = 9.
    const std::int64_t start = lineStart(index);
    const std::int64_t column = index - start;
    std::int64_t target = 0;
    if (lines < 0) {
        // Up from the first line goes to the start of the text, and down from the last line to its
        // end.
        if (start == 0) return 0;
        target = lineStart(start - 1);
    } else {
        const std::int64_t end = lineEnd(index);
        if (end == static_cast<std::int64_t>(text_.size())) return end;
        target = end + 1;
    }
    const std::int64_t landed = std::min(target + column, lineEnd(target));
    // A column inside a character lands on its start, as a caret never splits one.
    return landed == lineEnd(target) ? landed : previousBoundary(nextBoundary(landed));
}

Rect SimTextEditor::cellBounds(std::int64_t index) const {
    std::int64_t line = 0;
    std::int64_t lineStart = 0;
    // Counts line feeds before index, so a line break's own cell is on its line after the last
    // character.
    for (std::int64_t i = 0; i < index; ++i) {
        if (text_[static_cast<std::size_t>(i)] == u'\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    const double x = layout_.textArea.origin.x + layout_.inset.width +
                     static_cast<double>(index - lineStart) * layout_.glyph.width;
    const double y = layout_.textArea.origin.y + layout_.inset.height +
                     static_cast<double>(line) * layout_.glyph.height;
    return {{x, y}, layout_.glyph};
}

SimAccessible::Answer SimTextEditor::boundsForRange(const AXObject& parameter) const {
    const AXValue* box = parameter.getIf<AXValue>();
    Range range;
    // Anything but an AXValue holding a range is rejected.
    if (!box || box->type() != AXValueType::range || !box->getValue(range)) {
        return AXError::illegalArgument;
    }
    const auto size = static_cast<std::int64_t>(text_.size());
    // Comparing length with size - location avoids overflowing location + length.
    if (range.location < 0 || range.length < 0 || range.location > size ||
        range.length > size - range.location) {
        return AXError::illegalArgument;
    }
    // An empty range yields a zero-width rectangle of full line height at the caret's cell.
    if (range.length == 0) {
        const Rect cell = cellBounds(range.location);
        return AXObject(AXValue::create(Rect{cell.origin, {0, cell.size.height}}));
    }
    Rect bounds = cellBounds(range.location);
    // Cells are united one by one, so a range over several lines gets their bounding box: "ab\ncd"
    // with {1, 3} gives (205, 182, 24, 34).
    for (std::int64_t i = range.location + 1; i < range.location + range.length; ++i) {
        bounds = unite(bounds, cellBounds(i));
    }
    return AXObject(AXValue::create(bounds));
}

}  // namespace quillop
