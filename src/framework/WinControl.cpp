#include "framework/Control.h"

#include <QWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace fw {

const TClassInfo& TWinControl::StaticClass()
{
    static const TClassInfo info {"TWinControl", &TControl::StaticClass(), {}};
    return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // A child window that goes while it is on screen adds its place to the
    // window's region to repaint, and that region grows with every child: a
    // big form would take time in the square of its controls to close. With
    // updates off the children go quietly (no event is sent) and the place of
    // the whole is repainted once, when our own window goes.
    if (QWidget* w = Widget(); w && w->isVisible() && w->updatesEnabled())
        w->setUpdatesEnabled(false);
    // Child controls go with their parent, whoever owns them.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        NameIndex::BumpTree(child);
        RemoveControl(child);
        child->parent_ = nullptr;
        delete child;
    }
}

void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    if (auto* win = control->AsWinControl()) {
        win->tabIndex_ = tabList_.size();
        tabList_.push_back(win);
    }
    ChildAdded(control);
}

void TWinControl::RenumberTabs(size_t from, size_t to)
{
    for (size_t i = from; i < to && i < tabList_.size(); ++i)
        tabList_[i]->tabIndex_ = i;
}

void TWinControl::RemoveControl(TControl* control)
{
    // Searched from the end: children leave last first when their parent goes.
    auto it = std::find(controls_.rbegin(), controls_.rend(), control);
    if (it == controls_.rend())
        return;
    controls_.erase(std::next(it).base());
    // A control that leaves from its own destructor is no TWinControl any
    // more and cannot tell its place: it is found from the end then.
    auto* win = control->AsWinControl();
    size_t at = tabList_.size();
    if (win && win->tabIndex_ < tabList_.size() && tabList_[win->tabIndex_] == win) {
        at = win->tabIndex_;
    } else {
        auto tab = std::find(tabList_.rbegin(), tabList_.rend(), control);
        if (tab != tabList_.rend())
            at = static_cast<size_t>(std::distance(tabList_.begin(), std::next(tab).base()));
    }
    if (at < tabList_.size()) {
        tabList_.erase(tabList_.begin() + static_cast<std::ptrdiff_t>(at));
        RenumberTabs(at, tabList_.size());
    }
    ChildRemoved(control);
}

bool TWinControl::InParentTabList() const
{
    return Parent() && tabIndex_ < Parent()->tabList_.size() && Parent()->tabList_[tabIndex_] == this;
}

int32_t TWinControl::GetTabOrder() const
{
    return InParentTabList() ? static_cast<int32_t>(tabIndex_) : -1;
}

void TWinControl::SetCtl3D(bool value)
{
    parentCtl3D_ = false;
    ApplyCtl3D(value);
}

void TWinControl::SetParentCtl3D(bool value)
{
    parentCtl3D_ = value;
    if (value && Parent())
        ApplyCtl3D(Parent()->GetCtl3D());
}

void TWinControl::ApplyCtl3D(bool value)
{
    if (value == ctl3D_)
        return;
    ctl3D_ = value;
    Ctl3DChanged();
    for (TControl* child : controls_)
        if (auto* win = child->AsWinControl(); win && win->parentCtl3D_)
            win->ApplyCtl3D(value);
}

void TWinControl::SetTabOrder(int32_t order)
{
    if (!InParentTabList())
        return;
    auto& list = Parent()->tabList_;
    const size_t from = tabIndex_;
    const size_t last = list.size() - 1;
    const size_t at = order < 0 || static_cast<size_t>(order) > last ? last : static_cast<size_t>(order);
    // Qt's focus chain already runs in our order (a control joins both at the
    // end when it gets its parent, and every move below relinks it), so a
    // control that stays in its place needs nothing; form descriptions give
    // most controls the place they already have.
    if (at == from)
        return;
    // Only the controls between the old and the new place shift by one.
    const auto base = list.begin();
    if (from < at)
        std::rotate(base + static_cast<std::ptrdiff_t>(from), base + static_cast<std::ptrdiff_t>(from + 1),
                    base + static_cast<std::ptrdiff_t>(at + 1));
    else if (at < from)
        std::rotate(base + static_cast<std::ptrdiff_t>(at), base + static_cast<std::ptrdiff_t>(from),
                    base + static_cast<std::ptrdiff_t>(from + 1));
    Parent()->RenumberTabs(std::min(from, at), std::max(from, at) + 1);
    // Qt's focus chain follows ours: only the moved control is linked in
    // between its new neighbours, so giving every control its place stays linear.
    // Qt only ever moves the second widget of a pair to just after the first;
    // a control that becomes the first goes after its new successor and then
    // the successor after it, which leaves both where the successor was.
    QWidget* const self = Widget();
    QWidget* const previous = at > 0 ? list[at - 1]->Widget() : nullptr;
    QWidget* const next = at + 1 < list.size() ? list[at + 1]->Widget() : nullptr;
    if (!self)
        return;
    if (previous)
        QWidget::setTabOrder(previous, self);
    else if (next)
        QWidget::setTabOrder(next, self);
    if (next)
        QWidget::setTabOrder(self, next);
}

namespace {

TabWalk* currentWalk = nullptr;

} // namespace

TabWalk::TabWalk() : outer_(currentWalk)
{
    if (!outer_)
        currentWalk = this;
}

