// The data list against a grid that records what it is asked and an engine
// that answers row requests the way replies do: by setting TempData.
#include "e3/datalist/DataListClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace e3;

namespace {

class FakeGrid : public fw::TComponent, public IDataListGrid {
public:
    FakeGrid() : fw::TComponent(nullptr) { SetName("Grid1"); }

    fw::TComponent* GridComponent() override { return this; }
    int32_t GridColCount() const override { return cols; }
    int32_t GridRowCount() const override { return rowCount; }
    int32_t GridTopRow() const override { return topRow; }
    int32_t GridFixedRows() const override { return title ? 1 : 0; }
    int32_t GridVisibleRowCount() const override { return visible; }
    bool GridTitleVisible() const override { return title; }
    std::vector<int32_t> GridColumnWidths() const override { return widths; }
    // Both cells start at -1, which the double-click test treats as no press yet.
    void GridLastPressCell(int32_t& col, int32_t& row) const override
    {
        col = pressCol;
        row = pressRow;
    }
    // onRepaint runs at once, inside the call, so a test can stand for a grid that repaints
    // synchronously and fetches again while a reply is still being handled.
    void GridRepaintLater() override
    {
        ++repaints;
        if (onRepaint)
            onRepaint();
    }
    void GridDataListGone() override { ++gone; }

    int32_t cols = 1;
    // Twenty-one rows with the title row on make twenty data rows, numbered 0 to 19; topRow 1 is
    // the first row under the title.
    int32_t rowCount = 21;
    int32_t topRow = 1;
    int32_t visible = 4;
    bool title = true;
    std::vector<int32_t> widths {120, 80};
    int32_t pressCol = -1, pressRow = -1;
    int repaints = 0;
    int gone = 0;
    std::function<void()> onRepaint;
};

using Request = std::pair<int32_t, int32_t>;
using Requests = std::vector<Request>;

// Answers every row request with rows "r<row>" (one column) and records it;
// extra runs inside the request, as further lines of the same reply would.
struct FakeEngine {
    Requests requests;
    std::function<void(TDGDataListClient&)> extra;
    bool extraFirst = false;

