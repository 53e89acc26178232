/*
 * Keeps an ordered list of TPage containers that the notebook owns, and shows one at a time.
 * Outside loading, each way of bringing a page to the front goes through ShowPage: by index, by
 * caption, by inserting or deleting, or by the focus arriving on a hidden page. ShowPage raises
 * the chosen page, hides the previous one and records pageIndex_. The Pages strings object mirrors
 * the captions: a refresh loads them from PageNames, and a write rebuilds the pages through
 * PagesWritten. While the form loads, the index is only stored, and Loaded applies it.
 */
#include "e3/pages/Notebook.h"

#include "e3/common/FilledWidget.h"
#include "e3/common/Focus.h"
#include "framework/StandardProps.h"

#include <QApplication>

#include <algorithm>

namespace e3 {

const fw::TClassInfo& TPage::StaticClass()
{
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "TPage",
        &fw::TWinControl::StaticClass(),
        fw::TRows<TPage> {
            sp::Caption(),
            sp::Color(),
            sp::Font(),
            sp::Visible(),
        },
    };
    return info;
}

TPage::TPage(fw::TComponent* owner) : fw::TWinControl(owner)
{
    auto* widget = new Filled<QWidget>;
    SetWidget(widget);
    SetVisible(false);
    SetAlign(fw::alClient);
}

Te3CustomNotebook* TPage::Notebook() const
{
    return dynamic_cast<Te3CustomNotebook*>(Parent());
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomNotebook::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomNotebook", &fw::TWinControl::StaticClass(), {}};
    return info;
}

// Builds the widget, ties the Pages strings to the page list, starts watching the application's
// focus and adds one page named Default, which the first AddDescribedPage call drops.
Te3CustomNotebook::Te3CustomNotebook(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3CustomNotebook::StaticClass}, EnabledRule::plain)
    , pageStrings_(std::make_unique<fw::TStrings>())
{
    auto* widget = new Filled<QWidget>;
    SetWidget(widget);
    SetBounds(0, 0, 150, 150);
    pageStrings_->OnRefresh = [this] { pageStrings_->Load(PageNames()); };
    pageStrings_->OnChange = [this] { PagesWritten(); };
    // A control on a hidden page that takes the focus (the engine's
    // _SetFocus, say) brings its page to the front: nobody types into a field
    // out of sight.
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, widget,
                                   [this](QWidget*, QWidget* now) { FocusArrived(now); });
    AddPage("Default");
}

// Finds the page whose widget is the new focus widget or contains it, and brings that page to the
// front. A null focus, a focus outside every page, or a focus arriving while the form loads or is
// destroyed changes nothing. Focus moves made by ShowPage land on the page it already recorded as
// shown, so they do not call it again.
void Te3CustomNotebook::FocusArrived(QWidget* now)
{
    if (!now || HasState(fw::csLoading) || HasState(fw::csDestroying))
        return;
    for (int32_t i = 0; i < PageCount(); ++i) {
        const TPage* page = Page(i);
        const QWidget* widget = page ? page->Widget() : nullptr;
        if (widget && (widget == now || widget->isAncestorOf(now))) {
            if (i != pageIndex_)
                ShowPage(i);
            return;
        }
    }
}

// The focus watch and both strings callbacks are cut before the pages are freed, so neither calls
// into the notebook while it is torn down.
Te3CustomNotebook::~Te3CustomNotebook()
{
    QObject::disconnect(focusWatch_);
    pageStrings_->OnRefresh = nullptr;
    pageStrings_->OnChange = nullptr;
    for (auto& page : pages_)
        delete page.get();
}

TPage* Te3CustomNotebook::Page(int32_t index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return pages_[static_cast<size_t>(index)].get();
}

std::vector<std::string> Te3CustomNotebook::PageNames() const
{
    std::vector<std::string> names;
    names.reserve(pages_.size());
    for (const auto& page : pages_)
        names.push_back(page ? page->GetText() : std::string());
    return names;
}

TPage* Te3CustomNotebook::InsertPage(int32_t index, const std::string& caption)
{
    index = std::clamp(index, 0, PageCount());
    auto* page = new TPage(this);
    page->SetText(caption);
    page->SetParent(this);
    pages_.insert(pages_.begin() + index, fw::Guard<TPage>(page));
    // The shown page keeps showing; its index moves with it.
    if (pageIndex_ >= index && pageIndex_ >= 0 && pageIndex_ < PageCount() - 1)
        ++pageIndex_;
    ShowPage(index);
    return page;
}

// An invalid index does nothing. The shown index follows its page down, or becomes -1 when the
// shown page itself went. The page is freed only after that, and page 0 is shown whenever pages
// remain.
void Te3CustomNotebook::DeletePage(int32_t index)
{
    TPage* page = Page(index);
    if (!page)
        return;
    pages_.erase(pages_.begin() + index);
    if (pageIndex_ == index)
        pageIndex_ = -1;
    else if (pageIndex_ > index)
        --pageIndex_;
    delete page;
    if (PageCount() > 0)
        ShowPage(0);
}

// Exchanges the two pages instead of shifting the ones between them; both indexes must exist and
// differ, and the shown page keeps showing under its new index.
void Te3CustomNotebook::MovePage(int32_t from, int32_t to)
{
    if (!Page(from) || !Page(to) || from == to)
        return;
    std::swap(pages_[static_cast<size_t>(from)], pages_[static_cast<size_t>(to)]);
    if (pageIndex_ == from)
        pageIndex_ = to;
    else if (pageIndex_ == to)
        pageIndex_ = from;
}

