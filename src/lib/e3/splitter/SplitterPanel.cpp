/*
 * A panel that splits its area between two child controls, with a dotted bar between them.
 * ApplyStyle aligns the first control to the left or top, puts the bar, a TDotRxSplitter, next to
 * it and lets the second control fill the rest. The bar stays hidden until a style and both
 * controls are set. Dragging the bar resizes the first control from the size it had at the press,
 * and resizing the panel brings that size back within TopLeftLimit and BottomRightLimit. The bar
 * reads the style from its parent panel, so it does nothing outside one.
 */
#include "e3/splitter/SplitterPanel.h"

#include "e3/common/FilledWidget.h"
#include "framework/StandardProps.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace e3 {

// The names are listed in the order of the TSplitterStyle values.
const fw::TEnumType SplitterStyleType {"TSplitterStyle", {"stNone", "stVertical", "stHorizontal"}};

// Three 2 by 2 squares one pixel apart around the centre, stacked for a vertical bar and side by
// side for a horizontal one. The lambda takes exclusive right and bottom edges: for a vertical bar
// 6 by 20, cx 3 and cy 10 give squares at x 2 to 3 and y 6 to 7, 9 to 10 and 12 to 13. stNone
// gives three empty rectangles.
std::array<QRect, 3> SplitterDots(TSplitterStyle style, int width, int height)
{
    const int cx = width / 2;
    const int cy = height / 2;
    const auto rect = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    switch (style) {
    case TSplitterStyle::stVertical:
        return {rect(cx - 1, cy - 4, cx + 1, cy - 2), rect(cx - 1, cy - 1, cx + 1, cy + 1),
                rect(cx - 1, cy + 2, cx + 1, cy + 4)};
    case TSplitterStyle::stHorizontal:
        return {rect(cx - 4, cy - 1, cx - 2, cy + 1), rect(cx - 1, cy - 1, cx + 1, cy + 1),
                rect(cx + 2, cy - 1, cx + 4, cy + 1)};
    case TSplitterStyle::stNone: break;
    }
    return {};
}

// ---------------------------------------------------------------------------

class TDotRxSplitter::BarWidget : public QWidget {
public:
    explicit BarWidget(TDotRxSplitter* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The whole bar takes the button colour; with no style nothing more is drawn.
        painter.fillRect(rect(), palette().color(QPalette::Button));
        const TSplitterStyle style = owner_->PanelStyle();
        if (style == TSplitterStyle::stNone)
            return;
        for (const QRect& dot : SplitterDots(style, width(), height()))
            painter.fillRect(dot, palette().color(QPalette::Dark));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        dragging_ = true;
        // Global positions keep the reference fixed while the bar itself moves under the cursor.
        pressAt_ = event->globalPosition().toPoint();
        owner_->BeginDrag();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!dragging_)
            return;
        const QPoint moved = event->globalPosition().toPoint() - pressAt_;
        // A horizontal bar moves up and down, so it uses the vertical offset, and other styles use
        // the horizontal one. The offset is the total since the press, not the step since the last
        // move.
        owner_->DragBy(owner_->PanelStyle() == TSplitterStyle::stHorizontal ? moved.y() : moved.x());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a left-button release ends the drag, matching the press.
        if (event->button() == Qt::LeftButton)
            dragging_ = false;
    }

private:
    TDotRxSplitter* owner_;
    bool dragging_ = false;
    QPoint pressAt_;
};

const fw::TClassInfo& TDotRxSplitter::StaticClass()
{
    static const fw::TClassInfo info {"TDotRxSplitter", &fw::TWinControl::StaticClass(), {}};
    return info;
}

// The bar draws itself and takes the mouse through its BarWidget, with no 3D look.
TDotRxSplitter::TDotRxSplitter(fw::TComponent* owner) : fw::TWinControl(owner)
{
    SetWidget(new BarWidget(this));
    SetCtl3D(false);
}

