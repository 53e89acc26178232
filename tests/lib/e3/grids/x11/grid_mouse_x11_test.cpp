// Real mouse input through a private X server: double clicks and the zone
// around a column divider in which a press sizes the column; rows sized and
// moved in the fixed column; the cell editor's pick list taken by a click; a
// click through the hint of a shortened cell; the scroll thumb dragged over
// a long list; Up and Down through the rows on view.
#include "X11Session.h"

#include "../../TestContainer.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/grids/InplaceEdit.h"
#include "e3/trees/TreeView.h"
#include "support/ChildProcess.h"
#include "support/WaitFor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTreeWidget>
#include <QFontMetrics>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace e3;

namespace {

const std::vector<std::string> kTexts {"a", "Some longer text", "mid", "x", "y"};

void Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> command {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(e3test::RunProgram(command).first, 0);
}

// Screen point of a point in a grid's cell area.
QPoint Global(const Te3DrawGrid& grid, int x, int y)
{
    return grid.Viewport()->mapToGlobal(QPoint(x, y));
}

// A form holding a grid; the test skips without an X server.
class X11GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e3test::X11SkipReason().empty())
            GTEST_SKIP() << "no X server for real mouse input: " << e3test::X11SkipReason();
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 500, 300);
    }

    template <class Grid>
    Grid* MakeGrid()
    {
        auto* grid = new Grid(form.get());
        grid->SetParent(form.get());
        return grid;
    }

    void ShowForm()
    {
        QWidget* window = form->Widget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    }

    std::unique_ptr<e3test::TestContainer> form;
};

class GridMouseX11 : public X11GridTest {
protected:
    void SetUp() override
    {
        X11GridTest::SetUp();
        if (IsSkipped())
            return;
        grid = MakeGrid<Te3_DLDrawGrid>();
        grid->SetScaleCol(false);
        grid->SetColCount(3);
        grid->SetFixedCols(0);
        grid->SetTitleVisible(true);
        grid->Set_RowCount(static_cast<int32_t>(kTexts.size()));
        grid->SetBounds(10, 10, 400, 200);
        for (int c = 0; c < 3; ++c)
            grid->SetColWidths(c, 60);
        list = new TDGDataListClient(form.get());
        list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t cols) {
            std::string data;
            for (int32_t r = begin; r < begin + count; ++r)
                for (int32_t c = 0; c < cols; ++c)
                    data += (c == 0 ? kTexts.at(static_cast<size_t>(r)) : "v") + std::string(">|<");
            list->SetTempData(data);
        };
        list->OnDLDblClick = [this](fw::TObject*, int32_t col, int32_t row) { dblClicks.emplace_back(col, row); };
        grid->OnDLClick = [this](fw::TObject*, int32_t col, int32_t row) { clicks.emplace_back(col, row); };
        grid->OnChangeColSize = [this](fw::TObject*) { ++sized; };
        grid->SetDataList(list);
        grid->FetchVisibleRows();
        ShowForm();
    }

    QPoint Global(int x, int y) const { return ::Global(*grid, x, y); }

    void DoubleClickAt(QPoint at)
    {
        Xdo({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "--repeat", "2", "--delay",
             "80", "1"});
    }

    Te3_DLDrawGrid* grid = nullptr;
    TDGDataListClient* list = nullptr;
    std::vector<std::pair<int32_t, int32_t>> dblClicks;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    int sized = 0;
};

TEST_F(GridMouseX11, ADoubleClickOnADividerFitsTheColumnAndIsNoDoubleClick)
{
    const QRect title = grid->CellRect(0, 0);
    DoubleClickAt(Global(title.right() + 1, title.center().y()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return sized > 0; }, 20000)) << "no column was fitted";
    const QFontMetrics fm(grid->GetFont()->ToQFont());
    EXPECT_EQ(grid->ColWidths(0), fm.horizontalAdvance(QStringLiteral("Some longer textW")));
    EXPECT_TRUE(dblClicks.empty());
}

TEST_F(GridMouseX11, ADoubleClickOnACellReachesTheDataList)
{
    const QRect cell = grid->CellRect(1, 3);
    DoubleClickAt(Global(cell.center().x(), cell.center().y()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dblClicks.empty(); }, 20000)) << "no double click arrived";
    EXPECT_EQ(dblClicks.front(), std::make_pair(1, 3));
    EXPECT_EQ(sized, 0);
}

