// The data-list grid with a data list whose engine answers row requests the
// way replies do (by setting TempData), and mouse input given as the input
// bridge passes it on.
#include "e3/grids/DLDrawGrid.h"
#include "e3/grids/InplaceEdit.h"

#include "../TestContainer.h"
#include "framework/ApplicationException.h"
#include "framework/Drag.h"
#include "framework/Form.h"
#include "u3/Exceptions.h"
#include "support/ReportedFailures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace e3;

namespace {

using Requests = std::vector<std::pair<int32_t, int32_t>>;

// Shift states are bit masks with one bit per fw state, so each constant is a single shifted bit.
constexpr fw::TShiftState Shift = 1u << fw::ssShift;
constexpr fw::TShiftState Ctrl = 1u << fw::ssCtrl;

// Each test gets a fresh 600 x 400 container holding a data-list grid named Grid1 and a data-list
// client; the client logs every row request it answers.
struct GridFixture : ::testing::Test {
    void SetUp() override
    {
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 600, 400);
        // Created with the container as owner; the fixture only keeps raw pointers to it.
        grid = new Te3_DLDrawGrid(form.get());
        grid->SetName("Grid1");
        grid->SetParent(form.get());
        list = new TDGDataListClient(form.get());
        // Answers each request at once by setting TempData. For rows begin to begin+count-1 it
        // writes one rNcM text per column, each ended by >|<. For begin 0, count 2 and three
        // columns that gives r0c0>|<r0c1>|<r0c2>|<r1c0>|< and so on.
        list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t cols) {
            // The request is logged before it is answered, so tests can check which ranges were
            // asked for and how often.
            requests.emplace_back(begin, count);
            std::string data;
            for (int32_t r = begin; r < begin + count; ++r)
                for (int32_t c = 0; c < cols; ++c)
                    data += "r" + std::to_string(r) + "c" + std::to_string(c) + ">|<";
            list->SetTempData(data);
        };
    }

    // A grid with a title row, rows data rows and three columns.
    void Build(int32_t rows, bool title = true)
    {
        // Scaling is off, so column widths stay as set when the grid is resized below.
        grid->SetScaleCol(false);
        grid->SetColCount(3);
        grid->SetFixedCols(0);
        grid->SetTitleVisible(title);
        // With the title on, grid row 0 is the title and data row n is grid row n+1.
        grid->SetRowCount(rows + (title ? 1 : 0));
        grid->SetBounds(0, 0, 300, 200);
        // The data list is attached last, once the shape is set.
        grid->SetDataList(list);
    }

    // The control point at the centre of a cell.
    void Press(int32_t col, int32_t row, fw::TShiftState shift = 0)
    {
        // CellRect is in viewport coordinates and is null for a cell off view; a press there would
        // land nowhere.
        const QRect cell = grid->CellRect(col, row);
        ASSERT_FALSE(cell.isNull());
        // DoMouseDown and DoMouseUp take scroll-area coordinates, as the input bridge passes them,
        // so the centre is mapped from the viewport.
        const QPoint at = grid->Viewport()->mapTo(grid->ScrollArea(), cell.center());
        grid->DoMouseDown(fw::mbLeft, shift, at.x(), at.y());
        // The release keeps the shift state but drops ssDouble, since only a press can be the
        // second half of a double click.
        grid->DoMouseUp(fw::mbLeft, shift & ~(1u << fw::ssDouble), at.x(), at.y());
    }

    std::unique_ptr<e3test::TestContainer> form;
    Te3_DLDrawGrid* grid = nullptr;
    TDGDataListClient* list = nullptr;
    // Every (begin, count) the data list was asked for, in order.
    Requests requests;
};

} // namespace

TEST(ScaleColumnWidths, SharesTheClientWidthByTheSavedWidths)
{
    struct Case {
        const char* name;
        std::vector<TScaleColumn> columns;
        int32_t clientWidth;
        bool lines;
        std::vector<int32_t> widths;
        int32_t sized = -1; // the column the user has just sized
    };
    // In the first case, 801 less three one-pixel lines leaves 798. Then 798 x 100 / 400 = 199.5
    // gives 199, and 798 x 200 / 400 gives 399, so fractions are dropped. In the second case there
    // are no lines and 403 is shared by the two visible columns: 403 x 100 / 200 = 201.5 gives
    // 201.
    const std::vector<Case> cases {
        {"three columns, vertical lines", {{100, 100}, {100, 100}, {200, 200}}, 801, true, {199, 199, 399}},
        {"an invisible column gets 0", {{100, 100}, {50, 50, false}, {100, 100}}, 403, false, {201, 0, 201}},
        {"a fixed-width column keeps its width",
         {{60, 60, true, true}, {100, 100}, {100, 100}},
         261,
         false,
         {60, 100, 100}},
        // Nothing scalable: no column (the invisible one least of all) is widened.
        {"no scalable column", {{70, 70, true, true}, {40, 40, false}}, 500, true, {70, 0}},
        // Less room than the fixed columns take: the widths stay at 0 or more.
        {"no room left", {{300, 300, true, true}, {100, 100}, {100, 100}}, 200, true, {300, 0, 0}},
        // The user sized the last scalable column: it takes what the others
        // leave, its own width added back and one pixel more.
        {"the last column sized", {{100, 100}, {100, 100}, {300, 200}}, 800, true, {248, 248, 302}, 2},
        {"a middle column sized", {{100, 100}, {300, 100}, {200, 200}}, 800, true, {165, 300, 332}, 1},
    };
    for (const Case& c : cases) {
        // Scaling works in place, so each case scales a copy of its columns.
        std::vector<TScaleColumn> columns = c.columns;
        // The last argument is -1 when the user has just sized no column.
        ScaleColumnWidths(columns, c.clientWidth, c.lines, c.sized);
        std::vector<int32_t> widths;
        for (const TScaleColumn& column : columns)
            widths.push_back(column.width);
        EXPECT_EQ(widths, c.widths) << c.name;
    }
}

TEST_F(GridFixture, ScalesToTheClientWidthAndReportsWidths)
{
    grid->SetColCount(3);
    grid->SetFixedCols(0);
    grid->SetColWidths(0, 100);
    grid->SetColWidths(1, 100);
    grid->SetColWidths(2, 200);
    grid->SaveColumnWidths();
    // The outer width is chosen so that the client width, not the frame, comes to 801.
    grid->SetWidth(801 + grid->GetWidth() - grid->ClientWidth());
    ASSERT_EQ(grid->ClientWidth(), 801);
    // ScaleColumns shares the room by the widths saved above, not by the current ones.
    grid->ScaleColumns();
    // Width data lists each column's width in column order, separated by commas.
    EXPECT_EQ(grid->Get_WidthData(), "199,199,399");
    // This is the room left for columns: 801 less one pixel of line for each of the three columns.
    EXPECT_EQ(grid->AvailableWidth(), 798);
    // Hiding a column rescales at once: the others share the room and the hidden one is listed as
    // -0.
    grid->GetColumns()->GetColumn(1)->SetVisible(false);
    EXPECT_EQ(grid->Get_WidthData(), "266,-0,531");
}

TEST_F(GridFixture, AFirstPaintAsksForTheVisibleRowsOnceAndScrollingBackAsksNothing)
{
    Build(1000);
    // The first fetch starts at data row 0 and covers at least the rows on view.
    grid->FetchVisibleRows();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, 0);
    const int32_t shown = requests[0].second;
    EXPECT_GE(shown, grid->GetVisibleRowCount());
    // Grid row 501 is data row 500 under the title, and the next request starts there.
    grid->SetTopRow(501);
    grid->FetchVisibleRows();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].first, 500);
    // The first request already fetched the rows from 0, so going back asks the data list for
    // nothing.
    grid->SetTopRow(1);
    grid->FetchVisibleRows();
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(GridFixture, ATitleRowIsNotCountedAsADataRow)
{
    // Four grid rows with the title: three data rows fill the grid.
    Build(3);
    // 300 pixels have room for more rows than three, yet the request stops at the three data rows.
    grid->SetHeight(300);
    grid->FetchVisibleRows();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::make_pair(0, 3));
}