    // Each reply puts one cell per row into TempData, so begin 2, count 2 gives "r2>|<r3>|<".
    // extraFirst decides whether the extra step runs before or after TempData is set, which covers
    // a refresh arriving either side of the rows.
    void Bind(TDGDataListClient& list)
    {
        list.OnGetData = [this, &list](fw::TObject*, int32_t begin, int32_t count, int32_t) {
            requests.push_back({begin, count});
            if (extra && extraFirst)
                extra(list);
            std::string text;
            for (int32_t r = begin; r < begin + count; ++r)
                text += "r" + std::to_string(r) + ">|<";
            list.SetTempData(text);
            if (extra && !extraFirst)
                extra(list);
        };
    }
};

std::string CellText(const TDGDataListClient& list, int32_t row)
{
    const TDLCellRef ref = list.GetCell(0, row);
    return ref.found ? std::string(ref.cell) : std::string("<none>");
}

// Rows the cache already holds are never asked for again. Row 2 is dropped by a refresh of "2<|>1"
// and asked for alone. At topRow 17 only rows 16 to 19 are asked for, because the walk stops at
// the last data row.
TEST(DataListClient, OneRequestPerRunOfMissingRowsAsTheGridScrolls)
{
    FakeGrid grid;
    TDGDataListClient list(nullptr);
    FakeEngine engine;
    engine.Bind(list);
    list.AttachGrid(&grid);

    struct Step {
        const char* what;
        int32_t topRow;
        const char* refresh;
        Requests expected;
    };
    // A title row, four visible rows, twenty data rows.
    const Step steps[] = {
        {"first paint", 1, "", {{0, 6}}}, {"two rows down", 3, "", {{6, 1}}},
        {"scrolled back", 1, "", {}},     {"a dropped row", 1, "2<|>1", {{2, 1}}},
        {"the end", 17, "", {{16, 4}}},   {"the end again: the row past the end is never asked for", 17, "", {}},
    };
    for (const Step& step : steps) {
        engine.requests.clear();
        grid.topRow = step.topRow;
        list.ActRefreshData(step.refresh);
        list.EnsureVisibleRows();
        EXPECT_EQ(engine.requests, step.expected) << step.what;
    }

    engine.requests.clear();
    grid.topRow = 1;
    // "1<|>1" drops row 1 and "3<|>2" drops rows 3 and 4. Row 2 is still cached, so the walk asks
    // for two separate runs rather than one covering rows 1 to 4.
    list.ActRefreshData("1<|>1");
    list.ActRefreshData("3<|>2");
    list.EnsureVisibleRows();
    EXPECT_EQ(engine.requests, (Requests {{1, 1}, {3, 2}})) << "two gaps, one request each";
    for (int32_t r : {0, 1, 2, 3, 4, 5, 6, 16, 19})
        EXPECT_EQ(CellText(list, r), "r" + std::to_string(r)) << r;
    EXPECT_EQ(CellText(list, 7), "<none>");
    // The eleven are rows 0 to 6 and rows 16 to 19.
    EXPECT_EQ(list.Cache().Count(), 11u);
}

// In the first case rows 0 to 2 and 4 to 9 are missing. The reply to {0,3} delivers rows 0 to 7,
// so the second gap has shrunk to rows 8 and 9 by the time the walk reaches it. In the third case
// the first reply drops row 7, and the walk still asks for it after row 5.
TEST(DataListClient, EachRunIsLookedAtAfterTheRequestsBeforeIt)
{
    // The range is walked in order and a run is asked for as the walk reaches
    // its end, so a reply that delivers more rows than asked for, or drops
    // rows further on, changes what the rest of the walk asks for.
    struct Case {
        const char* what;
        const char* drop; // rows missing before the walk: _RefreshData values, ";" between
        int32_t page;     // rows each reply delivers (0: as many as asked for)
        const char* dropInReply;
        Requests expected;
    };
    const Case cases[] = {
        {"a reply of a whole page fills the next gap", "0<|>3;4<|>6", 8, "", {{0, 3}, {8, 2}}},
        {"rows as asked", "0<|>3;4<|>6", 0, "", {{0, 3}, {4, 6}}},
        {"a row the first reply drops is asked for in the same walk",
         "1<|>1;5<|>1",
         0,
         "7<|>1",
         {{1, 1}, {5, 1}, {7, 1}}},
    };
    for (const Case& c : cases) {
        FakeGrid grid;
        grid.title = false;
        grid.topRow = 0;
        grid.rowCount = 100;
        TDGDataListClient list(nullptr);
        Requests requests;
        std::string dropInReply;
        // With page set, a reply delivers that many rows whatever count was. std::exchange empties
        // dropInReply, so only the first reply of the walk drops rows.
        list.OnGetData = [&](fw::TObject*, int32_t begin, int32_t count, int32_t) {
            requests.push_back({begin, count});
            std::string text;
            for (int32_t r = begin; r < begin + (c.page > 0 ? c.page : count); ++r)
                text += "r" + std::to_string(r) + ">|<";
            list.SetTempData(text);
            if (!dropInReply.empty())
                list.ActRefreshData(std::exchange(dropInReply, std::string()));
        };
        list.AttachGrid(&grid);
        // The first call fills rows 0 to 9, so only the drops below decide what goes missing.
        list.EnsureRows(0, 10);
        std::string drops = c.drop;
        // Splits c.drop at each ';' and passes every piece to its own ActRefreshData call.
        for (size_t at = 0; at != std::string::npos;) {
            const size_t bar = drops.find(';', at);
            list.ActRefreshData(drops.substr(at, bar == std::string::npos ? bar : bar - at));
            at = bar == std::string::npos ? bar : bar + 1;
        }
        requests.clear();
        dropInReply = c.dropInReply;
        list.EnsureRows(0, 10);
        EXPECT_EQ(requests, c.expected) << c.what;
        for (int32_t r = 0; r < 10; ++r)
            EXPECT_EQ(CellText(list, r), "r" + std::to_string(r)) << c.what << ", row " << r;
    }
}

// Four grid rows with a title row leave three data rows, 0 to 2, and the title is not part of the
// request.
TEST(DataListClient, TitleRowIsNotAskedForAsData)
{
    FakeGrid grid;
    grid.rowCount = 4;
    grid.visible = 3;
    TDGDataListClient list(nullptr);
    FakeEngine engine;
    engine.Bind(list);
    list.AttachGrid(&grid);
    list.EnsureVisibleRows();
    EXPECT_EQ(engine.requests, (Requests {{0, 3}}));
}

// With a title row, topRow 6 shows data rows 5 to 9; rows 0 to 5 are cached. ActRefreshData("0")
// inside the reply drops what was cached, yet the reply's rows 6 to 9 are still stored under their
// own numbers. The repaint that calls back into the list makes no nested request, and the next
// paint asks only for row 5.
TEST(DataListClient, RefreshInsideTheRowReplyNeitherNestsNorMixesRows)
{
    for (bool refreshFirst : {false, true}) {
        FakeGrid grid;
        TDGDataListClient list(nullptr);
        FakeEngine engine;
        engine.Bind(list);
        list.AttachGrid(&grid);
        list.EnsureVisibleRows();
        grid.topRow = 6; // rows 5 .. 9 wanted, 5 cached
        engine.requests.clear();

        // A grid that repaints at once would fetch again from inside the reply.
        grid.onRepaint = [&] { list.EnsureVisibleRows(); };
        engine.extraFirst = refreshFirst;
        engine.extra = [](TDGDataListClient& l) { l.ActRefreshData("0"); };
        list.EnsureVisibleRows();

        EXPECT_EQ(engine.requests, (Requests {{6, 4}})) << refreshFirst;
        EXPECT_EQ(grid.repaints, 1) << refreshFirst;
        // The reply's own rows, under their own numbers; the rest was dropped.
        EXPECT_EQ(list.Cache().Count(), 4u) << refreshFirst;
        for (int32_t r = 6; r < 10; ++r)
            EXPECT_EQ(CellText(list, r), "r" + std::to_string(r)) << refreshFirst;

        // The repaint that follows asks only for what the drop took away.
        engine.extra = nullptr;
        grid.onRepaint = nullptr;
        engine.requests.clear();
        list.EnsureVisibleRows();
        EXPECT_EQ(engine.requests, (Requests {{5, 1}})) << refreshFirst;
        EXPECT_FALSE(list.IsFetching());
    }
}

// ">|<" gives one cell holding the empty string. The row then counts as cached, so later paints do
// not ask for it again.
TEST(DataListClient, EmptyRowIsFetchedOnce)
{
    FakeGrid grid;
    grid.title = false;
    grid.rowCount = 1;
    grid.topRow = 0;
    grid.visible = 1;
    TDGDataListClient list(nullptr);
    int requests = 0;
    list.OnGetData = [&](fw::TObject*, int32_t, int32_t, int32_t) {
        ++requests;
        list.SetTempData(">|<");
    };
    list.AttachGrid(&grid);
    for (int paint = 0; paint < 3; ++paint)
        list.EnsureVisibleRows();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(list.GetCell(0, 0).found);
    EXPECT_EQ(list.GetCell(0, 0).cell, "");
}

// The handler sets no TempData, so nothing is cached and each paint asks again. A TempData set
// before the request is not taken as the reply. Once the grid is marked empty, no request is made
// at all.
TEST(DataListClient, NoRowsFromAReplyWithoutTempDataOrForAnEmptyGrid)
{
    FakeGrid grid;
    TDGDataListClient list(nullptr);
    int requests = 0;
    list.OnGetData = [&](fw::TObject*, int32_t, int32_t, int32_t) { ++requests; };
    list.AttachGrid(&grid);
    list.SetTempData("stale>|<");
    list.EnsureVisibleRows();
    list.EnsureVisibleRows();
    // Nothing came, so the next paint asks again; a stale TempData is not taken.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(list.Cache().Count(), 0u);

    list.SetEmptyGrid(true);
    list.EnsureVisibleRows();
    EXPECT_EQ(requests, 2);
}

// Detaching raises save and then close. The save handler still sees the grid's two column widths,
// and the cache is emptied afterwards. Init carries the grid's name.
TEST(DataListClient, AttachAndDetachRaiseTheirEventsInOrder)
{
    FakeGrid grid;
    TDGDataListClient list(nullptr);
    std::vector<std::string> events;
    list.OnInitGrid = [&](fw::TObject* sender, const std::string& table) {
        EXPECT_EQ(sender, &list);
        events.push_back("init " + table);
    };
    list.OnSaveParams = [&](fw::TObject*) {
        events.push_back("save " + std::to_string(list.GridColumnWidths().size()));
    };
    list.OnCloseGrid = [&](fw::TObject*) { events.push_back("close"); };
    FakeEngine engine;
    engine.Bind(list);

    list.AttachGrid(&grid);
    EXPECT_TRUE(list.IsAttached());
    EXPECT_EQ(list.GetDrawGrid(), &grid);
    list.EnsureVisibleRows();
    EXPECT_GT(list.Cache().Count(), 0u);

    list.DetachGrid();
    EXPECT_FALSE(list.IsAttached());
    EXPECT_EQ(events, (std::vector<std::string> {"init Grid1", "save 2", "close"}));
    EXPECT_EQ(list.Cache().Count(), 0u);
}

// Sort returns whatever the handler leaves in its flag, which starts out false; with no handler it
// returns false. A double click is raised only for a recorded press, and a press column of -1
// raises nothing.
TEST(DataListClient, SortHandshakeAndDoubleClick)
{
    FakeGrid grid;
    TDGDataListClient list(nullptr);
    list.AttachGrid(&grid);
    EXPECT_FALSE(list.Sort(2, U'A')) << "no handler: refused";

    std::vector<std::string> sent;
    list.OnSort = [&](fw::TObject*, int32_t col, char32_t type, bool& sort) {
        EXPECT_FALSE(sort);
        sent.push_back(std::to_string(col) + static_cast<char>(type));
        sort = col == 2;
    };
    EXPECT_TRUE(list.Sort(2, U'D'));
    EXPECT_FALSE(list.Sort(3, U'A'));
    EXPECT_EQ(sent, (std::vector<std::string> {"2D", "3A"}));

    std::vector<std::pair<int32_t, int32_t>> clicks;
    list.OnDLDblClick = [&](fw::TObject*, int32_t col, int32_t row) { clicks.push_back({col, row}); };
    list.DblClick(); // no press yet
    grid.pressCol = 1;
    grid.pressRow = 0;
    list.DblClick();
    grid.pressCol = -1;
    list.DblClick();
    EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, int32_t>> {{1, 0}}));
}

