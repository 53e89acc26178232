/*
 * Implements a self-painted speed button on a plain QWidget. SpeedButtonWidget forwards painting,
 * pointer enter and leave, and focus to SpeedButtonBase. SpeedButtonBase keeps the face state (Up,
 * Down, Exclusive, Disabled), a hot flag, and a tracking flag held from a left press to its
 * release. Buttons with the same nonzero group index under one parent stay mutually exclusive by
 * broadcasting to their siblings, and they share AllowAllUp. A press can drop a popup menu or
 * repeat clicks on a timer, and each click first sets the enclosing form's modal result. Paint
 * lays out frame, state glyph, caption and drop-down mark; the colour variant changes only the
 * face and pressed fills.
 */
#include "e3/buttons/SpeedButton.h"

#include "e3/common/CommandGate.h"
#include "e3/common/OwnedWidget.h"
#include "framework/Actions.h"
#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"
#include "u3/ScopeExit.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <qdrawutil.h>

namespace e3 {

// Names of each enumeration in value order, used by the Style, Layout/GlyphLayout and MenuPosition
// property rows below.
const fw::TEnumType ButtonStyleType {"TButtonStyle", {"bsAutoDetect", "bsWin31", "bsNew"}};
const fw::TEnumType ButtonLayoutType {"TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
const fw::TEnumType DropDownMenuPosType {"TRxDropDownMenuPos", {"dmpBottom", "dmpRight"}};

namespace {
// The only key DoKeyDown handles itself.
constexpr uint16_t VK_RETURN = 13;

// A one-pixel line along an axis, as a filled run of pixels.
void FillLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color)
{
    // A QRect built from two corners is inclusive, so the run covers both end points in either
    // order: a line from (5,2) to (1,2) fills x 1 to 5 on row 2.
    painter.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
                     color);
}

// qDrawShadePanel without a fill: the same pixels in the same order, filled
// rather than stroked (stroking its lines cost a button more than its text).
// Scaled or antialiased painting is left to Qt's own.
void DrawShadePanel(QPainter& painter, const QRect& r, const QPalette& palette, bool sunken, int lineWidth)
{
    // Only the plain case is drawn here; an empty rect, antialiasing, any transform or a device
    // pixel ratio other than 1 goes to Qt's own function.
    if (r.width() <= 0 || r.height() <= 0 || painter.renderHints().testFlag(QPainter::Antialiasing) ||
        !painter.transform().isIdentity() || painter.device()->devicePixelRatio() != 1.0) {
        qDrawShadePanel(&painter, r, palette, sunken, lineWidth);
        return;
    }
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QColor shade = palette.dark().color(), light = palette.light().color();
    const QColor& topLeft = sunken ? shade : light;
    const QColor& bottomRight = sunken ? light : shade;
    // Each ring i steps one pixel inward; top and left stop short so bottom and right draw the far
    // corners. With lineWidth 2 on a 10 by 10 rect at the origin, the top rows run x 0 to 8 and x
    // 0 to 7.
    for (int i = 0; i < lineWidth; ++i) // top
        FillLine(painter, x, y + i, x + w - 2 - i, y + i, topLeft);
    for (int i = 0; i < lineWidth; ++i) // left
        FillLine(painter, x + i, y + h - 2, x + i, y + lineWidth - i, topLeft);
    for (int i = 0; i < lineWidth; ++i) // bottom
        FillLine(painter, x + i, y + h - 1 - i, x + w - 1, y + h - 1 - i, bottomRight);
    for (int i = 0; i < lineWidth; ++i) // right
        FillLine(painter, x + w - 1 - i, y + i, x + w - 1 - i, y + h - lineWidth - 1, bottomRight);
}
} // namespace

// Anchor of the popup in button coordinates, mapped to global by DropDown. Centre alignment
// anchors mid-bottom. Below the button, the menu sits one pixel outside the right edge (paRight)
// or the left edge. Beside it, y is -1 and x is -1 for paRight, else width. Example: width 40,
// height 20, dmpBottom, paRight gives (41, 20).
QPoint DropDownMenuPoint(TRxDropDownMenuPos position, TPopupAlignment alignment, int width, int height)
{
    if (alignment == paCenter)
        return {width / 2, height};
    if (position == dmpBottom)
        return alignment == paRight ? QPoint(width + 1, height) : QPoint(-1, height);
    return alignment == paRight ? QPoint(-1, -1) : QPoint(width, -1);
}