TEST_F(GridFixture, ShiftClickSelectsFromThePressedRowToTheCurrentOne)
{
    Build(20);
    grid->SetRowSelect(true);
    struct Case {
        int32_t current, pressed;
        const char* list;
    };
    // Grid rows 7 and 3 are data rows 6 and 2. The list runs from the pressed row to the current
    // one, in whichever direction that is.
    for (const Case& c : {Case {7, 3, "2,3,4,5,6"}, Case {3, 7, "6,5,4,3,2"}}) {
        // Each case starts from an empty selection.
        grid->ActClearSelect("");
        grid->FocusCell(0, c.current);
        Press(0, c.pressed, Shift);
        EXPECT_EQ(grid->GetRowSelectList(), c.list) << c.current << " to " << c.pressed;
    }
}

TEST_F(GridFixture, CtrlClickLeavingOneRowMovesTheCurrentRowThere)
{
    Build(20);
    grid->SetRowSelect(true);
    grid->FocusCell(0, 2);
    // Ctrl adds the pressed row (data row 4) to the current one (data row 1).
    Press(0, 5, Ctrl);
    EXPECT_EQ(grid->GetRowSelectList(), "1,4");
    // Ctrl on the first row takes it out; the one row left becomes current and the list empties.
    Press(0, 2, Ctrl);
    EXPECT_EQ(grid->GetRowSelectList(), "");
    EXPECT_EQ(grid->GetRow(), 5);
}

TEST_F(GridFixture, ShiftArrowsAtTheEdgeAddNoRowTwice)
{
    Build(5);
    grid->SetRowSelect(true);
    grid->SetFocus();
    // Grid row 4 is data row 3, one above the last data row.
    grid->FocusCell(0, 4);
    // Only the first Down moves; the three presses at the last row must not add data row 4 again.
    for (int i = 0; i < 4; ++i) {
        uint16_t key = 0x28; // down
        grid->DoKeyDown(key, Shift);
    }
    EXPECT_EQ(grid->GetRowSelectList(), "3,4");
}

TEST_F(GridFixture, TheEditorOpensOnTheSecondClickAndNeverWhenLocked)
{
    Build(10);
    TDLColumn* column = grid->GetColumns()->GetColumn(0);
    column->SetReadOnly(false);
    // The first press only moves the current cell and leaves the editor hidden; EditorRow counts
    // data rows, so grid row 3 reads as 2.
    Press(0, 3);
    EXPECT_TRUE(!column->GetEditor() || !column->GetEditor()->GetVisible());
    EXPECT_EQ(grid->EditorRow(), 2);
    // A press on the cell that is already current opens the editor.
    Press(0, 3);
    ASSERT_NE(column->GetEditor(), nullptr);
    EXPECT_TRUE(column->GetEditor()->GetVisible());
    EXPECT_EQ(grid->EditorCol(), 0);
    // Hidden again, so the locked part starts with no editor open.
    column->GetEditor()->SetVisible(false);

    // Locking forces the column read-only, and while locked SetReadOnly(false) has no effect.
    grid->SetLockedEdit(true);
    EXPECT_TRUE(column->GetReadOnly());
    column->SetReadOnly(false);
    EXPECT_TRUE(column->GetReadOnly());
    // While locked, neither two presses, Enter nor the show-editor action opens an editor.
    Press(0, 4);
    Press(0, 4);
    uint16_t enter = 0x0D;
    grid->DoKeyDown(enter, 0);
    grid->ActShowEditor("0<|>3<|>1");
    EXPECT_FALSE(column->GetEditor()->GetVisible());
    grid->SetLockedEdit(false);
    // Unlocking gives the column back its own read-only setting, which is false here.
    EXPECT_FALSE(column->GetReadOnly());
}

TEST_F(GridFixture, ATitleClickRunsTheSortHandshake)
{
    Build(10);
    std::vector<std::pair<int32_t, char32_t>> asked;
    bool accept = true;
    // The handshake: the grid asks with a column and a direction, and sorts only if the handler
    // sets sort to true.
    list->OnSort = [&](fw::TObject*, int32_t col, char32_t type, bool& sort) {
        asked.emplace_back(col, type);
        sort = accept;
    };
    // The first title click on a column asks for ascending.
    Press(1, 0);
    EXPECT_EQ(grid->SortCol(), 1);
    EXPECT_EQ(grid->SortDirection(), 'A');
    // Clicking the same title again flips to descending.
    Press(1, 0);
    EXPECT_EQ(grid->SortDirection(), 'D');
    // A different column starts over at ascending.
    Press(2, 0);
    EXPECT_EQ(grid->SortCol(), 2);
    EXPECT_EQ(grid->SortDirection(), 'A');
    accept = false;
    // A refused sort keeps the previous sort column, though the request for column 0 ascending was
    // still made.
    Press(0, 0);
    EXPECT_EQ(grid->SortCol(), 2);
    EXPECT_EQ((asked.back()), (std::pair<int32_t, char32_t>(0, U'A')));

    // Without a title, row 0 is a data row: a click there selects, it does not sort.
    accept = true;
    grid->SetTitleVisible(false);
    // Counted now, to show that the click below asks for nothing.
    const size_t handshakes = asked.size();
    Press(1, 0);
    EXPECT_EQ(asked.size(), handshakes);
    EXPECT_EQ(grid->SortCol(), 2);
}

TEST_F(GridFixture, TheSecondPressOfADoubleClickSelectsAndSortsAsAnyPress)
{
    // The press that belongs to a double click runs the press steps again: a
    // double click on a title sorts twice, a Ctrl+double click toggles the
    // row twice, a Shift+double click extends from the row again.
    Build(20);
    grid->SetRowSelect(true);
    std::vector<char32_t> asked;
    list->OnSort = [&](fw::TObject*, int32_t, char32_t type, bool& sort) {
        asked.push_back(type);
        sort = true;
    };
    const auto doubleClick = [&](int32_t col, int32_t row, fw::TShiftState shift) {
        Press(col, row, shift);
        // The second press carries ssDouble, as the input bridge sends the press of a double
        // click.
        Press(col, row, shift | (1u << fw::ssDouble));
    };
    // The title is sorted twice: first ascending, then descending.
    doubleClick(1, 0, 0);
    EXPECT_EQ(asked, (std::vector<char32_t> {U'A', U'D'}));
    EXPECT_EQ(grid->SortDirection(), 'D');

    grid->FocusCell(0, 2);
    Press(0, 5, Ctrl);
    EXPECT_EQ(grid->GetRowSelectList(), "1,4");
    // Grid row 7 is data row 6.
    doubleClick(0, 7, Ctrl);
    EXPECT_EQ(grid->GetRowSelectList(), "1,4") << "added by the first press, taken out by the second";

    grid->FocusCell(0, 2);
    // Current data row 1, pressed data row 5: the list runs from the pressed row down to the
    // current one.
    Press(0, 6, Shift | (1u << fw::ssDouble));
    EXPECT_EQ(grid->GetRowSelectList(), "5,4,3,2,1");
}