// Freeing the list tells its grid once, and freeing the grid makes the list drop it. Later
// refreshes and paints then have no grid to repaint and request nothing.
TEST(DataListClient, FreedDataListTellsItsGridAndAFreedGridIsForgotten)
{
    FakeGrid grid;
    {
        TDGDataListClient list(nullptr);
        list.AttachGrid(&grid);
    }
    EXPECT_EQ(grid.gone, 1);

    TDGDataListClient list(nullptr);
    {
        FakeGrid shortLived;
        list.AttachGrid(&shortLived);
    }
    EXPECT_EQ(list.GetDrawGrid(), nullptr);
    EXPECT_FALSE(list.IsAttached());
    list.ActRefreshData("0"); // no grid to repaint, nothing to call
    list.EnsureVisibleRows();
}

// Writing DrawGrid through its property only stores the grid: it does not attach it or raise
// OnInitGrid. A component that is not a grid is refused with EPropertyError.
TEST(DataListClient, PublishedNamesAndDrawGridWrites)
{
    TDGDataListClient list(nullptr);
    const fw::TClassInfo& info = list.ClassType();
    EXPECT_EQ(info.Name(), "TDGDataListClient");
    for (const char* name : {"EmptyGrid", "OnInitGrid", "OnSaveParams", "OnCloseGrid", "OnGetData", "OnSort",
                             "OnDLDblClick", "DrawGrid", "EmptyStr", "TempData", "_RefreshData", "Name", "Tag"})
        EXPECT_NE(info.FindProperty(name), nullptr) << name;
    EXPECT_EQ(list.GetEmptyStr(), "N\xC3\xA3o h\xC3\xA1 itens para serem mostrados");

    // A direct write stores the grid and raises nothing.
    FakeGrid grid;
    bool initRaised = false;
    list.OnInitGrid = [&](fw::TObject*, const std::string&) { initRaised = true; };
    info.FindProperty("DrawGrid")->set(list, fw::PropValue(static_cast<fw::TObject*>(&grid)));
    EXPECT_EQ(list.GetDrawGrid(), &grid);
    EXPECT_FALSE(list.IsAttached());
    EXPECT_FALSE(initRaised);

    fw::TComponent notAGrid(nullptr);
    EXPECT_THROW(info.FindProperty("DrawGrid")->set(list, fw::PropValue(static_cast<fw::TObject*>(&notAGrid))),
                 fw::EPropertyError);
}

} // namespace
