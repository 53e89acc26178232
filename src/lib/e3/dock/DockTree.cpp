/*
 * Keeps the docked controls of one dock site in a tree of zones: inner zones split their area
 * along an orientation, leaves hold one control, and zones_ owns every zone while the tree links
 * are raw pointers into it. Insertion and removal relink zones and then, unless a BeginUpdate is
 * pending, run Layout, ResetChildren where shares change, and UpdateAll, which sizes the layer
 * widget and sets each visible docked control's bounds. Layout derives each zone's rect and
 * content from the site rect and the children's ZoneLimit values. The layer widget filters each
 * docked widget's events, and PruneDead drops zones whose control was freed or left the site
 * before hit tests and painting.
 */
#include "e3/dock/DockTree.h"

#include "e3/dock/DockTreeParts.h"
#include "framework/Drag.h"
#include "framework/Form.h"
#include "framework/Graphics.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRubberBand>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace e3 {

using namespace dock_tree;

namespace {

// Half-open: a point on the right or bottom edge belongs to the next rectangle.
bool Contains(const TRect& r, TPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// If lo exceeds hi the result is lo.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::max(lo, std::min(v, hi));
}

// Controls that are not dock clients count as width 0, so they share the free space.
int32_t DockWidthOf(const TControl* control)
{
    const auto* client = dynamic_cast<const fw::IDockClient*>(control);
    return client ? client->DockWidth() : 0;
}

// A line drawn raised: the highlight along its top and left edges, the
// shadow along its bottom and right edges.
void RaisedLine(QPainter& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // An empty or inverted rectangle draws nothing.
    if (x2 <= x1 || y2 <= y1)
        return;
    // Line ends are inclusive, so x2 - 1 and y2 - 1 are the last pixel row and column inside the
    // band.
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), fw::ToQColor(fw::clBtnFace));
    p.setPen(fw::ToQColor(fw::clBtnHighlight));
    p.drawLine(x1, y1, x2 - 1, y1);
    p.drawLine(x1, y1, x1, y2 - 1);
    p.setPen(fw::ToQColor(fw::clBtnShadow));
    p.drawLine(x1, y2 - 1, x2 - 1, y2 - 1);
    p.drawLine(x2 - 1, y1, x2 - 1, y2 - 1);
}

} // namespace

// --- zones ---------------------------------------------------------------------

int Tg3DockZone::ChildCount() const
{
    // Counts hidden children too.
    int n = 0;
    for (const Tg3DockZone* c = ChildZones; c; c = c->NextSibling)
        ++n;
    return n;
}

bool Tg3DockZone::Visible() const
{
    // Recursive: an inner zone is visible only if some descendant leaf has a visible control; a
    // zone with neither children nor control is never visible.
    if (ChildZones) {
        for (const Tg3DockZone* c = ChildZones; c; c = c->NextSibling)
            if (c->Visible())
                return true;
        return false;
    }
    const TControl* control = control_.get();
    return control && control->GetVisible();
}

Tg3DockZone* Tg3DockZone::NextVisible() const
{
    // Hidden siblings are skipped, so a zone followed only by hidden ones ends at the parent's end
    // and has no splitter.
    for (Tg3DockZone* z = NextSibling; z; z = z->NextSibling)
        if (z->Visible())
            return z;
    return nullptr;
}

Tg3DockZone* Tg3DockZone::PrevVisible() const
{
    for (Tg3DockZone* z = PrevSibling; z; z = z->PrevSibling)
        if (z->Visible())
            return z;
    return nullptr;
}

TRect Tg3DockZone::ZoneRect() const
{
    return rect_;
}

TRect Tg3DockZone::ContentRect() const
{
    return content_;
}

int32_t Tg3DockZone::LimitBegin() const
{
    // The top zone has no parent and uses its own orientation.
    const TDockOrientation o = ParentZone ? ParentZone->Orientation : Orientation;
    return Start(rect_, o);
}

