/*
 * Finds the dock site under a screen point, moves controls into and out of dock sites, and holds
 * the factory that makes dock managers. DockSiteAt walks the shown forms, and DockSiteUnder
 * recurses through their visible children. DockInto and FloatControl first undock through the
 * current site's DoUnDock. Guard objects stop them when a handler has freed the control or the
 * site.
 */
#include "framework/Docking.h"

#include "framework/Form.h"

namespace fw {

namespace {

TDockManagerClass& DefaultClass()
{
    // A function-local static is built on first use and starts empty, so no manager is made until
    // SetDefaultDockManagerClass is called.
    static TDockManagerClass cls;
    return cls;
}

TWinControl* DockSiteUnder(TWinControl& container, QPoint global, const TControl& dragged)
{
    TWinControl* found = nullptr;
    for (TControl* child : container.ChildControls()) {
        auto* win = dynamic_cast<TWinControl*>(child);
        QWidget* w = win ? win->Widget() : nullptr;
        // Skipping dragged keeps it and all its children from being offered as its own site.
        if (!w || win == &dragged || !w->isVisible() || !w->rect().contains(w->mapFromGlobal(global)))
            continue;
        // The loop goes on after a match, so a later child in ChildControls overwrites an earlier
        // one, and a site found deeper wins over the child that holds it.
        if (TWinControl* deeper = DockSiteUnder(*win, global, dragged))
            found = deeper;
        else if (auto* site = dynamic_cast<IDockSite*>(win); site && win->GetDockSite() && site->OffersDockTo(dragged))
            found = win;
    }
    return found;
}

} // namespace

bool UnDockAllowed(TWinControl& site, TWinControl* newTarget, TControl& client)
{
    Guard<TWinControl> self(&site);
    Guard<TControl> leaving(&client);
    bool allow = true;
    if (site.OnUnDock)
        site.OnUnDock(&site, &client, newTarget, allow);
    // The handler may refuse, or may free either object; both cases give false.
    return allow && self && leaving;
}

TWinControl* DockSiteAt(QPoint global, const TControl& dragged)
{
    for (TCustomForm* form : TCustomForm::AllForms()) {
        QWidget* w = form->Widget();
        // A form with no site under the point lets the search go on to the next form.
        if (form == &dragged || !w || !w->isVisible() || !w->rect().contains(w->mapFromGlobal(global)))
            continue;
        if (TWinControl* site = DockSiteUnder(*form, global, dragged))
            return site;
    }
    return nullptr;
}

bool DockInto(TControl& control, TWinControl& site, int32_t x, int32_t y, TAlign insertAt, TControl* dropOnControl)
{
    auto* dockSite = dynamic_cast<IDockSite*>(&site);
    if (!dockSite)
        return false;
    Guard<TControl> alive(&control);
    Guard<TWinControl> target(&site);
    // Redocking within the same site skips DoUnDock; a parent that is not a dock site is left as
    // it is.
    if (auto* host = dynamic_cast<IDockSite*>(control.Parent()); host && control.Parent() != &site)
        if (!host->DoUnDock(&site, control) || !alive || !target)
            return false;
    dockSite->DockDrop(control, x, y, insertAt, dropOnControl);
    if (!alive)
        return false;
    // Applies the control's own visible flag to its widget after the drop.
    if (QWidget* w = control.Widget())
        w->setVisible(control.GetVisible());
    return true;
}

void SetDefaultDockManagerClass(TDockManagerClass dockManagerClass)
{
    DefaultClass() = std::move(dockManagerClass);
}

TDockManagerClass DefaultDockManagerClass()
{
    return DefaultClass();
}

std::unique_ptr<IDockManager> CreateDefaultDockManager(TWinControl& site)
{
    return DefaultClass() ? DefaultClass()(site) : nullptr;
}

bool FloatControl(TControl& control, const TRect& screenRect)
{
    const bool shown = control.GetVisible();
    Guard<TControl> self(&control);
    if (TWinControl* parent = control.Parent()) {
        if (auto* site = dynamic_cast<IDockSite*>(parent)) {
            // A null target tells the site that the control floats.
            if (!site->DoUnDock(nullptr, control) || !self)
                return false;
        } else {
            control.SetAlign(alNone);
            control.SetParent(nullptr);
        }
        // Qt hides a widget whose window flags change, so shown is captured beforehand and
        // reapplied below.
        if (QWidget* w = control.Widget())
            w->setWindowFlags(w->windowFlags() | Qt::Window);
    }
    // Width and height are right minus left and bottom minus top; 100,50,400,250 gives 300 by 200.
    control.SetBounds(screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                      screenRect.bottom - screenRect.top);
    if (shown) {
        if (auto* form = dynamic_cast<TCustomForm*>(&control))
            form->Show();
        else
            control.SetVisible(true);
    }
    return true;
}

} // namespace fw
