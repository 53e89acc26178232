/*
 * Parses the engine's delivered data-list text into rows of cells, splits a cell into its "^^"
 * parts, and keeps delivered rows in a cache keyed by data row. ParseDeliveredRows builds the
 * rows, and DataListCellSpan with FindCoveringCell maps a grid column to the cell that covers it.
 * RowsToPaint and MissingRowRuns decide which rows a paint needs and which of them must still be
 * requested. ParseRefreshData and ParseSortColType read two engine values.
 */
#include "e3/datalist/DataListRows.h"

#include "u3/StrLib.h"

#include <limits>

namespace e3 {

namespace {

constexpr std::string_view kCellEnd = ">|<";
constexpr std::string_view kLineBreak = "<|>";
constexpr std::string_view kPartSeparator = "^^";
constexpr size_t kMaxParts = 5;

// Every character at or below the space code counts as blank, control characters included; empty
// text is blank too.
bool IsBlank(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// Replaces matches left to right without overlap; pos jumps past each match, so text produced by
// `to` is never searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The parts of a cell, at most five; a last part of blanks only is absent.
std::vector<std::string_view> CellParts(std::string_view cell)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    for (;;) {
        const size_t hit = cell.find(kPartSeparator, pos);
        if (hit == std::string_view::npos) {
            parts.push_back(cell.substr(pos));
            break;
        }
        parts.push_back(cell.substr(pos, hit - pos));
        pos = hit + kPartSeparator.size();
    }
    // The blank test uses the last part before the cut to five, and a blank last part is dropped
    // only when nothing was cut: "a^^ " gives ["a"] and an empty cell gives no parts, while with
    // six parts a blank fifth part is kept.
    const bool lastIsBlank = IsBlank(parts.back());
    const bool lastIsKept = parts.size() <= kMaxParts;
    if (parts.size() > kMaxParts)
        parts.resize(kMaxParts);
    if (lastIsBlank && lastIsKept)
        parts.pop_back();
    return parts;
}

int32_t SpanOf(std::string_view part)
{
    int32_t span = 0;
    // Zero, negative and unreadable spans read 1; "$FFFFFFFF" reads -1 and so also gives 1.
    return ReadDataListInteger(part, span) && span > 0 ? span : 1;
}

} // namespace

// Only spaces are skipped, not tabs, and any trailing character, a space included, makes the read
// fail; an empty text, a lone sign or a lone "$" fails too.
bool ReadDataListInteger(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        return false;
    if (text[i] == '$') {
        ++i;
        if (i >= text.size())
            return false;
        uint64_t bits = 0;
        for (; i < text.size(); ++i) {
            const int d = u3::HexDigitValue(text[i]);
            if (d < 0)
                return false;
            bits = bits * 16 + static_cast<uint64_t>(d);
            if (bits > std::numeric_limits<uint32_t>::max())
                return false;
        }
        // The sign is applied in 32-bit unsigned arithmetic, which wraps: "-$10" gives 0xFFFFFFF0,
        // i.e. -16, and "-$80000000" gives INT32_MIN.
        const auto pattern = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(bits) : bits);
        value = static_cast<int32_t>(pattern);
        return true;
    }
    int64_t magnitude = 0;
    const int64_t limit =
        negative ? -int64_t {std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

void ParseDataListCell(std::string_view cell, TDLCellParts& parts)
{
    // Parts the cell lacks are not touched, so an empty cell leaves every caller default in place;
    // a present but unreadable colour overwrites its default with -1.
    const std::vector<std::string_view> pieces = CellParts(cell);
    for (size_t n = 0; n < pieces.size(); ++n) {
        const std::string_view piece = pieces[n];
        switch (n) {
        case 0: parts.text.assign(piece); break;
        case 1: parts.span = SpanOf(piece); break;
        case 2:
            if (!ReadDataListInteger(piece, parts.fontColor))
                parts.fontColor = -1;
            break;
        case 3:
            if (!ReadDataListInteger(piece, parts.brushColor))
                parts.brushColor = -1;
            break;
        default: parts.extra.assign(piece); break;
        }
    }
}

int32_t DataListCellSpan(std::string_view cell)
{
    const size_t first = cell.find(kPartSeparator);
    if (first == std::string_view::npos)
        return 1;
    const std::string_view rest = cell.substr(first + kPartSeparator.size());
    const size_t second = rest.find(kPartSeparator);
    const std::string_view part = rest.substr(0, second);
    // A blank span that ends the cell is absent, which reads 1 as well.
    return SpanOf(part);
}

std::vector<std::vector<std::string>> ParseDeliveredRows(std::string_view text, int32_t colCount)
{
    std::vector<std::vector<std::string>> rows;
    if (colCount < 1)
        return rows;
    // Line breaks are replaced before cells are split, so a "<|>" overlapping a cell end, as in
    // ">|<|>", becomes a line break and that cell end is not found.
    const std::string lines = ReplaceAll(text, kLineBreak, "\r\n");
    std::vector<std::string> row;
    row.reserve(static_cast<size_t>(colCount));
    size_t pos = 0;
    for (;;) {
        const size_t end = lines.find(kCellEnd, pos);
        if (end == std::string::npos)
            break;
        row.emplace_back(lines, pos, end - pos);
        pos = end + kCellEnd.size();
        // A row is handed on as soon as it holds colCount cells; cells left over when the loop
        // ends form no row.
        if (row.size() == static_cast<size_t>(colCount)) {
            rows.push_back(std::move(row));
            row = {};
            row.reserve(static_cast<size_t>(colCount));
        }
    }
    return rows;
}

TDLCellRef FindCoveringCell(const TDLRow& row, int32_t col)
{
    // The 64-bit sum keeps large spans from overflowing. With spans 1, 3, 1, column 2 sees totals
    // 1 then 4 and returns the second cell with firstCol 1; a negative column returns the first
    // cell. The returned view points into the row's string.
    int64_t total = 0;
    for (const std::string& cell : row) {
        const int32_t span = DataListCellSpan(cell);
        total += span;
        if (col < total)
            return {true, cell, static_cast<int32_t>(total - span)};
    }
    return {};
}

const TDLRow* TDLRowCache::Find(int32_t row) const
{
    auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : &it->second;
}

void TDLRowCache::Store(int32_t row, TDLRow cells)
{
    rows_.insert_or_assign(row, std::move(cells));
}

void TDLRowCache::Drop(int32_t first, int32_t count)
{
    if (count == -1) {
        rows_.clear();
        return;
    }
    if (count < 1)
        return;
    // 64-bit so first + count - 1 cannot overflow: first 10 and count 3 drop rows 10 to 12.
    const int64_t last = int64_t {first} + count - 1;
    // Walk whichever is shorter: the named range or the cache.
    if (static_cast<uint64_t>(count) <= rows_.size()) {
        for (int64_t r = first; r <= last; ++r)
            rows_.erase(static_cast<int32_t>(r));
        return;
    }
    std::erase_if(rows_, [first, last](const auto& entry) { return entry.first >= first && entry.first <= last; });
}

// One pass opens a run at the first uncached row and closes it at the next cached one. With begin
// 5, count 5 and rows 6 and 7 cached the result is {5, 1} and {8, 2}; a count of 0 or below gives
// no runs.
std::vector<TDLRowRun> MissingRowRuns(const TDLRowCache& cache, int32_t begin, int32_t count)
{
    std::vector<TDLRowRun> runs;
    int32_t runStart = -1;
    for (int32_t k = 0; k < count; ++k) {
        const bool cached = cache.IsCached(begin + k);
        if (!cached && runStart < 0)
            runStart = k;
        if (cached && runStart >= 0) {
            runs.push_back({begin + runStart, k - runStart});
            runStart = -1;
        }
    }
    if (runStart >= 0)
        runs.push_back({begin + runStart, count - runStart});
    return runs;
}

TDLRowRun RowsToPaint(const TDLGridView& view)
{
    int32_t first = 0;
    int32_t extra = 0;
    // When topRow equals fixedRows the run starts at 0 and the fixed rows are added to the count;
    // otherwise it starts at topRow, one less when a title is visible and topRow is above 0.
    if (view.topRow == view.fixedRows) {
        extra = view.fixedRows;
    } else {
        first = view.topRow;
        if (view.titleVisible && view.topRow > 0)
            --first;
    }
    // One more row is added while it stays within rowCount - 1: title visible, topRow 5,
    // visibleRows 10 and rowCount 50 give first 4, and 10 + 4 + 0 <= 49 makes {4, 11}.
    if (int64_t {view.visibleRows} + first + extra <= int64_t {view.rowCount} - 1)
        ++extra;
    return {first, view.visibleRows + extra};
}

std::optional<TDLRowRun> ParseRefreshData(const std::string& value)
{
    if (value.empty())
        return std::nullopt;
    // "12<|>30" gives {12, 30}, "12" or "12<|>" gives {12, -1}, "x<|>5" gives {0, 5}; a third
    // field is ignored.
    const size_t sep = value.find(kLineBreak);
    const std::string_view text = value;
    const std::string_view firstField = text.substr(0, sep);
    int32_t first = 0;
    if (!ReadDataListInteger(firstField, first))
        first = 0;
    int32_t count = -1;
    if (sep != std::string::npos) {
        std::string_view countField = text.substr(sep + kLineBreak.size());
        countField = countField.substr(0, countField.find(kLineBreak));
        if (!ReadDataListInteger(countField, count))
            count = -1;
    }
    return TDLRowRun {first, count};
}

TDLSortState ParseSortColType(const std::string& value)
{
    // Only value[0] and value[1] are read: "3A" gives {3, 'A'}, "xD" gives {0, 'D'}, and "3" or
    // "12A" gives the default {-1, 'N'}.
    if (value.size() < 2 || (value[1] != 'A' && value[1] != 'D'))
        return {};
    const char digit = value[0];
    return {digit >= '0' && digit <= '9' ? digit - '0' : 0, value[1]};
}

} // namespace e3