void Tg3DockZone::ResetChildren()
{
    // A zone without orientation is a leaf or empty and has nothing to share.
    if (Orientation == doNoOrient || !Visible())
        return;
    const int32_t begin = Start(content_, Orientation);
    // Guards against inverted content giving a negative extent.
    const int32_t end = std::max(begin, End(content_, Orientation));
    const int32_t extent = end - begin;
    int32_t fixed = 0;
    int others = 0;
    for (Tg3DockZone* c = ChildZones; c; c = c->NextSibling) {
        if (!c->Visible())
            continue;
        // First pass: sum the fixed widths of visible children and count the flexible ones.
        const int32_t width = DockWidthOf(c->ChildControl());
        if (width > 0)
            fixed += width;
        else
            ++others;
    }
    // More fixed width than there is room: the shares are empty, not negative,
    // and no zone reaches past the end.
    const int32_t share = others > 0 ? std::max(0, extent - fixed) / others : 0;
    // E.g. extent 600 from 0 with widths 200, 0, 0: share 200, limits 200, 400, and the last is
    // set to 600.
    int32_t pos = begin;
    for (Tg3DockZone* c = ChildZones; c; c = c->NextSibling) {
        if (!c->Visible())
            continue;
        const int32_t width = DockWidthOf(c->ChildControl());
        // The last visible child always reaches the end and takes the integer-division remainder:
        // extent 601 with three flexible children gives limits 200, 400, 601.
        if (!c->NextVisible())
            c->ZoneLimit = end;
        else
            c->ZoneLimit = std::min(end, pos + (width > 0 ? width : share));
        // Hidden children keep their old ZoneLimit and do not move pos.
        pos = c->ZoneLimit;
    }
}

// --- the tree ------------------------------------------------------------------

Tg3CustomDockTree::Tg3CustomDockTree(fw::TWinControl& site) : Tg3CustomDockTree(site, false) {}

Tg3CustomDockTree::Tg3CustomDockTree(fw::TWinControl& site, bool grabbersAlwaysOnTop) : site_(site)
{
    // Sites aligned top or bottom put the grabbers on the left edge unless on-top is forced.
    grabbersOnTop_ = grabbersAlwaysOnTop || (site.GetAlign() != fw::alTop && site.GetAlign() != fw::alBottom);
    // The top zone is made first and is never removed by PruneDead.
    top_ = NewZone();
    if (QWidget* parent = site.ClientWidget()) {
        // The layer is a child of the site's client widget; layer_ is a QPointer, so it becomes
        // null if Qt deletes the widget with its parent.
        layer_ = new DockLayer(*this, parent);
        // Lowered beneath its siblings so the docked widgets stay above it.
        layer_->lower();
        layer_->show();
    }
    // The site's existing controls go in at the left, each sharing the space.
    const std::vector<TControl*> existing = site.ChildControls();
    // Each control already on the site goes in at the left with no drop control.
    for (TControl* c : existing)
        InsertStandard(c, fw::alLeft, nullptr);
}

Tg3CustomDockTree::~Tg3CustomDockTree()
{
    // The application-wide filter is in place only during an active dock drag; all filters come
    // off before the layer is deleted.
    if (dockDrag_.active && layer_)
        qApp->removeEventFilter(layer_);
    for (const auto& z : zones_)
        if (TControl* c = z->ChildControl(); c && c->Widget() && layer_)
            c->Widget()->removeEventFilter(layer_);
    delete layer_.data();
}

QWidget* Tg3CustomDockTree::Layer() const
{
    return layer_.data();
}

Tg3DockZone* Tg3CustomDockTree::NewZone()
{
    // Each zone is owned by zones_; the tree links only point into it.
    zones_.push_back(std::make_unique<Tg3DockZone>(*this));
    return zones_.back().get();
}

void Tg3CustomDockTree::FreeZone(Tg3DockZone* zone)
{
    // Clears the splitter drag so it never keeps a freed zone.
    if (sizingZone_ == zone)
        sizingZone_ = nullptr;
    // The caller must unlink the zone first; its links are not touched here.
    std::erase_if(zones_, [zone](const std::unique_ptr<Tg3DockZone>& z) { return z.get() == zone; });
}

