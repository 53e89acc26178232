/*
 * Draws a progress bar of boxes in a bevelled frame, with an optional centred percentage.
 * ComputeGaugeFill turns progress, range and box count into the filled share. The control keeps
 * its size snapped to whole boxes through its SetBounds override, which also recomputes the box
 * count from the width. Value setters repaint at once, while look setters only invalidate. Paint
 * renders the visible area through an off-screen buffer strip by strip, each strip drawn by
 * PaintStrip in gauge coordinates.
 */
#include "e3/display/Gauge.h"

#include "framework/StandardProps.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace e3 {

namespace {

// The frame line and the gap inside it, left and right of the boxes; the
// height adds the same at the top and bottom.
constexpr int FrameWidth = 3;
constexpr int FrameHeight = 4;
// Inset of the inside rectangle that boxes and text are clipped to; the first box starts one pixel
// further in, at x 2.
constexpr int InnerLeft = 1;
constexpr int InnerTop = 1;

// Width for boxCount boxes plus the frame, worked in 64 bits and capped at the int32 maximum: the
// defaults 12 and 20 give 243.
int32_t WidthForBoxes(int32_t boxWidth, int32_t boxCount)
{
    const int64_t width = int64_t {boxWidth} * boxCount + FrameWidth;
    return static_cast<int32_t>(std::min<int64_t>(width, std::numeric_limits<int32_t>::max()));
}

} // namespace

GaugeFill ComputeGaugeFill(int32_t progress, int32_t minValue, int32_t maxValue, int32_t boxCount)
{
    GaugeFill fill;
    // 64-bit differences, so extreme int32 bounds cannot overflow.
    int64_t done = int64_t {progress} - minValue;
    int64_t range = int64_t {maxValue} - minValue;
    // A reversed range is mirrored: progress 30 with MinValue 100 and MaxValue 0 gives done -70
    // and range -100, turned into 70 of 100.
    if (range < 0) {
        done = -done;
        range = -range;
    }
    // Whole numbers throughout, so that 29 of 100 shows 29 % and not 28 %.
    if (range != 0) {
        // Clamped because MinValue and MaxValue can be moved without moving Progress, which may
        // then lie outside the range.
        done = std::clamp<int64_t>(done, 0, range);
        fill.percent = static_cast<double>(done) * 100.0 / static_cast<double>(range);
        // Whole boxes rounded down, with a negative count taken as 0: 29 of 100 with 20 boxes
        // fills 580 / 100 = 5.
        fill.filledBoxes = static_cast<int>(std::max<int64_t>(0, done * std::max(boxCount, 0) / range));
        // 2 of 3 gives 200 / 3 = 66, so "66%".
        fill.text = std::to_string(done * 100 / range) + "%";
    } else {
        // An empty range shows 0 % and no boxes.
        fill.text = "0%";
    }
    return fill;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomGauge::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomGauge", &TGraphicControl::StaticClass(), {}};
    return info;
}

Te3CustomGauge::Te3CustomGauge(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3Gauge::StaticClass}, EnabledRule::plain)
    , textFont_(std::make_unique<fw::TFont>())
{
    // A change to the font repaints the gauge; the callback holds this, so the destructor removes
    // it.
    textFont_->OnChange = [this] { Invalidate(); };
    // Default 243 by 24, which SetBounds keeps: 243 - 3 = 240 holds exactly 20 boxes of 12.
    SetBounds(0, 0, WidthForBoxes(boxWidth_, boxCount_), 24);
}

Te3CustomGauge::~Te3CustomGauge()
{
    // Dropped here because the font member is destroyed only after this body, when the gauge
    // behind the callback is already being torn down.
    textFont_->OnChange = nullptr;
}

void Te3CustomGauge::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // While loading, the stored bounds are taken as they are.
    if (!HasState(fw::csLoading)) {
        // At least one box wide. Width 100 with boxes of 12 gives inner 97 and 8 boxes; unaligned,
        // the inner width is trimmed to 96 and the width to 99, while an aligned gauge keeps 100
        // with the spare pixel. The height keeps at least one row inside the frame, so it is never
        // less than 5.
        int32_t inner = std::max(width - FrameWidth, boxWidth_);
        boxCount_ = inner / boxWidth_;
        if (GetAlign() == fw::alNone)
            inner = boxCount_ * boxWidth_;
        width = inner + FrameWidth;
        height = std::max(height - FrameHeight, 1) + FrameHeight;
    }
    TGraphicControl::SetBounds(left, top, width, height);
}

// The engine sets the progress while it works without returning to the event
// loop, so the new state is painted now, not when the loop next runs.
void Te3CustomGauge::Repaint()
{
    // Without a shown widget no immediate repaint is possible, so the gauge is only invalidated.
    QWidget* w = Widget();
    if (w && w->isVisible())
        w->repaint();
    else
        Invalidate();
}

