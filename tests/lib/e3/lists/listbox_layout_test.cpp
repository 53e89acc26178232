/*
 * Checks how the list box places its rows on screen: columns that flow top to bottom, column width
 * that follows the control width, integral-height snapping, scroll width, tab stops, and how often
 * virtual rows are asked for during painting. Each test builds a Te3_ListBox and sets properties
 * either through setters or by name with WriteByName. It then shows the list and waits until it is
 * exposed, and measures the QListWidget beneath it: item rectangles, viewport size and scroll
 * bars. Expected pixels come from the widget's own frame width, row height and font metrics, not
 * from fixed numbers. Table-driven tests name the failing case through SCOPED_TRACE.
 */
#include "../TestContainer.h"
#include "e3/lists/ListBox.h"

#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e3test::WriteByName;

// Builds the texts "item 0" up to "item count-1"; a count of zero or less gives an empty vector.
std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back("item " + std::to_string(i));
    return items;
}

// Waits up to 30 seconds for the window to be exposed, then runs pending events so layout is done
// before anything is measured; a failed ASSERT here returns only from this helper, not from the
// calling test.
void ShowAndSettle(e3::Te3CustomListBox& list)
{
    list.Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.Widget(), 30000));
    QCoreApplication::processEvents();
}

// Rectangle of a row in viewport coordinates; the row must exist, since item() of a missing row
// gives no item to measure.
QRect RowRect(const e3::Te3CustomListBox& list, int row)
{
    return list.List()->visualItemRect(list.List()->item(row));
}

TEST(ListBoxLayoutTest, ColumnsFlowTheRowsTopToBottomAndScrollSideways)
{
    // Each case gives the column count, the row count and whether a sideways scroll bar is
    // expected; four columns of three rows fit in the first column, so no bar appears.
    const struct {
        int32_t columns;
        int count;
        bool horizontalBar;
    } cases[] = {{1, 40, true}, {3, 40, true}, {4, 3, false}, {2, 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.count << " rows");
        e3::Te3_ListBox list(nullptr);
        list.SetIntegralHeight(false);
        list.SetBounds(0, 0, 302, 150);
        list.SetItems(Numbered(c.count));
        WriteByName(list, "Columns", int64_t {c.columns});
        ShowAndSettle(list);

        QListWidget* view = list.List();
        // Columns share the client width by integer division: with a frame width of 1, the client
        // is 300 pixels and three columns are 100 pixels each.
        const int clientWidth = 302 - 2 * view->frameWidth();
        const int columnWidth = clientWidth / c.columns;
        const int rowHeight = RowRect(list, 0).height();
        ASSERT_GT(rowHeight, 0);
        // Only whole rows count, so a partly visible row at the bottom starts the next column; the
        // quotient is rounded down.
        const int perColumn = view->viewport()->height() / rowHeight;
        ASSERT_GT(perColumn, 0);

        // In column mode the list never scrolls vertically, only sideways.
        EXPECT_FALSE(view->verticalScrollBar()->isVisible());
        EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.horizontalBar);
        // Samples the first rows, the last row of the first column, the first row of the second
        // column and the last row; samples outside the list, such as perColumn with only three
        // rows, are skipped.
        for (int row : {0, 1, perColumn - 1, perColumn, c.count - 1}) {
            if (row < 0 || row >= c.count)
                continue;
            const QRect rect = RowRect(list, row);
            // With 7 rows per column, row 7 lands in column 1 (left = columnWidth) at the top (top
            // = 0).
            EXPECT_EQ(rect.left(), (row / perColumn) * columnWidth) << "row " << row;
            EXPECT_EQ(rect.top(), (row % perColumn) * rowHeight) << "row " << row;
            EXPECT_EQ(rect.width(), columnWidth) << "row " << row;
        }
    }
}

TEST(ListBoxLayoutTest, ColumnWidthFollowsTheWidthAndZeroColumnsIsOneList)
{
    e3::Te3_ListBox list(nullptr);
    list.SetIntegralHeight(false);
    list.SetBounds(0, 0, 200, 120);
    list.SetItems(Numbered(30));
    list.SetColumns(2);
    ShowAndSettle(list);
    const int frame = 2 * list.List()->frameWidth();
    EXPECT_EQ(RowRect(list, 0).width(), (200 - frame) / 2);

    // Changing the width recomputes the column width at once: with a frame of 2, the rows become
    // (320 - 2) / 2 = 159 pixels wide.
    list.SetWidth(320);
    QCoreApplication::processEvents();
    EXPECT_EQ(RowRect(list, 0).width(), (320 - frame) / 2);

    // Zero columns turns the list back into one vertical list: 30 rows overflow 120 pixels, so the
    // vertical bar shows, rows stack with no gap and span the whole viewport width.
    list.SetColumns(0);
    QCoreApplication::processEvents();
    QListWidget* view = list.List();
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    const QRect first = RowRect(list, 0);
    const QRect second = RowRect(list, 1);
    EXPECT_EQ(second.left(), first.left());
    EXPECT_EQ(second.top(), first.bottom() + 1);
    EXPECT_EQ(first.width(), view->viewport()->width());
}