void Tg3CustomDockTree::BeginUpdate()
{
    // Updates nest; each BeginUpdate needs its own EndUpdate.
    ++updateCount_;
}

void Tg3CustomDockTree::EndUpdate()
{
    // Only the outermost EndUpdate lays out, and only if something is visible; extra EndUpdate
    // calls at zero do nothing.
    if (updateCount_ > 0 && --updateCount_ == 0 && top_->Visible())
        UpdateAll();
}

int Tg3CustomDockTree::VisibleDockedCount() const
{
    int n = 0;
    // Counts leaves only.
    for (const auto& z : zones_)
        if (z->ChildControl() && !z->ChildZones && z->Visible())
            ++n;
    return n;
}

Tg3DockZone* Tg3CustomDockTree::FindControlZone(const TControl* control) const
{
    if (!control)
        return nullptr;
    for (const auto& z : zones_)
        if (z->ChildControl() == control)
            return z.get();
    return nullptr;
}

TRect Tg3CustomDockTree::SiteRect() const
{
    // Negative client sizes become an empty rectangle.
    return {0, 0, std::max(0, site_.ClientWidth()), std::max(0, site_.ClientHeight())};
}

void Tg3CustomDockTree::AdjustDockRect(TControl&, TRect& rect) const
{
    // Moves the control's top or left edge past the grabber bar.
    if (grabbersOnTop_)
        rect.top += kGrabberSize;
    else
        rect.left += kGrabberSize;
}

void Tg3CustomDockTree::Watch(TControl* control)
{
    // Nothing is watched without a widget or a layer.
    if (control && control->Widget() && layer_)
        control->Widget()->installEventFilter(layer_);
}

void Tg3CustomDockTree::VisibilityChanged(QObject* widget)
{
    for (const auto& z : zones_) {
        TControl* c = z->ChildControl();
        // A control that has left the site (floated) is no longer laid out here.
        if (!c || c->Widget() != widget || c->Parent() != &site_)
            continue;
        // The neighbours take the space of a control that goes and give it
        // back when it comes again.
        if (updateCount_ == 0) {
            // Layout first so ResetChildren reads fresh content rects; each ancestor then
            // re-shares its extent, and UpdateAll lays out again with the new limits.
            Layout();
            if (z->ParentZone) {
                for (Tg3DockZone* p = z->ParentZone; p; p = p->ParentZone)
                    p->ResetChildren();
            }
            UpdateAll();
        }
        // Stops at the first matching zone; inside an update nothing is redone until the last
        // EndUpdate.
        return;
    }
}

void Tg3CustomDockTree::InsertControl(TControl* control, fw::TAlign insertAt, TControl* dropControl)
{
    InsertStandard(control, insertAt, dropControl);
}