void Te3CustomGauge::SetMinValue(int32_t value)
{
    // The progress is not moved into the new range; ComputeGaugeFill clamps what is drawn.
    minValue_ = value;
    Repaint();
}

void Te3CustomGauge::SetMaxValue(int32_t value)
{
    maxValue_ = value;
    Repaint();
}

void Te3CustomGauge::SetProgress(int32_t value)
{
    // Out-of-range values are dropped rather than clamped, so the stored progress keeps its last
    // accepted value.
    if (value == progress_ || value < minValue_ || value > maxValue_)
        return;
    progress_ = value;
    Repaint();
}

void Te3CustomGauge::SetBevelStyle(TBevelStyle value)
{
    bevelStyle_ = value;
    // Runs the box fitting again on the current bounds.
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
    Invalidate();
}

void Te3CustomGauge::SetBoxColor(fw::TColor value)
{
    boxColor_ = value;
    Invalidate();
}

void Te3CustomGauge::SetBoxCount(int32_t value)
{
    // Writing the count it already has changes nothing: descriptions and
    // replies repeat values.
    if (smooth_ || value == boxCount_)
        return;
    // At least one box; the width then follows, and SetBounds derives the same count from it: 10
    // boxes of 12 give width 123, and (123 - 3) / 12 = 10.
    boxCount_ = std::max(value, 1);
    SetBounds(GetLeft(), GetTop(), WidthForBoxes(boxWidth_, boxCount_), GetHeight());
}

void Te3CustomGauge::SetBoxWidth(int32_t value)
{
    // In smooth mode any width becomes 1, with one box per pixel of the full width, frame
    // included; the bounds are not refitted.
    if (smooth_) {
        boxWidth_ = 1;
        boxCount_ = GetWidth();
        Invalidate();
        return;
    }
    if (value == boxWidth_)
        return;
    boxWidth_ = std::max(value, 1);
    SetBounds(GetLeft(), GetTop(), WidthForBoxes(boxWidth_, boxCount_), GetHeight());
}

void Te3CustomGauge::SetSmooth(bool value)
{
    smooth_ = value;
    // smooth_ is set first so that SetBoxWidth takes its smooth branch; turning Smooth off keeps
    // the one-pixel boxes until BoxWidth is set again.
    if (value)
        SetBoxWidth(1);
    Invalidate();
}

void Te3CustomGauge::SetShowText(bool value)
{
    showText_ = value;
    Invalidate();
}

void Te3CustomGauge::SetTextFont(fw::TFont* value)
{
    // A null font is ignored.
    if (value)
        textFont_->Assign(*value);
}

// Drawn off screen first and shown in one piece, so the boxes do not flicker
// while the engine drives the progress. Only the part to be painted is drawn,
// in strips of bounded width: the engine may make the gauge millions of
// pixels wide, of which a window shows a few hundred.
void Te3CustomGauge::Paint(QPainter& painter)
{
    const int w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0)
        return;
    QRect area(0, 0, w, h);
    // Only the clipped part needs painting; the clip is in the gauge's coordinates.
    if (painter.hasClipping())
        area &= painter.clipBoundingRect().toAlignedRect();
    if (area.isEmpty())
        return;
    constexpr int StripWidth = 1024;
    // One buffer, at most one strip wide, serves every strip; an area 2500 wide is painted as
    // 1024, 1024 and 452.
    QImage buffer(std::min(area.width(), StripWidth), area.height(), QImage::Format_ARGB32_Premultiplied);
    for (int left = area.left(); left <= area.right(); left += StripWidth) {
        const QRect strip(left, area.top(), std::min(StripWidth, area.right() + 1 - left), area.height());
        QPainter p(&buffer);
        // Shifted so PaintStrip can work in gauge coordinates.
        p.translate(-strip.topLeft());
        PaintStrip(p, strip);
        // The buffer's painter must end before the buffer is drawn; the source rectangle cuts the
        // narrower last strip from it.
        p.end();
        painter.drawImage(strip.topLeft(), buffer, QRect(QPoint(0, 0), strip.size()));
    }
}