TEST_F(GridFixture, APressThatDoesNotLeaveTheFocusOnTheGridIsDropped)
{
    Build(20);
    grid->SetRowSelect(true);
    // Focus changes reach a control as enter and exit inside a form.
    fw::TCustomForm window(nullptr);
    window.SetBounds(0, 0, 700, 500);
    form->SetParent(&window);
    auto* other = new Te3DrawGrid(form.get());
    other->SetParent(form.get());
    other->SetBounds(320, 0, 200, 100);
    window.Show();
    window.Widget()->activateWindow();
    // Waits up to 30 seconds for the window to become active; focus cannot be checked before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget(), 30000));
    // Another control holds the focus first, so a press must move focus to the grid and so runs
    // OnEnter.
    other->SetFocus();
    ASSERT_TRUE(other->Focused());
    grid->FocusCell(0, 2);
    // downs counts OnMouseDown calls and clicks counts OnDLClick calls; both must stay 0 while the
    // press is dropped.
    int downs = 0;
    int clicks = 0;
    grid->OnMouseDown = [&](fw::TObject*, fw::TMouseButton, fw::TShiftState, int32_t, int32_t) { ++downs; };
    grid->OnDLClick = [&](fw::TObject*, int32_t, int32_t) { ++clicks; };
    // The engine answers the grid's entry by focusing another control.
    bool moveAway = true;
    grid->OnEnter = [&](fw::TObject*) {
        if (moveAway)
            other->SetFocus();
    };
    // A full click as the bridge delivers it: press, click, then release.
    const auto click = [&](int32_t col, int32_t row) {
        const QPoint at = grid->Viewport()->mapTo(grid->ScrollArea(), grid->CellRect(col, row).center());
        grid->DoMouseDown(fw::mbLeft, 0, at.x(), at.y());
        grid->DoClick();
        grid->DoMouseUp(fw::mbLeft, 0, at.x(), at.y());
    };
    // OnEnter takes the focus away during the press, so the press, click and release all leave the
    // grid unchanged.
    click(0, 6);
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(grid->GetRow(), 2) << "the cell is not selected";
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(clicks, 0);

    // A press that keeps the focus goes on as ever.
    moveAway = false;
    // Focus is moved off the grid again, so this press also passes through OnEnter.
    other->SetFocus();
    click(0, 6);
    EXPECT_TRUE(grid->Focused());
    EXPECT_EQ(grid->GetRow(), 6);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
    // Detached before window, a local, is destroyed, so the fixture's container is not left
    // parented to it.
    form->SetParent(nullptr);
}

TEST_F(GridFixture, UpAndDownScrollOnlyWhenTheCurrentRowLeavesTheView)
{
    Build(100);
    // Shown and activated because the arrow keys go through QTest to the real scroll-area widget.
    form->Widget()->show();
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget(), 30000));
    grid->SetFocus();
    ASSERT_TRUE(grid->Focused());
    grid->FocusCell(0, 1);
    // This is the number of rows on view, which must be more than three for the steps below to
    // mean anything.
    const int32_t shown = grid->GetVisibleRowCount();
    ASSERT_GT(shown, 3);
    // Down through the rows on view: the view stays.
    for (int32_t i = 1; i < shown; ++i) {
        // After shown-1 presses of Down from grid row 1, the current row is grid row shown, the
        // last row on view.
        QTest::keyClick(grid->ScrollArea(), Qt::Key_Down);
        ASSERT_EQ(grid->GetRow(), 1 + i);
        EXPECT_EQ(grid->GetTopRow(), 1) << "row " << grid->GetRow() << " is on view";
    }
    // One more: the view follows by one row, the current row at its bottom.
    QTest::keyClick(grid->ScrollArea(), Qt::Key_Down);
    // Row shown+1 was just below the view, so the top moves down by exactly one row to keep it at
    // the bottom.
    EXPECT_EQ(grid->GetRow(), shown + 1);
    EXPECT_EQ(grid->GetTopRow(), 2);
    // Up inside the view leaves it; above it the view follows by one row.
    for (int32_t i = 0; i < shown - 1; ++i)
        QTest::keyClick(grid->ScrollArea(), Qt::Key_Up);
    // shown-1 presses of Up bring the current row back to grid row 2, the top of the view, without
    // scrolling.
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetTopRow(), 2);
    // One more Up leaves the view at the top, so the view moves up by one.
    QTest::keyClick(grid->ScrollArea(), Qt::Key_Up);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->GetTopRow(), 1);
}

TEST_F(GridFixture, ColumnsAreMadeOnDemandUpToABound)
{
    TDLColumns* columns = grid->GetColumns();
    // Asking for column 4 makes columns 0 to 4 at once.
    EXPECT_NE(columns->ItemAtPath(4), nullptr);
    EXPECT_EQ(columns->GetCount(), 5);
    // An index past the bound or below zero throws EListError and makes no columns.
    EXPECT_THROW(columns->ItemAtPath(1000000), fw::EListError);
    EXPECT_THROW(columns->ItemAtPath(-1), fw::EListError);
    EXPECT_EQ(columns->GetCount(), 5);
}

TEST_F(GridFixture, RowAndRowCountCountDataRowsWithATitle)
{
    Build(10);
    // The underscored accessors count data rows: data row 0 is grid row 1 under the title.
    grid->Set_Row(0);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->Get_Row(), 0);
    EXPECT_EQ(grid->Get_RowCount(), 10);
    // Four data rows plus the title give five grid rows.
    grid->Set_RowCount(4);
    EXPECT_EQ(grid->GetRowCount(), 5);
}

TEST_F(GridFixture, TheTitleRowStaysFixedThroughAnEmptyRowCount)
{
    // The engine empties the list and fills it again: the title row must come
    // back as the fixed row above the data rows, not as a first data row.
    Build(10);
    int sorts = 0;
    list->OnSort = [&](fw::TObject*, int32_t, char32_t, bool& sort) {
        ++sorts;
        sort = true;
    };
    // An empty list must not lose the fixed title row.
    grid->Set_RowCount(0);
    EXPECT_EQ(grid->Get_RowCount(), 0);
    grid->Set_RowCount(5);
    // Five data rows and the title make six grid rows, one of them fixed.
    EXPECT_EQ(grid->GetRowCount(), 6);
    EXPECT_EQ(grid->GetFixedRows(), 1);
    EXPECT_EQ(grid->Get_RowCount(), 5);
    // The current row falls back to the first data row.
    EXPECT_EQ(grid->Get_Row(), 0);
    grid->Set_Row(4);
    EXPECT_EQ(grid->GetRow(), 5);
    // Numbers beyond the rows end at the last one, the largest included.
    grid->Set_Row(2147483647);
    EXPECT_EQ(grid->GetRow(), 5);
    // At the int32 maximum the data count comes back one lower, because the title takes one of the
    // grid rows.
    grid->Set_RowCount(2147483647);
    EXPECT_EQ(grid->Get_RowCount(), 2147483646);
    grid->Set_RowCount(5);
    // Grid row 0 is still the title after the refill, so the click sorts and selects nothing.
    Press(1, 0);
    EXPECT_EQ(sorts, 1) << "a click on the title sorts";
    EXPECT_EQ(grid->GetRowSelectList(), "");

    // Without a title nothing is fixed and nothing comes back.
    grid->SetTitleVisible(false);
    grid->Set_RowCount(0);
    grid->Set_RowCount(3);
    // Grid and data row counts now agree.
    EXPECT_EQ(grid->GetFixedRows(), 0);
    EXPECT_EQ(grid->Get_RowCount(), 3);
}

TEST_F(GridFixture, AFreedDataListLeavesNoHooksBehind)
{
    Build(10);
    grid->FetchVisibleRows();
    int dblClicks = 0;
    list->OnDLDblClick = [&](fw::TObject*, int32_t, int32_t) { ++dblClicks; };
    Press(1, 2);
    // The installed OnDblClick forwards to the list's OnDLDblClick.
    ASSERT_TRUE(grid->OnDblClick) << "the data list answers double clicks";
    grid->DoDblClick();
    EXPECT_EQ(dblClicks, 1);
    // Deleting the list must detach it from the grid and remove the OnDblClick it installed.
    delete list;
    list = nullptr;
    EXPECT_EQ(grid->GetDataList(), nullptr);
    EXPECT_FALSE(grid->OnDblClick);
    // A paint and a double click after the delete must not reach the freed list.
    grid->Repaint();
    grid->DoDblClick();

    // A handler the engine bound after the attach is its own and stays.
    list = new TDGDataListClient(form.get());
    grid->SetDataList(list);
    int bound = 0;
    // Bound after SetDataList, so it is the engine's own handler and must survive the detach
    // below.
    grid->OnDblClick = [&](fw::TObject*) { ++bound; };
    grid->SetDataList(nullptr);
    grid->DoDblClick();
    EXPECT_EQ(bound, 1);
}