void Tg3CustomDockTree::InsertStandard(TControl* control, fw::TAlign insertAt, TControl* dropControl)
{
    if (!control)
        return;
    // Only the four side alignments are accepted; others are ignored.
    if (insertAt != fw::alTop && insertAt != fw::alBottom && insertAt != fw::alLeft && insertAt != fw::alRight)
        return;
    // Docked again, it keeps the size it had before it was first docked.
    const QSize undocked = UndockedSize(*control);
    // The size is read before removal, because RemoveControl forgets the recorded size and
    // UndockedSize returns it only while the control is docked here.
    if (FindControlZone(control))
        RemoveControl(control);
    PruneDead();
    KeepUndockedSize(*control, undocked);
    // Left or right places zones side by side (vertical); top or bottom stacks them (horizontal).
    const TDockOrientation orient = insertAt == fw::alLeft || insertAt == fw::alRight ? doVertical : doHorizontal;
    const bool before = insertAt == fw::alLeft || insertAt == fw::alTop;

    Tg3DockZone* zone = NewZone();
    zone->control_ = control;
    // A drop on itself, or on a control not docked here, counts as no drop control.
    Tg3DockZone* drop = dropControl && dropControl != control ? FindControlZone(dropControl) : nullptr;
    Tg3DockZone* receiving = nullptr;

    // Adds child first or last among parent's children; it does not clear the child's own links,
    // so the child must be unlinked.
    auto linkChild = [&](Tg3DockZone* parent, Tg3DockZone* child, bool first) {
        child->ParentZone = parent;
        if (!parent->ChildZones) {
            parent->ChildZones = child;
            return;
        }
        if (first) {
            child->NextSibling = parent->ChildZones;
            parent->ChildZones->PrevSibling = child;
            parent->ChildZones = child;
            return;
        }
        Tg3DockZone* last = parent->ChildZones;
        while (last->NextSibling)
            last = last->NextSibling;
        last->NextSibling = child;
        child->PrevSibling = last;
    };
    // The zone's content moves one level down, beside the new zone.
    auto split = [&](Tg3DockZone* target) {
        // Afterwards target is an inner zone in orient with two children: its old content and the
        // new zone, the new one first when before is set.
        Tg3DockZone* moved = NewZone();
        moved->control_ = target->control_;
        target->control_ = nullptr;
        moved->Orientation = target->Orientation;
        // The whole child list moves down and is reparented to moved.
        moved->ChildZones = target->ChildZones;
        for (Tg3DockZone* c = moved->ChildZones; c; c = c->NextSibling)
            c->ParentZone = moved;
        target->ChildZones = nullptr;
        target->Orientation = orient;
        linkChild(target, moved, false);
        linkChild(target, zone, before);
        receiving = target;
    };

    if (!drop) {
        // Empty tree: the new zone is the top zone's only child.
        if (!top_->ChildZones && !top_->ChildControl()) {
            top_->Orientation = orient;
            linkChild(top_, zone, before);
            receiving = top_;
        } else if (top_->ChildZones && (top_->Orientation == orient || top_->ChildCount() == 1)) {
            top_->Orientation = orient;
            linkChild(top_, zone, before);
            receiving = top_;
        } else {
            // The top zone holds a control itself or children in the other orientation, so its
            // content is pushed down.
            split(top_);
        }
    } else if (Tg3DockZone* parent = drop->ParentZone;
               parent && (parent->Orientation == orient || parent->ChildCount() == 1)) {
        // Drop's parent matches, or holds only drop: the new zone becomes drop's sibling.
        parent->Orientation = orient;
        zone->ParentZone = parent;
        if (before) {
            // Linked by hand before drop; when drop was first, the parent's child list starts at
            // the new zone.
            zone->PrevSibling = drop->PrevSibling;
            zone->NextSibling = drop;
            if (drop->PrevSibling)
                drop->PrevSibling->NextSibling = zone;
            else
                parent->ChildZones = zone;
            drop->PrevSibling = zone;
        } else {
            zone->NextSibling = drop->NextSibling;
            zone->PrevSibling = drop;
            if (drop->NextSibling)
                drop->NextSibling->PrevSibling = zone;
            // Linked after drop; the parent's head never changes here.
            drop->NextSibling = zone;
        }
        receiving = parent;
    } else {
        // Otherwise drop itself splits; a top zone holding the drop control also lands here.
        split(drop);
    }

    // The filter goes on even during an update.
    Watch(control);
    if (updateCount_ > 0)
        return;
    Layout();
    // The new zone starts with ZoneLimit 0; ResetChildren gives it its share before UpdateAll lays
    // out again.
    receiving->ResetChildren();
    UpdateAll();
}

void Tg3CustomDockTree::Unlink(Tg3DockZone* zone)
{
    // A first child's removal moves the parent's head; the zone's own children stay attached.
    if (zone->PrevSibling)
        zone->PrevSibling->NextSibling = zone->NextSibling;
    else if (zone->ParentZone)
        zone->ParentZone->ChildZones = zone->NextSibling;
    if (zone->NextSibling)
        zone->NextSibling->PrevSibling = zone->PrevSibling;
    zone->ParentZone = zone->PrevSibling = zone->NextSibling = nullptr;
}