TSplitterStyle TDotRxSplitter::PanelStyle() const
{
    const auto* panel = dynamic_cast<const Te3CustomSplitterPanel*>(Parent());
    // Outside a splitter panel the style is stNone, which stops painting the dots and dragging.
    return panel ? panel->GetSplitterStyle() : TSplitterStyle::stNone;
}

void TDotRxSplitter::BeginDrag()
{
    fw::TControl* first = first_.get();
    if (!first)
        return;
    // Without a first control the start size keeps its previous value.
    dragStartSize_ = PanelStyle() == TSplitterStyle::stHorizontal ? first->GetHeight() : first->GetWidth();
}

void TDotRxSplitter::DragBy(int delta)
{
    fw::TControl* first = first_.get();
    fw::TWinControl* panel = Parent();
    const TSplitterStyle style = PanelStyle();
    if (!first || !panel || style == TSplitterStyle::stNone)
        return;
    const bool vertical = style == TSplitterStyle::stVertical;
    const int room = vertical ? panel->ClientWidth() : panel->ClientHeight();
    const int bar = vertical ? GetWidth() : GetHeight();
    // The limits count from the panel's edges, as on a resize of the panel;
    // the first control starts inside its border.
    const auto* owner = dynamic_cast<const Te3CustomSplitterPanel*>(panel);
    const int border = owner ? owner->GetBorderWidth() : 0;
    const int lowest = topLeftLimit_ - border;
    // highest never drops below lowest, which std::clamp needs. A client width of 300, a bar of 4,
    // a border of 2 and limits of 20 and 30 give a range of 18 to 264, so a start size of 100
    // dragged by 200 stops at 264.
    const int highest = std::max(lowest, room - bottomRightLimit_ - border - bar);
    const int size = std::clamp(dragStartSize_ + delta, lowest, highest);
    if (vertical)
        first->SetWidth(size);
    else
        first->SetHeight(size);
    // Realigning moves the bar and the second control after the first control's new size.
    panel->AlignControls();
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomSplitterPanel::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomSplitterPanel", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomSplitterPanel::Te3CustomSplitterPanel(fw::TComponent* owner)
    : Te3Control(owner, {kCaptionHintWords, &Te3SplitterPanel::StaticClass}, EnabledRule::plain)
    , splitter_(new TDotRxSplitter(this))
{
    auto* widget = new Filled<QWidget>;
    SetWidget(widget);
    SetCtl3D(false);
    SetBounds(0, 0, 185, 41);
    // The bar is owned by the panel and made its child; it waits hidden at the top until
    // ApplyStyle shows it.
    splitter_->SetParent(this);
    splitter_->SetVisible(false);
    splitter_->SetAlign(fw::alTop);
}

void Te3CustomSplitterPanel::SetText(const std::string& text)
{
    fw::TWinControl::SetText(text);
}

void Te3CustomSplitterPanel::SetBorderWidth(int32_t value)
{
    // Negative widths count as zero; an unchanged value skips realigning.
    value = std::max(0, value);
    if (value == borderWidth_)
        return;
    borderWidth_ = value;
    AlignControls();
}

fw::TRect Te3CustomSplitterPanel::AlignArea() const
{
    const int32_t b = borderWidth_;
    // Inset by the border, with max keeping the area from turning inside out: a client 10 wide
    // with border 8 gives left 8 and right 8.
    return {b, b, std::max(b, ClientWidth() - b), std::max(b, ClientHeight() - b)};
}

void Te3CustomSplitterPanel::SetSplitterStyle(TSplitterStyle value)
{
    style_ = value;
    ApplyStyle();
}

void Te3CustomSplitterPanel::SetSplitterThickNess(int32_t value)
{
    thickness_ = value;
    ApplyStyle();
}

// A null value clears the first control without reapplying the style. A control that is not a
// child of the panel, or the bar itself, is ignored, but the style is applied again.
void Te3CustomSplitterPanel::SetControlFirst(fw::TControl* value)
{
    if (!value) {
        splitter_->SetControlFirst(nullptr);
        return;
    }
    if (value->Parent() == this && value != splitter_)
        splitter_->SetControlFirst(value);
    ApplyStyle();
}

void Te3CustomSplitterPanel::SetControlSecond(fw::TControl* value)
{
    if (!value) {
        splitter_->SetControlSecond(nullptr);
        return;
    }
    if (value->Parent() == this && value != splitter_)
        splitter_->SetControlSecond(value);
    ApplyStyle();
}

void Te3CustomSplitterPanel::ApplyStyle()
{
    // Hiding first means the bar stays hidden whenever the style or either control is missing.
    splitter_->SetVisible(false);
    fw::TControl* first = splitter_->ControlFirst();
    fw::TControl* second = splitter_->ControlSecond();
    if (style_ == TSplitterStyle::stNone || !first || !second)
        return;
    try {
        // Placed far right and below first, the bar comes after the first
        // control once the alignment puts it on the same side.
        splitter_->SetAlign(fw::alNone);
        splitter_->SetBounds(1000, 1000, splitter_->GetWidth(), splitter_->GetHeight());
        if (style_ == TSplitterStyle::stVertical) {
            first->SetAlign(fw::alLeft);
            // The bar takes the same alignment as the first control, so it lines up right after
            // it.
            splitter_->SetAlign(first->GetAlign());
            second->SetAlign(fw::alClient);
            splitter_->SetVisible(true);
            splitter_->Widget()->setCursor(Qt::SizeHorCursor);
            splitter_->SetWidth(thickness_);
        } else {
            first->SetAlign(fw::alTop);
            splitter_->SetAlign(first->GetAlign());
            splitter_->Widget()->setCursor(Qt::SizeVerCursor);
            second->SetAlign(fw::alClient);
            splitter_->SetVisible(true);
            splitter_->SetHeight(thickness_);
        }
        AlignControls();
    } catch (const std::exception&) {
        // A style that cannot be applied leaves the controls as they are.
    }
}

void Te3CustomSplitterPanel::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    fw::TWinControl::SetBounds(left, top, width, height);
    // Every change of bounds checks the first control's size against the limits.
    KeepWithinLimits();
}