// Margin and spacing of -1 mean automatic. With both automatic, the free room is split equally
// into margin, gap and the far side. With only margin automatic, glyph, gap and caption are
// centred together. With only spacing automatic, half of what is left after the margin becomes the
// gap. Example: client 100 wide, glyph 16, caption 40, both -1: margin = spacing = (100-56)/3 =
// 14, glyph at 14, caption at 44.
GlyphPlacement PlaceGlyphAndCaption(const QRect& client, QSize glyph, QSize caption, TButtonLayout layout, int margin,
                                    int spacing)
{
    // A missing glyph or caption takes no room.
    glyph = glyph.expandedTo(QSize(0, 0));
    caption = caption.expandedTo(QSize(0, 0));
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    const int room = horizontal ? client.width() : client.height();
    const int glyphLen = horizontal ? glyph.width() : glyph.height();
    const int captionLen = horizontal ? caption.width() : caption.height();
    // With only one of the two, no gap is kept, and this also skips the spacing -1 branches.
    // Margin -1 then centres the single item: a 16 pixel glyph alone in 100 gets margin (100-16)/2
    // = 42.
    if (glyphLen == 0 || captionLen == 0)
        spacing = 0;
    if (margin == -1) {
        if (spacing == -1) {
            const int total = glyphLen + captionLen;
            margin = (room - total) / 3;
            spacing = margin;
        } else {
            margin = (room - (glyphLen + spacing + captionLen)) / 2;
        }
    } else if (spacing == -1) {
        const int rest = room - (margin + glyphLen + captionLen);
        spacing = rest / 2;
    }
    // Position of the glyph from the leading edge of its side, and of the
    // caption; the other axis is centred.
    int glyphPos = margin;
    int captionPos = margin + glyphLen + spacing;
    // Glyph at the far end, caption before it: in the example above, blGlyphRight puts the glyph
    // at 100-14-16 = 70 and the caption at 70-14-40 = 16.
    if (layout == blGlyphRight || layout == blGlyphBottom) {
        glyphPos = room - margin - glyphLen;
        captionPos = glyphPos - spacing - captionLen;
    }
    GlyphPlacement out;
    if (horizontal) {
        out.glyph = QRect(client.left() + glyphPos, client.top() + (client.height() - glyph.height()) / 2,
                          glyph.width(), glyph.height());
        out.caption = QRect(client.left() + captionPos, client.top() + (client.height() - caption.height()) / 2,
                            caption.width(), caption.height());
    } else {
        out.glyph = QRect(client.left() + (client.width() - glyph.width()) / 2, client.top() + glyphPos, glyph.width(),
                          glyph.height());
        out.caption = QRect(client.left() + (client.width() - caption.width()) / 2, client.top() + captionPos,
                            caption.width(), caption.height());
    }
    return out;
}

bool LiesWithinParentHeight(int top, int height, int parentHeight)
{
    // True when any part of [top, top+height] touches [0, parentHeight], ends included: top -5
    // with height 5 still counts.
    return top + height >= 0 && top <= parentHeight;
}

// The button's own window: paints through the button and reports what the
// input bridge does not carry (pointer entering and leaving, focus).
class SpeedButtonWidget : public OwnedWidget<QWidget, SpeedButtonBase> {
public:
    explicit SpeedButtonWidget(SpeedButtonBase* owner) : OwnedWidget(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        QPainter painter(this);
        fw::RunFromEventLoop([&] { owner_->Paint(painter); });
    }
    void enterEvent(QEnterEvent*) override
    {
        Run([](SpeedButtonBase& b) { b.MouseEntered(); });
    }
    void leaveEvent(QEvent*) override
    {
        Run([](SpeedButtonBase& b) { b.MouseLeft(); });
    }
    void focusInEvent(QFocusEvent*) override
    {
        Run([](SpeedButtonBase& b) { b.FocusChanged(true); });
    }
    void focusOutEvent(QFocusEvent*) override
    {
        Run([](SpeedButtonBase& b) { b.FocusChanged(false); });
    }

private:
    template <class F>
    void Run(F f)
    {
        // Each handler reaches the owner only while owner_ is set, and runs inside
        // fw::RunFromEventLoop.
        if (owner_)
            fw::RunFromEventLoop([&] { f(*owner_); });
    }
};

// ---------------------------------------------------------------------------

SpeedButtonBase::SpeedButtonBase(fw::TComponent* owner)
    : fw::TWinControl(owner)
    , window_(new SpeedButtonWidget(this))
    , glyph_(std::make_unique<TBitmap>())
{
    // Any change to the glyph bitmap repaints the button.
    glyph_->OnChange = [this] { Changed(); };
    // Nothing here reads or sets the window's palette after it is taken: the
    // colour may wait for the parent while the reader places the control.
    LetColourWaitForParent();
    SetWidget(window_);
    // No focus by default; Te3CustomSpeedButton's constructor turns on Tab focus, while the colour
    // variant keeps this.
    window_->setFocusPolicy(Qt::NoFocus);
    // The press that closes the drop-down menu over the button must not reach
    // the button again, or it would open the menu anew.
    window_->setAttribute(Qt::WA_NoMouseReplay);
    SetShowHint(true);
    SetParentShowHint(false);
    // The font's earlier handler is kept and run first, so whatever listened before still hears
    // the change; then the button repaints.
    GetFont()->OnChange = [this, previous = GetFont()->OnChange] {
        if (previous)
            previous();
        Changed();
    };
}

SpeedButtonBase::~SpeedButtonBase()
{
    // The window is disowned first; its handlers reach the button only while owner_ is set.
    window_->Disown();
    delete repeatTimer_;
}

void SpeedButtonBase::Changed()
{
    // Repaints lazily through update(), and only once a widget exists.
    if (QWidget* w = Widget())
        w->update();
}

void SpeedButtonBase::SetGroupIndex(int32_t value)
{
    if (value == groupIndex_)
        return;
    groupIndex_ = value;
    // Siblings in the new group take over this button's AllowAllUp, and if both are down the
    // sibling comes up.
    Broadcast();
}

void SpeedButtonBase::SetDown(bool value)
{
    // Only grouped buttons can be down; with group index 0 the value is forced false.
    if (groupIndex_ == 0)
        value = false;
    if (value == down_)
        return;
    // The down button of a group stays down unless the group allows all up.
    if (down_ && !allowAllUp_)
        return;
    down_ = value;
    // A disabled button keeps down_ but shows as Disabled until ApplyEnabled restores its face.
    state_ = value ? ButtonState::Exclusive : ButtonState::Up;
    if (!GetEnabled())
        state_ = ButtonState::Disabled;
    Changed();
    // Only going down is broadcast, so the group's other down button comes up; going up tells no
    // one.
    if (value)
        Broadcast();
}