void Tg3CustomDockTree::RemoveZone(Tg3DockZone* zone)
{
    if (!zone)
        throw std::logic_error("Error removing control from dock tree - Dock zone not found");
    // Only leaf zones may be removed, and an empty top zone may not.
    if (zone->ChildZones || (!zone->ChildControl() && zone == top_))
        throw std::logic_error("Error removing control from dock tree - Dock zone has no control");
    if (TControl* c = zone->ChildControl(); c && c->Widget() && layer_)
        c->Widget()->removeEventFilter(layer_);
    Tg3DockZone* parent = zone->ParentZone;
    // Only the top zone has no parent.
    if (!parent) {
        // The top zone held the one docked control.
        zone->control_ = nullptr;
        zone->Orientation = doNoOrient;
        return;
    }
    // The neighbour before takes the freed space; a last zone's space goes to
    // the one that is last now.
    if (zone->PrevSibling && zone->NextSibling)
        zone->PrevSibling->ZoneLimit = zone->ZoneLimit;
    // E.g. limits 200, 400, 600: removing the middle sets the first to 400; removing the last
    // leaves 200, 400, and LayoutZone stretches the new last to the end.
    Unlink(zone);
    FreeZone(zone);
    // A parent left with one child absorbs it, so no inner zone keeps a single child.
    if (parent->ChildCount() == 1) {
        Tg3DockZone* only = parent->ChildZones;
        parent->ChildZones = nullptr;
        // The child's children or control rise into the parent; the child's ZoneLimit is dropped
        // and the parent keeps its own.
        if (only->ChildZones) {
            parent->ChildZones = only->ChildZones;
            parent->Orientation = only->Orientation;
            for (Tg3DockZone* c = parent->ChildZones; c; c = c->NextSibling)
                c->ParentZone = parent;
            only->ChildZones = nullptr;
        } else {
            parent->control_ = only->control_;
            parent->Orientation = doNoOrient;
        }
        FreeZone(only);
    } else if (!parent->ChildZones) {
        parent->Orientation = doNoOrient;
    }
}

void Tg3CustomDockTree::PruneDead()
{
    // Zones whose control was freed or left the site without the tree.
    for (bool again = true; again;) {
        again = false;
        for (const auto& z : zones_) {
            // A control reparented away loses its filter and its zone is emptied.
            if (TControl* c = z->ChildControl(); c && c->Parent() != &site_) {
                if (c->Widget() && layer_)
                    c->Widget()->removeEventFilter(layer_);
                z->control_ = nullptr;
            }
            // Removing an empty leaf may collapse its parent, which the next scan sees.
            if (!z->ChildZones && !z->ChildControl() && z.get() != top_) {
                RemoveZone(z.get());
                again = true;
                break;
            }
        }
    }
}

void Tg3CustomDockTree::RemoveControl(TControl* control)
{
    // Controls not docked here are ignored.
    Tg3DockZone* zone = FindControlZone(control);
    if (!zone)
        return;
    // Also drops entries for freed controls.
    ForgetUndockedSize(control);
    RemoveZone(zone);
    PruneDead();
    if (updateCount_ == 0)
        UpdateAll();
}

QSize Tg3CustomDockTree::UndockedSize(const TControl& control) const
{
    // A recorded size counts only while the control is still docked here.
    for (const UndockedSizeOf& u : undockedSizes_)
        if (u.control.get() == &control && FindControlZone(&control))
            return u.size;
    return {control.GetWidth(), control.GetHeight()};
}

void Tg3CustomDockTree::KeepUndockedSize(TControl& control, QSize size)
{
    // Keeps one entry per control.
    ForgetUndockedSize(&control);
    undockedSizes_.push_back({fw::Guard<TControl>(&control), size});
}

