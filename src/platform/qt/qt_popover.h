#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/geometry.h"
#include "platform/subscription.h"
#include "platform/window_style.h"

namespace quillop {

class EventMonitors;
class QtLayerView;
class Screens;

// A popover drawn by Qt: a top-level window holding a content view at its preferred size,
// shown beside a rectangle of a view and kept on the screen. A transient popover closes when
// the user clicks outside it: in another application (seen through the global mouse-down
// monitor, at the click's screen location) or in another of Quillop's windows, and on an Escape
// that its content does not take. Closing it, by the user or by close(), calls the close handler
// once. Frames are in screen coordinates.
class QtPopover {
  public:
    // `monitors` may be null: clicks in other applications are then not seen.
    QtPopover(const Screens& screens, EventMonitors* monitors);
    ~QtPopover();
    QtPopover(const QtPopover&) = delete;
    QtPopover& operator=(const QtPopover&) = delete;

    PopoverBehavior behavior() const { return behavior_; }
    void setBehavior(PopoverBehavior behavior) { behavior_ = behavior; }
    bool animates() const { return animates_; }
    void setAnimates(bool animates) { animates_ = animates; }
    // Called after the popover closed; the handler may destroy the popover.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // The content, sized to its preferred size (its size hint).
    void setContentView(std::unique_ptr<QWidget> view);
    QWidget* contentView() const { return content_; }

    // Shows the popover at the `edge` side of `rect`, given in the bounds of `view` (which must
    // be in a QtPanel): below it for RectEdge::minY, or above it where the screen leaves no room
    // below, on the side with more room where neither has enough; centred on the rectangle and
    // always wholly within the visible frame of the rectangle's screen. It follows later changes
    // of the content's size.
    void showRelativeToRect(const Rect& rect, const QtLayerView& view, RectEdge edge);
    void close();
    bool isShown() const { return shown_; }
    Rect frame() const { return frame_; }
    // The window that shows the popover, for inspection.
    QWidget* window() const;

  private:
    class Window;
    struct DeleteLater {
        void operator()(QWidget* widget) const;
    };

    // Closes a transient popover for a click at `screenPoint` outside its frame.
    void clickedAt(const Point& screenPoint);
    void place();
    void contentResized();

    const Screens& screens_;
    EventMonitors* monitors_;
    PopoverBehavior behavior_ = PopoverBehavior::applicationDefined;
    bool animates_ = true;
    std::function<void()> closeHandler_;
    std::unique_ptr<Window, DeleteLater> window_;
    QWidget* content_ = nullptr;
    Rect frame_;
    Rect anchor_;
    RectEdge edge_ = RectEdge::minY;
    bool placing_ = false;
    bool shown_ = false;
    std::unique_ptr<Subscription> clickMonitor_;
};

}  // namespace quillop
