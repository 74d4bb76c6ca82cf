#pragma once

#include <QObject>

struct _XDisplay;

namespace quillop {

class QtPanel;

// Cuts Quillop's panels to what they draw with the X Shape extension: the bounding shape is the
// panel's drawn region and so is the input shape (none for a panel that ignores the mouse). A
// see-through panel then covers nothing it leaves clear, also on a desktop without compositing,
// where the clear pixels of a window would show black; with a compositor, what the shape keeps
// is still blended as before. Follows every panel from its first showing to each repaint, on
// Qt's own connection so that the shape reaches the server before the window is mapped. Main
// thread only; does nothing where the server lacks the extension.
class X11WindowShapes final : public QObject {
  public:
    X11WindowShapes();
    ~X11WindowShapes() override;
    X11WindowShapes(const X11WindowShapes&) = delete;
    X11WindowShapes& operator=(const X11WindowShapes&) = delete;

    // Gives `panel`'s window the shapes of what it draws now; nothing before it has a window.
    void apply(QtPanel& panel);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    _XDisplay* display_ = nullptr;
};

}  // namespace quillop