void SpeedButtonBase::SetAllowAllUp(bool value)
{
    if (value == allowAllUp_)
        return;
    allowAllUp_ = value;
    Broadcast();
}

void SpeedButtonBase::Broadcast()
{
    if (groupIndex_ == 0 || !Parent())
        return;
    // A copy of the child list is walked; each speed button among them, this one included, gets
    // ButtonPressed, which ignores its own sender.
    for (fw::TControl* c : std::vector<fw::TControl*>(Parent()->ChildControls()))
        if (auto* other = dynamic_cast<SpeedButtonBase*>(c))
            other->ButtonPressed(groupIndex_, this);
}

void SpeedButtonBase::ButtonPressed(int32_t groupIndex, SpeedButtonBase* sender)
{
    // A matching group makes this button come up only when both it and the sender are down. Either
    // way it copies the sender's AllowAllUp, so the flag ends the same across the group.
    if (groupIndex != groupIndex_ || sender == this)
        return;
    if (sender->down_ && down_) {
        down_ = false;
        state_ = GetEnabled() ? ButtonState::Up : ButtonState::Disabled;
        Changed();
    }
    allowAllUp_ = sender->allowAllUp_;
}

// Setter body shared by the plain properties below: an equal value returns without a repaint.
#define E3_STORE_AND_REPAINT(field, value)                                                                             \
    if ((value) == (field))                                                                                            \
        return;                                                                                                        \
    field = (value);                                                                                                   \
    Changed()

void SpeedButtonBase::SetFlat(bool value)
{
    E3_STORE_AND_REPAINT(flat_, value);
}
void SpeedButtonBase::SetTransparent(bool value)
{
    E3_STORE_AND_REPAINT(transparent_, value);
}
void SpeedButtonBase::SetStyle(TButtonStyle value)
{
    E3_STORE_AND_REPAINT(style_, value);
}
void SpeedButtonBase::SetLayout(TButtonLayout value)
{
    E3_STORE_AND_REPAINT(layout_, value);
}
void SpeedButtonBase::SetSpacing(int32_t value)
{
    E3_STORE_AND_REPAINT(spacing_, value);
}
void SpeedButtonBase::SetWordWrap(bool value)
{
    E3_STORE_AND_REPAINT(wordWrap_, value);
}
void SpeedButtonBase::SetAlignment(TAlignment value)
{
    E3_STORE_AND_REPAINT(alignment_, value);
}
void SpeedButtonBase::SetGrayedInactive(bool value)
{
    E3_STORE_AND_REPAINT(grayedInactive_, value);
}
void SpeedButtonBase::SetMarkDropDown(bool value)
{
    E3_STORE_AND_REPAINT(markDropDown_, value);
}
#undef E3_STORE_AND_REPAINT

void SpeedButtonBase::SetMargin(int32_t value)
{
    // -1 asks PlaceGlyphAndCaption for automatic placement; any lower value is ignored and the old
    // margin kept.
    if (value < -1 || value == margin_)
        return;
    margin_ = value;
    Changed();
}

void SpeedButtonBase::SetNumGlyphs(int32_t value)
{
    // The glyph is cut into this many equal images; zero or fewer would cut
    // it into nothing.
    value = std::clamp(value, 1, 5);
    if (value == numGlyphs_)
        return;
    numGlyphs_ = value;
    Changed();
}

void SpeedButtonBase::SetGlyph(TBitmap* value)
{
    // A null bitmap clears the glyph and its transparency; otherwise both come from the given
    // bitmap.
    glyph_->SetTransparent(value && value->GetTransparent());
    glyph_->Assign(value ? value->Image() : QImage());
}

void SpeedButtonBase::AssignGlyph(const QImage& image)
{
    glyph_->Assign(image);
}

void SpeedButtonBase::SetText(const std::string& text)
{
    if (text == GetText())
        return;
    fw::TWinControl::SetText(text);
    // The shortcut follows the new caption's mnemonic.
    UpdateAccelerator();
    Changed();
}

void SpeedButtonBase::SetVisible(bool value)
{
    const bool was = GetVisible();
    fw::TWinControl::SetVisible(value);
    // Becoming visible under a resting pointer makes the button hot without waiting for the
    // pointer to move.
    if (value && !was)
        UpdateHot();
}

void SpeedButtonBase::UpdateAccelerator()
{
    // The old shortcut is deleted even when the new caption has no mnemonic.
    delete accelerator_;
    accelerator_ = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(GetText()));
    if (key.isEmpty())
        return;
    accelerator_ = new QShortcut(key, window_);
    // Activation is deferred to the event loop. It clicks only if, at that moment, the button is
    // enabled and visible, its parent (if any) is showing, and CommandAllowed agrees.
    QObject::connect(accelerator_, &QShortcut::activated, [this] {
        fw::RunFromEventLoop([this] {
            if (GetEnabled() && GetVisible() && (!Parent() || Parent()->IsShowing()) && CommandAllowed(this))
                Click();
        });
    });
}

