/*
 * Turns the page control into a dock site where each docked control gets a tab sheet of its own.
 * DockDrop creates that sheet and records the control, a guard on it, the sheet and a DockWatch in
 * docked_. It also makes the sheet's tab follow the control's visibility, while DockWatch and
 * DockCaptionChanged keep the tab caption in step with the control's title. When the control is
 * reparented away, the sheet's ChildRemoved reaches SheetLostChild, which drops the record and
 * releases the sheet. FloatTab and EndTabDrag take a docked control out by floating it or docking
 * it elsewhere.
 */
#include "e3/pages/PageControl.h"

#include "framework/Drag.h"
#include "framework/Form.h"

#include <QApplication>

#include <algorithm>

// The page control as a dock site: a docked control gets a sheet of its own,
// and leaves with it.
namespace e3 {

namespace {

// The first line of a caption: the tab of a docked control shows no more.
std::string FirstLine(const std::string& text)
{
    // find_first_of gives npos when there is no line break, so the whole text is kept;
    // "Log\r\nOld" gives "Log".
    return text.substr(0, text.find_first_of("\r\n"));
}

} // namespace

// Hears a docked control's caption change (its window title).
class Te3CustomPageControl::DockWatch : public QObject {
public:
    DockWatch(Te3CustomPageControl* owner, fw::TControl* client, QObject* parent)
        : QObject(parent)
        , owner_(owner)
        , client_(client)
    {
    }

protected:
    // Only title changes are acted on, and only while both guards still yield an object; the event
    // then goes on to the base filter, so it is not swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange)
            if (Te3CustomPageControl* owner = owner_.get(); owner && client_)
                owner->DockCaptionChanged(*client_.get());
        return QObject::eventFilter(watched, event);
    }

private:
    fw::Guard<Te3CustomPageControl> owner_;
    fw::Guard<fw::TControl> client_;
};

// Answers through the record's guard rather than the raw client pointer; a null sheet, or a sheet
// without a record, gives nullptr.
fw::TControl* Te3CustomPageControl::DockClientOf(const Te3TabSheet* sheet) const
{
    for (const DockedPage& d : docked_)
        if (sheet && d.sheet.get() == sheet)
            return d.alive.get();
    return nullptr;
}

fw::TControl* Te3CustomPageControl::DockClientOfTab(int32_t tabIndex) const
{
    return DockClientOf(PageForTab(tabIndex));
}

void Te3CustomPageControl::DockDrop(fw::TControl& source, int32_t x, int32_t y, fw::TAlign, fw::TControl*)
{
    // Guards on this control and on the source let the end check whether the steps in between
    // destroyed either, before OnDockDrop is called.
    fw::Guard<Te3CustomPageControl> self(this);
    fw::Guard<fw::TControl> client(&source);
    const auto known = std::find_if(docked_.begin(), docked_.end(),
                                    [&](const DockedPage& d) { return d.client == &source && d.sheet; });
    // A control dropped again onto the sheet it already sits on gets no second sheet; its page is
    // only brought forward, and only when the control is visible.
    if (known != docked_.end() && source.Parent() == known->sheet.get()) {
        if (source.GetVisible())
            SetActivePage(known->sheet.get());
    } else {
        auto* sheet = new Te3_TabSheet(this);
        if (auto* form = dynamic_cast<fw::TCustomForm*>(&source))
            sheet->SetText(FirstLine(form->GetText()));
        sheet->SetPageControl(this);
        // The control loses its alignment before it changes parent, and is set to fill the sheet
        // only at the end, once the sheet is set up.
        source.SetAlign(fw::alNone);
        source.SetParent(sheet);
        // The watch is parented to this control's widget; SheetLostChild deletes it when the
        // control leaves, which also removes it as a filter.
        auto* watch = new DockWatch(this, &source, Widget());
        if (QWidget* w = source.Widget())
            w->installEventFilter(watch);
        // The record goes in before the tab is shown or activated, so lookups by sheet already
        // find the client.
        docked_.push_back({&source, fw::Guard<fw::TControl>(&source), fw::Guard<Te3TabSheet>(sheet), watch});
        const bool shown = source.GetVisible();
        sheet->SetTabVisible(shown);
        if (shown)
            SetActivePage(sheet);
        source.SetAlign(fw::alClient);
        if (QWidget* w = source.Widget())
            w->setVisible(shown);
    }
    if (self && client && OnDockDrop)
        OnDockDrop(this, &source, x, y);
}