TEST_F(GridFixture, SortColTypeAndShowStringActions)
{
    // The value is a column number followed by a direction letter, A or D.
    grid->ActSortColType("3D");
    EXPECT_EQ(grid->SortCol(), 3);
    EXPECT_EQ(grid->SortDirection(), 'D');
    // A letter other than A or D resets the sort column to -1.
    grid->ActSortColType("3X");
    EXPECT_EQ(grid->SortCol(), -1);
    // Fields are split by <|>; this value turns the watermark on.
    grid->ActShowString("1<|>DRAFT<|>45");
    EXPECT_TRUE(grid->WatermarkOn());
    // A non-numeric last field throws EConvertError and leaves the watermark off.
    EXPECT_THROW(grid->ActShowString("0<|>x<|>abc"), u3::EConvertError);
    EXPECT_FALSE(grid->WatermarkOn());
    // A non-numeric column in the editor action throws the same way.
    EXPECT_THROW(grid->ActShowEditor("a<|>1"), u3::EConvertError);
}

TEST_F(GridFixture, TwoColorsNeedsRowSelectInTheOptions)
{
    // Without goRowSelect the setting is refused and reads back false.
    grid->SetTwoColors(true);
    EXPECT_FALSE(grid->GetTwoColors());
    grid->SetOptions(grid->GetOptions() | GridOption(goRowSelect));
    grid->SetTwoColors(true);
    EXPECT_TRUE(grid->GetTwoColors());
}

namespace {

// Paints the viewport into an image at least as large as the client area; the black fill shows any
// part the viewport did not paint.
QImage Render(Te3DrawGrid& grid)
{
    QImage image(grid.Viewport()->size().expandedTo(QSize(grid.ClientWidth(), grid.ClientHeight())),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    grid.Viewport()->render(&image);
    return image;
}

// Pixels of a rectangle that differ from the colour at its top-left corner.
int Marked(const QImage& image, const QRect& rect)
{
    int count = 0;
    // The corner pixel is taken as the ground colour, so a rectangle must start on background for
    // the count to mean drawn marks.
    const QRgb ground = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixel(x, y) != ground;
    return count;
}

} // namespace

TEST_F(GridFixture, AWrappedCellGrowsItsRowInWholeRowHeights)
{
    Build(5);
    // This answer ignores the requested range and always gives the same rows.
    list->OnGetData = [this](fw::TObject*, int32_t, int32_t, int32_t) {
        // Row 0: two lines in column 0; row 1: two lines in a column that
        // does not wrap; row 2: one line.
        list->SetTempData("5<|>6>|<x>|<y>|<a>|<7<|>8>|<b>|<c>|<d>|<e>|<");
    };
    // RowHeights takes grid rows, so grid row 1 is data row 0 and grid row 2 is data row 1.
    grid->GetColumns()->GetColumn(1)->SetWordWrap(false);
    grid->FetchVisibleRows();
    // The heights are read only after a render has painted the rows.
    Render(*grid);
    const int32_t h = grid->GetDefaultRowHeight();
    // Two lines in a wrapping column make exactly twice the default height.
    EXPECT_EQ(grid->RowHeights(1), 2 * h);
    EXPECT_EQ(grid->RowHeights(2), h);
    EXPECT_EQ(grid->RowHeights(3), h);
    EXPECT_EQ(grid->RowHeights(0), grid->GetTitleHeight());
}

TEST_F(GridFixture, ARowRequestThatFailsIsReportedAndAskedAgainByTheNextPaint)
{
    // The rows a paint lacks are asked for from the event loop: a failing
    // engine call ends there, reported as any event's failure, and a silent
    // abort is not reported at all.
    Build(5);
    // Collects the failures the event loop reports while it lives.
    e3test::ReportedFailures reported;
    struct Case {
        bool silent;
        size_t reports;
    };
    // A u3::Exception must be reported once, and EAbort must not be reported at all.
    for (const Case c : {Case {false, 1}, Case {true, 0}}) {
        reported.Clear();
        int calls = 0;
        // Every request fails, so no data ever reaches the cache.
        list->OnGetData = [&](fw::TObject*, int32_t, int32_t, int32_t) {
            ++calls;
            if (c.silent)
                throw u3::EAbort();
            throw u3::Exception("engine gone");
        };
        // The failure happens while events are processed and must not escape processEvents.
        Render(*grid);
        EXPECT_NO_THROW(QApplication::processEvents());
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(reported.Texts().size(), c.reports);
        if (!reported.Texts().empty()) {
            EXPECT_EQ(reported.Texts().front(), "engine gone");
        }
        // A second paint still lacks the rows and asks again.
        Render(*grid);
        EXPECT_NO_THROW(QApplication::processEvents());
        EXPECT_EQ(calls, 2) << "nothing came, so the next paint asks again";
    }
    // Neither failure left rows in the cache.
    EXPECT_EQ(list->Cache().Count(), 0u);
}

TEST_F(GridFixture, AScrollWhoseTopLeftEventFailsIsReportedThere)
{
    // Moving the scroll bar is the user's doing: the engine's OnTopLeftChanged
    // failing is reported from there, and the grid has scrolled all the same.
    Build(100);
    e3test::ReportedFailures reported;
    grid->OnTopLeftChanged = [](fw::TObject*) { throw u3::Exception("engine gone"); };
    // Setting the scroll bar directly takes the user's path, and the handler's throw must stay
    // inside it.
    EXPECT_NO_THROW(grid->ScrollArea()->verticalScrollBar()->setValue(10));
    // The scroll value counts from the first row under the title, so value 10 puts grid row 11 on
    // top.
    EXPECT_EQ(grid->GetTopRow(), 11);
    EXPECT_EQ(reported.Texts(), (std::vector<std::string> {"engine gone"}));
}

TEST_F(GridFixture, AnEmptyListShowsItsMessageAndFetchesNothing)
{
    Build(5);
    // A white ground makes any drawn text count in Marked.
    grid->SetFixedColor(fw::clWhite);
    grid->SetColor(fw::clWhite);
    // An empty grid shows EmptyStr instead of rows and asks for no data.
    list->SetEmptyGrid(true);
    list->SetEmptyStr("Nothing to show");
    grid->FetchVisibleRows();
    EXPECT_TRUE(requests.empty());
    // The data area below the title, kept 2 pixels off the top and bottom and 12 off the right, so
    // frame lines and edges do not count.
    const QRect data(0, grid->FixedHeight() + 2, grid->ClientWidth() - 12,
                     grid->ClientHeight() - grid->FixedHeight() - 4);
    EXPECT_GT(Marked(Render(*grid), data), 10) << "the message is drawn";

    // Without a data list there is no message: it is the data list's text.
    grid->SetDataList(nullptr);
    // Without a data list the same area stays blank.
    EXPECT_EQ(Marked(Render(*grid), data), 0);
}

TEST_F(GridFixture, TheEmptyMessageAndTheWatermarkAreAndedOntoTheGrid)
{
    // On a mid-grey ground an AND keeps every channel at 0 or 0x80, whatever
    // the picture holds; a multiply would darken the ground and the smoothed
    // edges of the text to values in between.
    struct Case {
        const char* name;
        bool withList;
        const char* watermark;
    };
    // The first case turns the watermark off so only the empty message is drawn; the second drops
    // the data list so only the watermark is drawn.
    for (const Case c : {Case {"empty message", true, "0<|><|>0"}, Case {"watermark", false, "1<|>DRAFT<|>30"}}) {
        Build(5);
        // Mid-grey, with 0x80 in every channel.
        grid->SetColor(0x808080);
        list->SetEmptyGrid(true);
        list->SetEmptyStr("Nothing to show here at all");
        if (!c.withList)
            grid->SetDataList(nullptr);
        grid->ActShowString(c.watermark);
        const QImage image = Render(*grid);
        const QRect data(0, grid->FixedHeight() + 2, grid->ClientWidth() - 12,
                         grid->ClientHeight() - grid->FixedHeight() - 4);
        int between = 0;
        int dark = 0;
        for (int y = data.top(); y <= data.bottom(); ++y)
            for (int x = data.left(); x <= data.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Counts channels other than 0 and 0x80, the only values an AND onto mid-grey can
                // give.
                for (const int v : {qRed(p), qGreen(p), qBlue(p)})
                    between += v != 0 && v != 0x80;
                // Pure black pixels are where black text was ANDed on.
                dark += p == qRgb(0, 0, 0);
            }
        EXPECT_EQ(between, 0) << c.name;
        if (c.withList) {
            EXPECT_GT(dark, 10) << c.name << ": the message is drawn";
        }
    }
}

TEST_F(GridFixture, ColumnWidthsGivenByTheDescriptionKeepTheirProportionsWhenScaled)
{
    // As a form description gives them: the column count, then each width,
    // then the grid takes its size from its parent.
    grid->SetColCount(4);
    grid->SetFixedCols(0);
    const int32_t given[] = {110, 220, 110, 90};
    // The widths are set through the columns before the grid is sized, and they become the saved
    // widths that scaling shares by.
    for (int32_t c = 0; c < 4; ++c)
        grid->GetColumns()->GetColumn(c)->SetWidth(given[c]);
    // Resizing to a 600-pixel client scales the given widths.
    grid->SetWidth(600 + grid->GetWidth() - grid->ClientWidth());
    // Worked through: 596 x 110 / 530 = 123.7 gives 123, and 596 x 220 / 530 = 247.4 gives 247,
    // with fractions dropped.
    ASSERT_EQ(grid->ClientWidth(), 600);
    // A = 600 - 4 lines = 596 over 530 saved pixels.
    EXPECT_EQ(grid->Get_WidthData(), "123,247,123,102");
}

TEST_F(GridFixture, TheRowMarkerAndTheFocusFrameKeepClearOfTheText)
{
    Build(5);
    // A white ground, so anything drawn counts as marked.
    grid->SetColor(fw::clWhite);
    list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t) {
        std::string data;
        for (int32_t r = begin; r < begin + count; ++r)
            data += "WWWW>|<x>|<WWWW>|<";
        list->SetTempData(data);
    };
    grid->GetColumns()->GetColumn(2)->SetAlignment(taRightJustify);
    grid->GetColumns()->GetColumn(2)->SetWordWrap(false);
    grid->GetColumns()->GetColumn(0)->SetWordWrap(false);
    // The indicator draws the row marker at the left of column 0.
    grid->SetIndicator(true);
    grid->FetchVisibleRows();
    form->Widget()->show();
    grid->SetFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), 30000));
    // Makes column 2 of grid row 2 the focused cell, so row 3 is not current.
    grid->FocusCell(2, 2);
    const QImage image = Render(*grid);
    const int marker = 12; // the marker's 11 pixels and one to spare
    // Column 0 of a row that is not current: the marker's room stays empty,
    // the text follows it.
    const QRect first = grid->CellRect(0, 3);
    // The top and bottom 2 pixels are left out to skip grid lines; marker+1 pixels from the left
    // must stay blank.
    EXPECT_EQ(Marked(image, QRect(first.left(), first.top() + 2, marker + 1, first.height() - 4)), 0);
    // The rest of the cell holds the text.
    EXPECT_GT(Marked(image, QRect(first.left(), first.top() + 2, first.width() - 2, first.height() - 4)), 0);
    // The focused right-aligned cell: a clear pixel column between the text
    // and the frame one pixel inside the cell's right edge.
    const QRect focused = grid->CellRect(2, 2);
    const QRect gap(focused.right() - 2, focused.top() + 2, 1, focused.height() - 4);
    EXPECT_EQ(Marked(image, gap.adjusted(-0, 0, 0, 0)), 0) << "text touches the focus frame";
    // Inside the frame the cell still shows its text.
    EXPECT_GT(Marked(image, focused.adjusted(2, 2, -3, -2)), 0);
}