void SpeedButtonBase::SetDropDownMenu(Te3CustomPopupMenu* value)
{
    if (value == dropDownMenu_)
        return;
    // The free notification follows the current menu, so Notification can clear the pointer when
    // that menu is destroyed.
    if (dropDownMenu_)
        RemoveFreeNotification(dropDownMenu_);
    dropDownMenu_ = value;
    if (value)
        FreeNotification(value);
    // Only the drop-down mark shows the menu, so without it nothing needs repainting.
    if (markDropDown_)
        Changed();
}

void SpeedButtonBase::Notification(fw::TComponent* component, fw::TOperation operation)
{
    fw::TWinControl::Notification(component, operation);
    if (operation == fw::TOperation::opRemove && component == static_cast<fw::TComponent*>(dropDownMenu_)) {
        dropDownMenu_ = nullptr;
        Changed();
    }
}

void SpeedButtonBase::SetAllowTimer(bool value)
{
    allowTimer_ = value;
    // Turning the timer off deletes it; StartRepeat makes a new one when needed.
    if (!value) {
        delete repeatTimer_;
        repeatTimer_ = nullptr;
    }
}

void SpeedButtonBase::Click()
{
    // The nearest enclosing form gets this button's modal result, whatever its value, before
    // OnClick runs.
    for (fw::TWinControl* p = Parent(); p; p = p->Parent())
        if (auto* form = dynamic_cast<fw::TCustomForm*>(p)) {
            form->SetModalResult(modalResult_);
            break;
        }
    RaiseClick();
}

void SpeedButtonBase::ActionChange(fw::TBasicAction* sender, bool checkDefaults)
{
    fw::TWinControl::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<fw::TCustomAction*>(sender);
    if (!action)
        return;
    // A grouped button follows the action's Checked; when only defaults are being checked, a
    // button already down is left alone.
    if (groupIndex_ != 0 && (!checkDefaults || !down_))
        SetDown(action->GetChecked());
    // An action's image is used only while the button has no glyph of its own.
    if (!glyph_->Empty())
        return;
    const QImage picture = fw::ActionImage(action);
    if (picture.isNull())
        return;
    // Drawn on magenta, which then stands for see-through.
    QImage glyph(picture.size(), QImage::Format_RGB32);
    glyph.fill(QColor(255, 0, 255));
    QPainter painter(&glyph);
    painter.drawImage(0, 0, picture);
    painter.end();
    glyph_->Assign(glyph);
    glyph_->SetTransparentColor(qRgb(255, 0, 255));
    glyph_->SetTransparent(true);
}

bool SpeedButtonBase::CanFocus() const
{
    const fw::TWinControl* parent = Parent();
    if (!parent)
        return false;
    // A button placed wholly outside the parent's client height cannot take focus.
    if (!LiesWithinParentHeight(GetTop(), GetHeight(), parent->ClientHeight()))
        return false;
    return CanFocusControl(*this);
}

void SpeedButtonBase::SetFocus()
{
    // Asking for focus on a button that cannot take it is an error here, not a silent no-op.
    if (!CanFocus())
        throw u3::Exception("Cannot focus a disabled or invisible window");
    window_->setFocus(Qt::OtherFocusReason);
}

bool SpeedButtonBase::InsideClient(int x, int y) const
{
    return x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight();
}

void SpeedButtonBase::ApplyEnabled()
{
    // Re-enabling brings back Exclusive for a down grouped button, else Up; hot is rechecked
    // because the pointer may be resting over it.
    fw::TWinControl::ApplyEnabled();
    if (!GetEnabled())
        state_ = ButtonState::Disabled;
    else if (state_ == ButtonState::Disabled)
        state_ = down_ && groupIndex_ != 0 ? ButtonState::Exclusive : ButtonState::Up;
    UpdateHot();
    Changed();
}

void SpeedButtonBase::UpdateHot()
{
    QWidget* w = Widget();
    // A disabled button keeps its hot flag as it is.
    if (!w || !GetEnabled())
        return;
    // Hot means the pointer lies over the visible widget now; only a change repaints and fires
    // OnMouseEnter or OnMouseLeave.
    const bool inside = w->isVisible() && w->rect().contains(w->mapFromGlobal(QCursor::pos()));
    if (inside == hot_)
        return;
    hot_ = inside;
    Changed();
    if (inside && OnMouseEnter)
        OnMouseEnter(this);
    else if (!inside && OnMouseLeave)
        OnMouseLeave(this);
}

void SpeedButtonBase::DoDblClick()
{
    // Double clicks reach OnDblClick only on a button that is down.
    if (down_)
        fw::TWinControl::DoDblClick();
}

void SpeedButtonBase::DoMouseDown(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<SpeedButtonBase> self(this);
    fw::TWinControl::DoMouseDown(button, shift, x, y);
    // The base handler may free the button, and presses while this button's menu is open are
    // ignored.
    if (!self || menuDropped_)
        return;
    if (button == fw::mbRight) {
        UpdateHot();
        return;
    }
    if (!hot_) {
        hot_ = true;
        Changed();
    }
    // Only a left press on an enabled button that is not part of a double click goes on to press
    // the button.
    if (button != fw::mbLeft || !GetEnabled() || (shift & (1u << fw::ssDouble)))
        return;
    if (CanFocus())
        SetFocus();
    // A grouped button already down stays Exclusive while pressed; otherwise it shows Down.
    if (!(groupIndex_ != 0 && down_)) {
        state_ = ButtonState::Down;
        Changed();
    }
    // A handler run by the focus move may have sent the focus elsewhere.
    tracking_ = window_->window()->focusWidget() == window_;
    // With AutoPopup the menu opens at once and blocks here until it closes; a release at the
    // press point then ends the press.
    if (dropDownMenu_ && dropDownMenu_->GetAutoPopup() && !HasState(fw::csDesigning)) {
        DropDown(false);
        if (!self)
            return;
        DoMouseUp(fw::mbLeft, shift, x, y);
        if (!self)
            return;
    }
    if (allowTimer_)
        StartRepeat();
}