bool Te3CustomPageControl::DoUnDock(fw::TWinControl* newTarget, fw::TControl& client)
{
    if (!fw::UnDockAllowed(*this, newTarget, client))
        return false;
    // Leaving its sheet frees the sheet (SheetLostChild).
    client.SetAlign(fw::alNone);
    client.SetParent(newTarget);
    return true;
}

void Te3CustomPageControl::SheetLostChild(Te3TabSheet& sheet, const fw::TControl& control)
{
    const auto it =
        std::find_if(docked_.begin(), docked_.end(), [&](const DockedPage& d) { return d.client == &control; });
    // A control that has no record, or is recorded for another sheet, leaves everything as it is.
    if (it == docked_.end() || it->sheet.get() != &sheet)
        return;
    // The watch and the record go before the sheet is released, so no record points at a sheet on
    // its way out.
    delete it->watch;
    docked_.erase(it);
    // The sheet is in the middle of letting the control go: it goes once
    // that is done, out of the pages now (the next page takes over).
    sheet.Release();
}

void Te3CustomPageControl::DockedVisibleChanging(fw::TControl& client, bool visible)
{
    for (const DockedPage& d : docked_)
        if (d.client == &client && d.sheet)
            d.sheet->SetTabVisible(visible);
}

void Te3CustomPageControl::DockCaptionChanged(const fw::TControl& client)
{
    for (const DockedPage& d : docked_)
        if (d.client == &client && d.sheet)
            d.sheet->SetText(FirstLine(client.GetText()));
}

// An index with no page, or a page with no live docked client, returns false. The float rectangle
// is the sheet's area in screen coordinates as left, top, right, bottom: a sheet at global (100,
// 50), 300 by 200, gives {100, 50, 400, 250}. Without a widget the origin stays at (0, 0).
bool Te3CustomPageControl::FloatTab(int32_t tabIndex)
{
    Te3TabSheet* sheet = PageForTab(tabIndex);
    fw::TControl* client = DockClientOf(sheet);
    if (!client)
        return false;
    QPoint origin;
    if (QWidget* w = sheet->Widget())
        origin = w->mapToGlobal(QPoint(0, 0));
    return fw::FloatControl(*client,
                            {origin.x(), origin.y(), origin.x() + sheet->GetWidth(), origin.y() + sheet->GetHeight()});
}

// True unless the control already has a record with a live sheet here, so a control docked in this
// site is not offered it again.
bool Te3CustomPageControl::OffersDockTo(const fw::TControl& client) const
{
    return std::none_of(docked_.begin(), docked_.end(),
                        [&](const DockedPage& d) { return d.client == &client && d.sheet; });
}

// A tab dragged out ends up docked in the site under the release point if that site accepts it,
// and floated otherwise.
void Te3CustomPageControl::EndTabDrag(fw::TControl& client, QPoint global, QPoint grab)
{
    fw::Guard<fw::TControl> alive(&client);
    fw::TWinControl* site = fw::DockSiteAt(global, client);
    QPoint at;
    if (site) {
        at = site->ClientWidget() ? site->ClientWidget()->mapFromGlobal(global) : QPoint();
        bool accept = true;
        // OnDockOver can refuse by clearing accept, which turns the drop into a float; it can also
        // destroy the client, hence the check right after it.
        if (site->OnDockOver)
            site->OnDockOver(site, &client, at.x(), at.y(), fw::dsDragMove, accept);
        if (!alive)
            return;
        if (!accept)
            site = nullptr;
    }
    fw::Guard<fw::TWinControl> target(site);
    if (site) {
        if (!fw::DockInto(client, *site, at.x(), at.y(), fw::alClient, nullptr))
            return;
    } else {
        // Subtracting the grab offset keeps the point where the tab was grabbed under the cursor:
        // released at (500, 300) with a grab of (20, 10), the control floats at (480, 290) with
        // its own size.
        const QPoint topLeft = global - grab;
        if (!fw::FloatControl(
                client,
                {topLeft.x(), topLeft.y(), topLeft.x() + client.GetWidth(), topLeft.y() + client.GetHeight()}) ||
            !alive)
            return;
        at = {};
    }
    // OnEndDock gets the site the control was docked into, or null when it was floated, and the
    // drop point in that site's client coordinates, or (0, 0).
    if (client.OnEndDock)
        client.OnEndDock(&client, target.get(), at.x(), at.y());
}

} // namespace e3
