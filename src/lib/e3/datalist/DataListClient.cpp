/*
 * Keeps the rows the engine sends for a data-list grid and asks the engine for the rows a paint is
 * missing. The link to the grid is held through free notification, so a grid that is freed is
 * forgotten without being called. A row request calls OnGetData after clearing TempData, and reads
 * the reply from TempData once the handler returns. The reply is split into rows by the grid's
 * column count and stored in the cache. Each engine handler may replace its event or free the data
 * list, so handlers are copied before the call and a guard is checked afterwards.
 */
#include "e3/datalist/DataListClient.h"

#include "framework/Object.h"
#include "u3/ScopeExit.h"

namespace e3 {

const fw::TEventType DLInitGridEventType {"TDLInitGrid", typeid(TDLInitGrid)};
const fw::TEventType DLGridGetDataEventType {"TDLGridGetDataEvent", typeid(TDLGridGetDataEvent)};
const fw::TEventType DLGridSortEventType {"TDLGridSort", typeid(TDLGridSort)};
const fw::TEventType DLDblClickEventType {"TDLDblClick", typeid(TDLDblClick)};

const fw::TClassInfo& TDGDataListClient::StaticClass()
{
    using C = TDGDataListClient;
    static const fw::TClassInfo info {
        "TDGDataListClient",
        &fw::TComponent::StaticClass(),
        fw::TRows<TDGDataListClient> {
            fw::prop::Boolean("EmptyGrid", &C::GetEmptyGrid, &C::SetEmptyGrid),
            fw::prop::Event("OnInitGrid", DLInitGridEventType, &C::OnInitGrid),
            fw::prop::Event("OnSaveParams", fw::NotifyEventType, &C::OnSaveParams),
            fw::prop::Event("OnCloseGrid", fw::NotifyEventType, &C::OnCloseGrid),
            fw::prop::Event("OnGetData", DLGridGetDataEventType, &C::OnGetData),
            fw::prop::Event("OnSort", DLGridSortEventType, &C::OnSort),
            fw::prop::Event("OnDLDblClick", DLDblClickEventType, &C::OnDLDblClick),
            fw::prop::Object("DrawGrid", fw::TComponent::StaticClass(), &C::GetDrawGrid, &C::SetDrawGrid),
            fw::prop::String("EmptyStr", &C::GetEmptyStr, &C::SetEmptyStr),
            fw::prop::String("TempData", &C::GetTempData, &C::SetTempData),
            fw::prop::StringAction("_RefreshData", &C::ActRefreshData),
        },
        fw::MakeFactory<TDGDataListClient>(),
    };
    return info;
}

TDGDataListClient::TDGDataListClient(fw::TComponent* owner)
    : fw::TComponent(owner)
    , emptyStr_("N\xC3\xA3o h\xC3\xA1 itens para serem mostrados")
{
}

TDGDataListClient::~TDGDataListClient()
{
    TellGridGone();
}

void TDGDataListClient::Detach()
{
    TellGridGone();
}

// The grid is copied first so that it hears of the loss only after grid_ and its free notification
// are cleared. A grid that calls back from GridDataListGone then finds no grid here.
void TDGDataListClient::TellGridGone()
{
    IDataListGrid* grid = grid_;
    SetGrid(nullptr);
    attached_ = false;
    if (grid)
        grid->GridDataListGone();
}

// The free notification is removed only when the component changes. Passing the same grid again
// keeps its subscription, and passing nullptr drops it.
void TDGDataListClient::SetGrid(IDataListGrid* grid)
{
    fw::TComponent* component = grid ? grid->GridComponent() : nullptr;
    if (gridComponent_ && gridComponent_ != component)
        RemoveFreeNotification(gridComponent_);
    grid_ = grid;
    gridComponent_ = component;
    if (component)
        FreeNotification(component);
}

void TDGDataListClient::Notification(fw::TComponent* component, fw::TOperation operation)
{
    fw::TComponent::Notification(component, operation);
    // The grid may be half destroyed: forget it without calling it.
    if (operation == fw::TOperation::opRemove && component == gridComponent_) {
        grid_ = nullptr;
        gridComponent_ = nullptr;
        attached_ = false;
    }
}

fw::TComponent* TDGDataListClient::GetDrawGrid() const
{
    return gridComponent_;
}

void TDGDataListClient::SetDrawGrid(fw::TComponent* grid)
{
    // A component that is not a data-list grid raises an error, while nullptr clears the grid.
    auto* asGrid = dynamic_cast<IDataListGrid*>(grid);
    if (grid && !asGrid)
        throw fw::EPropertyError("Invalid property value");
    SetGrid(asGrid);
}

void TDGDataListClient::AttachGrid(IDataListGrid* grid)
{
    if (!grid)
        return;
    SetGrid(grid);
    InitGrid();
    // The OnInitGrid handler may set a different grid, for example through DrawGrid. The data list
    // counts as attached only if the given grid survived the handler.
    if (grid_ == grid)
        attached_ = true;
}

void TDGDataListClient::DetachGrid()
{
    attached_ = false;
    CloseGrid();
    SetGrid(nullptr);
}

void TDGDataListClient::InitGrid()
{
    if (!OnInitGrid || !gridComponent_)
        return;
    // The handler is copied so that it stays alive even if it reassigns OnInitGrid while it runs.
    const TDLInitGrid handler = OnInitGrid;
    handler(this, gridComponent_->GetName());
}

void TDGDataListClient::SaveParams()
{
    if (!OnSaveParams)
        return;
    const fw::TNotifyEvent handler = OnSaveParams;
    handler(this);
}

void TDGDataListClient::CloseGrid()
{
    // SaveParams and OnCloseGrid may free this data list. The guard is checked after each one so
    // that the cache is never touched on a freed object.
    fw::Guard<TDGDataListClient> self(this);
    SaveParams();
    if (!self)
        return;
    if (OnCloseGrid) {
        const fw::TNotifyEvent handler = OnCloseGrid;
        handler(this);
        if (!self)
            return;
    }
    cache_.Clear();
}

void TDGDataListClient::ActRefreshData(const std::string& value)
{
    // A value that does not parse drops nothing and repaints nothing.
    const std::optional<TDLRowRun> rows = ParseRefreshData(value);
    if (!rows)
        return;
    cache_.Drop(rows->begin, rows->count);
    if (grid_)
        grid_->GridRepaintLater();
}

TDLCellRef TDGDataListClient::GetCell(int32_t col, int32_t row) const
{
    const TDLRow* cells = cache_.Find(row);
    return cells ? FindCoveringCell(*cells, col) : TDLCellRef {};
}

void TDGDataListClient::FetchRows(int32_t beginRow, int32_t count)
{
    if (fetching_ || !grid_)
        return;
    tempData_.clear();
    // With a title row shown, a run that reaches GridRowCount loses its last row. For example,
    // with 11 rows, beginRow 5 and count 6, the request is for 5 rows.
    if (grid_->GridTitleVisible() && int64_t {beginRow} + count == grid_->GridRowCount())
        --count;
    if (!OnGetData || count <= 0)
        return;
    fw::Guard<TDGDataListClient> self(this);
    {
        // Cleared at the end, an engine failure included.
        fetching_ = true;
        const u3::ScopeExit fetched {[this] { fetching_ = false; }};
        const TDLGridGetDataEvent handler = OnGetData;
        // The last argument is the grid's column count.
        handler(this, beginRow, count, grid_->GridColCount());
        if (!self)
            return;
    }
    // The reply may have taken the grid away; then there is no column count to
    // cut the rows by.
    if (!grid_)
        return;
    // Each parsed row goes to the next index from beginRow, so rows beyond count are stored as
    // well.
    for (TDLRow& cells : ParseDeliveredRows(tempData_, grid_->GridColCount()))
        cache_.Store(beginRow++, std::move(cells));
}

void TDGDataListClient::EnsureRows(int32_t beginRow, int32_t count)
{
    if (fetching_)
        return;
    fw::Guard<TDGDataListClient> self(this);
    // A run is asked for as soon as the walk reaches its end, and the rows
    // after it are looked at only then: a reply may deliver more rows than
    // asked for, or drop rows further on.
    int32_t runStart = -1;
    // For example, take beginRow 10, count 5, with rows 10 and 13 cached. The walk calls
    // FetchRows(11, 2) when it reaches row 13, then FetchRows(14, 1) after the loop.
    for (int32_t k = 0; k < count; ++k) {
        const bool cached = cache_.IsCached(static_cast<int32_t>(int64_t {beginRow} + k));
        if (!cached && runStart < 0)
            runStart = k;
        if (cached && runStart >= 0) {
            FetchRows(beginRow + runStart, k - runStart);
            if (!self || !grid_)
                return;
            runStart = -1;
        }
    }
    if (runStart >= 0)
        FetchRows(beginRow + runStart, count - runStart);
}

void TDGDataListClient::EnsureVisibleRows()
{
    if (!grid_ || emptyGrid_ || fetching_)
        return;
    TDLGridView view;
    view.topRow = grid_->GridTopRow();
    view.fixedRows = grid_->GridFixedRows();
    view.titleVisible = grid_->GridTitleVisible();
    view.visibleRows = grid_->GridVisibleRowCount();
    view.rowCount = grid_->GridRowCount();
    // The view is a snapshot of the grid taken now, and RowsToPaint works only from these values.
    const TDLRowRun rows = RowsToPaint(view);
    EnsureRows(rows.begin, rows.count);
}

bool TDGDataListClient::Sort(int32_t col, char32_t sortType)
{
    // The sort is refused unless the handler sets sort, and it is refused when there is no
    // handler.
    bool sort = false;
    if (OnSort) {
        const TDLGridSort handler = OnSort;
        handler(this, col, sortType, sort);
    }
    return sort;
}

void TDGDataListClient::DblClick()
{
    if (!grid_ || !OnDLDblClick)
        return;
    int32_t col = -1;
    int32_t row = -1;
    grid_->GridLastPressCell(col, row);
    // A press that hit no cell leaves a negative index, and then no event is sent.
    if (col < 0 || row < 0)
        return;
    const TDLDblClick handler = OnDLDblClick;
    handler(this, col, row);
}

std::vector<int32_t> TDGDataListClient::GridColumnWidths() const
{
    return grid_ ? grid_->GridColumnWidths() : std::vector<int32_t> {};
}

bool TDGDataListClient::GridTitleVisible() const
{
    return grid_ && grid_->GridTitleVisible();
}

} // namespace e3
