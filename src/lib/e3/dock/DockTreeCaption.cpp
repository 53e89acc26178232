// The client's look of the dock tree: caption bars on top with a gradient,
// the drop frame and the caption buttons.
#include "e3/dock/DockTreeParts.h"

#include "framework/Drag.h"
#include "framework/Form.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QRubberBand>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace e3 {

using namespace dock_tree;

// --- the client's look ---------------------------------------------------------------

// The caption bars go on top whatever the site's alignment.
Tg3DockTree::Tg3DockTree(fw::TWinControl& site) : Tg3CustomDockTree(site, true) {}

void Tg3DockTree::InsertControl(TControl* control, fw::TAlign insertAt, TControl* dropControl)
{
    // Side by side only.
    if (insertAt == fw::alTop)
        insertAt = fw::alLeft;
    else if (insertAt == fw::alBottom)
        insertAt = fw::alRight;
    InsertStandard(control, insertAt, dropControl);
}

void Tg3DockTree::AdjustDockRect(TControl&, TRect& rect) const
{
    rect.top += kGrabberSize;
}

void Tg3DockTree::PositionDockRect(TControl*, TControl* dropControl, fw::TAlign dropAlign, TRect& dockRect)
{
    PruneDead();
    Layout();
    const int visible = VisibleDockedCount();
    TRect r = SiteRect();
    Tg3DockZone* drop = FindControlZone(dropControl);
    if (drop && drop->ParentZone && drop->ParentZone->Orientation != doNoOrient && visible > 1) {
        r = drop->ContentRect();
        const int32_t half = (r.right - r.left) / 2;
        if (dropAlign == fw::alBottom || dropAlign == fw::alRight)
            r.left += half;
        else
            r.right = r.left + half;
    } else if (visible >= 1) {
        const int32_t half = (r.right - r.left) / 2;
        if (dropAlign == fw::alTop || dropAlign == fw::alLeft)
            r.right = r.left + half;
        else
            r.left += half;
    }
    QPoint origin;
    if (QWidget* w = DockSite().ClientWidget())
        origin = w->mapToGlobal(QPoint(0, 0));
    dockRect = {r.left + origin.x(), r.top + origin.y(), r.right + origin.x(), r.bottom + origin.y()};
}

void Tg3DockTree::PaintDockFrame(QPainter& painter, TControl& control, const TRect& rect)
{
    auto* form = dynamic_cast<fw::TCustomForm*>(&control);
    if (!form) {
        Tg3CustomDockTree::PaintDockFrame(painter, control, rect);
        return;
    }
    painter.save();
    // The bands run across the width, so the bar alone shows what filling the
    // whole zone would; a docked form that does not paint its background then
    // shows no caption colour.
    const TRect bar {rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + kGrabberSize)};
    FillGradient(painter, bar, fw::ToQColor(fw::clActiveCaption), fw::ToQColor(fw::clGradientActiveCaption), 2, 255);
    QFont font = DockSite().GetFont() ? DockSite().GetFont()->ToQFont() : painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(fw::ToQColor(fw::clCaptionText));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QRect textRect(rect.left + 3, rect.top + 3, std::max(0, rect.right - rect.left - 3 - 32), kGrabberSize - 3);
    painter.setClipRect(ToQRect(rect));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(control.GetText()));
    DrawCaptionButton(painter, QRect(rect.right - 32, rect.top + 2, 14, 14), CaptionButton::restore);
    DrawCaptionButton(painter, QRect(rect.right - 17, rect.top + 2, 14, 14), CaptionButton::close);
    painter.restore();
}

bool Tg3DockTree::WindowProcHook(TControl& control, TPoint p, int32_t htFlag)
{
    // A press on a docked form's restore button floats it (as a double-click
    // on its caption bar does); the close button closes it on release.
    if (htFlag != fw::htCaption || !dynamic_cast<fw::TCustomForm*>(&control))
        return false;
    Tg3DockZone* zone = FindControlZone(&control);
    if (!zone || p.x < zone->ContentRect().right - 30)
        return false;
    FloatDocked(control);
    return true;
}

// --- gradient ------------------------------------------------------------------------

void FillGradient(QPainter& painter, const TRect& rect, QColor fromColor, QColor toColor, int direction, int steps)
{
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    if (steps < 2) {
        painter.fillRect(ToQRect(rect), fromColor);
        return;
    }
    if (direction == 1 || direction == 3)
        std::swap(fromColor, toColor);
    const bool vertical = direction == 2 || direction == 3; // bands side by side
    const int32_t extent = vertical ? width : height;
    const int32_t n = std::max(2, std::min(steps, extent));
    const int32_t band = extent / n;
    auto mix = [&](int from, int to, int32_t i) {
        // to the nearest integer, halves away from zero
        const int64_t num = static_cast<int64_t>(to - from) * i * 2;
        const int64_t den = static_cast<int64_t>(n - 1) * 2;
        const int64_t q = num >= 0 ? (num + (n - 1)) / den : -((-num + (n - 1)) / den);
        return from + static_cast<int>(q);
    };
    for (int32_t i = 0; i < n; ++i) {
        const QColor c(mix(fromColor.red(), toColor.red(), i), mix(fromColor.green(), toColor.green(), i),
                       mix(fromColor.blue(), toColor.blue(), i));
        const int32_t begin = i * band;
        if (vertical)
            painter.fillRect(QRect(rect.left + begin, rect.top, band, height), c);
        else
            painter.fillRect(QRect(rect.left, rect.top + begin, width, band), c);
    }
    const int32_t rest = extent - band * n;
    if (rest > 0) {
        if (vertical)
            painter.fillRect(QRect(rect.left + band * n, rect.top, rest, height), toColor);
        else
            painter.fillRect(QRect(rect.left, rect.top + band * n, width, rest), toColor);
    }
}

} // namespace e3
