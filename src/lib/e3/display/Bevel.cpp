/*
 * Draws a bevel as a box, a frame or a single line along one side. It is either etched in a pair
 * of edge colours or, with Ctl3D off, drawn as one line in Frame2DColor; a spacer shows only a
 * dotted outline while designing. Paint picks the path, and the file-local helpers Segment and
 * Outline put down the pixels, filling runs where they can. Each setter stores a changed value and
 * invalidates, so drawing waits for the next paint. Class information chains Te3_Bevel to Te3Bevel
 * to Te3CustomBevel, each level adding property rows, and only Te3_Bevel carries a factory.
 */
#include "e3/display/Bevel.h"

#include "framework/ControlBevel.h"
#include "framework/StandardProps.h"

#include <QPainter>

#include <algorithm>

namespace e3 {

// The style table also backs the gauge's BevelStyle property in Gauge.cpp.
const fw::TEnumType BevelStyleType {"TBevelStyle", {"bsLowered", "bsRaised"}};
const fw::TEnumType BevelShapeType {
    "TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}};

namespace {

// A line from (x0, y0) towards (x1, y1) without its end point, the way the
// platform's line drawing has always left it out. Lines along an axis are
// filled as a run of pixels: the same pixels, without stroking a line.
void Segment(QPainter& painter, int x0, int y0, int x1, int y1)
{
    // Each step is the sign of the difference, -1, 0 or 1; for (0, 0) to (5, 0) dx is 1 and dy is
    // 0.
    const int dx = (x1 > x0) - (x1 < x0);
    const int dy = (y1 > y0) - (y1 < y0);
    if (dx == 0 && dy == 0)
        return;
    // The last pixel is one step back from the end, so that example covers x 0..4; reversed, (5,
    // 0) to (0, 0) gives xe 1 and covers 1..5.
    const int xe = x1 - dx, ye = y1 - dy;
    if ((dx == 0 || dy == 0) && fw::IsPlainPen(painter)) {
        // A QRect built from two corner points includes both, and min/max make the direction of
        // the line irrelevant.
        painter.fillRect(QRect(QPoint(std::min(x0, xe), std::min(y0, ye)), QPoint(std::max(x0, xe), std::max(y0, ye))),
                         painter.pen().color());
        return;
    }
    painter.drawLine(x0, y0, xe, ye);
}

// The outline of the rectangle (left, top) .. (right, bottom), right and
// bottom exclusive. With a plain pen and no brush, an outline at least two
// pixels each way is filled as its four sides: the same pixels, without
// stroking a rectangle.
void Outline(QPainter& painter, int left, int top, int right, int bottom)
{
    // A rectangle with no width or height draws nothing.
    if (right - left < 1 || bottom - top < 1)
        return;
    if (right - left >= 2 && bottom - top >= 2 && left >= 0 && top >= 0 && painter.brush().style() == Qt::NoBrush &&
        fw::IsPlainPen(painter)) {
        const QColor color = painter.pen().color();
        // r and b are the last pixel column and row inside; the four one-pixel strips overlap at
        // the corners in the same colour.
        const int r = right - 1, b = bottom - 1;
        painter.fillRect(QRect(QPoint(left, top), QPoint(r, top)), color);
        painter.fillRect(QRect(QPoint(left, b), QPoint(r, b)), color);
        painter.fillRect(QRect(QPoint(left, top), QPoint(left, b)), color);
        painter.fillRect(QRect(QPoint(r, top), QPoint(r, b)), color);
        return;
    }
    // With a one-pixel pen drawRect covers left..left+width, so passing right - left - 1 ends on
    // the last column: Outline(0, 0, 50, 50) becomes drawRect(0, 0, 49, 49), pixels 0..49.
    painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

} // namespace

// The pair is (top-left colour, bottom-right colour): a lowered bevel is shadowed at the top left
// and lit at the bottom right, a raised one the other way round.
std::pair<fw::TColor, fw::TColor> BevelEdgeColors(TBevelStyle style)
{
    if (style == bsLowered)
        return {fw::clBtnShadow, fw::clBtnHighlight};
    return {fw::clBtnHighlight, fw::clBtnShadow};
}

const fw::TClassInfo& Te3CustomBevel::StaticClass()
{
    // Adds no properties of its own; the static is built on the first call.
    static const fw::TClassInfo info {"Te3CustomBevel", &TGraphicControl::StaticClass(), {}};
    return info;
}

Te3CustomBevel::Te3CustomBevel(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3Bevel::StaticClass}, EnabledRule::plain)
{
    // Default size of 50 by 50 pixels.
    SetBounds(0, 0, 50, 50);
}

void Te3CustomBevel::SetStyle(TBevelStyle value)
{
    // An unchanged value returns without invalidating; the three setters below do the same.
    if (value == style_)
        return;
    style_ = value;
    Invalidate();
}

void Te3CustomBevel::SetShape(TBevelShape value)
{
    if (value == shape_)
        return;
    shape_ = value;
    Invalidate();
}

void Te3CustomBevel::SetCtl3D(bool value)
{
    if (value == ctl3D_)
        return;
    ctl3D_ = value;
    Invalidate();
}

void Te3CustomBevel::SetFrame2DColor(fw::TColor value)
{
    if (value == frame2DColor_)
        return;
    frame2DColor_ = value;
    Invalidate();
}

void Te3CustomBevel::Paint(QPainter& painter)
{
    // Outline takes its fill path only without a brush, and drawRect would otherwise fill the
    // inside.
    painter.setBrush(Qt::NoBrush);
    // At run time a spacer draws nothing, since Paint2D and Paint3D both skip bsSpacer; while
    // designing it gets a dotted outline over its full size so it can be seen.
    if (Designing() && shape_ == bsSpacer) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Outline(painter, 0, 0, GetWidth(), GetHeight());
        return;
    }
    if (ctl3D_)
        Paint3D(painter);
    else
        Paint2D(painter);
}

void Te3CustomBevel::Paint2D(QPainter& painter) const
{
    const int w = GetWidth(), h = GetHeight();
    painter.setPen(QPen(fw::ToQColor(frame2DColor_), 1));
    switch (shape_) {
    case bsBox:
    // Without 3D the box and the frame are the same single outline.
    case bsFrame: Outline(painter, 0, 0, w, h); break;
    case bsTopLine: Segment(painter, 0, 0, w, 0); break;
    case bsBottomLine: Segment(painter, 0, h - 1, w - 1, h - 1); break;
    case bsLeftLine: Segment(painter, 0, 0, 0, h); break;
    case bsRightLine: Segment(painter, w - 1, 0, w - 1, h - 1); break;
    case bsSpacer: break;
    }
}

// The etched look: a box has one edge pair, a frame and the lines two, the
// second one pixel inside the first.
void Te3CustomBevel::Paint3D(QPainter& painter) const
{
    const int w = GetWidth(), h = GetHeight();
    const auto [first, second] = BevelEdgeColors(style_);
    const QColor c1 = fw::ToQColor(first), c2 = fw::ToQColor(second);
    // One edge pair: the top-left colour on the left edge, going up and stopping before top, and
    // on the top edge; then the bottom-right colour on the right edge at right - 1 and the bottom
    // edge at bottom - 1. For 50 by 50: left x 0, y 49 up to 1; top y 0, x 0..49; right x 49, y
    // 0..49; bottom y 49, x 0..48. The bottom-right colour is drawn last and takes the two shared
    // corners.
    auto edges = [&](int left, int top, int right, int bottom, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        Segment(painter, left, bottom - 1, left, top);
        Segment(painter, left, top, right, top);
        painter.setPen(bottomRight);
        Segment(painter, right - 1, top, right - 1, bottom);
        Segment(painter, left, bottom - 1, right - 1, bottom - 1);
    };
    switch (shape_) {
    case bsBox: edges(0, 0, w, h, c1, c2); break;
    // The two outlines are one pixel apart: the first covers 0..w-2 by 0..h-2, the second 1..w-1
    // by 1..h-1 and is drawn over the first where they cross.
    case bsFrame:
        painter.setPen(c1);
        Outline(painter, 0, 0, w - 1, h - 1);
        painter.setPen(c2);
        Outline(painter, 1, 1, w, h);
        break;
    case bsTopLine:
        painter.setPen(c1);
        // Two rows, 0 and 1, each covering x 0..w-1.
        Segment(painter, 0, 0, w, 0);
        painter.setPen(c2);
        Segment(painter, 0, 1, w, 1);
        break;
    case bsBottomLine:
        painter.setPen(c1);
        // The same two rows at the bottom: h-2 in the first colour, h-1 in the second.
        Segment(painter, 0, h - 2, w, h - 2);
        painter.setPen(c2);
        Segment(painter, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        painter.setPen(c1);
        Segment(painter, 0, 0, 0, h);
        painter.setPen(c2);
        Segment(painter, 1, 0, 1, h);
        break;
    case bsRightLine:
        painter.setPen(c1);
        Segment(painter, w - 2, 0, w - 2, h);
        painter.setPen(c2);
        Segment(painter, w - 1, 0, w - 1, h);
        break;
    case bsSpacer: break;
    }
}

const fw::TClassInfo& Te3Bevel::StaticClass()
{
    using C = Te3Bevel;
    namespace sp = fw::std_props;
    // Te3Bevel offers the bevel's four own properties and Visible; layout and hint properties come
    // with Te3_Bevel below.
    static const fw::TClassInfo info {
        "Te3Bevel",
        &Te3CustomBevel::StaticClass(),
        fw::TRows<Te3Bevel> {
            fw::prop::Boolean("Ctl3D", &C::GetCtl3D, &C::SetCtl3D),
            fw::prop::Integer("Frame2DColor", &C::GetFrame2DColor, &C::SetFrame2DColor),
            fw::prop::Enum("Shape", BevelShapeType, &C::GetShape, &C::SetShape),
            fw::prop::Enum("Style", BevelStyleType, &C::GetStyle, &C::SetStyle),
            sp::Visible(),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_Bevel::StaticClass()
{
    namespace sp = fw::std_props;
    // The only level in this file that registers a factory.
    static const fw::TClassInfo info {
        "Te3_Bevel",
        &Te3Bevel::StaticClass(),
        fw::TRows<Te3_Bevel> {
            sp::Align(),
            sp::Anchors(),
            sp::Constraints(),
            sp::Enabled(),
            sp::Parent(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            sp::PopupMenu(),
        },
        fw::MakeFactory<Te3_Bevel>(),
    };
    return info;
}

} // namespace e3