void Te3CustomGauge::PaintStrip(QPainter& p, const QRect& strip) const
{
    const int w = GetWidth(), h = GetHeight();
    const QRect inside(InnerLeft, InnerTop, w - 2 * InnerLeft, h - 2 * InnerTop);
    // Each strip starts with the background colour, since the buffer is reused.
    p.fillRect(strip, fw::ToQColor(GetColor()));

    const auto [topLeft, bottomRight] = BevelEdgeColors(bevelStyle_);
    p.setPen(fw::ToQColor(topLeft));
    // The top and bottom lines are drawn only across the strip; the left and right ones are drawn
    // whole and the buffer clips them.
    p.drawLine(strip.left(), 0, std::min(strip.right(), w - 1), 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(fw::ToQColor(bottomRight));
    p.drawLine(strip.left(), h - 1, std::min(strip.right(), w - 1), h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);

    const GaugeFill fill = Fill();
    // A disabled gauge shows its boxes in the inactive caption colour.
    const QColor boxColour = fw::ToQColor(GetEnabled() ? boxColor_ : fw::clInactiveCaption);
    // Stepped boxes are one pixel narrower than the step, leaving a gap; smooth ones are one pixel
    // wide side by side and one pixel taller.
    const int boxWide = smooth_ ? 1 : boxWidth_ - 1;
    const int boxHigh = smooth_ ? h - 3 : h - FrameHeight;
    // Only the boxes that reach into the strip.
    const int64_t step = std::max(boxWidth_, 1);
    // Box i starts at x 2 + i * step. With step 12 and a strip from 1024 to 2047, first is 1022 /
    // 12 - 1 = 84, whose box spans 1010..1020, and last is min(filled, 2045 / 12 + 1 = 171). The
    // spare box at each end keeps any box that reaches in from being missed.
    const int64_t first = std::max<int64_t>(0, (int64_t {strip.left()} - InnerLeft - 1) / step - 1);
    const int64_t last = std::min<int64_t>(fill.filledBoxes, (int64_t {strip.right()} - InnerLeft - 1) / step + 1);
    // Boxes are clipped to the inside, so they never cover the frame or spill outside the strip.
    p.setClipRect(inside & strip);
    for (int64_t i = first; i < last; ++i)
        p.fillRect(static_cast<int>(InnerLeft + 1 + i * boxWidth_), InnerTop + 1, boxWide, boxHigh, boxColour);

    if (showText_) {
        // The percentage reads in the font's colour over the empty part and in
        // the opposite colour over the filled boxes.
        const QFont font = textFont_->ToQFont();
        const QFontMetrics metrics(font);
        const QString text = QString::fromStdString(fill.text);
        const int tw = metrics.horizontalAdvance(text), th = metrics.height();
        // Centred, rounding up: w 243 and text 30 wide start at x 107.
        const QRect textRect((w - tw + 1) / 2, (h - th + 1) / 2, tw, th);
        // A strip that misses the text has nothing more to draw.
        if (!textRect.intersects(strip))
            return;
        // Right edge of the filled boxes, at most w: 5 boxes of 12 end at 62.
        const int filledRight =
            static_cast<int>(std::min<int64_t>(InnerLeft + 1 + int64_t {fill.filledBoxes} * boxWidth_, w));
        const QColor textColour = fw::ToQColor(textFont_->GetColor());
        p.setFont(font);
        // Two passes with replacing clips: first the font colour right of filledRight, then the
        // inverse of that colour left of it, both limited to the inside and the strip.
        p.setClipRect(inside.intersected(strip).intersected(QRect(filledRight, 0, w, h)));
        p.setPen(textColour);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
        p.setClipRect(inside.intersected(strip).intersected(QRect(0, 0, filledRight, h)));
        p.setPen(InverseColor(textColour));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    }
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3Gauge::StaticClass()
{
    using C = Te3Gauge;
    namespace sp = fw::std_props;
    // BoxCount, BoxWidth and BevelStyle are offered only by Te3_Gauge below, which also carries
    // the factory.
    static const fw::TClassInfo info {
        "Te3Gauge",
        &Te3CustomGauge::StaticClass(),
        fw::TRows<Te3Gauge> {
            fw::prop::Integer("BoxColor", &C::GetBoxColor, &C::SetBoxColor),
            sp::Color(),
            fw::prop::Integer("MinValue", &C::GetMinValue, &C::SetMinValue),
            fw::prop::Integer("MaxValue", &C::GetMaxValue, &C::SetMaxValue),
            fw::prop::Integer("Progress", &C::GetProgress, &C::SetProgress),
            sp::Visible(),
            fw::prop::Boolean("Smooth", &C::GetSmooth, &C::SetSmooth),
            fw::prop::Object("TextFont", fw::TFont::StaticClass(), &C::GetTextFont, &C::SetTextFont),
            fw::prop::Boolean("ShowText", &C::GetShowText, &C::SetShowText),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_Gauge::StaticClass()
{
    using C = Te3_Gauge;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_Gauge",
        &Te3Gauge::StaticClass(),
        fw::TRows<Te3_Gauge> {
            sp::Align(),
            fw::prop::Enum("BevelStyle", BevelStyleType, &C::GetBevelStyle, &C::SetBevelStyle),
            fw::prop::Integer("BoxCount", &C::GetBoxCount, &C::SetBoxCount),
            fw::prop::Integer("BoxWidth", &C::GetBoxWidth, &C::SetBoxWidth),
            sp::Enabled(),
            sp::Parent(),
            sp::ParentColor(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            sp::PopupMenu(),
        },
        fw::MakeFactory<Te3_Gauge>(),
    };
    return info;
}

} // namespace e3