TEST(ListBoxLayoutTest, IntegralHeightShowsWholeRowsOnly)
{
    // Each case sets integral height, style, column count and requested height, and says whether
    // the height should snap to whole rows; variable rows and a height of 19 are expected to stay
    // exactly as given.
    const struct {
        const char* name;
        bool integral;
        e3::TListBoxStyle style;
        int32_t columns;
        int32_t height;
        bool snapped;
    } cases[] = {
        {"standard rows", true, e3::lbStandard, 0, 100, true},
        {"fixed owner-draw rows", true, e3::lbOwnerDrawFixed, 0, 107, true},
        {"columns with their scroll bar", true, e3::lbOwnerDrawFixed, 2, 118, true},
        {"switched off", false, e3::lbOwnerDrawFixed, 0, 107, false},
        {"variable rows", true, e3::lbOwnerDrawVariable, 0, 107, false},
        {"lower than one row", true, e3::lbOwnerDrawFixed, 0, 19, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e3::Te3_ListBox list(nullptr);
        list.SetItems(Numbered(60));
        list.SetStyle(c.style);
        // Item height 17 only affects owner-draw styles; as the RowHeight test shows, standard
        // rows keep their own height.
        list.SetItemHeight(17);
        list.SetColumns(c.columns);
        // IntegralHeight is set before SetBounds, so the height in the bounds is the one snapped.
        WriteByName(list, "IntegralHeight", int64_t {c.integral});
        list.SetBounds(0, 0, 150, c.height);
        ShowAndSettle(list);

        QListWidget* view = list.List();
        EXPECT_EQ(view->height(), list.GetHeight());
        const int rowHeight = RowRect(list, 0).height();
        const int client = view->viewport()->height();
        // A snapped height never grows and loses less than one row, leaving a client that holds
        // whole rows: with rows of 17 and a frame of 2, a request of 107 gives a client of 102 (6
        // rows) and a height of 104.
        if (c.snapped) {
            EXPECT_LE(list.GetHeight(), c.height);
            EXPECT_GT(list.GetHeight(), c.height - rowHeight);
            EXPECT_EQ(client % rowHeight, 0) << "client height " << client << ", row " << rowHeight;
        } else {
            EXPECT_EQ(list.GetHeight(), c.height);
        }
        // With columns, the sideways bar takes room from the client, and the snapped case above
        // still expects whole rows in what is left.
        if (c.columns > 0) {
            EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
        }
    }
}

TEST(ListBoxLayoutTest, IntegralHeightSnapsAgainWhenTheRowsChange)
{
    e3::Te3_ListBox list(nullptr);
    list.SetStyle(e3::lbOwnerDrawFixed);
    list.SetIntegralHeight(false);
    list.SetBounds(0, 0, 150, 107);
    EXPECT_EQ(list.GetHeight(), 107);

    const int frame = 2 * list.List()->frameWidth();
    // Turning integral height on snaps at once, even though the list is not shown: the default row
    // height is 16.
    list.SetIntegralHeight(true);
    EXPECT_EQ((list.GetHeight() - frame) % 16, 0) << list.GetHeight();
    // A new item height snaps the height again to multiples of 25.
    list.SetItemHeight(25);
    EXPECT_EQ((list.GetHeight() - frame) % 25, 0) << list.GetHeight();
    const int32_t snapped = list.GetHeight();
    // Switching it off keeps the height it has; new heights stay as set.
    list.SetIntegralHeight(false);
    EXPECT_EQ(list.GetHeight(), snapped);
    list.SetHeight(107);
    EXPECT_EQ(list.GetHeight(), 107);
}

TEST(ListBoxLayoutTest, ScrollWidthIsTheWidthTheRowsScrollOver)
{
    // Each case gives the scroll width, the row count and whether a sideways bar is expected; with
    // scroll width 0 or 80 the 80-character first row gets no bar, so the scroll range comes from
    // ScrollWidth, not from the text.
    const struct {
        int32_t scrollWidth;
        int rows;
        bool horizontalBar;
    } cases[] = {{0, 3, false}, {80, 3, false}, {400, 3, true}, {400, 40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll width " << c.scrollWidth << ", " << c.rows << " rows");
        e3::Te3_ListBox list(nullptr);
        list.SetIntegralHeight(false);
        list.SetBounds(0, 0, 150, 120);
        auto items = Numbered(c.rows);
        items[0] = std::string(80, 'W'); // far wider than the list
        list.SetItems(items);
        WriteByName(list, "ScrollWidth", int64_t {c.scrollWidth});
        ShowAndSettle(list);

        QScrollBar* bar = list.List()->horizontalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.horizontalBar);
        // The bar's range is what the rows overhang the viewport: with a scroll width of 400 and a
        // 146-pixel viewport, the maximum is 254.
        const int range = c.horizontalBar ? c.scrollWidth - list.List()->viewport()->width() : 0;
        EXPECT_EQ(bar->maximum(), range);
    }
}

TEST(ListBoxLayoutTest, ScrollWidthCountsTheVerticalBar)
{
    // Just under the client width: only the vertical bar of a long list
    // makes the rows wider than what is visible.
    e3::Te3_ListBox list(nullptr);
    list.SetIntegralHeight(false);
    list.SetBounds(0, 0, 150, 120);
    // Four pixels under the client width, so the rows fit while there is no vertical bar.
    const int32_t width = 150 - 2 * list.List()->frameWidth() - 4;
    list.SetScrollWidth(width);
    list.SetItems(Numbered(2));
    ShowAndSettle(list);
    EXPECT_FALSE(list.List()->horizontalScrollBar()->isVisible());

    // Fifty rows bring up the vertical bar, which narrows the viewport below the scroll width, so
    // the sideways bar must follow.
    list.SetItems(Numbered(50));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.List()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(list.List()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list.List()->horizontalScrollBar()->maximum(), width - list.List()->viewport()->width());
}

// The left edge of the ink of a row's text, in viewport pixels; -1 when blank.
int InkLeft(const QImage& image, const QRect& rect)
{
    // Scans column by column from the left, and top to bottom within each column, taking the first
    // pixel darker than mid-gray as ink; this assumes dark text on a light background.
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

TEST(ListBoxLayoutTest, TabsStopEveryTabWidthDialogUnits)
{
    // Each case gives TabWidth in dialog units, the row text and how many tab stops precede the X;
    // a TabWidth of 0 is expected to mean 32 units.
    const struct {
        int32_t tabWidth;
        const char* text;
        int stops;
    } cases[] = {
        {0, "\tX", 1}, {0, "\t\tX", 2}, {16, "\tX", 1}, {40, "\t\tX", 2}, {12, "\t\t\tX", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab width " << c.tabWidth << ", " << c.stops << " tabs");
        e3::Te3_ListBox list(nullptr);
        list.SetIntegralHeight(false);
        list.SetBounds(0, 0, 400, 80);
        list.SetItems({"X", c.text});
        WriteByName(list, "TabWidth", int64_t {c.tabWidth});
        ShowAndSettle(list);

        const int average = QFontMetrics(list.List()->font()).averageCharWidth();
        ASSERT_GT(average, 0);
        const int units = c.tabWidth == 0 ? 32 : c.tabWidth;
        // Dialog units are quarters of the average character width, rounded: with 32 units and an
        // average of 7 pixels, one stop is (224 + 2) / 4 = 56 pixels.
        const int stop = (units * average + 2) / 4;

        const QImage image = list.List()->viewport()->grab().toImage();
        const int plain = InkLeft(image, RowRect(list, 0));
        const int tabbed = InkLeft(image, RowRect(list, 1));
        ASSERT_GE(plain, 0);
        ASSERT_GE(tabbed, 0);
        // Both rows draw an X, so taking the plain row's ink from the tabbed row's cancels the
        // margin and the glyph's side bearing, leaving only the tab stops.
        EXPECT_EQ(tabbed - plain, c.stops * stop);
    }
}

TEST(ListBoxLayoutTest, PaintingAsksForEachVirtualRowOnce)
{
    // Every answer may be a round trip to the engine.
    e3::Te3_ListBox list(nullptr);
    list.SetIntegralHeight(false);
    list.SetBounds(0, 0, 200, 150);
    std::vector<int> asked(3);
    // at() throws for an index past the three rows, so a request for a row that does not exist
    // fails the test.
    list.OnData = [&](fw::TObject*, int32_t index, std::string& data) {
        ++asked.at(static_cast<size_t>(index));
        // Row 1 holds a tab, so a row whose text has a tab must also be asked for only once.
        data = index == 1 ? "a\tb" : "plain";
    };
    list.SetStyle(e3::lbVirtual);
    list.SetCount(3);
    ShowAndSettle(list);

    // Showing and settling may already have asked for rows; the counts start from zero for the one
    // repaint under test.
    std::fill(asked.begin(), asked.end(), 0);
    list.List()->viewport()->repaint();
    EXPECT_EQ(asked, (std::vector<int> {1, 1, 1}));
}

} // namespace