TabWalk::~TabWalk()
{
    if (!outer_)
        currentWalk = nullptr;
}

const TWinControl* TabWalk::GroupStop(const TWinControl& parent, const void* family,
                                      const std::function<const TWinControl*()>& find)
{
    if (!currentWalk)
        return find();
    const auto [at, added] = currentWalk->stops_.try_emplace({&parent, family}, nullptr);
    if (added)
        at->second = find();
    return at->second;
}

void TWinControl::SetBevelEdges(TBevelEdges value)
{
    bevel_.edges = value & AllBevelEdges;
    UpdateBevel();
}

void TWinControl::SetBevelInner(TBevelCut value)
{
    bevel_.inner = value;
    UpdateBevel();
}

void TWinControl::SetBevelOuter(TBevelCut value)
{
    bevel_.outer = value;
    UpdateBevel();
}

void TWinControl::SetBevelKind(TBevelKind value)
{
    bevel_.kind = value;
    UpdateBevel();
}

void TWinControl::SetBevelWidth(int32_t value)
{
    if (value < 1)
        return;
    bevel_.width = value;
    UpdateBevel();
}

void TWinControl::UpdateBevel()
{
    QWidget* const widget = Widget();
    if (bevel_.kind == bkNone || !widget) {
        delete bevelOverlay_.data();
        return;
    }
    if (!bevelOverlay_ || bevelOverlay_->parentWidget() != widget) {
        delete bevelOverlay_.data();
        bevelOverlay_ = new BevelOverlay(widget);
    }
    bevelOverlay_->SetSettings(bevel_);
}

bool TWinControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos)
{
    Guard<TWinControl> self(this);
    bool handled = false;
    if (OnMouseWheel) {
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
        if (handled || !self)
            return true;
    }
    TMouseWheelUpDownEvent& step = wheelDelta < 0 ? OnMouseWheelDown : OnMouseWheelUp;
    if (wheelDelta != 0 && step)
        step(this, shift, mousePos, handled);
    return handled || !self;
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    const int32_t oldWidth = ClientWidth();
    const int32_t oldHeight = ClientHeight();
    TControl::SetBounds(left, top, width, height);
    ClientAreaResized(oldWidth, oldHeight);
}

void TWinControl::ClientAreaResized(int32_t oldWidth, int32_t oldHeight)
{
    if ((ClientWidth() == oldWidth && ClientHeight() == oldHeight) || LayoutHold::Active())
        return;
    for (TControl* child : std::vector<TControl*>(controls_))
        child->ParentResized(oldWidth, oldHeight, ClientWidth(), ClientHeight());
    AlignControls();
}

void TWinControl::AlignControls()
{
    if (aligning_)
        return;
    aligning_ = true;
    const TRect area = AlignArea();
    int32_t left = area.left, top = area.top, right = area.right, bottom = area.bottom;
    const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    std::vector<TControl*> group;
    for (TAlign align : order) {
        group.clear();
        for (TControl* c : controls_)
            if (c->align_ == align && c->visible_)
                group.push_back(c);
        if (group.empty())
            continue;
        // Within one side, the control nearer that side comes first.
        std::stable_sort(group.begin(), group.end(), [align](TControl* a, TControl* b) {
            switch (align) {
            case alTop: return a->top_ < b->top_;
            case alBottom: return a->top_ + a->height_ > b->top_ + b->height_;
            case alLeft: return a->left_ < b->left_;
            case alRight: return a->left_ + a->width_ > b->left_ + b->width_;
            default: return false;
            }
        });
        for (TControl* c : group) {
            const int32_t w = std::max(0, right - left), h = std::max(0, bottom - top);
            switch (align) {
            case alTop:
                c->SetBounds(left, top, w, c->height_);
                top += c->height_;
                break;
            case alBottom:
                c->SetBounds(left, bottom - c->height_, w, c->height_);
                bottom -= c->height_;
                break;
            case alLeft:
                c->SetBounds(left, top, c->width_, h);
                left += c->width_;
                break;
            case alRight:
                c->SetBounds(right - c->width_, top, c->width_, h);
                right -= c->width_;
                break;
            default: c->SetBounds(left, top, w, h); break;
            }
        }
    }
    aligning_ = false;
}

void TWinControl::AlignTree()
{
    AlignControls();
    for (TControl* c : std::vector<TControl*>(controls_))
        if (auto* win = c->AsWinControl())
            win->AlignTree();
}

namespace {

bool TakesTabFocus(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy();
}

} // namespace

QWidget* TWinControl::FocusWidget() const
{
    QWidget* own = Widget();
    if (!own)
        return nullptr;
    QWidget* start = own;
    while (start->focusProxy())
        start = start->focusProxy();
    if (TakesTabFocus(start))
        return start;
    // The inner widgets in their focus order; those of child controls are
    // stops of their own.
    const auto inChild = [this](const QWidget* w) {
        for (const TControl* c : controls_)
            if (c->Widget() && (c->Widget() == w || c->Widget()->isAncestorOf(w)))
                return true;
        return false;
    };
    for (QWidget* w = own->nextInFocusChain(); w && w != own; w = w->nextInFocusChain())
        if (own->isAncestorOf(w) && TakesTabFocus(w) && !inChild(w))
            return w;
    return nullptr;
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::DoKeyDown(uint16_t& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::DoKeyUp(uint16_t& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::DoKeyPress(char32_t& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

} // namespace fw
