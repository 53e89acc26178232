// The rows of a multi-line tab row: where each tab goes, on which side of the
// page and how far from it.
#include "e3/pages/TabRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each tab as side (n near, f far), depth, start and length.
std::string Places(const e3::TabRowLayout& layout)
{
    std::string text;
    for (const e3::TabPlace& p : layout.places)
        text += std::string(p.farSide ? "f" : "n") + std::to_string(p.depth) + ":" + std::to_string(p.start) + "+" +
            std::to_string(p.length) + " ";
    return text;
}

TEST(TabRows, RowsFillStretchTurnAndScroll)
{
    // Five tabs of 40 in a row of 100: rows of two, two and one.
    const std::vector<int> five {40, 40, 40, 40, 40};
    const struct {
        int selected;
        bool ragged;
        bool opposite;
        const char* places;
        int nearRows;
        int farRows;
    } cases[] = {
        // Each row stretched to 100, the selected row next to the page.
        {0, false, false, "n0:0+50 n0:50+50 n1:0+50 n1:50+50 n2:0+100 ", 3, 0},
        {0, true, false, "n0:0+40 n0:40+40 n1:0+40 n1:40+40 n2:0+40 ", 3, 0},
        // The second row selected: the rows turn round, the first goes last.
        {2, true, false, "n2:0+40 n2:40+40 n0:0+40 n0:40+40 n1:0+40 ", 3, 0},
        {4, true, false, "n1:0+40 n1:40+40 n2:0+40 n2:40+40 n0:0+40 ", 3, 0},
        // Rows before the selected one scroll to the far side, the nearest next to the page.
        {4, true, true, "f1:0+40 f1:40+40 f0:0+40 f0:40+40 n0:0+40 ", 1, 2},
        {2, true, true, "f0:0+40 f0:40+40 n0:0+40 n0:40+40 n1:0+40 ", 2, 1},
        {0, true, true, "n0:0+40 n0:40+40 n1:0+40 n1:40+40 n2:0+40 ", 3, 0},
        // No selection: as the first row.
        {-1, true, false, "n0:0+40 n0:40+40 n1:0+40 n1:40+40 n2:0+40 ", 3, 0},
    };
    for (const auto& c : cases) {
        const e3::TabRowLayout layout = e3::LayOutTabRows(five, 100, c.selected, c.ragged, c.opposite);
        EXPECT_EQ(Places(layout), c.places) << c.selected << c.ragged << c.opposite;
        EXPECT_EQ(layout.rows, 3);
        EXPECT_EQ(layout.nearRows, c.nearRows) << c.selected << c.ragged << c.opposite;
        EXPECT_EQ(layout.farRows, c.farRows) << c.selected << c.ragged << c.opposite;
    }

    // One row is never stretched; room that does not divide goes to the first tabs.
    EXPECT_EQ(Places(e3::LayOutTabRows({30, 30}, 100, 0, false, false)), "n0:0+30 n0:30+30 ");
    EXPECT_EQ(Places(e3::LayOutTabRows({30, 30, 50}, 70, 0, false, false)), "n0:0+35 n0:35+35 n1:0+70 ");
    EXPECT_EQ(Places(e3::LayOutTabRows({30, 31, 50}, 64, 0, false, false)), "n0:0+32 n0:32+32 n1:0+64 ");
    // A tab longer than the row has a row of its own; no tabs, no rows.
    EXPECT_EQ(Places(e3::LayOutTabRows({150, 20}, 100, 1, true, false)), "n1:0+150 n0:0+20 ");
    EXPECT_EQ(e3::LayOutTabRows({}, 100, -1, false, false).rows, 0);
}

} // namespace
