/*
 * Lays tabs out in rows. Tabs fill a row in order until the next would pass the extent, and every
 * row keeps at least one tab. Each row then gets a depth from the page and, when stretched, a
 * share of its spare room. Negative lengths count as zero.
 */
#include "e3/pages/TabRows.h"

#include <algorithm>

namespace e3 {

TabRowLayout LayOutTabRows(const std::vector<int>& lengths, int extent, int selected, bool raggedRight,
                           bool scrollOpposite)
{
    TabRowLayout layout;
    layout.places.resize(lengths.size());
    if (lengths.empty())
        return layout;
    // Rows as the first tab of each.
    std::vector<size_t> firsts {0};
    int used = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const int length = std::max(lengths[i], 0);
        // With lengths 50, 60, 40 and extent 100, the second tab starts a new row and the third
        // joins it, since 60 + 40 does not pass 100.
        if (i > firsts.back() && used + length > extent) {
            firsts.push_back(i);
            used = 0;
        }
        used += length;
    }
    const int rows = static_cast<int>(firsts.size());
    firsts.push_back(lengths.size());
    int selectedRow = 0;
    for (int r = 0; r < rows; ++r) {
        const size_t first = firsts[static_cast<size_t>(r)];
        const size_t end = firsts[static_cast<size_t>(r) + 1];
        // A selected index outside every row, such as -1, leaves row 0 as the selected row.
        if (selected >= 0 && static_cast<size_t>(selected) >= first && static_cast<size_t>(selected) < end)
            selectedRow = r;
    }
    for (int r = 0; r < rows; ++r) {
        const size_t first = firsts[static_cast<size_t>(r)];
        const size_t end = firsts[static_cast<size_t>(r) + 1];
        int total = 0;
        for (size_t i = first; i < end; ++i)
            total += std::max(lengths[i], 0);
        // The room left in the row is shared out among its tabs, the first
        // ones taking a pixel more when it does not divide evenly.
        const int extra = rows > 1 && !raggedRight ? std::max(0, extent - total) : 0;
        const int count = static_cast<int>(end - first);
        const bool far = scrollOpposite && r < selectedRow;
        // Without scrollOpposite the rows rotate: with 3 rows and the selection in row 1, rows 1,
        // 2, 0 get depths 0, 1, 2. With it, rows before the selection go to the far side with the
        // nearest at depth 0, and later rows count on from the selected one.
        const int depth = far ? selectedRow - 1 - r
            : scrollOpposite  ? r - selectedRow
                              : (r - selectedRow + rows) % rows;
        int at = 0;
        for (size_t i = first; i < end; ++i) {
            const int k = static_cast<int>(i - first);
            // Every row holds a tab, so count is never zero; 10 spare pixels over three tabs add
            // 4, 3 and 3.
            const int length = std::max(lengths[i], 0) + extra / count + (k < extra % count ? 1 : 0);
            layout.places[i] = {far, depth, at, length};
            at += length;
        }
    }
    layout.rows = rows;
    layout.farRows = scrollOpposite ? selectedRow : 0;
    layout.nearRows = rows - layout.farRows;
    return layout;
}

} // namespace e3
