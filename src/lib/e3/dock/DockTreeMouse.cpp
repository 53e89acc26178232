// The dock tree's mouse: the caption buttons, dragging a splitter, and
// dragging a docked control to another place or off the site.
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

// --- mouse and dragging ------------------------------------------------------

bool Tg3CustomDockTree::WindowProcHook(TControl&, TPoint, int32_t)
{
    // The base tree handles no press itself. MouseDown asks this hook after a double-click has
    // been handled and before the close button is, so a derived tree that returns true takes over
    // the rest of the press.
    return false;
}

// Returns true when the tree takes the press (splitter, caption or button) and false to let the
// layer ignore it so the site gets it. Layout runs first so the hit test uses the current zone
// rectangles.
bool Tg3CustomDockTree::MouseDown(TPoint p, bool doubleClick)
{
    PruneDead();
    Layout();
    int32_t ht = 0;
    Tg3DockZone* zone = ZoneAt(p, ht);
    if (!zone || ht == fw::htClient)
        return false;
    // A border press starts sizing. sizePos_ is the point's coordinate along the parent's
    // orientation, y for a horizontal parent and x otherwise. For example, p = (120, 40) under
    // doHorizontal gives 40.
    if (ht == fw::htBorder) {
        sizingZone_ = zone;
        sizePos_ = Start(TRect {p.x, p.y, p.x, p.y}, zone->ParentZone->Orientation);
        ShowSizingLine();
        return true;
    }
    TControl* control = zone->ChildControl();
    if (!control)
        return false;
    // The double-click check comes before the button checks, so a double-click on either caption
    // button floats the control instead of closing it.
    if (doubleClick) {
        FloatDocked(*control);
        return true;
    }
    if (WindowProcHook(*control, p, ht))
        return true;
    // The press only records the control. MouseUp closes it if the release also lands on that
    // control's close button.
    if (ht == fw::htClose) {
        closePressed_ = control;
        return true;
    }
    if (auto* win = dynamic_cast<fw::TWinControl*>(control); win && win->Widget())
        win->Widget()->setFocus(Qt::MouseFocusReason);
    // This only arms a drag. It keeps the press point and the offset from the control's screen
    // top-left, and MouseMove starts the drag once the pointer passes fw::DragThreshold. The press
    // is taken even when no drag is armed.
    if (ht == fw::htCaption && layer_ && control->Widget() && control->GetDragMode() == fw::dmAutomatic &&
        control->GetDragKind() == fw::dkDock) {
        dockDrag_ = {};
        dockDrag_.control = control;
        dockDrag_.pressedAt = layer_->mapToGlobal(QPoint(p.x, p.y));
        dockDrag_.grab = dockDrag_.pressedAt - control->Widget()->mapToGlobal(QPoint(0, 0));
    }
    return true;
}

// The line is the sizing zone's rectangle narrowed, along the parent's orientation, to
// kBorderWidth around sizePos_. With a width of 4 and sizePos_ 100 the span is 98..102. The layer
// XORs it in paintEvent.
void Tg3CustomDockTree::ShowSizingLine()
{
    if (!layer_ || !sizingZone_ || !sizingZone_->ParentZone)
        return;
    const TDockOrientation o = sizingZone_->ParentZone->Orientation;
    TRect line = sizingZone_->rect_;
    SetSpan(line, o, sizePos_ - kBorderWidth / 2, sizePos_ - kBorderWidth / 2 + kBorderWidth);
    layer_->line = line;
    layer_->lineShown = true;
    layer_->update();
}

