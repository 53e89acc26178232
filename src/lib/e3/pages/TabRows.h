#pragma once
// The tabs of a multi-line tab row: laid out in rows along the bar, the row of
// the selected tab next to the page. Worked out in lengths along the bar and
// depths away from the page, so that it serves every side the bar stands on.
#include <vector>

namespace e3 {

struct TabPlace {
    bool farSide = false; // moved to the far side of the page
    int depth = 0;        // rows between this one and the page
    int start = 0;        // along the bar
    int length = 0;
};

struct TabRowLayout {
    std::vector<TabPlace> places; // one per tab, in tab order
    int rows = 0;
    int nearRows = 0; // rows on the bar's own side
    int farRows = 0;  // rows on the far side
};

// Tabs of the given lengths fill rows of extent one after the other, each row
// holding at least one tab. With more than one row and not raggedRight, each
// row is stretched to the full extent. The rows turn round so that the row of
// the selected tab stands next to the page, the others keeping their order
// behind it; with scrollOpposite the rows before the selected one go to the far
// side of the page instead, the nearest of them next to it.
TabRowLayout LayOutTabRows(const std::vector<int>& lengths, int extent, int selected, bool raggedRight,
                           bool scrollOpposite);

} // namespace e3
