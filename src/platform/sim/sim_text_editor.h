#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_application.h"

namespace quillop {

// A text editor on the simulated desktop: one window holding a scroll area holding a text area,
// whose text buffer and selection answer the accessibility reads. Typed characters replace the
// selection, Backspace deletes the selection or the user-perceived character before the caret,
// Command-V pastes the text of the desktop's clipboard, read as an application reads it (through
// Qt's clipboard, which the general pasteboard publishes on). Left and Right move the caret by one
// user-perceived character (from a selection: to its start or end), Up and Down to the same
// column of the line above or below (past the first line: to the start, past the last: to the
// end); with Shift they move the selection's moving end instead, from where it began. Characters
// sit on a fixed glyph grid inside the text area: the character at line l, column c (both counted
// in UTF-16 code units from 0) has the bounds
// (textArea.x + inset.width + c * glyph.width, textArea.y + inset.height + l * glyph.height,
//  glyph.width, glyph.height); a line break occupies the cell after its line's last character.
// All rectangles are in the accessibility interface's top-left global coordinates.
class SimTextEditor : public SimApplication, public SimAccessible {
  public:
    struct Layout {
        Rect window{{200, 150}, {800, 600}};
        Rect scrollArea{{200, 178}, {800, 572}};
        Rect textArea{{200, 178}, {785, 572}};
        Size inset{5, 4};
        Size glyph{8, 17};
    };

    explicit SimTextEditor(Identity identity);
    SimTextEditor(Identity identity, Layout layout);

    // The buffer as UTF-8; setting it puts the caret at its end.
    std::string text() const;
    void setText(const std::string& text);
    // The selection in UTF-16 code units; an empty one is the insertion point. Clamped to the text.
    Range selection() const;
    void setSelection(Range selection);

    // Geometry, for misplaced or overlapping elements.
    const Layout& layout() const { return layout_; }
    void setLayout(const Layout& layout);

    // Elements of the tree, for misbehaviour set up through SimAccessible.
    Handle windowElement() const { return window_; }
    Handle scrollAreaElement() const { return scrollArea_; }
    Handle textAreaElement() const { return textArea_; }

    // The application reports no focused element (as when nothing in it has the focus).
    void setNoFocusedElement();
    // Its focused window cannot be read: the request fails with `error`.
    void setWindowUnreadable(AXError error = AXError::cannotComplete);
    // The text area's ancestors lead back to the text area.
    void makeParentCycle();

    // Holds the application, as a busy or stopped process is held: the keys it receives wait
    // until resume(), which handles them in the order they came.
    void hold() { held_ = true; }
    void resume();

    void receiveKey(const Event& event) override;

  private:
    void handleKey(const Event& event);
    void publishGeometry();
    void replaceSelection(const std::u16string& replacement);
    void deleteBackward();
    // Moves the caret, or with `extend` the selection's moving end, for an arrow key.
    void moveCaret(std::uint16_t arrowKey, bool extend);
    // The offset of the user-perceived character boundary before or after `index`.
    std::int64_t previousBoundary(std::int64_t index) const;
    std::int64_t nextBoundary(std::int64_t index) const;
    // The offset one line above (`lines` -1) or below (+1) `index`, in the same column.
    std::int64_t verticalMove(std::int64_t index, int lines) const;
    void paste();
    Answer boundsForRange(const AXObject& parameter) const;
    Rect cellBounds(std::int64_t index) const;

    Layout layout_;
    std::u16string text_;
    // The selection runs between where it began and its moving end (the caret when both meet).
    std::int64_t anchor_ = 0;
    std::int64_t head_ = 0;
    Handle window_;
    Handle scrollArea_;
    Handle textArea_;
    bool held_ = false;
    std::vector<Event> waiting_;
};

}  // namespace quillop