TEST_F(GridMouseX11, APressNearADividerSizesTheColumnFartherAwayItDoesNot)
{
    const QRect title = grid->CellRect(0, 0);
    const int divider = title.right() + 1; // the line after column 0
    const struct {
        int offset;
        bool sizes;
    } cases[] = {{-3, false}, {-2, true}, {0, true}, {2, true}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        grid->SetColWidths(0, 60);
        const QPoint from = Global(divider + c.offset, title.center().y());
        const int before = sized;
        Xdo({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1", "mousemove",
             "--sync", std::to_string(from.x() + 25), std::to_string(from.y()), "mouseup", "1"});
        if (c.sizes) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sized > before; }, 20000));
            EXPECT_EQ(grid->ColWidths(0), 85);
        } else {
            // A press that is no sizing is a title click: wait until its
            // release has arrived, which leaves the grid in its normal state.
            ASSERT_TRUE(e3test::real::Settle());
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid->GridState() == gsNormal; }, 20000));
            EXPECT_EQ(grid->ColWidths(0), 60);
            EXPECT_EQ(sized, before);
        }
    }
}

TEST_F(GridMouseX11, AClickOnAShortenedCellGoesThroughItsHintToTheCell)
{
    // So narrow that every text of the column is shortened and hinted.
    grid->SetShowHint(true);
    grid->GetColumns()->GetColumn(0)->SetWordWrap(false);
    grid->SetColWidths(0, 4);
    grid->FocusCell(1, 4);
    const QRect cell = grid->CellRect(0, 2);
    const QPoint at = Global(cell.center().x(), cell.center().y());
    Xdo({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y() - 2), "mousemove", "--sync",
         std::to_string(at.x()), std::to_string(at.y())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return grid->HintShowing(); }, 30000)) << "no hint";
    ASSERT_TRUE(grid->HintWindow()->geometry().contains(at)) << "the hint lies under the pointer";
    Xdo({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !clicks.empty(); }, 30000)) << "the click did not reach the grid";
    const int32_t pressed = grid->Get_HitRow();
    EXPECT_NE(pressed, 4);
    EXPECT_EQ(grid->GetRow(), pressed) << "the cell below the hint is selected";
    EXPECT_EQ(grid->GetCol(), 0);
    EXPECT_EQ(clicks.back(), std::make_pair(0, pressed - 1));
    EXPECT_FALSE(grid->HintShowing()) << "a press takes the hint away";
}

// Rows selected by the mouse and by Shift with the arrows are one list: a
// Shift+click takes the rows from the current one to the pressed one, Shift
// and an arrow go on from there in the same direction, a plain click selects
// its whole row alone; what is painted selected is what the list holds.
TEST_F(GridMouseX11, MouseAndShiftArrowsSelectRowsAsOneList)
{
    grid->SetRowSelect(true);
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget(), 30000));
    const QRgb highlight = fw::ToQColor(fw::clHighlight).rgb();
    // The grid rows (title row 0) painted selected, each across both columns
    // on view, or "mixed" where one cell of a row differs from the other.
    const auto painted = [this, highlight] {
        const QImage image = grid->Viewport()->grab().toImage();
        std::string rows;
        for (int32_t r = 1; r < grid->GetRowCount(); ++r) {
            int selected = 0;
            for (int32_t c = 0; c < 2; ++c) {
                const QRect cell = grid->CellRect(c, r);
                selected += image.pixel(cell.right() - 2, cell.center().y()) == highlight;
            }
            if (selected == 2)
                rows += std::to_string(r) + " ";
            else if (selected == 1)
                rows += std::to_string(r) + "(mixed) ";
        }
        return rows;
    };
    // A click (on a cell, Shift held or not) or a key; where the current row
    // goes; the list then and the rows painted selected.
    struct Step {
        const char* key;
        int32_t col, row;
        bool shift;
        const char* list;
        const char* shown;
    };
    // clang-format off
    const Step steps[] = {
        {nullptr,      1, 1, false, "",        "1 "},
        // The pressed row first, through the current one.
        {nullptr,      0, 3, true,  "2,1,0",   "1 2 3 "},
        // The mouse's range goes on.
        {"shift+Down", 0, 4, false, "2,1,0,3", "1 2 3 4 "},
        {nullptr,      0, 5, false, "",        "5 "},
        // Upwards, then on up with the keys.
        {nullptr,      1, 3, true,  "2,3,4",   "3 4 5 "},
        {"shift+Up",   0, 2, false, "2,3,4,1", "2 3 4 5 "},
        // An arrow alone ends the list.
        {"Down",       0, 3, false, "",        "3 "},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key ? step.key : "click") + " to row " + std::to_string(step.row));
        if (step.key) {
            e3test::real::Key(step.key);
        } else {
            const QRect rect = grid->CellRect(step.col, step.row);
            e3test::real::Click(Global(rect.center().x(), rect.center().y()), 1,
                                step.shift ? e3test::real::Modifiers {"shift"} : e3test::real::Modifiers {});
        }
        EXPECT_TRUE(e3test::WaitFor([&] { return grid->GetRow() == step.row; })) << "at row " << grid->GetRow();
        EXPECT_TRUE(e3test::real::Settle());
        EXPECT_EQ(grid->GetRowSelectList(), step.list);
        EXPECT_EQ(painted(), step.shown);
        EXPECT_EQ(grid->GetTopRow(), 1) << "the rows are all on view";
    }
}