void SpeedButtonBase::DropDown(bool)
{
    // PopupAndWait blocks; menuDropped_ meanwhile makes presses and the release's click skip, and
    // it is cleared only if the button outlived the menu.
    fw::Guard<SpeedButtonBase> self(this);
    fw::Guard<Te3CustomPopupMenu> menu(dropDownMenu_);
    menu->SetPopupComponent(this);
    // DropDownMenuPoint gives button coordinates, which are mapped to global for the popup.
    const QPoint at =
        window_->mapToGlobal(DropDownMenuPoint(menuPosition_, menu->GetAlignment(), GetWidth(), GetHeight()));
    menuDropped_ = true;
    menu->PopupAndWait(at.x(), at.y());
    if (self)
        menuDropped_ = false;
}

void SpeedButtonBase::DoMouseMove(fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<SpeedButtonBase> self(this);
    fw::TWinControl::DoMouseMove(shift, x, y);
    if (!self || !tracking_)
        return;
    // While a left press is tracked, the face shows Down inside and falls back to Exclusive or Up
    // when the pointer is dragged out.
    ButtonState next =
        InsideClient(x, y) ? ButtonState::Down : (groupIndex_ != 0 && down_ ? ButtonState::Exclusive : ButtonState::Up);
    if (next != state_) {
        state_ = next;
        Changed();
    }
}

void SpeedButtonBase::DoMouseUp(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<SpeedButtonBase> self(this);
    // The click comes before OnMouseUp, as any control's does.
    if (tracking_ && button == fw::mbLeft) {
        tracking_ = false;
        const bool inside = InsideClient(x, y);
        // An ungrouped button always comes back up. A grouped one released inside toggles through
        // SetDown, which refuses to raise it unless AllowAllUp, so the face is read back from
        // down_. Released outside, the press is cancelled.
        if (groupIndex_ == 0) {
            state_ = ButtonState::Up;
        } else if (inside) {
            SetDown(!down_);
            state_ = down_ ? ButtonState::Exclusive : ButtonState::Up;
        } else {
            state_ = down_ ? ButtonState::Exclusive : ButtonState::Up;
        }
        Changed();
        StopRepeat();
        // No click while the menu is open or when CommandAllowed refuses; CommandAllowed may run
        // code that frees the button, hence the check before Click.
        if (inside && !menuDropped_ && CommandAllowed(this)) {
            if (!self)
                return;
            Click();
            if (!self)
                return;
        }
    }
    // A right release leaves a running repeat alone; any other release stops it.
    if (button != fw::mbRight)
        StopRepeat();
    fw::TWinControl::DoMouseUp(button, shift, x, y);
    // OnMouseUp may free the button, so hot is rechecked only if it lives.
    if (self)
        UpdateHot();
}

void SpeedButtonBase::StartRepeat()
{
    // The timer is made once and kept; each timeout runs through the event loop.
    if (!repeatTimer_) {
        repeatTimer_ = new QTimer;
        QObject::connect(repeatTimer_, &QTimer::timeout, [this] { fw::RunFromEventLoop([this] { RepeatTick(); }); });
    }
    // The first tick waits InitPause; RepeatTick then switches the timer to RepeatInterval.
    repeatTimer_->start(initPause_);
}

void SpeedButtonBase::StopRepeat()
{
    if (repeatTimer_)
        repeatTimer_->stop();
}

void SpeedButtonBase::RepeatTick()
{
    repeatTimer_->setInterval(repeatInterval_);
    // Ticks click only while the press is held inside the button; dragged out, they pass without
    // clicking and the timer keeps running.
    if (state_ != ButtonState::Down || !tracking_)
        return;
    // If Click throws, the repeat stops before the exception leaves.
    u3::ScopeFail failed {[this] { StopRepeat(); }};
    Click();
}

void SpeedButtonBase::DoKeyDown(uint16_t& key, fw::TShiftState shift)
{
    fw::Guard<SpeedButtonBase> self(this);
    fw::TWinControl::DoKeyDown(key, shift);
    // Only Return is handled, after the base key handling; it is then cleared so the caller sees
    // it consumed.
    if (!self || key != VK_RETURN)
        return;
    key = 0;
    // With a menu set, Return opens it and waits, then clicks as well.
    if (dropDownMenu_) {
        DropDown(true);
        if (!self)
            return;
    }
    if (!CommandAllowed(this) || !self)
        return;
    Click();
    if (!self)
        return;
    // Return leaves a grouped button down; for group 0 SetDown does nothing.
    SetDown(true);
}

