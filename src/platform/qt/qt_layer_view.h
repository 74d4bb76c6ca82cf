#pragma once

#include <QRegion>
#include <QWidget>
#include <optional>

#include "platform/geometry.h"
#include "platform/window_style.h"

namespace quillop {

// A plain view that can be backed by a layer with a background colour and a border, as the
// platform's views are. Its frame is in its superview's coordinates and its bounds, origin
// included, are its own coordinate system; both in the platform's unflipped form (y upwards
// from the bottom edge). Only the geometry conversions here know Qt's top-left form.
class QtLayerView : public QWidget {
  public:
    QtLayerView();

    void setWantsLayer(bool wantsLayer);
    bool hasLayer() const { return hasLayer_; }
    // Layer properties; ignored without a layer.
    void setLayerBackgroundColor(const Color& color);
    void setLayerBorderColor(const Color& color);
    void setLayerBorderWidth(double width);
    Color layerBackgroundColor() const { return background_; }
    std::optional<Color> layerBorderColor() const { return borderColor_; }
    double layerBorderWidth() const { return borderWidth_; }

    // Sets the frame; the bounds keep their origin and take the frame's size.
    void setFrame(const Rect& frame);
    Rect frame() const { return frame_; }
    void setBounds(const Rect& bounds);
    Rect bounds() const { return bounds_; }

    void addSubview(QtLayerView* view);  // takes ownership
    QtLayerView* superview() const;

    // The pixels the view paints itself, its subviews left out, in Qt's coordinates of the view:
    // all of it for a layer background that is not clear, else the border; none without a layer.
    QRegion paintedRegion() const;

    // `rect`, given in this view's bounds, relative to the bottom-left corner of the root view
    // of its tree (the content view fills its window, so: relative to the window's frame).
    Rect convertRectToRoot(const Rect& rect) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Places the Qt widget in its parent, mirroring y against the parent's bounds height.
    void applyGeometry();

    bool hasLayer_ = false;
    Color background_ = Colors::clear;
    std::optional<Color> borderColor_;
    double borderWidth_ = 0;
    Rect frame_;
    Rect bounds_;
};

}  // namespace quillop