TEST_F(GridFixture, TheSortArrowShowsOnlyInATitleWideEnoughForIt)
{
    Build(5);
    // Column 0 is wide enough for the arrow; column 1 is not.
    grid->SetColWidths(0, 200);
    grid->SetColWidths(1, 40); // narrower than 2.5 row heights
    // A square at the right end of the title, one title height on a side, inset by 3 pixels.
    const auto arrowArea = [&](int32_t col) {
        const QRect title = grid->CellRect(col, 0);
        return QRect(title.right() - title.height() + 3, title.top() + 3, title.height() - 6, title.height() - 6);
    };
    for (int32_t col : {0, 1}) {
        // An empty value clears the sort, giving the picture without an arrow.
        grid->ActSortColType("");
        const int before = Marked(Render(*grid), arrowArea(col));
        // Sorts this column descending.
        grid->ActSortColType(std::to_string(col) + "D");
        const int after = Marked(Render(*grid), arrowArea(col));
        if (col == 0)
            EXPECT_GT(after, before) << "an arrow in the wide title";
        else
            EXPECT_EQ(after, before) << "no arrow in the narrow title";
    }
}

TEST_F(GridFixture, ShortenedTextsLoseCharactersWhereTheColumnSays)
{
    const std::string text = "abcdefghijklmnopqrstuvwxyz";
    const QFontMetrics fm(grid->GetFont()->ToQFont());
    // wide fits the whole text with 2 pixels to spare; narrow fits only eight letters.
    const int32_t wide = fm.horizontalAdvance(QString::fromStdString(text)) + 2;
    const int32_t narrow = fm.horizontalAdvance(QStringLiteral("abcdefgh"));
    // A text that fits comes back unchanged.
    EXPECT_EQ(grid->ShortenToWidth(wide, text, taRightJustify), text);
    const std::string right = grid->ShortenToWidth(narrow, text, taRightJustify);
    const std::string left = grid->ShortenToWidth(narrow, text, taLeftJustify);
    const std::string middle = grid->ShortenToWidth(narrow, text, taCenter);
    // Right-justified text keeps its start and ends with ...; left-justified text keeps its end
    // and starts with ...; centred text keeps both ends with ... between them.
    EXPECT_EQ(right.substr(right.size() - 3), "...");
    EXPECT_EQ(text.rfind(right.substr(0, right.size() - 3), 0), 0u) << right;
    EXPECT_EQ(left.substr(0, 3), "...");
    EXPECT_NE(text.find(left.substr(3)), std::string::npos) << left;
    EXPECT_EQ(text.substr(text.size() - (left.size() - 3)), left.substr(3));
    const size_t dots = middle.find("...");
    ASSERT_NE(dots, std::string::npos);
    EXPECT_GT(dots, 0u);
    EXPECT_LT(dots + 3, middle.size());
    // Every shortened text, dots included, fits the width.
    for (const std::string& s : {right, left, middle})
        EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(s)), narrow) << s;
    // With no room at all, only the dots are left.
    EXPECT_EQ(grid->ShortenToWidth(0, text, taRightJustify), "...");
}

