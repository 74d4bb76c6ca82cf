#pragma once

#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/window_style.h"

namespace quillop {

class Screens;

// A top-level panel with the platform's window properties, drawn by Qt: style mask, title,
// level, collection behaviour, mouse handling, shadow, background, a content view and a frame
// in screen coordinates (bottom-left origin). It never activates Quillop when shown; it takes
// the keyboard focus only when canBecomeKeyWindow() allows it. Windows above the normal level
// stay above other windows.
class QtPanel : public QWidget {
  public:
    explicit QtPanel(const Screens& screens);

    std::uint64_t styleMask() const { return styleMask_; }
    void setStyleMask(std::uint64_t mask);
    std::string title() const;
    void setTitle(const std::string& title);
    bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
    void setTitlebarAppearsTransparent(bool transparent) { titlebarTransparent_ = transparent; }
    TitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(TitleVisibility visibility) { titleVisibility_ = visibility; }
    int level() const { return level_; }
    void setLevel(int level);
    bool isMovable() const { return movable_; }
    void setMovable(bool movable) { movable_ = movable; }
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    std::uint64_t collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(std::uint64_t behavior) { collectionBehavior_ = behavior; }
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow);
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& color);

    // The pixels the panel shows, in Qt's coordinates of the panel: all of it for a background
    // that is not clear, else what its views paint (a view that is no layer-backed view counts
    // whole). A desktop without compositing shows a see-through panel by this region alone.
    QRegion drawnRegion() const;

    // Makes `view` the content view, filling the panel; the panel owns it.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    // Sets the frame in screen coordinates, as constrainFrameRect() answers for it.
    void setFrame(const Rect& frame, bool display);
    Rect frame() const { return frame_; }
    // Moves the panel to the middle of the primary screen's visible area, keeping its size.
    void center();

    // Shows the panel above the others without making it key or activating Quillop; the window
    // flags are brought up to date with canBecomeKeyWindow() first. A panel that draws nothing
    // and lets every click through is shown (isVisible()) without a window on the screen: there
    // it would change no pixel and take no click, and mapping it would cost the window manager's
    // work, which on X11 comes in front of the next window Quillop shows. Its drawn region and
    // mouse handling are looked at again when it is ordered front and when its background, mouse
    // handling or content view change.
    void orderFront();
    // Shows it and makes it key when canBecomeKeyWindow() allows.
    void makeKeyAndOrderFront();

    // Whether the panel may become the key window; false here.
    virtual bool canBecomeKeyWindow() const { return false; }
    // The frame the panel takes for a proposed one: here the proposal moved down so that its
    // top edge stays below the top of the visible area of the primary screen.
    virtual Rect constrainFrameRect(const Rect& proposed) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyWindowFlags();
    void placeOnScreen();

    const Screens& screens_;
    std::uint64_t styleMask_ = 0;
    bool titlebarTransparent_ = false;
    TitleVisibility titleVisibility_ = TitleVisibility::visible;
    int level_ = WindowLevel::normal;
    bool movable_ = true;
    bool movableByBackground_ = false;
    std::uint64_t collectionBehavior_ = 0;
    bool ignoresMouse_ = false;
    bool hasShadow_ = true;
    Color background_{0.93, 0.93, 0.93, 1};
    QWidget* content_ = nullptr;
    Rect frame_;
    std::optional<QPoint> dragStart_;
};

}  // namespace quillop
