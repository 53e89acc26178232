/*
 * Draws a control's bevel on a child widget laid over the host, and names the values of the three
 * bevel enums. The overlay follows the host's size through an event filter. Its paint handles the
 * outer cut, then the inner one: each draws its outermost line on the chosen edges, then shrinks
 * the rectangle by the width on those edges, so the inner cut starts inside the outer band. Edge
 * lines go through AxisLine, which fills the pixel run instead of stroking it when IsPlainPen
 * holds.
 */
#include "framework/ControlBevel.h"

#include "framework/Graphics.h"
#include "framework/Rtti.h"

#include <QEvent>
#include <QPainter>

namespace fw {

// The names are listed in the same order as the enum's values, so a value indexes its own name.
const TEnumType BevelCutType {"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumType BevelKindType {"TBevelKind", {"bkNone", "bkTile", "bkSoft", "bkFlat"}};
const TEnumType BevelEdgeType {"TBevelEdge", {"beLeft", "beTop", "beRight", "beBottom"}};

namespace {

// A line along an axis from a to b, filled as its run of pixels when the pen
// allows and b does not lie before a: the same pixels, without stroking a line.
void AxisLine(QPainter& painter, const QPoint& a, const QPoint& b)
{
    // QRect(a, b) includes both corners, so it becomes a one-pixel-wide run from a to b. When b
    // lies before a the rect would be invalid, so such lines are stroked instead.
    if (a.x() <= b.x() && a.y() <= b.y() && IsPlainPen(painter))
        painter.fillRect(QRect(a, b), painter.pen().color());
    else
        painter.drawLine(a, b);
}

} // namespace

bool IsPlainPen(const QPainter& painter)
{
    const QPen& pen = painter.pen();
    // Each test rules out a line that would touch other pixels than its run: dashes, a wider pen,
    // a gradient brush, blended edges, or scaling by the transform or the device ratio.
    return pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 && pen.brush().style() == Qt::SolidPattern &&
        !painter.renderHints().testFlag(QPainter::Antialiasing) && painter.transform().isIdentity() &&
        painter.device()->devicePixelRatio() == 1.0;
}

void DrawEdgeLines(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight,
                   TBevelEdges edges)
{
    // Edge e is bit 1 << e; for example beBottom, value 3, is tested against 8.
    const auto on = [edges](TBevelEdge e) { return (edges & (1u << e)) != 0; };
    painter.setPen(topLeft);
    if (on(beTop))
        AxisLine(painter, r.topLeft(), r.topRight());
    if (on(beLeft))
        AxisLine(painter, r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    // Right and bottom are drawn after top and left, so the top-right and bottom-left corner
    // pixels end up in bottomRight.
    if (on(beBottom))
        AxisLine(painter, r.bottomLeft(), r.bottomRight());
    if (on(beRight))
        AxisLine(painter, r.topRight(), r.bottomRight());
}

BevelOverlay::BevelOverlay(QWidget* host) : QWidget(host)
{
    // Input falls through to the host, and without a system background the host stays visible
    // under the unpainted middle.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    // Lets the overlay see the host's resizes and new children in eventFilter.
    host->installEventFilter(this);
    raise();
    show();
}

void BevelOverlay::SetSettings(const BevelSettings& settings)
{
    settings_ = settings;
    update();
}

bool BevelOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise(); // stays above scroll bars and viewports made later
    // Returning false leaves every event to the host as well.
    return false;
}

void BevelOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    const TBevelEdges edges = settings_.edges;
    const auto on = [edges](TBevelEdge e) { return (edges & (1u << e)) != 0; };
    // One cut: its outermost line in the cut's colours, then the band.
    const auto cut = [&](TBevelCut kind, bool outer) {
        // bvNone neither draws nor takes a band; bvSpace skips the lines but still takes its band
        // of width pixels.
        if (kind == bvNone)
            return;
        if (kind != bvSpace) {
            TColor topLeft, bottomRight;
            if (settings_.kind == bkFlat) {
                // Flat uses one colour on all four sides: shadow for the outer cut, face for the
                // inner.
                topLeft = bottomRight = outer ? clBtnShadow : clBtnFace;
            } else if (outer) {
                topLeft = kind == bvLowered ? clBtnShadow : (settings_.kind == bkSoft ? clBtnHighlight : cl3DLight);
                bottomRight = kind == bvLowered ? clBtnHighlight : cl3DDkShadow;
            } else {
                topLeft = kind == bvLowered ? cl3DDkShadow : clBtnHighlight;
                bottomRight = kind == bvLowered ? (settings_.kind == bkSoft ? clBtnHighlight : cl3DLight) : clBtnShadow;
            }
            DrawEdgeLines(painter, r, ToQColor(topLeft), ToQColor(bottomRight), edges);
        }
        const int w = settings_.width;
        // With width 2 on all edges, a rect spanning 0,0 to 99,49 shrinks to 2,2 to 97,47 before
        // the inner cut.
        r.adjust(on(beLeft) ? w : 0, on(beTop) ? w : 0, on(beRight) ? -w : 0, on(beBottom) ? -w : 0);
    };
    cut(settings_.outer, true);
    cut(settings_.inner, false);
}

} // namespace fw
