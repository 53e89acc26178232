/*
 * Draws the mandatory-field triangle through an overlay child widget that covers its control, lets
 * mouse events through and takes no focus. Each setter stores its value and calls Refresh, which
 * shows the overlay only while show_ and hasParent_ are both set, then raises and repaints it. The
 * event filter on the control keeps the overlay the control's size and lifts it above newly added
 * children. LazyMandatoryMarker keeps the same settings, builds the overlay only once it would be
 * drawn or Widget() is called, replays every setting into it and forwards later changes.
 */
#include "e3/common/MandatoryMarker.h"

#include <QEvent>
#include <QPainter>
#include <QPolygon>

namespace e3 {

std::array<QPoint, 3> MarkerCorners(int controlWidth, int bevelWidth, int markerWidth, int markerHeight,
                                    MarkerPlacement placement)
{
    // Example with a 100-pixel control, bevel 1, placement {4, -1} and a 5 by 5 marker: right is
    // 95 and top is 0. The corners are then (90,0), (95,0) and (95,5), with the right angle in the
    // top-right corner.
    const int right = controlWidth - placement.rightInset - bevelWidth;
    const int top = bevelWidth + placement.topOffset;
    return {QPoint(right - markerWidth, top), QPoint(right, top), QPoint(right, top + markerHeight)};
}

MandatoryMarker::MandatoryMarker(QWidget* control) : QWidget(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    setGeometry(control->rect());
    Refresh();
}

void MandatoryMarker::SetShow(bool value)
{
    show_ = value;
    Refresh();
}

void MandatoryMarker::SetWidth(int32_t value)
{
    width_ = value;
    Refresh();
}

void MandatoryMarker::SetHeight(int32_t value)
{
    height_ = value;
    Refresh();
}

void MandatoryMarker::SetColor(fw::TColor value)
{
    color_ = value;
    Refresh();
}

void MandatoryMarker::SetControlState(bool hasParent, bool enabled)
{
    // Returns early when nothing changed, so a repeated call does not raise and repaint the
    // overlay again.
    if (hasParent == hasParent_ && enabled == enabled_)
        return;
    hasParent_ = hasParent;
    enabled_ = enabled;
    Refresh();
}

void MandatoryMarker::SetPlacement(int bevelWidth, MarkerPlacement placement)
{
    bevelWidth_ = bevelWidth;
    placement_ = placement;
    Refresh();
}

std::array<QPoint, 3> MandatoryMarker::Corners() const
{
    const QWidget* control = parentWidget();
    // Measures from the control's width, and falls back to the overlay's own width when it has no
    // parent widget.
    return MarkerCorners(control ? control->width() : width(), bevelWidth_, width_, height_, placement_);
}

void MandatoryMarker::Refresh()
{
    setVisible(IsDrawn());
    if (IsDrawn()) {
        // Raising puts the overlay above siblings created after it, so the triangle is painted
        // over them.
        raise();
        update();
    }
}

bool MandatoryMarker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && IsDrawn())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void MandatoryMarker::paintEvent(QPaintEvent*)
{
    if (!IsDrawn())
        return;
    const std::array<QPoint, 3> corners = Corners();
    QPainter painter(this);
    const QColor colour = fw::ToQColor(DrawnColor());
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygon({corners[0], corners[1], corners[2]}));
}

LazyMandatoryMarker::LazyMandatoryMarker(QWidget* control, int bevelWidth, MarkerPlacement placement)
    : control_(control)
    , bevelWidth_(bevelWidth)
    , placement_(placement)
{
}

void LazyMandatoryMarker::SetShow(bool value)
{
    show_ = value;
    // Before the overlay exists only the value is kept. MakeWhenDrawn builds the overlay once the
    // triangle would show.
    if (widget_)
        widget_->SetShow(value);
    else
        MakeWhenDrawn();
}

void LazyMandatoryMarker::SetWidth(int32_t value)
{
    width_ = value;
    if (widget_)
        widget_->SetWidth(value);
    else
        MakeWhenDrawn();
}

void LazyMandatoryMarker::SetHeight(int32_t value)
{
    height_ = value;
    if (widget_)
        widget_->SetHeight(value);
    else
        MakeWhenDrawn();
}

void LazyMandatoryMarker::SetColor(fw::TColor value)
{
    color_ = value;
    if (widget_)
        widget_->SetColor(value);
    else
        MakeWhenDrawn();
}

void LazyMandatoryMarker::SetControlState(bool hasParent, bool enabled)
{
    hasParent_ = hasParent;
    enabled_ = enabled;
    if (widget_)
        widget_->SetControlState(hasParent, enabled);
    else
        MakeWhenDrawn();
}

void LazyMandatoryMarker::SetPlacement(MarkerPlacement placement)
{
    placement_ = placement;
    // Placement and bevel width never create the overlay; Widget() applies the stored values when
    // it builds it.
    if (widget_)
        widget_->SetPlacement(bevelWidth_, placement);
}

void LazyMandatoryMarker::SetBevelWidth(int bevelWidth)
{
    bevelWidth_ = bevelWidth;
    if (widget_)
        widget_->SetPlacement(bevelWidth_, placement_);
}

MandatoryMarker& LazyMandatoryMarker::Widget() const
{
    if (!widget_) {
        // The control is the overlay's Qt parent. widget_ is a QPointer, so it turns null if the
        // overlay is destroyed, and the next call builds a new one.
        auto* marker = new MandatoryMarker(control_);
        marker->SetPlacement(bevelWidth_, placement_);
        marker->SetWidth(width_);
        marker->SetHeight(height_);
        marker->SetColor(color_);
        marker->SetControlState(hasParent_, enabled_);
        // SetShow comes last, so the overlay turns visible only after every other setting is in
        // place.
        marker->SetShow(show_);
        widget_ = marker;
    }
    return *widget_;
}

void LazyMandatoryMarker::MakeWhenDrawn()
{
    // Needs show_, hasParent_ and a control that still exists; a null control_ never gets an
    // overlay here.
    if (show_ && hasParent_ && control_)
        Widget();
}

} // namespace e3