void Te3CustomSplitterPanel::KeepWithinLimits()
{
    fw::TControl* first = splitter_->ControlFirst();
    if (!first || !splitter_->ControlSecond())
        return;
    // It acts only while the first control still has the alignment ApplyStyle gave it for the
    // current style.
    const bool vertical = style_ == TSplitterStyle::stVertical && first->GetAlign() == fw::alLeft;
    const bool horizontal = style_ == TSplitterStyle::stHorizontal && first->GetAlign() == fw::alTop;
    if (!vertical && !horizontal)
        return;
    const int32_t size = vertical ? first->GetWidth() : first->GetHeight();
    const int32_t lo = GetTopLeftLimit() - borderWidth_;
    // Unlike a drag, this counts the whole width or height rather than the client one, and the
    // thickness setting rather than the bar's size. Width 200, limits 20 and 30, border 2 and
    // thickness 4 give lo 18 and hi 164, so a first control 180 wide shrinks to 164, and one at or
    // below 18 is set to 18.
    const int32_t hi = (vertical ? GetWidth() : GetHeight()) - GetBottomRightLimit() - borderWidth_ - thickness_;
    int32_t wanted = size;
    if (size <= lo)
        wanted = lo;
    else if (size > hi)
        wanted = std::max(hi, lo);
    if (wanted == size)
        return;
    if (vertical)
        first->SetWidth(wanted);
    else
        first->SetHeight(wanted);
    AlignControls();
}

