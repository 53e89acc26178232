// The engine's row text, the cell parts and the row arithmetic of a data list.
#include "e3/datalist/DataListRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e3;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Cells end with ">|<" and are dealt out to rows of cols cells each, and "<|>" inside a cell
// becomes a CR LF pair, so "5<|>6" gives "5\r\n6". Part markers such as "^^" stay in the cell as
// written. A column count of zero or below gives no rows, even when the text holds an ended cell.
TEST(DataListRows, DeliveredTextBecomesRowsOfColumnCountCells)
{
    struct Case {
        const char* text;
        int32_t cols;
        Rows rows;
    };
    const Case cases[] = {
        {"a>|<b>|<c>|<d>|<", 2, {{"a", "b"}, {"c", "d"}}},
        // Text after the last cell end and an incomplete last row are dropped.
        {"a>|<b>|<c", 2, {{"a", "b"}}},
        {"a>|<b>|<c>|<", 2, {{"a", "b"}}},
        // An empty first cell keeps its place.
        {">|<b>|<", 2, {{"", "b"}}},
        {">|<", 1, {{""}}},
        {"5<|>6>|<", 1, {{"5\r\n6"}}},
        {"<|><|>>|<", 1, {{"\r\n\r\n"}}},
        // Spanning cells still come with every column's cell.
        {"x^^3>|<>|<>|<y>|<z>|<", 5, {{"x^^3", "", "", "y", "z"}}},
        {"Smith>|<12^^1^^255^^16777215>|<Heading over both columns^^2>|<x>|<",
         2,
         {{"Smith", "12^^1^^255^^16777215"}, {"Heading over both columns^^2", "x"}}},
        {"", 3, {}},
        {"no cell end", 1, {}},
        {"a>|<", 0, {}},
        {"a>|<", -4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDeliveredRows(c.text, c.cols), c.rows) << c.text << " / " << c.cols;
}

// ParseDataListCell splits a cell at "^^" into text, span, font colour, brush colour and extra, in
// that order, and parts after the fifth are dropped, as "ignored" shows. DataListCellSpan must
// give the same span as the full parse in every case. "$FF" reads as 255, and "1 ", with its
// trailing blank, reads as no number; both match the integer rules below.
TEST(DataListRows, CellPartsWithDefaultsForAbsentParts)
{
    struct Case {
        const char* cell;
        std::string text;
        int32_t span, font, brush;
        std::string extra;
    };
    // Defaults put in before the call: text "", span 1, colours 7 and 9, extra "".
    const Case cases[] = {
        {"Smith", "Smith", 1, 7, 9, ""},
        {"12^^1^^255^^16777215", "12", 1, 255, 16777215, ""},
        {"a^^2^^-16777201^^$FF^^more^^ignored", "a", 2, -16777201, 255, "more"},
        {"a^^0", "a", 1, 7, 9, ""},
        {"a^^-3", "a", 1, 7, 9, ""},
        {"a^^x^^red^^1 ", "a", 1, -1, -1, ""},
        // A last part of blanks counts as absent, an inner one does not.
        {"a^^2^^   ", "a", 2, 7, 9, ""},
        {"a^^ ^^5", "a", 1, 5, 9, ""},
        {"  padded  ^^2", "  padded  ", 2, 7, 9, ""},
        {"", "", 1, 7, 9, ""},
        {"^^^^^^^^extra", "", 1, -1, -1, "extra"},
    };
    for (const Case& c : cases) {
        // Font and brush are preset because a missing colour part leaves the field as it was,
        // while a present but unreadable one sets -1: "a^^x^^red^^1 " ends with -1 for both. A
        // span that is unreadable, zero or negative falls back to 1 instead, as "a^^x", "a^^0" and
        // "a^^-3" show, and the text part keeps its blanks.
        TDLCellParts parts;
        parts.fontColor = 7;
        parts.brushColor = 9;
        ParseDataListCell(c.cell, parts);
        EXPECT_EQ(parts.text, c.text) << c.cell;
        EXPECT_EQ(parts.span, c.span) << c.cell;
        EXPECT_EQ(parts.fontColor, c.font) << c.cell;
        EXPECT_EQ(parts.brushColor, c.brush) << c.cell;
        EXPECT_EQ(parts.extra, c.extra) << c.cell;
        EXPECT_EQ(DataListCellSpan(c.cell), c.span) << c.cell;
    }
}

// Accepted are leading spaces but no tabs, an optional sign, then decimal digits or "$" and hex
// digits, and nothing after. Hex is taken as a 32-bit pattern, so "$ffffffff" gives -1, while
// decimal must fit int32_t, so 2147483648 fails. A sign may stand before "$", so "-$10" gives -16.
TEST(DataListRows, IntegersReadAsTheEngineWritesThem)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-16777201", true, -16777201},
        {"$FF", true, 255},
        {"$ffffffff", true, -1},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"42 ", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"\t5", false, 0},
    };
    for (const Case& c : cases) {
        // The value is checked only on success, so what a failed read leaves in it is not part of
        // the rules.
        int32_t value = 12345;
        EXPECT_EQ(ReadDataListInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// The walk steps one cell at a time but moves as many columns as that cell spans, so the cells
// after a spanning cell are not skipped. "x^^3" covers columns 0 to 2, the two "hidden" cells take
// columns 3 and 4, "y" takes 5, and "z^^9" covers 6 to 14, so column 15 lies past the row.
TEST(DataListRows, CoveringCellFollowsTheSpans)
{
    const TDLRow row {"x^^3", "hidden", "hidden", "y", "z^^9"};
    struct Case {
        int32_t col;
        bool found;
        const char* cell;
        int32_t first;
    };
    const Case cases[] = {
        {0, true, "x^^3", 0}, {2, true, "x^^3", 0},  {3, true, "hidden", 3}, {4, true, "hidden", 4},
        {5, true, "y", 5},    {14, true, "z^^9", 6}, {15, false, "", 0},
    };
    for (const Case& c : cases) {
        const TDLCellRef ref = FindCoveringCell(row, c.col);
        EXPECT_EQ(ref.found, c.found) << c.col;
        if (c.found) {
            EXPECT_EQ(ref.cell, c.cell) << c.col;
            EXPECT_EQ(ref.firstCol, c.first) << c.col;
        }
    }
    // An empty row covers no column, not even 0.
    EXPECT_FALSE(FindCoveringCell({}, 0).found);
}

// Store keys rows by number, and Drop(begin, count) removes that many rows from begin on. Traced:
// 20 rows less rows 10 to 14 leaves 15, and counts 0 and -2 drop nothing. Drop(16, 2147483647)
// removes rows 16 to 19, leaving 11, and a count of -1 then drops every row.
TEST(DataListRows, CacheIsKeyedAndDropsRanges)
{
    TDLRowCache cache;
    for (int32_t r = 0; r < 20; ++r)
        cache.Store(r, {std::to_string(r)});
    // A delivered row replaces the cached one instead of standing behind it.
    cache.Store(3, {"new"});
    ASSERT_NE(cache.Find(3), nullptr);
    EXPECT_EQ(cache.Find(3)->front(), "new");
    EXPECT_EQ(cache.Count(), 20u);

    cache.Drop(10, 5);
    for (int32_t r = 10; r < 15; ++r)
        EXPECT_FALSE(cache.IsCached(r)) << r;
    EXPECT_TRUE(cache.IsCached(9));
    EXPECT_TRUE(cache.IsCached(15));
    cache.Drop(0, 0);
    cache.Drop(0, -2);
    EXPECT_EQ(cache.Count(), 15u);
    // A range much wider than the cache, reaching past the last row number.
    cache.Drop(16, 2147483647);
    EXPECT_EQ(cache.Count(), 11u);
    EXPECT_TRUE(cache.IsCached(15));
    cache.Drop(0, -1);
    EXPECT_EQ(cache.Count(), 0u);

    // An empty row is a cached row.
    cache.Store(0, {""});
    EXPECT_TRUE(cache.IsCached(0));
}

// With rows 2, 3 and 6 cached, rows 0 to 7 leave the runs {0, 2}, {4, 2} and {7, 1}, each given as
// begin and count. A count of zero or below asks for nothing, -1 included, unlike Drop, where -1
// takes every row.
TEST(DataListRows, MissingRunsAreMaximalAndAscending)
{
    TDLRowCache cache;
    for (int32_t r : {2, 3, 6})
        cache.Store(r, {"c"});
    struct Case {
        int32_t begin, count;
        std::vector<TDLRowRun> runs;
    };
    const Case cases[] = {
        {0, 8, {{0, 2}, {4, 2}, {7, 1}}}, {2, 2, {}}, {2, 3, {{4, 1}}}, {5, 1, {{5, 1}}}, {0, 0, {}}, {0, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingRowRuns(cache, c.begin, c.count), c.runs) << c.begin << "+" << c.count;
}

// In every case the run begins at the view's first field less its second, so 17 and 1 begin at 16,
// and 16 and 0 begin at 16. With 16 as the start and 20 as the last field, the count is 4, the
// rows 16 to 19.
TEST(DataListRows, RowsAPaintNeeds)
{
    struct Case {
        TDLGridView view;
        TDLRowRun rows;
    };
    const Case cases[] = {
        // Title, three data rows with room for all of them: the title's place
        // counts, the request itself is cut to the rows that exist.
        {{1, 1, true, 3, 4}, {0, 4}},    {{1, 1, true, 4, 21}, {0, 6}},  {{3, 1, true, 4, 21}, {2, 5}},
        {{17, 1, true, 4, 21}, {16, 5}}, {{0, 0, false, 4, 20}, {0, 5}}, {{16, 0, false, 4, 20}, {16, 4}},
        {{0, 0, false, 4, 3}, {0, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowsToPaint(c.view), c.rows) << c.view.topRow << "/" << c.view.rowCount;
}

// ParseRefreshData reads "begin<|>count". An empty value gives nothing, a lone number gives count
// -1, unreadable numbers give 0 and -1, an empty begin gives 0, and parts after the second are
// ignored. ParseSortColType wants one digit and then an upper-case 'A' or 'D'; any other shape
// gives the default state, but a non-digit column, as in "xA", reads as column 0.
TEST(DataListRows, RefreshAndSortValues)
{
    struct Refresh {
        const char* value;
        bool any;
        TDLRowRun rows;
    };
    const Refresh refreshes[] = {
        {"10<|>5", true, {10, 5}}, {"0", true, {0, -1}},   {"0<|>-1", true, {0, -1}}, {"", false, {}},
        {"x<|>y", true, {0, -1}},  {"<|>3", true, {0, 3}}, {"4<|>0", true, {4, 0}},   {"4<|>2<|>9", true, {4, 2}},
    };
    for (const Refresh& r : refreshes) {
        const auto parsed = ParseRefreshData(r.value);
        EXPECT_EQ(parsed.has_value(), r.any) << r.value;
        if (parsed) {
            EXPECT_EQ(*parsed, r.rows) << r.value;
        }
    }

    struct Sort {
        const char* value;
        TDLSortState state;
    };
    const Sort sorts[] = {
        {"3D", {3, 'D'}}, {"0A", {0, 'A'}}, {"xA", {0, 'A'}}, {"3", {}}, {"3X", {}}, {"12A", {}}, {"", {}}, {"9a", {}},
    };
    for (const Sort& s : sorts)
        EXPECT_EQ(ParseSortColType(s.value), s.state) << s.value;
}

} // namespace