TEST_F(GridFixture, AShortenedCellShowsItsWholeTextAsAHint)
{
    Build(5);
    list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t) {
        std::string data;
        for (int32_t r = begin; r < begin + count; ++r)
            data += "A rather long text that no narrow column shows whole>|<short>|<z>|<";
        list->SetTempData(data);
    };
    // Hints must be on for the grid to offer one.
    grid->SetShowHint(true);
    // At 40 pixels, column 0 cannot show the long text on one line.
    grid->SetColWidths(0, 40);
    grid->GetColumns()->GetColumn(0)->SetWordWrap(false);
    grid->GetColumns()->GetColumn(1)->SetWordWrap(false);
    grid->FetchVisibleRows();
    const auto moveTo = [&](int32_t col, int32_t row) {
        const QPoint at = grid->Viewport()->mapTo(grid->ScrollArea(), grid->CellRect(col, row).center());
        // A move with no button held; the hint follows the cell under the pointer.
        grid->DoMouseMove(0, at.x(), at.y());
    };
    moveTo(0, 2);
    ASSERT_TRUE(grid->HintShowing());
    EXPECT_EQ(grid->HintWindow()->text().toStdString(), "A rather long text that no narrow column shows whole");
    moveTo(1, 2);
    // Column 1 keeps its default width, and its short text fits.
    EXPECT_FALSE(grid->HintShowing()) << "a text that fits needs no hint";
    grid->GetColumns()->GetColumn(0)->SetWordWrap(true);
    // Once column 0 wraps, its text is not shortened and no hint is given.
    moveTo(0, 3);
    EXPECT_FALSE(grid->HintShowing()) << "a wrapping column shows its text itself";
}

TEST_F(GridFixture, TheHintTakesNoInputAndGoesOnPressLeaveHideAndFocusLoss)
{
    Build(5);
    list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t) {
        std::string data;
        for (int32_t r = begin; r < begin + count; ++r)
            data += "A rather long text that no narrow column shows whole>|<short>|<z>|<";
        list->SetTempData(data);
    };
    grid->SetShowHint(true);
    grid->SetColWidths(0, 40);
    grid->GetColumns()->GetColumn(0)->SetWordWrap(false);
    grid->FetchVisibleRows();
    form->Widget()->show();
    // The hint is a real window, so the form must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), 30000));
    const QPoint at = grid->Viewport()->mapTo(grid->ScrollArea(), grid->CellRect(0, 2).center());
    const auto showHint = [&] {
        // Moving one pixel off and back makes each call a fresh move into the cell.
        grid->DoMouseMove(0, at.x() + 1, at.y());
        grid->DoMouseMove(0, at.x(), at.y());
        ASSERT_TRUE(grid->HintShowing());
    };
    showHint();
    QLabel* hint = grid->HintWindow();
    // The window flags keep the hint from taking clicks or focus.
    EXPECT_TRUE(hint->windowFlags() & Qt::WindowTransparentForInput) << "a click passes through to the cell";
    EXPECT_TRUE(hint->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> undo;
    };
    // Each entry hides the hint in one way, and its undo restores things so the next entry can
    // show the hint again.
    const Case cases[] = {
        {"a press", [&] { grid->DoMouseDown(fw::mbLeft, 0, at.x(), at.y()); },
         [&] { grid->DoMouseUp(fw::mbLeft, 0, at.x(), at.y()); }},
        {"a right press", [&] { grid->DoMouseDown(fw::mbRight, 0, at.x(), at.y()); },
         [&] { grid->DoMouseUp(fw::mbRight, 0, at.x(), at.y()); }},
        {"leaving the cells",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(grid->Viewport(), &leave);
         },
         [] {}},
        {"the form hidden", [&] { form->Widget()->hide(); },
         [&] {
             form->Widget()->show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), 30000));
         }},
        {"the focus lost",
         [&] {
             grid->SetFocus();
             // Sent directly, so the focus loss arrives at once.
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(grid->ScrollArea(), &out);
         },
         [] {}},
    };
    // Each way must hide a hint that has just been shown.
    for (const Case& c : cases) {
        showHint();
        c.act();
        EXPECT_FALSE(grid->HintShowing()) << c.name;
        c.undo();
    }

    // Where the window system hands the hint a click after all, the click
    // goes on to the cell below it.
    grid->FocusCell(1, 4);
    // The current cell is elsewhere first, so the click below can be seen to move it.
    showHint();
    // The global point at the centre of the hinted cell, mapped into the hint's own coordinates
    // for each event.
    const QPointF global = grid->Viewport()->mapToGlobal(QPointF(grid->CellRect(0, 2).center()));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, hint->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(hint, &event);
    }
    // The click passed on selects the hinted cell and hides the hint.
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetCol(), 0);
    EXPECT_FALSE(grid->HintShowing());
}

TEST_F(GridFixture, LeavingTheEditorReportsItsValueForTheDataRow)
{
    Build(10);
    std::vector<std::tuple<int32_t, int32_t, std::string>> begun, ended;
    grid->OnBeginEditorClick = [&](fw::TObject*, int32_t col, int32_t row, const std::string& text) {
        begun.emplace_back(col, row, text);
    };
    grid->OnEndEditorClick = [&](fw::TObject*, int32_t col, int32_t row, const std::string& text) {
        ended.emplace_back(col, row, text);
    };
    TDLColumn* column = grid->GetColumns()->GetColumn(1);
    column->SetReadOnly(false);
    // Opens the editor of column 1 on editor row 4.
    grid->ActShowEditor("1<|>4<|>1");
    fw::TWinControl* editor = column->GetEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->GetVisible());
    EXPECT_EQ(editor->Parent(), form.get()) << "the editor sits on the grid's parent";
    // OnEnter and OnExit are called directly: entering reports the value at the start, and exiting
    // reports the typed value and hides the editor.
    editor->OnEnter(editor);
    editor->SetText("typed");
    editor->OnExit(editor);
    EXPECT_FALSE(editor->GetVisible());
    // Editor row 4 is grid row 5, data row 4 under the title.
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0], std::make_tuple(1, 4, std::string()));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], std::make_tuple(1, 4, std::string("typed")));
}