void SpeedButtonBase::MouseEntered()
{
    // Only flat buttons react to the pointer entering here; a disabled or already hot one ignores
    // it.
    if (!flat_ || !GetEnabled() || hot_)
        return;
    hot_ = true;
    QWidget* focused = QApplication::focusWidget();
    auto* focusedButton = focused && focused != window_ ? dynamic_cast<SpeedButtonWidget*>(focused) : nullptr;
    auto* form = dynamic_cast<fw::TCustomForm*>(Owner());
    // Focus follows the pointer only from another speed button, and only when the owner form is
    // the active window.
    if (focusedButton && form && form->Widget() && form->Widget() == QApplication::activeWindow() && CanFocus())
        SetFocus();
    Changed();
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void SpeedButtonBase::MouseLeft()
{
    // While a press is tracked, leaving keeps the button hot, so dragging out and back keeps its
    // look.
    if (!hot_ || !GetEnabled() || tracking_)
        return;
    hot_ = false;
    // Only a flat button looks different when not hot.
    if (flat_)
        Changed();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void SpeedButtonBase::FocusChanged(bool focused)
{
    if (focused) {
        hot_ = true;
        // The focus a press gives the button may arrive after the press (with
        // its window's activation): the press goes on, and so does its repeat.
        if (tracking_ && QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
            Changed();
            return;
        }
        // Any other focus arrival ends a stale press and restores the resting face.
        tracking_ = false;
        if (down_)
            state_ = ButtonState::Exclusive;
        else if (state_ != ButtonState::Disabled)
            state_ = ButtonState::Up;
    } else {
        // Losing focus drops hot and leaves the state alone.
        hot_ = false;
    }
    Changed();
}

// ---- painting -----------------------------------------------------------------

QColor SpeedButtonBase::FaceColor() const
{
    return fw::ToQColor(fw::clBtnFace);
}

void SpeedButtonBase::FillExclusive(QPainter& painter, const QRect& rect)
{
    // Exclusive face of a raised button: button-face colour under a dense highlight pattern; flat
    // buttons get no fill.
    if (flat_)
        return;
    painter.fillRect(rect, fw::ToQColor(fw::clBtnFace));
    painter.fillRect(rect, QBrush(fw::ToQColor(fw::clBtnHighlight), Qt::Dense4Pattern));
}

namespace {

QImage Grayed(const QImage& image)
{
    // Grey copy at half opacity: each pixel becomes its grey value with alpha halved, so 255
    // becomes 127.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
        }
    }
    return out;
}

} // namespace

// The older look: a black frame with its corners left out around a bevel;
// pressed, only a shadow line along the top and left inside the frame.
void SpeedButtonBase::DrawWin31Frame(QPainter& painter, const QRect& rect, bool pressed) const
{
    // Too small for a frame with cut corners, so nothing is drawn.
    if (rect.width() < 3 || rect.height() < 3)
        return;
    const int r = rect.right(), b = rect.bottom();
    painter.setPen(fw::ToQColor(fw::clWindowFrame));
    painter.drawLine(rect.left() + 1, rect.top(), r - 1, rect.top());
    painter.drawLine(rect.left() + 1, b, r - 1, b);
    painter.drawLine(rect.left(), rect.top() + 1, rect.left(), b - 1);
    painter.drawLine(r, rect.top() + 1, r, b - 1);
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (pressed) {
        painter.setPen(fw::ToQColor(fw::clBtnShadow));
        painter.drawLine(inner.topLeft(), inner.topRight());
        painter.drawLine(inner.topLeft(), inner.bottomLeft());
    } else {
        DrawShadePanel(painter, inner, window_->palette(), false, 1);
    }
}

