// One real click, one of each event: the grid's cells sit on its scroll
// area's viewport, and a press the viewport leaves to its parents is still
// the same press.
#include "X11Session.h"

#include "../../TestContainer.h"
#include "e3/grids/DLDrawGrid.h"
#include "support/WaitFor.h"

#include <QAbstractScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace e3;

namespace {

// A form with an eight-row data-list grid; the grid's press, release, click and double click
// handlers and the data list's double click handler each append a short string to events, and the
// test skips when X11SkipReason gives a reason.
class GridOnceX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e3test::X11SkipReason().empty())
            GTEST_SKIP() << "no X server for real input: " << e3test::X11SkipReason();
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 500, 300);
        grid = new Te3_DLDrawGrid(form.get());
        grid->SetParent(form.get());
        grid->SetScaleCol(false);
        grid->SetColCount(3);
        grid->SetFixedCols(0);
        grid->SetTitleVisible(true);
        grid->Set_RowCount(8);
        grid->SetBounds(10, 10, 400, 220);
        for (int c = 0; c < 3; ++c)
            grid->SetColWidths(c, 80);
        list = new TDGDataListClient(form.get());
        list->OnGetData = [this](fw::TObject*, int32_t begin, int32_t count, int32_t cols) {
            std::string data;
            for (int32_t r = begin; r < begin + count; ++r)
                for (int32_t c = 0; c < cols; ++c)
                    data += "r" + std::to_string(r) + ">|<";
            list->SetTempData(data);
        };
        auto note = [this](const std::string& what) { events.push_back(what); };
        grid->OnMouseDown = [note](fw::TObject*, fw::TMouseButton b, fw::TShiftState, int32_t, int32_t) {
            // The button is written as its number; the test below expects the left button as 0 and
            // the right one, X button 3, as 1.
            note("down " + std::to_string(b));
        };
        grid->OnMouseUp = [note](fw::TObject*, fw::TMouseButton b, fw::TShiftState, int32_t, int32_t) {
            note("up " + std::to_string(b));
        };
        grid->OnClick = [note](fw::TObject*) { note("click"); };
        grid->OnDblClick = [note](fw::TObject*) { note("dblclick"); };
        // Which data row a cell shows is the data list's business, not this test's.
        grid->OnDLClick = [note](fw::TObject*, int32_t, int32_t) { note("dlclick"); };
        list->OnDLDblClick = [note](fw::TObject*, int32_t, int32_t) { note("dldblclick"); };
        grid->SetDataList(list);
        grid->FetchVisibleRows();
        QWidget* window = form->Widget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        // Settling before clearing keeps any event caused by showing the window out of the first
        // test step.
        ASSERT_TRUE(e3test::real::Settle());
        events.clear();
    }

    // CellRect is in viewport coordinates, so it maps to the screen through Viewport(), not
    // through the grid's own widget.
    QPoint CellCentre(int col, int row) const
    {
        return grid->Viewport()->mapToGlobal(grid->CellRect(col, row).center());
    }

    // The events once the last expected one and all input sent have arrived.
    std::vector<std::string> EventsEndingWith(const std::string& last)
    {
        // Settle after the expected last event lets any further events from the input already sent
        // arrive, so a repeated release would show up in the result; the swap leaves events empty
        // for the next step.
        EXPECT_TRUE(e3test::WaitFor([&] { return !events.empty() && events.back() == last; })) << "no " << last;
        EXPECT_TRUE(e3test::real::Settle());
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    std::unique_ptr<e3test::TestContainer> form;
    Te3_DLDrawGrid* grid = nullptr;
    TDGDataListClient* list = nullptr;
    std::vector<std::string> events;
};

TEST_F(GridOnceX11, EachPressAndReleaseOnACellArrivesOnce)
{
    e3test::real::Click(CellCentre(1, 3));
    EXPECT_EQ(EventsEndingWith("up 0"), (std::vector<std::string> {"down 0", "click", "dlclick", "up 0"}));

    // A right-button click gives only its press and release, with no click or dlclick.
    e3test::real::Click(CellCentre(2, 2), 3);
    EXPECT_EQ(EventsEndingWith("up 1"), (std::vector<std::string> {"down 1", "up 1"}));

    // The second press of a double click is one more press, without a click.
    e3test::real::DoubleClick(CellCentre(0, 4));
    // Counts rather than exact order: two presses and two releases, one dldblclick, and only the
    // first press's click.
    const std::vector<std::string> twice = EventsEndingWith("up 0");
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "down 0"), 2);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "up 0"), 2);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "dldblclick"), 1);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "click"), 1);
}

} // namespace
