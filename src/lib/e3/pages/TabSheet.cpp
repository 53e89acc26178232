/*
 * A tab sheet is a page that a Te3CustomPageControl holds as a child. The page control is simply
 * its parent, and the sheet's page index, tab index and tab visibility are worked out against the
 * parent's page list. Changes to caption, tab visibility and image are reported through
 * SheetChanged. Docking calls go on to the page control when there is one. Te3_TabSheet adds the
 * published properties.
 */
#include "e3/pages/PageControl.h"

#include "e3/common/FilledWidget.h"
#include "framework/Collection.h"
#include "framework/StandardProps.h"

// The tab sheet: a page of the page control and an engine container of its own.
namespace e3 {

const fw::TClassInfo& Te3TabSheet::StaticClass()
{
    // Registered under the window control class with no properties of its own; the published ones
    // are on Te3_TabSheet.
    static const fw::TClassInfo info {"Te3TabSheet", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3TabSheet::Te3TabSheet(fw::TComponent* owner)
    : Te3Control(owner, {kCaptionHintWords, &Te3TabSheet::StaticClass}, EnabledRule::plain)
{
    auto* widget = new Filled<QWidget>;
    SetWidget(widget);
    SetBounds(0, 0, 185, 41);
    SetAlign(fw::alClient);
    // A new sheet starts hidden and aligned to fill its parent.
    SetVisible(false);
}

void Te3TabSheet::SetEnabled(bool value)
{
    // The cascade decides how the value spreads and reaches the base SetEnabled through the
    // lambda.
    cascade_.SetEnabled(*this, value, [this](bool v) { fw::TWinControl::SetEnabled(v); });
}

void Te3TabSheet::SetLockedEdit(bool value)
{
    cascade_.PassLockedEdit(*this, value);
}

void Te3TabSheet::SetText(const std::string& text)
{
    fw::TWinControl::SetText(text);
    if (Te3CustomPageControl* control = PageControl())
        control->SheetChanged();
}

Te3CustomPageControl* Te3TabSheet::PageControl() const
{
    // Any other parent, or none, gives nullptr, which the methods below treat as a sheet standing
    // on its own.
    return dynamic_cast<Te3CustomPageControl*>(Parent());
}

void Te3TabSheet::SetPageControl(Te3CustomPageControl* value)
{
    SetParent(value);
}

int32_t Te3TabSheet::GetPageIndex() const
{
    const Te3CustomPageControl* control = PageControl();
    return control ? control->IndexOfPage(this) : -1;
}

// Without a page control the value is ignored. With three pages, 3 throws an EListError whose
// message names the range 0 to 2.
void Te3TabSheet::SetPageIndex(int32_t value)
{
    Te3CustomPageControl* control = PageControl();
    if (!control)
        return;
    const int32_t last = control->PageCount() - 1;
    if (value < 0 || value > last)
        throw fw::EListError(std::to_string(value) +
                             " is an invalid PageIndex value.  PageIndex must be between 0 and " +
                             std::to_string(last));
    control->MovePage(this, value);
}

// Counts the pages with visible tabs before this one: with A shown, B hidden and C shown, C gets
// tab 1. A hidden tab, or a sheet not in the list, gives -1.
int32_t Te3TabSheet::TabIndex() const
{
    const Te3CustomPageControl* control = PageControl();
    if (!control || !tabVisible_)
        return -1;
    int32_t index = 0;
    for (int32_t i = 0; i < control->PageCount(); ++i) {
        const Te3TabSheet* page = control->Page(i);
        if (page == this)
            return index;
        if (page->tabVisible_)
            ++index;
    }
    return -1;
}

void Te3TabSheet::SetTabVisible(bool value)
{
    if (value == tabVisible_)
        return;
    Te3CustomPageControl* control = PageControl();
    // The old tab index is read before the flag changes, because once its tab is hidden the sheet
    // has none.
    const int32_t oldTab = TabIndex();
    tabVisible_ = value;
    if (!control)
        return;
    // Only hiding the active page moves the selection, and the count is taken after the change.
    // With tabs A, B, C and B active, hiding B gives shown 2 and tab min(1, 1), which is C. Hiding
    // C from the same row picks tab 1, which is B. With no tab left there is no active page.
    if (!value && control->GetActivePage() == this) {
        // The tab at the same place, or the last one, takes over.
        int32_t shown = 0;
        for (int32_t i = 0; i < control->PageCount(); ++i)
            if (control->Page(i)->tabVisible_)
                ++shown;
        Te3TabSheet* next = shown == 0 ? nullptr : control->PageForTab(std::min(oldTab, shown - 1));
        control->SetActivePage(next);
    }
    control->SheetChanged();
}

void Te3TabSheet::SetHighlighted(bool value)
{
    // Highlighting only repaints the tab bar, without SheetChanged.
    highlighted_ = value;
    if (Te3CustomPageControl* control = PageControl())
        control->TabBar()->update();
}

void Te3TabSheet::SetImageIndex(int32_t value)
{
    imageIndex_ = value;
    if (Te3CustomPageControl* control = PageControl())
        control->SheetChanged();
}

void Te3TabSheet::ChildRemoved(fw::TControl* control)
{
    // The base runs first; the page control may then drop its record of the control and release
    // this very sheet.
    Te3Control::ChildRemoved(control);
    if (Te3CustomPageControl* pages = PageControl())
        pages->SheetLostChild(*this, *control);
}

void Te3TabSheet::DockDrop(fw::TControl& source, int32_t x, int32_t y, fw::TAlign insertAt, fw::TControl* dropOnControl)
{
    // Inside a page control the drop gives the control a new sheet of its own rather than this
    // one; a sheet on its own just takes the control and fills with it.
    if (Te3CustomPageControl* pages = PageControl()) {
        pages->DockDrop(source, x, y, insertAt, dropOnControl);
        return;
    }
    source.SetParent(this);
    source.SetAlign(fw::alClient);
}

bool Te3TabSheet::DoUnDock(fw::TWinControl* newTarget, fw::TControl& client)
{
    // Only the client the page control has recorded for this sheet goes through its undock check;
    // any other child moves straight to the new target.
    if (Te3CustomPageControl* pages = PageControl(); pages && pages->DockClientOf(this) == &client)
        return pages->DoUnDock(newTarget, client);
    client.SetAlign(fw::alNone);
    client.SetParent(newTarget);
    return true;
}

void Te3TabSheet::DockedVisibleChanging(fw::TControl& client, bool visible)
{
    if (Te3CustomPageControl* pages = PageControl())
        pages->DockedVisibleChanging(client, visible);
}

// The text argument is unused; the sheet's widget simply takes the focus.
void Te3TabSheet::FocusSheet(const std::string&)
{
    if (QWidget* widget = Widget())
        widget->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3_TabSheet::StaticClass()
{
    using C = Te3_TabSheet;
    namespace sp = fw::std_props;
    // Enabling has no setter, so it is read-only.
    static const fw::TClassInfo info {
        "Te3_TabSheet",
        &Te3TabSheet::StaticClass(),
        fw::TRows<Te3_TabSheet> {
            sp::Caption(),
            sp::Color(),
            sp::Enabled(),
            sp::Font(),
            sp::Visible(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            sp::PopupMenu(),
            sp::Parent(),
            fw::prop::Object("PageControl", Te3CustomPageControl::StaticClass(), &C::PageControl, &C::SetPageControl),
            fw::prop::Integer("PageIndex", &C::GetPageIndex, &C::SetPageIndex),
            fw::prop::Boolean("TabVisible", &C::GetTabVisible, &C::SetTabVisible),
            fw::prop::Boolean("Highlighted", &C::GetHighlighted, &C::SetHighlighted),
            fw::prop::Integer("ImageIndex", &C::GetImageIndex, &C::SetImageIndex),
            fw::prop::Integer("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::Boolean("Enabling", &C::GetEnabling, nullptr),
            fw::prop::StringAction("_SetFocus", &C::FocusSheet),
            fw::prop::Event("OnShow", fw::NotifyEventType, &C::OnShow),
            fw::prop::Event("OnHide", fw::NotifyEventType, &C::OnHide),
            sp::FocusEvents(),
            sp::MouseEvents(),
            sp::OnResize(),
            sp::OnContextPopup(),
            sp::DragEvents(),
        },
        fw::MakeFactory<Te3_TabSheet>(),
    };
    return info;
}

} // namespace e3