// Sizes the panel to the right and bottom edges of its visible children, measured from its own
// origin; when those do not give a positive width and height, nothing changes. Going through
// SetBounds, the new size is also checked against the limits.
void Te3CustomSplitterPanel::AdjustAutoSize()
{
    int32_t right = 0;
    int32_t bottom = 0;
    for (const fw::TControl* child : ChildControls()) {
        if (!child->GetVisible())
            continue;
        right = std::max(right, child->GetLeft() + child->GetWidth());
        bottom = std::max(bottom, child->GetTop() + child->GetHeight());
    }
    if (right > 0 && bottom > 0)
        SetBounds(GetLeft(), GetTop(), right, bottom);
}

void Te3CustomSplitterPanel::FocusPanel()
{
    if (QWidget* widget = Widget())
        widget->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3SplitterPanel::StaticClass()
{
    using C = Te3SplitterPanel;
    namespace sp = fw::std_props;
    // Te3SplitterPanel publishes the splitter settings and a few panel ones; Te3_SplitterPanel
    // builds on this list.
    static const fw::TClassInfo info {
        "Te3SplitterPanel",
        &Te3CustomSplitterPanel::StaticClass(),
        fw::TRows<Te3SplitterPanel> {
            fw::prop::Object("ControlFirst", fw::TControl::StaticClass(), &C::GetControlFirst, &C::SetControlFirst),
            fw::prop::Object("ControlSecond", fw::TControl::StaticClass(), &C::GetControlSecond, &C::SetControlSecond),
            fw::prop::Integer("SplitterThickNess", &C::GetSplitterThickNess, &C::SetSplitterThickNess),
            fw::prop::Enum("SplitterStyle", SplitterStyleType, &C::GetSplitterStyle, &C::SetSplitterStyle),
            fw::prop::Integer("TopLeftLimit", &C::GetTopLeftLimit, &C::SetTopLeftLimit),
            fw::prop::Integer("BottomRightLimit", &C::GetBottomRightLimit, &C::SetBottomRightLimit),
            sp::Caption(),
            sp::Color(),
            sp::Enabled(),
            fw::prop::Boolean("FullRepaint", &C::GetFullRepaint, &C::SetFullRepaint),
            sp::Font(),
            fw::prop::Boolean("Locked", &C::GetLocked, &C::SetLocked),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
        },
        fw::MakeFactory<Te3SplitterPanel>(),
    };
    return info;
}

const fw::TClassInfo& Te3_SplitterPanel::StaticClass()
{
    using C = Te3_SplitterPanel;
    namespace sp = fw::std_props;
    // _SetFocus is published as an action that calls FocusPanel.
    static const fw::TClassInfo info {
        "Te3_SplitterPanel",
        &Te3SplitterPanel::StaticClass(),
        fw::TRows<Te3_SplitterPanel> {
            fw::prop::BoolAction("_SetFocus", &C::FocusPanel),
            sp::Align(),
            fw::prop::Enum("Alignment", PanelAlignmentType, &C::GetAlignment, &C::SetAlignment),
            sp::Anchors(),
            sp::AutoSize(),
            sp::BevelInner(),
            sp::BevelOuter(),
            sp::BevelWidth(),
            sp::BiDiMode(),
            fw::prop::Integer("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth),
            fw::prop::Enum("BorderStyle", PanelBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            sp::Constraints(),
            sp::Ctl3D(),
            sp::UseDockManager(),
            sp::DockSite(),
            sp::DragMembers(),
            sp::ImeMode(),
            sp::Parent(),
            sp::ParentBiDiMode(),
            sp::ParentBackground(),
            sp::ParentColor(),
            sp::ParentCtl3D(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::ResizeQuestions(),
            sp::OnClick(),
            sp::OnContextPopup(),
            sp::DockSiteEvents(),
            sp::OnDblClick(),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::MouseEvents(),
            sp::OnResize(),
        },
        fw::MakeFactory<Te3_SplitterPanel>(),
    };
    return info;
}

} // namespace e3