void Tg3CustomDockTree::ForgetUndockedSize(const TControl* control)
{
    // An empty guard means the control was freed.
    std::erase_if(undockedSizes_, [&](const UndockedSizeOf& u) { return !u.control || u.control.get() == control; });
}

void Tg3CustomDockTree::ResetBounds(bool)
{
    // The force flag is ignored; a pending update defers the work to EndUpdate.
    if (updateCount_ > 0)
        return;
    PruneDead();
    UpdateAll();
}

void Tg3CustomDockTree::Layout()
{
    // The top zone always gets the whole client area.
    LayoutZone(top_, SiteRect());
}

void Tg3CustomDockTree::LayoutZone(Tg3DockZone* zone, const TRect& rect)
{
    // rect_ is the whole area; content_ loses the splitter strip at its end when a visible sibling
    // follows.
    zone->rect_ = rect;
    zone->content_ = rect;
    if (zone->ParentZone && zone->NextVisible()) {
        const TDockOrientation o = zone->ParentZone->Orientation;
        // E.g. a zone from 0 to 200 with a visible next sibling: content 0 to 196, splitter 196 to
        // 200; max keeps a narrow zone from inverting.
        SetSpan(zone->content_, o, Start(rect, o), std::max(Start(rect, o), End(rect, o) - kBorderWidth));
    }
    const TRect content = zone->content_;
    // Children of an orientation-less zone are laid out side by side.
    const TDockOrientation o = zone->Orientation == doNoOrient ? doVertical : zone->Orientation;
    int32_t pos = Start(content, o);
    const int32_t end = std::max(pos, End(content, o));
    for (Tg3DockZone* c = zone->ChildZones; c; c = c->NextSibling) {
        TRect r = content;
        // Hidden children get a zero-width rectangle at pos, so their descendants are placed but
        // take no space.
        if (!c->Visible()) {
            SetSpan(r, o, pos, pos);
            LayoutZone(c, r);
            continue;
        }
        // Clamping keeps a stale limit from overlapping the zone before or passing the end; the
        // last visible child always stretches to the end.
        const int32_t limit = c->NextVisible() ? Clamp(c->ZoneLimit, pos, end) : end;
        SetSpan(r, o, pos, limit);
        LayoutZone(c, r);
        pos = limit;
    }
}

TRect Tg3CustomDockTree::FrameRect(const Tg3DockZone& zone) const
{
    // The frame is the content rect, grabber bar included.
    return zone.content_;
}

void Tg3CustomDockTree::UpdateAll()
{
    Layout();
    if (layer_) {
        const TRect site = SiteRect();
        // The layer covers the whole client area and stays below the docked widgets.
        layer_->setGeometry(ToQRect(site));
        layer_->lower();
    }
    // UpdateZone skips every zone that is not a visible leaf with a control.
    for (const auto& z : zones_)
        UpdateZone(z.get());
    if (layer_)
        layer_->update();
}