// A long list: 100,000 data rows, of which the engine gives those on view.
class LongGridX11 : public X11GridTest {
protected:
    static constexpr int32_t Rows = 100000;

    void SetUp() override
    {
        X11GridTest::SetUp();
        if (IsSkipped())
            return;
        grid = MakeGrid<Te3_DLDrawGrid>();
        grid->SetScaleCol(false);
        grid->SetColCount(2);
        grid->SetFixedCols(0);
        grid->SetTitleVisible(true);
        grid->Set_RowCount(Rows);
        grid->SetBounds(10, 10, 400, 250);
        list = new TDGDataListClient(form.get());
        list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t cols) {
            std::string data;
            for (int32_t r = begin; r < begin + count; ++r)
                for (int32_t c = 0; c < cols; ++c)
                    data += "row " + std::to_string(r) + ">|<";
            list->SetTempData(data);
        };
        grid->SetDataList(list);
        ShowForm();
        form->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget(), 30000));
    }

    Te3_DLDrawGrid* grid = nullptr;
    TDGDataListClient* list = nullptr;
};

TEST_F(LongGridX11, TheScrollThumbFollowsThePointerOverTheWholeTrack)
{
    QScrollBar* bar = grid->ScrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    const QPoint from = bar->mapToGlobal(thumb.center());
    const int middle = bar->mapToGlobal(groove.center()).y();
    // Down in small steps to the middle of the track, as a hand drags.
    std::vector<std::string> drag {"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()),
                                   "mousedown", "1"};
    for (int step = 1; step <= 8; ++step) {
        const int y = from.y() + (middle - from.y()) * step / 8;
        for (const std::string& a :
             {std::string("mousemove"), std::string("--sync"), std::to_string(from.x()), std::to_string(y)})
            drag.push_back(a);
    }
    Xdo(drag);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isSliderDown(); }, 30000)) << "the thumb was not taken";
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->GetTopRow() > Rows / 4; }, 30000))
        << "the thumb stopped following at row " << grid->GetTopRow();
    Xdo({"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isSliderDown(); }, 30000));
    // The middle of the track shows the middle of the list.
    EXPECT_GT(grid->GetTopRow(), Rows * 45 / 100);
    EXPECT_LT(grid->GetTopRow(), Rows * 55 / 100);
}

TEST_F(LongGridX11, UpAndDownScrollOnlyWhenTheCurrentRowLeavesTheView)
{
    grid->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return grid->Focused(); }, 30000));
    grid->FocusCell(0, 1);
    const int32_t shown = grid->GetVisibleRowCount();
    ASSERT_GT(shown, 3);
    Xdo({"key", "--repeat", std::to_string(shown - 1), "Down"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->GetRow() == shown; }, 30000)) << "at row " << grid->GetRow();
    EXPECT_EQ(grid->GetTopRow(), 1) << "the rows passed were all on view";
    Xdo({"key", "Down"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->GetRow() == shown + 1; }, 30000));
    EXPECT_EQ(grid->GetTopRow(), 2) << "the view follows by one row";
    Xdo({"key", "Up"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->GetRow() == shown; }, 30000));
    EXPECT_EQ(grid->GetTopRow(), 2);
}

// A plain draw grid with a fixed column, rows sized and moved there, and a
// pick-list editor in its cells.
class DrawGridMouseX11 : public X11GridTest {
protected:
    void SetUp() override
    {
        X11GridTest::SetUp();
        if (IsSkipped())
            return;
        grid = MakeGrid<Te3DrawGrid>();
        grid->SetColCount(3);
        grid->SetRowCount(8);
        grid->SetBounds(10, 10, 400, 250);
        grid->SetOptions(grid->GetOptions() | GridOption(goRowSizing) | GridOption(goRowMoving) |
                         GridOption(goEditing));
        grid->OnRowSized = [this](fw::TObject*) { ++sized; };
        grid->OnRowMoved = [this](fw::TObject*, int32_t from, int32_t to) { moved.emplace_back(from, to); };
        grid->OnGetEditStyle = [](fw::TObject*, int32_t, int32_t, TEditStyle& style) { style = esPickList; };
        grid->OnGetPicklist = [](fw::TObject*, int32_t, int32_t, std::vector<std::string>& items) {
            items = {"one", "two", "three"};
        };
        ShowForm();
    }