// pages_ is emptied and the index reset before any page is freed, so the list never holds a freed
// page; afterwards no page is shown.
void Te3CustomNotebook::ClearPages()
{
    std::vector<fw::Guard<TPage>> pages;
    pages.swap(pages_);
    pageIndex_ = -1;
    for (auto& page : pages)
        delete page.get();
}

void Te3CustomNotebook::PagesWritten()
{
    // The written lines become the pages: existing pages keep their place and
    // take the new captions, further lines add pages, pages beyond the lines go.
    const std::vector<std::string> lines = pageStrings_->Lines();
    // Surplus pages go from the end one at a time, and each DeletePage shows page 0 again.
    while (PageCount() > static_cast<int32_t>(lines.size()))
        DeletePage(PageCount() - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (TPage* page = Page(static_cast<int32_t>(i)))
            page->SetText(lines[i]);
        else
            AddPage(lines[i]);
    }
}

// An index outside the list does nothing. pageIndex_ is set before any focus move, so FocusArrived
// finds the page already current. OnPageChanged fires on every valid call, also when that page was
// already shown.
void Te3CustomNotebook::ShowPage(int32_t index)
{
    TPage* page = Page(index);
    if (!page)
        return;
    fw::Guard<Te3CustomNotebook> self(this);
    const bool hadFocus = FocusWithin(*this);
    TPage* old = Page(pageIndex_);
    page->SetVisible(true);
    if (QWidget* widget = page->Widget())
        widget->raise();
    if (old && old != page)
        old->SetVisible(false);
    pageIndex_ = index;
    // The focus already on the new page stays where it is.
    if (hadFocus && !FocusWithin(*page)) {
        // Focus that was in the notebook but not on the new page goes to the page's first
        // focusable control, or to the notebook itself when the page has none.
        if (QWidget* target = FirstFocusable(*page))
            target->setFocus(Qt::OtherFocusReason);
        else if (Widget())
            Widget()->setFocus(Qt::OtherFocusReason);
    }
    if (OnPageChanged)
        OnPageChanged(this);
}

void Te3CustomNotebook::SetPageIndex(int32_t value)
{
    if (HasState(fw::csLoading)) {
        pageIndex_ = value;
        return;
    }
    if (value == pageIndex_ || !Page(value))
        return;
    ShowPage(value);
}

// Each page added while loading was shown by InsertPage, so all are hidden first. The index goes
// to -1 so ShowPage finds no old page to hide.
void Te3CustomNotebook::Loaded()
{
    fw::TWinControl::Loaded();
    const int32_t stored = pageIndex_;
    // What loading kept is shown now; an index out of range shows nothing.
    for (auto& page : pages_)
        if (page)
            page->SetVisible(false);
    pageIndex_ = -1;
    if (Page(stored))
        ShowPage(stored);
}

std::string Te3CustomNotebook::GetActivePage() const
{
    const TPage* page = Page(pageIndex_);
    return page ? page->GetText() : std::string();
}

// The first exact caption match wins, so among duplicate captions only the first can be picked
// here.
void Te3CustomNotebook::SetActivePage(const std::string& value)
{
    for (int32_t i = 0; i < PageCount(); ++i)
        if (pages_[static_cast<size_t>(i)]->GetText() == value) {
            SetPageIndex(i);
            return;
        }
}

fw::TComponent* Te3CustomNotebook::AddDescribedPage(const std::string& name)
{
    // A description brings the notebook's whole page list: the page the
    // notebook made for itself goes with the first described one.
    if (!described_) {
        described_ = true;
        ClearPages();
    }
    // After each append, page 0 is asked for. While loading this only records 0; otherwise it
    // brings page 0 back in front of the page AddPage just showed.
    TPage* page = AddPage(name);
    SetPageIndex(0);
    page->SetName(name);
    return page;
}

void Te3CustomNotebook::FocusNotebook()
{
    if (QWidget* widget = Widget())
        widget->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3Notebook::StaticClass()
{
    using C = Te3Notebook;
    namespace sp = fw::std_props;
    // Pages has no setter: the engine changes pages by writing into the strings object, which
    // PagesWritten turns into pages.
    static const fw::TClassInfo info {
        "Te3Notebook",
        &Te3CustomNotebook::StaticClass(),
        fw::TRows<Te3Notebook> {
            fw::prop::String("ActivePage", &C::GetActivePage, &C::SetActivePage),
            fw::prop::Integer("PageIndex", &C::GetPageIndex, &C::SetPageIndex),
            fw::prop::Object("Pages", fw::TStrings::StaticClass(), &C::GetPages, nullptr),
            sp::DesignMembers(),
        },
        fw::MakeFactory<Te3Notebook>(),
    };
    return info;
}

const fw::TClassInfo& Te3_Notebook::StaticClass()
{
    using C = Te3_Notebook;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_Notebook",
        &Te3Notebook::StaticClass(),
        fw::TRows<Te3_Notebook> {
            fw::prop::BoolAction("_SetFocus", &C::FocusNotebook),
            fw::prop::Event("OnPageChanged", fw::NotifyEventType, &C::OnPageChanged),
            sp::Align(),
            sp::Anchors(),
            sp::Constraints(),
            sp::Ctl3D(),
            sp::DragCursor(),
            sp::DragMode(),
            sp::Parent(),
            sp::ParentColor(),
            sp::ParentCtl3D(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::DragEvents(),
            sp::FocusEvents(),
            sp::MouseEvents(),
        },
        fw::MakeFactory<Te3_Notebook>(),
    };
    return info;
}

} // namespace e3