TEST_F(GridFixture, OnlyTheListedEditorClassesMakeAnEditor)
{
    // made is the class name the new editor reports, or null where no editor may be made.
    const struct {
        const char* name;
        const char* made;
    } cases[] = {
        {"Te3_Edit", "Te3_Edit"},
        {" te3_dateedit ", "Te3_DateEdit"},
        {"TAlignEdit", "TAlignEdit"},
        {"Te3_ComboBox", "Te3_ComboBox"},
        {"Te3_CComboBox", "Te3_CComboBox"},
        {"Te3_RegNoEdit", "Te3_RegNoEdit"},
        {"Te3_Memo", nullptr},
        {"", nullptr},
    };
    int32_t index = 0;
    for (const auto& c : cases) {
        // Each case uses its own column, so an editor made in one case does not affect the next.
        TDLColumn* column = grid->GetColumns()->GetColumn(index++);
        // Names are trimmed and matched without regard to case, as " te3_dateedit " shows.
        column->SetClassEditor(c.name);
        if (!c.made) {
            EXPECT_EQ(column->GetEditor(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(column->GetEditor(), nullptr) << c.name;
        EXPECT_EQ(column->GetEditor()->ClassName(), c.made);
        // A new editor starts hidden.
        EXPECT_FALSE(column->GetEditor()->GetVisible());
        // A later class name is only stored.
        fw::TWinControl* first = column->GetEditor();
        column->SetClassEditor("Te3_Edit");
        EXPECT_EQ(column->GetEditor(), first);
    }
}

TEST_F(GridFixture, SelectAllClearSelectAndTheRangeRectangle)
{
    Build(4);
    // Select-all lists every data row, counting from 0.
    grid->ActSelectAll("");
    EXPECT_EQ(grid->GetRowSelectList(), "0,1,2,3");
    grid->ActClearSelect("");
    EXPECT_EQ(grid->GetRowSelectList(), "");
    // With no range, every coordinate of the rectangle is -1.
    EXPECT_EQ(grid->GetRangeSelectRect(), "-1,-1,-1,-1");
    grid->SetRangeSelect(true);
    grid->FocusCell(2, 3);
    // From the current cell (2,3) to (0,1), the rectangle reads left, top, right, bottom in grid
    // cells: 0,1,2,3.
    Press(0, 1, Shift);
    EXPECT_EQ(grid->GetRangeSelectRect(), "0,1,2,3");
    // A plain press ends the range.
    Press(1, 2);
    EXPECT_EQ(grid->GetRangeSelectRect(), "-1,-1,-1,-1");
}

TEST_F(GridFixture, ReDrawSizeShrinksTheHeightToWholeRows)
{
    Build(50);
    // Sets the client height to exactly 200.
    grid->SetHeight(grid->GetHeight() - grid->ClientHeight() + 200);
    grid->ActReDrawSize("");
    // 200 / 19 - 0.3 = 10.2: ten rows of 18 pixels and a line each.
    EXPECT_EQ(grid->ClientHeight(), 190);
    // With row adjusting off, the action leaves the height as it is.
    grid->SetAdjustRows(false);
    grid->SetHeight(grid->GetHeight() - grid->ClientHeight() + 200);
    grid->ActReDrawSize("");
    EXPECT_EQ(grid->ClientHeight(), 200);
}

TEST_F(GridFixture, FixedCellsActAsButtonsWhenAllowed)
{
    Build(5);
    std::vector<std::pair<int32_t, int32_t>> clicked;
    bool allow = true;
    int asked = 0;
    // Asked only while fixed buttons are on; enabled decides whether the click goes through.
    grid->OnCheckButton = [&](fw::TObject*, int32_t, int32_t, bool& enabled) {
        ++asked;
        enabled = allow;
    };
    grid->OnFixedCellClick = [&](fw::TObject*, int32_t col, int32_t row) { clicked.emplace_back(col, row); };

    Press(1, 0); // buttons off: a title click as any grid has it
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(clicked.empty());

    grid->SetFixedButtons(true);
    // A title cell is now a button: pressed and released on it, it reports its column and row.
    Press(1, 0);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], std::make_pair(1, 0));
    Press(1, 2); // a data cell is never a button
    EXPECT_EQ(clicked.size(), 1u);

    allow = false;
    Press(2, 0);
    EXPECT_EQ(clicked.size(), 1u) << "a refused button is not clicked";
    // Two asks, one for each title press since the buttons came on; the press on a data cell asked
    // nothing.
    EXPECT_EQ(asked, 2);

    // Released off the pressed cell: no click.
    allow = true;
    const QPoint from = grid->Viewport()->mapTo(grid->ScrollArea(), grid->CellRect(0, 0).center());
    const QPoint to = grid->Viewport()->mapTo(grid->ScrollArea(), grid->CellRect(2, 0).center());
    // Pressed on title 0, then moved and released on title 2.
    grid->DoMouseDown(fw::mbLeft, 0, from.x(), from.y());
    grid->DoMouseMove(0, to.x(), to.y());
    grid->DoMouseUp(fw::mbLeft, 0, to.x(), to.y());
    EXPECT_EQ(clicked.size(), 1u);
}

// The draw grid's own cell editor stays dormant in a data-list grid until the
// options allow editing; then what the engine binds by name decides whether
// and how it opens and hears what the user does in it.
TEST_F(GridFixture, TheDrawGridsCellEditorAnswersHandlersBoundByName)
{
    using e3test::WriteByName;
    Build(5);
    // The options are written by name, as the engine writes them, with goEditing added.
    WriteByName(*grid, "Options", static_cast<int64_t>(grid->GetOptions() | GridOption(goEditing)));
    std::vector<std::pair<int32_t, int32_t>> asked;
    TEditStyle style = esEllipsis;
    int changes = 0, buttonClicks = 0, cancelled = 0;
    std::vector<std::pair<int32_t, int32_t>> pickListsFor;
    // Column 2 is refused, and every ask is logged.
    WriteByName(*grid, "OnShowEditor",
                std::any(TEditShowEvent([&](fw::TObject*, int32_t col, int32_t row, bool& allow) {
                    asked.emplace_back(col, row);
                    allow = col != 2;
                })));
    WriteByName(*grid, "OnGetEditStyle",
                std::any(TEditStyleEvent([&](fw::TObject*, int32_t, int32_t, TEditStyle& s) { s = style; })));
    WriteByName(*grid, "OnGetEditAlign",
                std::any(TEditAlignEvent([](fw::TObject*, int32_t, int32_t, TAlignment& a) { a = taRightJustify; })));
    // A limit of four characters.
    WriteByName(*grid, "OnGetEditLimit", std::any(TEditLimitEvent([](fw::TObject*, int32_t& max) { max = 4; })));
    // Returns false to refuse a key, and may replace the key it is given.
    WriteByName(*grid, "OnAcceptEditKey", std::any(TAcceptKeyEvent([](fw::TObject*, char32_t& key) {
        if (key == U'a')
            key = U'A';
        return key != U'x';
    })));
    WriteByName(*grid, "OnEditChange", std::any(fw::TNotifyEvent([&](fw::TObject*) { ++changes; })));
    WriteByName(*grid, "OnEditButtonClick", std::any(fw::TNotifyEvent([&](fw::TObject*) { ++buttonClicks; })));
    WriteByName(*grid, "OnCancelEdit", std::any(fw::TNotifyEvent([&](fw::TObject*) { ++cancelled; })));
    WriteByName(*grid, "OnGetPicklist",
                std::any(TPicklistEvent([&](fw::TObject*, int32_t col, int32_t row, std::vector<std::string>& items) {
                    pickListsFor.emplace_back(col, row);
                    items = {"alpha", "beta", "gamma"};
                })));
    // Virtual key code of F2, the key that opens the editor here.
    constexpr uint16_t vkF2 = 0x71;

    // Refused for column 2: no editor.
    grid->FocusCell(2, 2);
    uint16_t key = vkF2;
    grid->DoKeyDown(key, 0);
    EXPECT_FALSE(grid->EditorMode());
    // The grid asked once, for the refused cell.
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>> {{2, 2}}));

    grid->FocusCell(1, 2);
    key = vkF2;
    grid->DoKeyDown(key, 0);
    ASSERT_TRUE(grid->EditorMode());
    // The same editor object is used again when the editor reopens below.
    TRxInplaceEdit* editor = grid->InplaceEditor();
    EXPECT_EQ(editor->Style(), esEllipsis);
    EXPECT_EQ(editor->Alignment(), taRightJustify);
    // x is refused, a comes as A, and the limit stops the text at four.
    QTest::keyClicks(editor->Line(), "xabcde");
    EXPECT_EQ(editor->Text(), "Abcd");
    EXPECT_GT(changes, 0);
    // Ctrl+Return acts as a click on the editor's button.
    QTest::keyClick(editor->Line(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(buttonClicks, 1);
    // Escape closes the editor and reports a cancel.
    QTest::keyClick(editor->Line(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cancelled, 1);

    // The style is asked for again on each opening, so the next editor is a pick list.
    style = esPickList;
    key = vkF2;
    grid->DoKeyDown(key, 0);
    ASSERT_TRUE(grid->EditorMode());
    // Alt+Down drops the pick list, which OnGetPicklist fills for the current cell.
    QTest::keyClick(editor->Line(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->PickList()->count(), 3);
    EXPECT_EQ(pickListsFor, (std::vector<std::pair<int32_t, int32_t>> {{1, 2}}));
    // The list is closed without accepting and the editor hidden, so no editing state outlasts the
    // test.
    editor->CloseUp(false);
    grid->HideEditor(false);
}

TEST_F(GridFixture, RowsSizedOrMovedInTheFixedColumnReachHandlersBoundByName)
{
    using e3test::WriteByName;
    Build(6);
    // Column 0 is fixed, and rows are sized and moved there.
    grid->SetFixedCols(1);
    grid->SetOptions(grid->GetOptions() | GridOption(goRowSizing) | GridOption(goRowMoving));
    int sized = 0;
    std::vector<std::pair<int32_t, int32_t>> moved;
    WriteByName(*grid, "OnRowSized", std::any(fw::TNotifyEvent([&](fw::TObject*) { ++sized; })));
    WriteByName(*grid, "OnRowMoved", std::any(fw::TMovedEvent([&](fw::TObject*, int32_t from, int32_t to) {
        moved.emplace_back(from, to);
    })));
    // The move is sent with the left button held, as in a drag.
    constexpr fw::TShiftState leftHeld = 1u << fw::ssLeft;
    auto drag = [&](QPoint from, QPoint to) {
        const QPoint a = grid->Viewport()->mapTo(grid->ScrollArea(), from);
        const QPoint b = grid->Viewport()->mapTo(grid->ScrollArea(), to);
        grid->DoMouseDown(fw::mbLeft, 0, a.x(), a.y());
        grid->DoMouseMove(leftHeld, b.x(), b.y());
        grid->DoMouseUp(fw::mbLeft, 0, b.x(), b.y());
    };

    const QRect row2 = grid->CellRect(0, 2);
    // Pressed on the line just below grid row 2 and dragged 10 pixels down: the default 18 plus 10
    // gives 28.
    drag(QPoint(row2.center().x(), row2.bottom() + 1), QPoint(row2.center().x(), row2.bottom() + 11));
    EXPECT_EQ(sized, 1);
    EXPECT_EQ(grid->RowHeights(2), 28);
    EXPECT_TRUE(moved.empty());

    // Dragging from the fixed cell of row 4 to that of row 1 is a move, not a resize.
    drag(grid->CellRect(0, 4).center(), grid->CellRect(0, 1).center());
    EXPECT_EQ(moved, (std::vector<std::pair<int32_t, int32_t>> {{4, 1}}));
    // A move reports no size change.
    EXPECT_EQ(sized, 1);
}

TEST_F(GridFixture, BeginDragStartsAtOnceOrOnceAHeldPressHasMoved)
{
    constexpr fw::TShiftState LeftHeld = 1u << fw::ssLeft;
    struct Case {
        const char* what;
        const char* value;
        bool press;      // a left press on a data cell before the action
        bool release;    // released again before the mouse moves
        int32_t firstDx; // two moves with the button held, from the press
        int32_t secondDx;
        // How many drags had started after the first move and after the second.
        int startedAfterFirst, startedAfterSecond;
    };
    // In the threshold case, 2 pixels are too few and 6 are enough.
    const Case cases[] = {
        {"\"1\" starts at once", "1", false, false, 0, 0, 1, 1},
        {"\"1\" during a press", "1", true, false, 1, 1, 1, 1},
        {"after the threshold", "", true, false, 2, 6, 0, 1},
        {"any other value", "0", true, false, 5, 5, 1, 1},
        {"no press held: nothing", "", false, false, 10, 20, 0, 0},
        {"released first: nothing", "", true, true, 10, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds again on the same grid.
        Build(5);
        int started = 0;
        grid->OnStartDrag = [&](fw::TObject*, fw::TObject*&) { ++started; };
        const QRect cell = grid->CellRect(1, 2);
        const QPoint at = grid->Viewport()->mapTo(grid->ScrollArea(), cell.center());
        if (c.press)
            grid->DoMouseDown(fw::mbLeft, 0, at.x(), at.y());
        if (c.release)
            grid->DoMouseUp(fw::mbLeft, 0, at.x(), at.y());
        // The action runs after the optional press and release, as the engine sends it.
        grid->ActBeginDrag(c.value);
        const fw::TShiftState held = c.press && !c.release ? LeftHeld : 0;
        // Once a drag is active the grid gets no more moves, so none is sent.
        if (!fw::DragSession::Active())
            grid->DoMouseMove(held, at.x() + c.firstDx, at.y());
        EXPECT_EQ(started, c.startedAfterFirst);
        if (!fw::DragSession::Active())
            grid->DoMouseMove(held, at.x() + c.secondDx, at.y());
        EXPECT_EQ(started, c.startedAfterSecond);
        // A drag is active, with the grid as its source, exactly when one was started.
        EXPECT_EQ(fw::DragSession::Active() && fw::DragSession::Source() == grid, started == 1);
        // The press that turned into a drag selects no range and leaves no state.
        EXPECT_EQ(grid->GridState(), gsNormal);
        // Cancelled, so no session carries into the next case.
        fw::DragSession::Cancel();
        // The action does not make every later press a drag.
        EXPECT_EQ(grid->GetDragMode(), fw::dmManual);
        // A later held move of 20 pixels must not start another drag.
        grid->DoMouseDown(fw::mbLeft, 0, at.x(), at.y());
        grid->DoMouseMove(LeftHeld, at.x() + 20, at.y());
        grid->DoMouseUp(fw::mbLeft, 0, at.x() + 20, at.y());
        EXPECT_FALSE(fw::DragSession::Active());
        EXPECT_EQ(started, c.startedAfterSecond);
        grid->OnStartDrag = nullptr;
    }
}

TEST_F(GridFixture, ARightToLeftGridShowsItsColumnsMirrored)
{
    Build(5);
    // Widths 50, 70 and 90.
    for (int32_t c = 0; c < 3; ++c)
        grid->SetColWidths(c, 50 + 20 * c);
    TDLColumn* second = grid->GetColumns()->GetColumn(1);
    second->SetWordWrap(false);
    // Left to right, a right-aligned cell; mirrored, a left-aligned one: the
    // same picture, since a mirrored grid aligns the other way but does not
    // reverse its texts.
    second->SetAlignment(taRightJustify);
    grid->FetchVisibleRows();
    const QRect laidOut = grid->CellRect(1, 2);
    const QImage plain = Render(*grid).copy(laidOut);
    grid->SetBiDiMode(fw::bdRightToLeft);
    ASSERT_TRUE(grid->Mirrored());
    second->SetAlignment(taLeftJustify);
    const int32_t width = grid->ClientWidth();
    // Physical maps a laid-out rectangle to the screen: x is mirrored within the client width,
    // while y and the size stay.
    const QRect shown = grid->Physical(laidOut);
    EXPECT_EQ(shown, QRect(width - laidOut.x() - laidOut.width(), laidOut.y(), laidOut.width(), laidOut.height()));
    const QImage image = Render(*grid);
    // The pixels match: mirroring swaps the alignment but does not reverse the text.
    EXPECT_EQ(image.copy(shown), plain);
    EXPECT_GT(Marked(plain, plain.rect()), 10) << "the cell shows its text";

    // The line after each column shows left of it.
    for (int32_t c = 0; c < 3; ++c) {
        const QRect cell = grid->Physical(grid->CellRect(c, 2));
        // Column lines are silver and sit one pixel left of each mirrored cell.
        EXPECT_EQ(image.pixel(cell.left() - 1, cell.center().y()), fw::ToQColor(fw::clSilver).rgb()) << c;
    }

    // A press lands in the cell shown under it.
    const struct {
        int32_t col, row;
    } cells[] = {{0, 1}, {1, 3}, {2, 2}, {0, 4}};
    for (const auto& c : cells) {
        const QPoint at =
            grid->Viewport()->mapTo(grid->ScrollArea(), grid->Physical(grid->CellRect(c.col, c.row)).center());
        grid->DoMouseDown(fw::mbLeft, 0, at.x(), at.y());
        grid->DoMouseUp(fw::mbLeft, 0, at.x(), at.y());
        // Pressed at the mirrored centre, the grid selects the laid-out cell.
        EXPECT_EQ(std::make_pair(grid->GetCol(), grid->GetRow()), std::make_pair(c.col, c.row));
    }

    // The divider of the first column is its left edge on screen; dragging
    // it to the left widens the column.
    grid->SetScaleCol(false);
    const QRect title = grid->Physical(grid->CellRect(0, 0));
    const QPoint divider = grid->Viewport()->mapTo(grid->ScrollArea(), QPoint(title.left() - 1, title.center().y()));
    grid->DoMouseDown(fw::mbLeft, 0, divider.x(), divider.y());
    // A press on the divider starts column sizing.
    EXPECT_EQ(grid->GridState(), gsColSizing);
    grid->DoMouseMove(1u << fw::ssLeft, divider.x() - 20, divider.y());
    grid->DoMouseUp(fw::mbLeft, 0, divider.x() - 20, divider.y());
    // Dragged 20 pixels to the left, the width of 50 becomes 70.
    EXPECT_EQ(grid->ColWidths(0), 70);
}
