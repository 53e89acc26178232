#include "framework/Control.h"

#include "framework/Actions.h"
#include "framework/InputBridge.h"
#include "framework/KeyCodes.h"

#include <QKeySequence>
#include <QPalette>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

namespace fw {

const TEnumType AlignType {"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
const TEnumType AnchorKindType {"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
const TEnumType BiDiModeType {"TBiDiMode",
                              {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};
const TEnumType DragModeType {"TDragMode", {"dmManual", "dmAutomatic"}};
const TEnumType DragKindType {"TDragKind", {"dkDrag", "dkDock"}};
const TEnumType ImeModeType {"TImeMode",
                             {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira",
                              "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"}};

Qt::LayoutDirection LayoutDirectionOf(TBiDiMode mode)
{
    return mode == bdRightToLeft || mode == bdRightToLeftNoAlign ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::CursorShape CursorShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

namespace {
int layoutHolds = 0;
}

LayoutHold::LayoutHold()
{
    ++layoutHolds;
}

LayoutHold::~LayoutHold()
{
    --layoutHolds;
}

bool LayoutHold::Active()
{
    return layoutHolds > 0;
}

// ---------------------------------------------------------------------------

const TClassInfo& TSizeConstraints::StaticClass()
{
    static const TClassInfo info {
        "TSizeConstraints",
        &TPersistent::StaticClass(),
        fw::TRows<TSizeConstraints> {
            prop::Integer("MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight),
            prop::Integer("MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth),
            prop::Integer("MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight),
            prop::Integer("MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth),
        },
    };
    return info;
}

void TSizeConstraints::Change(int32_t& field, int32_t value)
{
    if (value < 0)
        value = 0;
    if (field == value)
        return;
    field = value;
    if (OnChange)
        OnChange();
}

void TSizeConstraints::Apply(int32_t& width, int32_t& height) const
{
    Hold(width, height, minWidth_, minHeight_, maxWidth_, maxHeight_);
}

void TSizeConstraints::Hold(int32_t& width, int32_t& height, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                            int32_t maxHeight)
{
    if (maxWidth > 0 && width > maxWidth)
        width = maxWidth;
    if (minWidth > 0 && width < minWidth)
        width = minWidth;
    if (maxHeight > 0 && height > maxHeight)
        height = maxHeight;
    if (minHeight > 0 && height < minHeight)
        height = minHeight;
}

// ---------------------------------------------------------------------------

const TClassInfo& TControl::StaticClass()
{
    static const TClassInfo info {
        "TControl",
        &TComponent::StaticClass(),
        fw::TRows<TControl> {
            prop::Integer("Left", &TControl::GetLeft, &TControl::SetLeft),
            prop::Integer("Top", &TControl::GetTop, &TControl::SetTop),
            prop::Integer("Width", &TControl::GetWidth, &TControl::SetWidth),
            prop::Integer("Height", &TControl::GetHeight, &TControl::SetHeight),
            prop::String("Hint", &TControl::GetHint, &TControl::SetHint),
        },
    };
    return info;
}

TControl::TControl(TComponent* owner)
    : TComponent(owner)
    , constraints_(std::make_unique<TSizeConstraints>())
    , font_(std::make_unique<TFont>())
{
    font_->OnChange = [this] {
        parentFont_ = false;
        ApplyFont();
    };
    constraints_->OnChange = [this] { SetBounds(left_, top_, width_, height_); };
}

namespace {
// Whether a ColourHold is alive, the control whose family lets its colour
// wait under it, and the control whose colour waits for its parent. The font
// of that control waits as well: the parent's window mostly carries the same
// font already, and the control's window then inherits it.
bool colourHoldOn = false;
const TControl* colourMayWait = nullptr;
// Whether only the font of colourMayWait waits (LetFontWaitForParent).
bool onlyFontMayWait = false;
TControl* colourWaiting = nullptr;
TControl* fontWaiting = nullptr;

// Whether a window above widget, before the first top-level window, has a
// font set: only such a font is ever inherited in place of the control's own,
// so that a change of the application's font never reaches the control.
bool BelowSetFont(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_SetFont))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}
} // namespace

TControl::ColourHold::ColourHold()
{
    colourHoldOn = true;
}

TControl::ColourHold::~ColourHold()
{
    colourHoldOn = false;
    colourMayWait = nullptr;
    if (TControl* c = std::exchange(fontWaiting, nullptr))
        c->ShowFont();
    if (TControl* c = std::exchange(colourWaiting, nullptr))
        c->ApplyColours();
}

void TControl::LetColourWaitForParent()
{
    colourMayWait = this;
    onlyFontMayWait = false;
}

void TControl::LetFontWaitForParent()
{
    colourMayWait = this;
    onlyFontMayWait = true;
}

TControl::~TControl()
{
    if (colourWaiting == this)
        colourWaiting = nullptr;
    if (fontWaiting == this)
        fontWaiting = nullptr;
    if (colourMayWait == this)
        colourMayWait = nullptr;
    actionLink_.reset();
    font_->OnChange = nullptr;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = nullptr;
    delete widget_.data();
}

void TControl::SetWidget(QWidget* widget)
{
    delete widget_.data();
    widget_ = widget;
    fontInherited_ = false;
    if (colourWaiting == this)
        colourWaiting = nullptr;
    if (fontWaiting == this)
        fontWaiting = nullptr;
    const bool fontWaits = colourHoldOn && colourMayWait == this && !parent_ && !colourWaiting && !fontWaiting;
    const bool colourWaits = fontWaits && !onlyFontMayWait;
    if (colourMayWait == this)
        colourMayWait = nullptr;
    if (!widget_)
        return;
    widget_->hide();
    widgetCursor_ = widget_->testAttribute(Qt::WA_SetCursor) ? int(widget_->cursor().shape()) : -1;
    InstallInputBridge(this, widget_);
    if (fontWaits)
        fontWaiting = this;
    // The font's colour rides on the palette that the control's colour sets,
    // so that a new window takes one palette, not two.
    deferFontColor_ = true;
    ApplyFont();
    deferFontColor_ = false;
    if (colourWaits)
        colourWaiting = this;
    else
        ApplyColours();
    ApplyEnabled();
    ApplyGeometry();
    if (biDiMode_ != bdLeftToRight)
        widget_->setLayoutDirection(LayoutDirectionOf(biDiMode_));
    if (cursor_ != crDefault)
        ApplyCursor();
}

void TControl::SetCursor(TCursor value)
{
    cursor_ = value;
    ApplyCursor();
}

void TControl::ApplyCursor()
{
    if (!widget_)
        return;
    if (cursor_ != crDefault)
        widget_->setCursor(CursorShapeOf(cursor_));
    else if (widgetCursor_ >= 0)
        widget_->setCursor(Qt::CursorShape(widgetCursor_));
    else
        widget_->unsetCursor();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this)
            throw EComponentError("Control '" + GetName() + "' can not be its own parent");
    // Counted by our own controls: the client widget's Qt children also hold
    // helper objects, which would refuse a form of exactly the limit.
    if (parent && widget_ && parent->ControlCount() >= kMaxChildWindows)
        throw ETooManyControls("'" + parent->GetName() + "' cannot hold more than " + std::to_string(kMaxChildWindows) +
                               " controls");
    NameIndex::BumpTree(this);
    if (parent_) {
        TWinControl* old = parent_;
        old->RemoveControl(this);
        parent_ = nullptr;
        // Only an aligned control leaves a gap that the others close.
        if (!LayoutHold::Active() && align_ != alNone)
            old->AlignControls();
    }
    parent_ = parent;
    if (widget_) {
        // Colours first: a palette that sets every role goes down to the
        // window's inner windows once, and the move under the parent leaves
        // it as it is.
        if (colourWaiting == this) {
            colourWaiting = nullptr;
            ApplyColours();
        }
        widget_->setParent(parent ? parent->ClientWidget() : nullptr);
        if (fontWaiting == this) {
            fontWaiting = nullptr;
            ShowFont();
        } else {
            FollowInheritedFont();
        }
        ApplyGeometry();
    }
    if (parent_) {
        parent_->InsertControl(this);
        if (parentFont_)
            ApplyParentFont();
        if (parentColor_)
            ApplyParentColor();
        if (parentBiDiMode_)
            ApplyParentBiDiMode();
        if (auto* win = AsWinControl(); win && win->parentCtl3D_)
            win->ApplyCtl3D(parent_->GetCtl3D());
    }
    ApplyVisible();
    // An unaligned control changes no one else's place.
    if (align_ != alNone)
        RequestAlign();
}

void TControl::Detach()
{
    SetParent(nullptr);
    if (widget_)
        widget_->hide();
}

void TControl::Loaded()
{
    TComponent::Loaded();
    if (autoSize_)
        AdjustAutoSize();
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    if ((OnCanResize || OnConstrainedResize) && (width != width_ || height != height_) && !HasState(csLoading)) {
        if (!AskNewSize(width, height))
            return;
    } else {
        constraints_->Apply(width, height);
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    if (resized && OnResize && !HasState(csLoading))
        OnResize(this);
    if (align_ != alNone)
        RequestAlign();
}

bool TControl::AskNewSize(int32_t& width, int32_t& height)
{
    Guard<TControl> self(this);
    if (OnCanResize) {
        bool resize = true;
        OnCanResize(this, width, height, resize);
        if (!self || !resize)
            return false;
    }
    int32_t minWidth = constraints_->GetMinWidth(), minHeight = constraints_->GetMinHeight();
    int32_t maxWidth = constraints_->GetMaxWidth(), maxHeight = constraints_->GetMaxHeight();
    if (OnConstrainedResize) {
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
        if (!self)
            return false;
    }
    TSizeConstraints::Hold(width, height, minWidth, minHeight, maxWidth, maxHeight);
    return true;
}

void TControl::ApplyGeometry()
{
    if (widget_)
        widget_->setGeometry(left_, top_, width_, height_);
}

void TControl::ParentResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    if (align_ != alNone || anchors_ == DefaultAnchors)
        return;
    const int32_t dw = newWidth - oldWidth;
    const int32_t dh = newHeight - oldHeight;
    int32_t l = left_, t = top_, w = width_, h = height_;
    const bool left = anchors_ & (1u << akLeft), right = anchors_ & (1u << akRight);
    const bool top = anchors_ & (1u << akTop), bottom = anchors_ & (1u << akBottom);
    if (left && right)
        w += dw;
    else if (right)
        l += dw;
    else if (!left)
        l += dw / 2;
    if (top && bottom)
        h += dh;
    else if (bottom)
        t += dh;
    else if (!top)
        t += dh / 2;
    SetBounds(l, t, w, h);
}

void TControl::RequestAlign()
{
    if (parent_ && !LayoutHold::Active())
        parent_->AlignControls();
}

void TControl::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    const TAlign old = align_;
    align_ = align;
    if (align_ != alNone || old != alNone)
        RequestAlign();
}

void TControl::SetAnchors(TAnchors anchors)
{
    anchors_ = anchors & 0xF;
}

void TControl::SetConstraints(TSizeConstraints* value)
{
    if (!value)
        return;
    constraints_->SetMinWidth(value->GetMinWidth());
    constraints_->SetMinHeight(value->GetMinHeight());
    constraints_->SetMaxWidth(value->GetMaxWidth());
    constraints_->SetMaxHeight(value->GetMaxHeight());
}

void TControl::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    if (autoSize_ && !HasState(csLoading))
        AdjustAutoSize();
}

void TControl::ApplyVisible()
{
    if (!widget_)
        return;
    // A control without a parent stays off the screen; forms show themselves.
    widget_->setVisible(visible_ && parent_ != nullptr);
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    ApplyVisible();
    if (align_ != alNone)
        RequestAlign();
}

bool TControl::IsShowing() const
{
    if (!visible_)
        return false;
    if (parent_)
        return parent_->IsShowing();
    return widget_ && widget_->isVisible();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    ApplyEnabled();
}

void TControl::ApplyEnabled()
{
    if (widget_)
        widget_->setEnabled(enabled_);
}

void TControl::SetColor(TColor color)
{
    parentColor_ = false;
    if (color == color_)
        return;
    color_ = color;
    ApplyColor();
    if (auto* win = AsWinControl())
        for (TControl* child : win->ChildControls())
            if (child->parentColor_)
                child->ApplyParentColor();
}

void TControl::ApplyParentColor()
{
    if (!parent_)
        return;
    const TColor inherited = parent_->GetColor();
    if (inherited != color_) {
        SetColor(inherited);
    }
    parentColor_ = true;
}

void TControl::SetParentColor(bool value)
{
    parentColor_ = value;
    if (value)
        ApplyParentColor();
}

namespace {

constexpr QPalette::ColorRole kColorRoles[] {QPalette::Window, QPalette::Base, QPalette::Button};
constexpr QPalette::ColorRole kFontColorRoles[] {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};

// Whether the palette sets the control's colour and font colour in every group.
bool SetsControlRoles(const QPalette& palette)
{
    const auto sets = [&palette](QPalette::ColorRole role) {
        for (int group = 0; group < int(QPalette::NColorGroups); ++group)
            if (!palette.isBrushSet(QPalette::ColorGroup(group), role))
                return false;
        return true;
    };
    return std::all_of(std::begin(kColorRoles), std::end(kColorRoles), sets) &&
        std::all_of(std::begin(kFontColorRoles), std::end(kFontColorRoles), sets);
}

// The widget's palette with the control's colour and/or its font's colour.
// Windows made alike start from equal palettes (not one: each window under a
// parent that sets colours holds a copy of its own) and take the same
// colours, so the last few results are kept and handed out again: the
// colours need not be set role by role, and equal palettes share their data.
//
// A palette that sets the control's colour and font colour marks its other
// roles as set too, with the brushes it has: only a palette that sets every
// role is kept by each widget as it is given, one copy for all the windows of
// a form, where one that leaves roles to inherit is copied per widget and
// filled from the parent's (a copy to make and to read on every paint). The
// other roles hold what they would inherit: no window above a control sets
// any of them, so they are the application's as the colours are applied, and
// stay so, as the control's own colours do, should that palette change.
QPalette ControlPalette(const QPalette& base, const QColor* color, const QColor* fontColor)
{
    struct Entry {
        QPalette base;
        quint64 mask;
        std::optional<QColor> color, fontColor;
        QPalette result;
    };
    static std::array<std::optional<Entry>, 8> recent;
    static std::size_t next = 0;
    const auto same = [](const std::optional<QColor>& kept, const QColor* given) {
        return given ? kept && *kept == *given : !kept;
    };
    for (const auto& e : recent)
        if (e && e->mask == base.resolveMask() && same(e->color, color) && same(e->fontColor, fontColor) &&
            e->base == base)
            return e->result;
    QPalette palette = base;
    if (color)
        for (QPalette::ColorRole role : kColorRoles)
            palette.setColor(role, *color);
    if (fontColor)
        for (QPalette::ColorRole role : kFontColorRoles)
            palette.setColor(role, *fontColor);
    if (SetsControlRoles(palette))
        for (int group = 0; group < int(QPalette::NColorGroups); ++group)
            for (int role = 0; role < int(QPalette::NColorRoles); ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                if (!palette.isBrushSet(g, r))
                    palette.setBrush(g, r, QBrush(palette.brush(g, r)));
            }
    recent[next] = Entry {base, base.resolveMask(), color ? std::optional(*color) : std::nullopt,
                          fontColor ? std::optional(*fontColor) : std::nullopt, palette};
    next = (next + 1) % recent.size();
    return palette;
}

} // namespace

void TControl::ApplyColours()
{
    ApplyColor();
    // A family that paints its own background leaves the colour out.
    if (fontColorPending_)
        ApplyFontColor();
}

void TControl::ApplyColor()
{
    if (colourWaiting == this)
        colourWaiting = nullptr;
    if (!widget_)
        return;
    const QColor c = ToQColor(color_);
    if (fontColorPending_) {
        fontColorPending_ = false;
        const QColor f = ToQColor(font_->GetColor());
        widget_->setPalette(ControlPalette(widget_->palette(), &c, &f));
    } else {
        widget_->setPalette(ControlPalette(widget_->palette(), &c, nullptr));
    }
}

void TControl::ApplyFontColor()
{
    fontColorPending_ = false;
    if (!widget_)
        return;
    const QColor f = ToQColor(font_->GetColor());
    widget_->setPalette(ControlPalette(widget_->palette(), nullptr, &f));
}

void TControl::SetFont(TFont* font)
{
    if (font)
        font_->Assign(*font);
}

void TControl::ApplyParentFont()
{
    if (!parent_)
        return;
    font_->Assign(*parent_->GetFont());
    parentFont_ = true;
}

void TControl::SetParentFont(bool value)
{
    parentFont_ = value;
    if (value)
        ApplyParentFont();
}

void TControl::ApplyFont()
{
    if (widget_) {
        if (fontWaiting != this)
            ShowFont();
        if (deferFontColor_)
            fontColorPending_ = true;
        else
            ApplyFontColor();
    }
    if (auto* win = AsWinControl())
        for (TControl* child : win->ChildControls()) {
            if (child->parentFont_)
                child->ApplyParentFont();
            else
                child->FollowInheritedFont();
        }
}

void TControl::ShowFont()
{
    if (!widget_)
        return;
    // The windows of a form mostly carry the form's font. Set on each, it
    // would be a copy of its own (with its own font engine to find) and make
    // an edit lay its text out anew; inherited, all share the form's.
    const QFont font = font_->ToQFont();
    const QFont shown = widget_->font();
    if (!widget_->testAttribute(Qt::WA_SetFont) && shown == font.resolve(shown) && BelowSetFont(widget_)) {
        fontInherited_ = true;
        return;
    }
    fontInherited_ = false;
    widget_->setFont(font);
}

void TControl::FollowInheritedFont()
{
    // A font set on the widget since (by Qt code of a family) stays.
    if (!fontInherited_ || !widget_ || widget_->testAttribute(Qt::WA_SetFont))
        return;
    // When it still shows the control's font, nothing changed above it, nor
    // below; otherwise the font set here keeps what the windows below show.
    ShowFont();
}

void TControl::SetPopupMenu(TComponent* menu)
{
    if (menu && !dynamic_cast<IPopupMenu*>(menu))
        throw EPropertyError("Invalid property value");
    popupMenu_ = menu;
}

void TControl::SetBiDiMode(TBiDiMode value)
{
    parentBiDiMode_ = false;
    if (value == biDiMode_)
        return;
    biDiMode_ = value;
    ApplyBiDiMode();
}

void TControl::SetParentBiDiMode(bool value)
{
    parentBiDiMode_ = value;
    if (value)
        ApplyParentBiDiMode();
}

void TControl::ApplyParentBiDiMode()
{
    if (!parent_ || parent_->biDiMode_ == biDiMode_)
        return;
    biDiMode_ = parent_->biDiMode_;
    ApplyBiDiMode();
}

void TControl::ApplyBiDiMode()
{
    if (widget_)
        widget_->setLayoutDirection(LayoutDirectionOf(biDiMode_));
    if (auto* win = AsWinControl())
        for (TControl* child : win->ChildControls())
            if (child->parentBiDiMode_)
                child->ApplyParentBiDiMode();
}

bool TControl::DoContextPopup(TPoint mousePos)
{
    Guard<TControl> self(this);
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
    if (handled || !self)
        return true;
    TComponent* menu = popupMenu_.get();
    auto* popup = dynamic_cast<IPopupMenu*>(menu);
    if (!popup || !popup->AutoPopupEnabled() || !widget_)
        return false;
    const QPoint at = mousePos.x == -1 && mousePos.y == -1 ? QPoint(0, 0) : QPoint(mousePos.x, mousePos.y);
    const QPoint screen = widget_->mapToGlobal(at);
    popup->PopupFor(this, screen.x(), screen.y());
    return true;
}

bool TControl::DragOver(TObject* source, int32_t x, int32_t y, TDragState state)
{
    if (!OnDragOver)
        return false;
    bool accept = true;
    OnDragOver(this, source, x, y, state, accept);
    return accept;
}

void TControl::DragDrop(TObject* source, int32_t x, int32_t y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag()
{
    TObject* dragObject = nullptr;
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int32_t x, int32_t y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TControl::SetName(const std::string& name)
{
    // Asked in this order: a control being read is named before its text
    // is known, and finding out whether the owner is a control costs more.
    bool captionFollows = !HasState(csLoading) && GetText() == GetName();
    if (captionFollows) {
        const auto* ownerControl = Owner() ? Owner()->AsControl() : nullptr;
        captionFollows = !(ownerControl && ownerControl->HasState(csLoading));
    }
    TComponent::SetName(name);
    if (captionFollows && GetText() != name)
        SetText(name);
}

void TControl::SetHint(const std::string& hint)
{
    // Shown through the input bridge, which works the tooltip out when asked.
    hint_ = hint;
}

void TControl::SetShowHint(bool value)
{
    showHint_ = value;
    parentShowHint_ = false;
}

bool TControl::ShowsHints() const
{
    const TControl* c = this;
    while (c->parentShowHint_ && c->parent_)
        c = c->parent_;
    return c->showHint_;
}

std::string ShortCutToText(int32_t shortCut)
{
    const uint16_t vk = static_cast<uint16_t>(shortCut & 0xFF);
    if (vk == 0)
        return {};
    std::string text;
    if (shortCut & 0x2000)
        text += "Shift+";
    if (shortCut & 0x4000)
        text += "Ctrl+";
    if (shortCut & 0x8000)
        text += "Alt+";
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return text + static_cast<char>(vk);
    const QtKeyStroke stroke = QtKeyFromVirtualKey(vk);
    if (!stroke.key)
        return {};
    return text + QKeySequence(stroke.key).toString(QKeySequence::PortableText).toStdString();
}

std::string ShownHint(const TControl* control)
{
    const TControl* shower = control;
    while (shower && !shower->ShowsHints())
        shower = shower->Parent();
    if (!shower)
        return {};
    std::string hint;
    for (const TControl* c = shower; c && hint.empty(); c = c->Parent())
        hint = c->GetHint();
    hint = hint.substr(0, hint.find('|'));
    if (hint.empty())
        return hint;
    if (auto* action = dynamic_cast<const TCustomAction*>(shower->GetAction()))
        if (const std::string keys = ShortCutToText(action->GetShortCut()); !keys.empty())
            hint += " (" + keys + ")";
    return hint;
}

void TControl::SetText(const std::string& text)
{
    text_ = text;
}

void TControl::DoClick()
{
    RaiseClick();
}

void TControl::RaiseClick()
{
    if (OnClick)
        OnClick(this);
    else if (actionLink_)
        actionLink_->Execute(this);
}

TBasicAction* TControl::GetAction() const
{
    return TActionLink::Linked(actionLink_);
}

void TControl::SetAction(TBasicAction* action)
{
    TActionLink::Link(actionLink_, action,
                      [this](TBasicAction* a, bool checkDefaults) { ActionChange(a, checkDefaults); });
}

void TControl::ActionChange(TBasicAction* sender, bool checkDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || GetText().empty())
        SetText(action->GetCaption());
    if (!checkDefaults || GetEnabled())
        SetEnabled(action->GetEnabled());
    if (!checkDefaults || GetHint().empty())
        SetHint(action->GetHint());
    if (!checkDefaults || GetVisible())
        SetVisible(action->GetVisible());
}

void TControl::DoDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::DoMouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

} // namespace fw