    QPoint Global(int x, int y) const { return ::Global(*grid, x, y); }

    void DragBy(QPoint from, int dy)
    {
        Xdo({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1", "mousemove",
             "--sync", std::to_string(from.x()), std::to_string(from.y() + dy / 2), "mousemove", "--sync",
             std::to_string(from.x()), std::to_string(from.y() + dy), "mouseup", "1"});
    }

    Te3DrawGrid* grid = nullptr;
    int sized = 0;
    std::vector<std::pair<int32_t, int32_t>> moved;
};

TEST_F(DrawGridMouseX11, ARowIsSizedAtItsDividerAndMovedByItsFixedCell)
{
    const QRect row2 = grid->CellRect(0, 2);
    DragBy(Global(row2.center().x(), row2.bottom() + 1), 12);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sized > 0; }, 20000)) << "no row was sized";
    EXPECT_EQ(grid->RowHeights(2), 30);

    const QRect from = grid->CellRect(0, 5);
    const QRect to = grid->CellRect(0, 1);
    DragBy(Global(from.center().x(), from.center().y()), to.center().y() - from.center().y());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !moved.empty(); }, 20000)) << "no row was moved";
    EXPECT_EQ(moved.front(), std::make_pair(5, 1));
    // The sized row moved down by one, its height with it.
    EXPECT_EQ(grid->RowHeights(3), 30);
    EXPECT_EQ(grid->RowHeights(2), 18);
}

TEST_F(DrawGridMouseX11, AClickOnAPickListItemTakesIt)
{
    grid->FocusCell(1, 2);
    grid->ShowEditor();
    TRxInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor);
    const QPoint button = editor->mapToGlobal(editor->ButtonRect().center());
    Xdo({"mousemove", "--sync", std::to_string(button.x()), std::to_string(button.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->ListVisible(); }, 20000)) << "the list did not open";
    TPopupListbox* list = editor->PickList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, 20000));
    const QPoint item = list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center());
    Xdo({"mousemove", "--sync", std::to_string(item.x()), std::to_string(item.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->ListVisible(); }, 20000)) << "the list stayed open";
    EXPECT_EQ(editor->Text(), "three");
}

TEST_F(X11GridTest, AClickOnATreeNodesArrowFoldsAndUnfoldsIt)
{
    auto* tree = new Te3_TreeView(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(10, 10, 300, 200);
    for (const char* node : {"0<|>1<|>Fruit<|>", "1<|>2<|>Apple<|>", "1<|>3<|>Pear<|>", "0<|>4<|>Nuts<|>"}) {
        const fw::TPropInfo* p = tree->ClassType().FindProperty("_AddChild");
        ASSERT_NE(p, nullptr);
        p->set(*tree, std::string(node));
    }
    tree->ClassType().FindProperty("_ShowImages")->set(*tree, std::string("1<|>"));
    std::vector<std::string> events;
    tree->OnExpanded = [&](fw::TObject*, int32_t id) { events.push_back("Expanded " + std::to_string(id)); };
    tree->OnCollapsed = [&](fw::TObject*, int32_t id) { events.push_back("Collapsed " + std::to_string(id)); };
    ShowForm();
    QTreeWidget* view = tree->Tree();
    QTreeWidgetItem* fruit = tree->FindNode(1);
    ASSERT_FALSE(fruit->isExpanded());
    const QRect row = view->visualItemRect(fruit);
    const QPoint arrow = view->viewport()->mapToGlobal(QPoint(row.left() + 8, row.center().y()));
    const auto clickArrow = [&] {
        Xdo({"mousemove", "--sync", std::to_string(arrow.x()), std::to_string(arrow.y()), "click", "1"});
    };
    clickArrow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fruit->isExpanded(); }, 30000)) << "the node did not unfold";
    // The next click must not count as the second half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    clickArrow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fruit->isExpanded(); }, 30000)) << "the node did not fold";
    EXPECT_EQ(events, (std::vector<std::string> {"Expanded 1", "Collapsed 1"}));
    EXPECT_EQ(tree->Selected(), nullptr) << "the arrow selects nothing";
}

} // namespace