// An armed dock drag comes first, then splitter sizing, and otherwise only the cursor changes. An
// armed drag ignores moves shorter than the threshold (Manhattan length), so a plain click never
// starts docking.
void Tg3CustomDockTree::MouseMove(TPoint p)
{
    if (dockDrag_.control && layer_) {
        const QPoint global = layer_->mapToGlobal(QPoint(p.x, p.y));
        if (!dockDrag_.active && (global - dockDrag_.pressedAt).manhattanLength() < fw::DragThreshold)
            return;
        MoveDockDrag(global);
        return;
    }
    if (sizingZone_) {
        sizePos_ = Start(TRect {p.x, p.y, p.x, p.y}, sizingZone_->ParentZone->Orientation);
        ShowSizingLine();
        return;
    }
    if (!layer_)
        return;
    int32_t ht = 0;
    Layout();
    Tg3DockZone* zone = ZoneAt(p, ht);
    // A horizontal parent stacks its zones, so its splitter moves up and down and gets the
    // vertical split cursor.
    if (zone && ht == fw::htBorder)
        layer_->setCursor(zone->ParentZone->Orientation == doHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    else
        layer_->unsetCursor();
}

void Tg3CustomDockTree::MouseUp(TPoint p)
{
    if (dockDrag_.control || dockDrag_.active) {
        // Released before the drag passed the threshold: the drag is disarmed without firing any
        // dock events.
        if (!dockDrag_.active || !layer_) {
            dockDrag_ = {};
            return;
        }
        // MoveDockDrag runs OnStartDock and OnDockOver, which may free the site and this tree with
        // it. EndDockDrag runs only if the site survived and the drag was not cancelled meanwhile.
        fw::Guard<fw::TWinControl> alive(&site_);
        MoveDockDrag(layer_->mapToGlobal(QPoint(p.x, p.y)));
        if (alive && dockDrag_.active)
            EndDockDrag();
        return;
    }
    if (Tg3DockZone* zone = sizingZone_) {
        sizingZone_ = nullptr;
        if (layer_)
            layer_->lineShown = false;
        // The new ZoneLimit is the release coordinate plus half the border, the end of the line
        // shown. A release at 100 with a width of 4 sets 102, and UpdateAll lays the zones out
        // again.
        sizePos_ = Start(TRect {p.x, p.y, p.x, p.y}, zone->ParentZone->Orientation);
        zone->ZoneLimit = sizePos_ + kBorderWidth / 2;
        UpdateAll();
        return;
    }
    // closePressed_ is cleared first so no later release acts on this press. The close happens
    // only if the release hits the close button in that same control's zone.
    fw::Guard<TControl> pressed = closePressed_;
    closePressed_ = nullptr;
    TControl* control = pressed.get();
    if (!control)
        return;
    int32_t ht = 0;
    Layout();
    Tg3DockZone* zone = ZoneAt(p, ht);
    if (zone && zone->ChildControl() == control && ht == fw::htClose)
        CloseDocked(*control);
}

namespace {

// Shifts r from w's coordinates to screen coordinates. With no widget, r comes back unchanged.
fw::TRect ScreenRect(QWidget* w, const TRect& r)
{
    const QPoint origin = w ? w->mapToGlobal(QPoint(0, 0)) : QPoint();
    return {r.left + origin.x(), r.top + origin.y(), r.right + origin.x(), r.bottom + origin.y()};
}

} // namespace

// Works out where the dragged control would go if let go at global: a site with drop control, side
// and screen outline, or no site and a floating outline.
Tg3CustomDockTree::DropPlace Tg3CustomDockTree::DropPlaceAt(QPoint global) const
{
    DropPlace place;
    TControl* dragged = dockDrag_.control.get();
    if (dragged)
        place.site = fw::DockSiteAt(global, *dragged);
    if (fw::TWinControl* site = place.site) {
        QWidget* client = site->ClientWidget();
        place.at = client ? client->mapFromGlobal(global) : QPoint();
        fw::IDockManager* manager = dynamic_cast<fw::IDockSite*>(site)->DockManager();
        if (manager) {
            int32_t ht = 0;
            place.dropControl = manager->HitTest({place.at.x(), place.at.y()}, ht);
            // A splitter hit gives no drop control, so the drop is against the site as a whole.
            if (place.dropControl && ht == fw::htBorder)
                place.dropControl = nullptr;
        }
        // Side by side: the half of the drop control (or of the site) the
        // mouse is in.
        const TControl* half = place.dropControl ? place.dropControl : site;
        // The x offset is relative to the drop control's left. For a drop control at left 200 and
        // width 100, a point at x 260 gives 60, which is at least 50, so alRight.
        const int32_t x = place.dropControl ? place.at.x() - half->GetLeft() : place.at.x();
        place.align = x < half->GetWidth() / 2 ? fw::alLeft : fw::alRight;
        if (place.dropControl == dragged) {
            // Over itself: it stays where it is.
            place.outline = ScreenRect(dragged->Widget(), {0, 0, dragged->GetWidth(), dragged->GetHeight()});
        } else if (manager) {
            manager->PositionDockRect(dragged, place.dropControl, place.align, place.outline);
        } else {
            place.outline = ScreenRect(client, {0, 0, client ? client->width() : 0, client ? client->height() : 0});
        }
        bool accept = true;
        // A handler that clears accept turns the site down; the place is reset and the control
        // floats instead.
        if (site->OnDockOver)
            site->OnDockOver(site, dragged, place.at.x(), place.at.y(), fw::dsDragMove, accept);
        if (accept)
            return place;
        place = {};
    }
    // Nowhere to dock: it floats where it is let go, at its size from before
    // it was docked.
    const QPoint topLeft = global - dockDrag_.grab;
    const QSize size = dragged ? UndockedSize(*dragged) : QSize(0, 0);
    place.outline = {topLeft.x(), topLeft.y(), topLeft.x() + size.width(), topLeft.y() + size.height()};
    return place;
}

// The first call makes the drag active. It installs the layer as an application-wide event filter
// so Escape can cancel, then fires OnStartDock. The outline band is created on first use as a
// top-level widget that lets mouse events through.
void Tg3CustomDockTree::MoveDockDrag(QPoint global)
{
    fw::Guard<fw::TWinControl> alive(&site_);
    if (!dockDrag_.active) {
        dockDrag_.active = true;
        if (layer_)
            qApp->installEventFilter(layer_);
        if (TControl* control = dockDrag_.control.get(); control && control->OnStartDock) {
            fw::TObject* dragObject = nullptr;
            control->OnStartDock(control, dragObject);
            if (!alive)
                return;
        }
    }
    // The dragged control is gone, for instance freed in OnStartDock: the drag is cancelled.
    if (!dockDrag_.control) {
        CancelDockDrag();
        return;
    }
    dockDrag_.last = global;
    const DropPlace place = DropPlaceAt(global);
    // DropPlaceAt fires OnDockOver, which may free the site or cancel the drag.
    if (!alive || !dockDrag_.active)
        return;
    dockDrag_.outline = place.outline;
    if (!outline_) {
        outline_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
        outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    outline_->setGeometry(ToQRect(place.outline));
    outline_->show();
}

// Ends the drag silently: it clears the state, hides the outline and removes the filter, but fires
// no events.
void Tg3CustomDockTree::StopDockDrag()
{
    dockDrag_ = {};
    if (outline_)
        outline_->hide();
    if (layer_)
        qApp->removeEventFilter(layer_);
}

void Tg3CustomDockTree::CancelDockDrag()
{
    // The control is held apart because StopDockDrag clears dockDrag_. OnEndDock, with no target,
    // fires only if the drag had become active.
    const bool wasActive = dockDrag_.active;
    fw::Guard<TControl> control = dockDrag_.control;
    StopDockDrag();
    if (TControl* c = control.get(); wasActive && c && c->OnEndDock)
        c->OnEndDock(c, nullptr, 0, 0);
}

void Tg3CustomDockTree::EndDockDrag()
{
    fw::Guard<TControl> control = dockDrag_.control;
    // The place is worked out again from the last pointer position, not taken from the outline
    // shown.
    const DropPlace place = control ? DropPlaceAt(dockDrag_.last) : DropPlace {};
    // The target is guarded so that, after the move, a freed site reads as null.
    fw::Guard<fw::TWinControl> target(place.site);
    fw::Guard<fw::TWinControl> alive(&site_);
    // The drag is over before the control moves: docking or floating it may
    // free this tree.
    StopDockDrag();
    TControl* c = control.get();
    if (!c)
        return;
    // Nothing moves, but OnEndDock still fires with that site as the target.
    if (place.site && place.dropControl == c) {
        // Let go over itself: it stays.
    } else if (place.site) {
        // The size from before docking goes along to the site it moves to.
        const QSize undocked = UndockedSize(*c);
        // If docking fails, the function returns without firing OnEndDock.
        if (!fw::DockInto(*c, *place.site, place.at.x(), place.at.y(), place.align, place.dropControl))
            return;
        // The target's tree stores the pre-docking size only if the site still exists and its tree
        // now holds c.
        if (auto* site = dynamic_cast<fw::IDockSite*>(target.get()))
            if (auto* tree = dynamic_cast<Tg3CustomDockTree*>(site->DockManager()); tree && tree->FindControlZone(c))
                tree->KeepUndockedSize(*c, undocked);
    } else {
        // This tree is tidied only if it survived the float. UpdateAll is skipped inside a
        // BeginUpdate block.
        if (!fw::FloatControl(*c, place.outline) || !control)
            return;
        if (alive) {
            PruneDead();
            if (updateCount_ == 0)
                UpdateAll();
        }
    }
    if (c->OnEndDock)
        c->OnEndDock(c, target.get(), place.at.x(), place.at.y());
}

// Floats the control at its current screen position, at the size it had before it was docked.
void Tg3CustomDockTree::FloatDocked(TControl& control)
{
    QPoint origin(control.GetLeft(), control.GetTop());
    if (QWidget* w = control.Widget())
        origin = w->mapToGlobal(QPoint(0, 0));
    const QSize size = UndockedSize(control);
    fw::FloatControl(control, {origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height()});
    PruneDead();
    if (updateCount_ == 0)
        UpdateAll();
}

void Tg3CustomDockTree::CloseDocked(TControl& control)
{
    // Forms go through Close so their closing handlers run; other controls are only hidden.
    if (auto* form = dynamic_cast<fw::TCustomForm*>(&control))
        form->Close();
    else
        control.SetVisible(false);
}

} // namespace e3