void Tg3CustomDockTree::UpdateZone(Tg3DockZone* zone)
{
    TControl* control = zone->ChildControl();
    if (!control || zone->ChildZones || !zone->Visible())
        return;
    TRect r = zone->content_;
    AdjustDockRect(*control, r);
    // Cleared so the site's own alignment does not move the control off the bounds set here.
    if (control->GetAlign() != fw::alNone)
        control->SetAlign(fw::alNone);
    control->SetBounds(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

Tg3DockZone* Tg3CustomDockTree::ZoneAt(TPoint p, int32_t& htFlag) const
{
    // The result when no zone is under the point.
    htFlag = fw::htNowhere;
    // Splitters first: the strip at the end of a zone that has a neighbour after it.
    for (const auto& z : zones_) {
        // A splitter exists only before a visible next sibling.
        if (!z->ParentZone || !z->Visible() || !z->NextVisible())
            continue;
        const TDockOrientation o = z->ParentZone->Orientation;
        TRect strip = z->rect_;
        // The strip runs from the content's end to the zone's end: the kBorderWidth gap.
        SetSpan(strip, o, End(z->content_, o), End(z->rect_, o));
        if (Contains(strip, p)) {
            htFlag = fw::htBorder;
            return z.get();
        }
    }
    for (const auto& z : zones_) {
        TControl* control = z->ChildControl();
        if (!control || z->ChildZones || !z->Visible())
            continue;
        const TRect frame = z->content_;
        if (!Contains(frame, p))
            continue;
        // Inside the frame but outside the body is the grabber bar.
        TRect body = frame;
        AdjustDockRect(*control, body);
        if (Contains(body, p)) {
            htFlag = fw::htClient;
        } else if (grabbersOnTop_) {
            // Top bar: its rightmost 15 pixels are the close button; left bar: its top 15 pixels.
            htFlag = p.x >= frame.right - 15 ? fw::htClose : fw::htCaption;
        } else {
            htFlag = p.y < frame.top + 15 ? fw::htClose : fw::htCaption;
        }
        return z.get();
    }
    return nullptr;
}

TControl* Tg3CustomDockTree::HitTest(TPoint mousePos, int32_t& htFlag)
{
    // Pruning and laying out first make the hit test use current geometry.
    PruneDead();
    Layout();
    Tg3DockZone* zone = ZoneAt(mousePos, htFlag);
    return zone ? zone->ChildControl() : nullptr;
}

void Tg3CustomDockTree::PaintSite(QPainter& painter)
{
    // Same refresh as HitTest before painting.
    PruneDead();
    Layout();
    for (const auto& z : zones_) {
        TControl* control = z->ChildControl();
        if (control && !z->ChildZones && z->Visible())
            PaintDockFrame(painter, *control, FrameRect(*z));
    }
}

void Tg3CustomDockTree::PaintDockFrame(QPainter& painter, TControl&, const TRect& rect)
{
    constexpr int32_t G = kGrabberSize;
    painter.save();
    if (grabbersOnTop_) {
        // Top bar: close button at the right end, two raised grip lines across the rest.
        DrawCaptionButton(painter, QRect(rect.right - G + 1, rect.top + 1, G - 2, G - 2), CaptionButton::close);
        RaisedLine(painter, rect.left + 2, rect.top + 3, rect.right - G - 2, rect.top + 5);
        RaisedLine(painter, rect.left + 2, rect.top + 6, rect.right - G - 2, rect.top + 8);
    } else {
        // Left bar: close button at the top, two grip lines running down below it.
        DrawCaptionButton(painter, QRect(rect.left + 1, rect.top + 1, G - 2, G - 2), CaptionButton::close);
        RaisedLine(painter, rect.left + 3, rect.top + G + 1, rect.left + 5, rect.bottom - 2);
        RaisedLine(painter, rect.left + 6, rect.top + G + 1, rect.left + 8, rect.bottom - 2);
    }
    painter.restore();
}

void Tg3CustomDockTree::PositionDockRect(TControl*, TControl* dropControl, fw::TAlign dropAlign, TRect& dockRect)
{
    Layout();
    TRect r = SiteRect();
    // Without a docked drop control the whole site is the target; otherwise the drop zone's half
    // toward dropAlign, e.g. width 300 with alLeft keeps its left 150.
    if (Tg3DockZone* zone = FindControlZone(dropControl)) {
        r = zone->content_;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        switch (dropAlign) {
        case fw::alLeft: r.right = r.left + w / 2; break;
        case fw::alRight: r.left += w / 2; break;
        case fw::alTop: r.bottom = r.top + h / 2; break;
        case fw::alBottom: r.top += h / 2; break;
        default: break;
        }
    }
    // Without a client widget the origin stays at 0, 0.
    QPoint origin;
    if (QWidget* w = site_.ClientWidget())
        origin = w->mapToGlobal(QPoint(0, 0));
    // Converted from client to screen coordinates.
    dockRect = {r.left + origin.x(), r.top + origin.y(), r.right + origin.x(), r.bottom + origin.y()};
}

} // namespace e3