void SpeedButtonBase::Paint(QPainter& painter)
{
    QRect rect(0, 0, GetWidth(), GetHeight());
    // A flat button at rest outside design mode counts as inactive and gets no frame unless it is
    // Exclusive.
    const bool inactive = flat_ && !hot_ && !HasState(fw::csDesigning) && state_ != ButtonState::Disabled;
    const bool pressed = state_ == ButtonState::Down || state_ == ButtonState::Exclusive;
    if (!transparent_)
        painter.fillRect(rect, FaceColor());
    QRect content = rect;
    // The content is inset by 2 in both branches, so the caption does not shift when a flat button
    // turns hot.
    if (!inactive || state_ == ButtonState::Exclusive) {
        // The Win31 frame is for raised buttons only; other raised buttons get a two-pixel shade
        // panel, flat ones a one-pixel panel only when hot or pressed.
        if (style_ == bsWin31 && !flat_)
            DrawWin31Frame(painter, rect, pressed);
        else if (!flat_ || hot_ || pressed)
            DrawShadePanel(painter, rect, window_->palette(), pressed, flat_ ? 1 : 2);
        content.adjust(2, 2, -2, -2);
    } else {
        content.adjust(2, 2, -2, -2);
    }
    // The focus rectangle shows only on a focused, unpressed, raised button whose DrawsFocusFrame
    // allows it.
    if (window_->window()->focusWidget() == window_ && !pressed && DrawsFocusFrame() && !flat_) {
        painter.setPen(fw::ToQColor(fw::clBtnShadow));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(content.adjusted(1, 1, -2, -2));
    }
    if (state_ == ButtonState::Exclusive)
        FillExclusive(painter, content);
    // Pressed content, glyph and caption, shifts one pixel down and right.
    if (pressed)
        content.translate(1, 1);

    // The glyph holds up to five images side by side: up, disabled, clicked,
    // down and a spare.
    QImage glyph;
    if (!glyph_->Empty()) {
        const QImage all = glyph_->DrawnImage();
        // Images are equal slices: with NumGlyphs 4, a 64 pixel wide bitmap gives 16 pixel slices,
        // and Exclusive takes x 48. An index past the count falls back to image 0, so with
        // NumGlyphs 2 a Down button shows image 0.
        const int w = all.width() / numGlyphs_;
        int index = 0;
        switch (state_) {
        case ButtonState::Disabled: index = 1; break;
        case ButtonState::Down: index = 2; break;
        case ButtonState::Exclusive: index = 3; break;
        default: break;
        }
        if (index >= numGlyphs_)
            index = 0;
        glyph = all.copy(index * w, 0, w, all.height());
        // Greyed when disabled with no disabled image of its own, or when inactive with
        // GrayedInactive.
        if ((state_ == ButtonState::Disabled && numGlyphs_ < 2) || (inactive && grayedInactive_))
            glyph = Grayed(glyph);
    }
    const bool dropMark = markDropDown_ && dropDownMenu_;
    QRect textRoom = content;
    // Nine pixels come off the right of the text area for the drop-down mark.
    if (dropMark)
        textRoom.adjust(0, 0, -9, 0);
    painter.setFont(GetFont()->ToQFont());
    const QString caption = QString::fromStdString(GetText());
    int flags = Qt::TextShowMnemonic | (wordWrap_ ? Qt::TextWordWrap : 0);
    flags |= alignment_ == taLeftJustify ? Qt::AlignLeft
        : alignment_ == taRightJustify   ? Qt::AlignRight
                                         : Qt::AlignHCenter;
    // The caption is measured inside the text room with the same flags it is drawn with, word wrap
    // included; an empty caption takes no size.
    const QSize captionSize =
        caption.isEmpty() ? QSize() : painter.fontMetrics().boundingRect(textRoom, flags, caption).size();
    const GlyphPlacement place = PlaceGlyphAndCaption(textRoom, glyph.size(), captionSize, layout_, margin_, spacing_);
    if (!glyph.isNull())
        painter.drawImage(place.glyph.topLeft(), glyph);
    if (!caption.isEmpty()) {
        const QColor textColor =
            state_ == ButtonState::Disabled ? fw::ToQColor(fw::clGrayText) : fw::ToQColor(GetFont()->GetColor());
        painter.setPen(textColor);
        painter.drawText(place.caption, flags | Qt::AlignVCenter, caption);
    }
    if (dropMark) {
        // A small downward triangle, six pixels wide, centred vertically five pixels in from the
        // content's right edge.
        const int cx = content.right() - 5, cy = content.center().y();
        const QPoint mark[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(state_ == ButtonState::Disabled ? fw::ToQColor(fw::clGrayText) : fw::ToQColor(fw::clBtnText));
        painter.drawPolygon(mark, 3);
    }
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomSpeedButton::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomSpeedButton", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomSpeedButton::Te3CustomSpeedButton(fw::TComponent* owner)
    : Te3Control(owner, {kCaptionHintWords, &Te3SpeedButton::StaticClass})
{
    // Unlike the base, this class takes Tab focus and is a tab stop, 100 by 25 pixels by default.
    Widget()->setFocusPolicy(Qt::TabFocus);
    SetTabStop(true);
    SetBounds(0, 0, 100, 25);
}

void Te3CustomSpeedButton::SetLockedEdit(bool value)
{
    if (value == lockedEdit_)
        return;
    lockedEdit_ = value;
    // The lock disables without touching the engine's own wish, so that
    // unlocking brings back what the engine asked for last.
    if (value)
        SpeedButtonBase::SetEnabled(false);
    else
        SetEnabled(wish_.Wish());
}

const fw::TClassInfo& Te3SpeedButton::StaticClass()
{
    using C = Te3SpeedButton;
    namespace sp = fw::std_props;
    namespace p = fw::prop;
    // Layout and GlyphLayout are two names for the same property.
    static const fw::TClassInfo info {
        "Te3SpeedButton",
        &Te3CustomSpeedButton::StaticClass(),
        fw::TRows<Te3SpeedButton> {
            sp::Font(),
            sp::Enabled(),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
            sp::Caption(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            p::Integer("GroupIndex", &C::GetGroupIndex, &C::SetGroupIndex),
            p::Boolean("Down", &C::GetDown, &C::SetDown),
            p::Boolean("AllowAllUp", &C::GetAllowAllUp, &C::SetAllowAllUp),
            p::Boolean("Flat", &C::GetFlat, &C::SetFlat),
            p::Boolean("Transparent", &C::GetTransparent, &C::SetTransparent),
            p::Enum("Style", ButtonStyleType, &C::GetStyle, &C::SetStyle),
            p::Enum("Layout", ButtonLayoutType, &C::GetLayout, &C::SetLayout),
            p::Enum("GlyphLayout", ButtonLayoutType, &C::GetLayout, &C::SetLayout),
            p::Integer("Margin", &C::GetMargin, &C::SetMargin),
            p::Integer("Spacing", &C::GetSpacing, &C::SetSpacing),
            p::Integer("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs),
            p::Object("Glyph", TBitmap::StaticClass(), &C::GetGlyph, &C::SetGlyph),
            p::Boolean("WordWrap", &C::GetWordWrap, &C::SetWordWrap),
            p::Boolean("GrayedInactive", &C::GetGrayedInactive, &C::SetGrayedInactive),
            p::Boolean("MarkDropDown", &C::GetMarkDropDown, &C::SetMarkDropDown),
            p::Object("DropDownMenu", Te3CustomPopupMenu::StaticClass(), &C::GetDropDownMenu, &C::SetDropDownMenu),
            p::Enum("MenuPosition", DropDownMenuPosType, &C::GetMenuPosition, &C::SetMenuPosition),
            p::Boolean("AllowTimer", &C::GetAllowTimer, &C::SetAllowTimer),
            p::Integer("InitPause", &C::GetInitPause, &C::SetInitPause),
            p::Integer("RepeatInterval", &C::GetRepeatInterval, &C::SetRepeatInterval),
            p::Integer("ModalResult", &C::GetModalResult, &C::SetModalResult),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_SpeedButton::StaticClass()
{
    using C = Te3_SpeedButton;
    namespace sp = fw::std_props;
    namespace p = fw::prop;
    // _Click and _SetFocus are actions the engine can call; their work is in ClickIfUsable and
    // FocusByEngine.
    static const fw::TClassInfo info {
        "Te3_SpeedButton",
        &Te3SpeedButton::StaticClass(),
        fw::TRows<Te3_SpeedButton> {
            sp::Action(),
            sp::Align(),
            sp::Anchors(),
            sp::Constraints(),
            sp::Parent(),
            sp::BiDiMode(),
            sp::Ctl3D(),
            sp::DragMembers(),
            sp::ImeMode(),
            sp::ParentBiDiMode(),
            sp::PopupMenu(),
            p::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
            p::BoolAction("_Click", &C::ClickIfUsable),
            p::BoolAction("_SetFocus", &C::FocusByEngine),
            p::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            p::Event("OnMouseEnter", fw::NotifyEventType, &C::OnMouseEnter),
            p::Event("OnMouseLeave", fw::NotifyEventType, &C::OnMouseLeave),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::MouseEvents(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_SpeedButton>(),
    };
    return info;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomColorSpeedButton::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomColorSpeedButton", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomColorSpeedButton::Te3CustomColorSpeedButton(fw::TComponent* owner) : SpeedButtonBase(owner)
{
    // Gap 1 between glyph and caption, 25 by 25 by default; unlike Te3CustomSpeedButton it sets no
    // Tab focus.
    SetSpacing(1);
    SetBounds(0, 0, 25, 25);
}

void Te3CustomColorSpeedButton::SetPressedColor(fw::TColor value)
{
    if (value == pressedColor_)
        return;
    pressedColor_ = value;
    Changed();
}

QColor Te3CustomColorSpeedButton::FaceColor() const
{
    // The face uses the control's Color instead of the button-face colour.
    return fw::ToQColor(GetColor());
}

void Te3CustomColorSpeedButton::FillExclusive(QPainter& painter, const QRect& rect)
{
    // Each button fills with its own pressed colour.
    if (!GetTransparent())
        painter.fillRect(rect, fw::ToQColor(pressedColor_));
}

const fw::TClassInfo& Te3ColorSpeedButton::StaticClass()
{
    using C = Te3ColorSpeedButton;
    namespace sp = fw::std_props;
    namespace p = fw::prop;
    // Publishes the speed button properties together with Color and PressedColor in one list.
    static const fw::TClassInfo info {
        "Te3ColorSpeedButton",
        &Te3CustomColorSpeedButton::StaticClass(),
        fw::TRows<Te3ColorSpeedButton> {
            sp::Action(),
            sp::Color(),
            p::Integer("PressedColor", &C::GetPressedColor, &C::SetPressedColor),
            sp::Font(),
            sp::Enabled(),
            sp::TabOrder(),
            sp::Visible(),
            sp::Caption(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            sp::BiDiMode(),
            sp::DragMembers(),
            sp::ParentBiDiMode(),
            sp::Anchors(),
            sp::Constraints(),
            p::Integer("GroupIndex", &C::GetGroupIndex, &C::SetGroupIndex),
            p::Boolean("Down", &C::GetDown, &C::SetDown),
            p::Boolean("AllowAllUp", &C::GetAllowAllUp, &C::SetAllowAllUp),
            p::Boolean("Flat", &C::GetFlat, &C::SetFlat),
            p::Boolean("Transparent", &C::GetTransparent, &C::SetTransparent),
            p::Enum("Style", ButtonStyleType, &C::GetStyle, &C::SetStyle),
            p::Enum("Layout", ButtonLayoutType, &C::GetLayout, &C::SetLayout),
            p::Integer("Margin", &C::GetMargin, &C::SetMargin),
            p::Integer("Spacing", &C::GetSpacing, &C::SetSpacing),
            p::Integer("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs),
            p::Object("Glyph", TBitmap::StaticClass(), &C::GetGlyph, &C::SetGlyph),
            p::Boolean("WordWrap", &C::GetWordWrap, &C::SetWordWrap),
            p::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
            p::Boolean("GrayedInactive", &C::GetGrayedInactive, &C::SetGrayedInactive),
            p::Boolean("MarkDropDown", &C::GetMarkDropDown, &C::SetMarkDropDown),
            p::Object("DropDownMenu", Te3CustomPopupMenu::StaticClass(), &C::GetDropDownMenu, &C::SetDropDownMenu),
            p::Enum("MenuPosition", DropDownMenuPosType, &C::GetMenuPosition, &C::SetMenuPosition),
            p::Boolean("AllowTimer", &C::GetAllowTimer, &C::SetAllowTimer),
            p::Integer("InitPause", &C::GetInitPause, &C::SetInitPause),
            p::Integer("RepeatInterval", &C::GetRepeatInterval, &C::SetRepeatInterval),
            p::Integer("ModalResult", &C::GetModalResult, &C::SetModalResult),
            p::Event("OnMouseEnter", fw::NotifyEventType, &C::OnMouseEnter),
            p::Event("OnMouseLeave", fw::NotifyEventType, &C::OnMouseLeave),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::MouseEvents(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3ColorSpeedButton>(),
    };
    return info;
}

} // namespace e3
