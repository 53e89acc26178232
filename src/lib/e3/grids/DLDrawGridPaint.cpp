// The data-list grid's painting: titles, data cells with their texts and
// pictures, the empty list, the stripes and the watermark, and fitting a column
// to what it shows.
#include "e3/grids/DLDrawGrid.h"

#include "e3/common/NamedBitmaps.h"
#include "e3/grids/DLDrawGridParts.h"
#include "framework/ApplicationException.h"
#include "u3/StrLib.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace e3 {

using namespace dl_grid;

namespace {

// Paints the data-list grid onto a QPainter and fits a column's width to its content. Paint walks
// the fixed rows and then the visible rows from the top row. For each cell it picks colours from
// the selection state and hands titles to DrawTitleCell, data to DrawDataCell and anything else to
// DrawCell. DrawDataCell goes on to DrawCellText or DrawCellImage. Row heights grow through a
// needed value passed by reference down to DrawCellText and are applied once the row is painted.
// The measuring_ flag, set by FitColumn, turns the same drawing path into a measurement that
// records widestText_ instead of drawing.
constexpr fw::TColor GreyColor = 8421504;
constexpr fw::TColor WatermarkColor = 15380656;

// Any alignment other than right or center falls back to left, and any vertical alignment other
// than center or bottom falls back to top.
int AlignFlags(TAlignment alignment, TRxVertAlignment vertAlign)
{
    int flags = alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= vertAlign == rx::vaCenter     ? Qt::AlignVCenter
        : vertAlign == rx::vaBottomJustify ? Qt::AlignBottom
                                           : Qt::AlignTop;
    return flags;
}

// Each of the four attributes is set from its own bit in style, so a clear bit also clears an
// attribute the base font already had.
QFont StyledFont(QFont font, fw::TFontStyles style)
{
    font.setBold(style & (1u << fw::fsBold));
    font.setItalic(style & (1u << fw::fsItalic));
    font.setUnderline(style & (1u << fw::fsUnderline));
    font.setStrikeOut(style & (1u << fw::fsStrikeOut));
    return font;
}

// Also true for an empty string, since find_first_not_of finds nothing there and returns npos.
bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Text keeps this far from a cell's left and right edges, clear of the focus
// frame drawn on the left edge and one pixel inside the right one (a mirrored
// grid has them the other way round).
constexpr int32_t TextMargin = 3;

} // namespace

// --- painting -----------------------------------------------------------------------

QImage Te3CustomDLDrawGrid::Bitmap(const char* name) const
{
    // The three pictures are loaded on the first call and kept for every later call; any name
    // other than ASC or DESC gets the RIGHT picture.
    static const QImage asc = NamedBitmap("ASC");
    static const QImage desc = NamedBitmap("DESC");
    static const QImage right = NamedBitmap("RIGHT");
    const std::string n = name;
    return n == "ASC" ? asc : n == "DESC" ? desc : right;
}

int32_t Te3CustomDLDrawGrid::NeededRowHeight(int32_t row)
{
    // The title row, and any row without a list, keeps the default height. Otherwise the result is
    // the tallest word-wrapped cell, rounded up to a whole number of default heights.
    const int32_t base = GetDefaultRowHeight();
    TDGDataListClient* list = dataList_.get();
    if (!list || (titleVisible_ && row == 0))
        return base;
    const QFontMetrics fm(GetFont()->ToQFont());
    int32_t needed = base;
    const int32_t dataRow = DataRowOf(row);
    for (int32_t c = 0; c < GetColCount(); ++c) {
        const TDLColumn* column = columns_->Find(DataColumn(c));
        // Only columns that wrap are measured; a data column with no TDLColumn counts as wrapping,
        // as it does in DrawDataCell.
        if (column && !column->GetWordWrap())
            continue;
        const TDLCellRef ref = list->GetCell(DataColumn(c), dataRow);
        TDLCellParts parts;
        if (ref.found)
            TDGDataListClient::ParseCell(ref.cell, parts);
        // A cell spanning several columns keeps the whole row at the default height and ends the
        // scan at once.
        if (parts.span > 1)
            return base;
        // An empty cell is measured as one letter, so it counts as a single line.
        const QString text = parts.text.empty() ? QStringLiteral("W") : CellQText(parts.text);
        // The width is the room DrawCellText gets: the column less the row marker and 3 pixels, at
        // least 1. The height of 100000 leaves the wrapping unbounded.
        const QRect measured = fm.boundingRect(QRect(0, 0, std::max(1, ColWidths(c) - IndicatorRoom(c) - 3), 100000),
                                               Qt::AlignLeft | Qt::TextWordWrap, text);
        // Rounds up to a multiple of base. With base 18 and a measured height of 40, (40 + 17) /
        // 18 = 3, giving 54.
        const int32_t h = (measured.height() + base - 1) / base * base;
        needed = std::max(needed, h);
    }
    return needed;
}

void Te3CustomDLDrawGrid::Paint(QPainter& painter)
{
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    const QColor color = fw::ToQColor(GetColor());
    painter.fillRect(QRect(0, 0, width, height), color);
    // Both backgrounds are painted first, so any area the cells don't reach still shows the right
    // colour.
    painter.fillRect(QRect(0, 0, width, FixedHeight()), fw::ToQColor(GetFixedColor()));
    const QFont font = GetFont()->ToQFont();
    painter.setFont(font);
    TDGDataListClient* list = dataList_.get();
    const bool empty = DataListEmpty();
    // Missing rows are asked for outside the paint: the engine's reply may
    // change the grid, which must not happen while it paints.
    if (list && !empty)
        ScheduleFetch();

    int32_t lastBottom = 0;
    int32_t lastRight = 0;
    const int32_t fixedRows = GetFixedRows();
    const int32_t fixedCols = GetFixedCols();
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        // After the fixed rows the loop jumps to the top row, skipping rows scrolled off. With one
        // fixed row and top row 10, r runs 0, 10, 11 and on.
        if (r == fixedRows)
            r = GetTopRow();
        // An empty list paints only the fixed rows.
        if (r >= fixedRows && empty)
            break;
        const QRect first = CellRect(fixedCols > 0 ? 0 : GetLeftCol(), r);
        // A null rectangle means the row lies outside the view, so no later row is shown either.
        if (first.isNull())
            break;
        // Fixed rows keep their height. Data rows start from the measured height, which
        // DrawDataCell may raise further.
        int32_t needed = r < fixedRows ? RowHeights(r) : NeededRowHeight(r);
        for (int32_t c = 0; c < GetColCount(); ++c) {
            // The same jump for columns, from the fixed columns to the left column.
            if (c == fixedCols)
                c = GetLeftCol();
            const QRect rect = CellRect(c, r);
            if (rect.isNull())
                break;
            // Records the right edge of the painted cells, so the space beyond them can be filled
            // afterwards.
            lastRight = std::max(lastRight, rect.right() + 1);
            TGridDrawState state = CellState(c, r);
            // With a list of selected rows, only its rows show selected.
            if ((state & DrawState(gdSelected)) && selectedRows_.size() >= 2 && !RowListed(r))
                state &= ~DrawState(gdSelected);
            const bool fixed = state & DrawState(gdFixed);
            QColor background = fixed ? fw::ToQColor(GetFixedColor()) : color;
            QColor textColor = fw::ToQColor(GetFont()->GetColor());
            const bool focused = state & DrawState(gdFocused);
            // Rows are selected whole: without a list, the current row.
            const bool selectedAlone = ((state & DrawState(gdSelected)) || r == GetRow()) && selectedRows_.empty();
            // Highlighting needs rowSelect_ and a cell that isn't fixed. A focused cell is
            // highlighted only with goDrawFocusSelected or goRowSelect, while listed rows are
            // always highlighted. gdSelected is added so DrawDataCell chooses selected colours.
            if (!fixed && rowSelect_ &&
                ((selectedAlone && (!focused || HasOption(goDrawFocusSelected) || HasOption(goRowSelect))) ||
                 RowListed(r))) {
                background = fw::ToQColor(fw::clHighlight);
                textColor = fw::ToQColor(fw::clHighlightText);
                state |= DrawState(gdSelected);
            }
            painter.fillRect(rect, background);
            painter.setPen(textColor);
            if (titleVisible_ && r == 0) {
                DrawTitleCell(painter, c, rect);
            } else if (list && !empty) {
                DrawDataCell(painter, c, r, rect, state, needed);
            } else {
                DrawCell(c, r, rect, state);
            }
            // Every cell of row 0 is offered a sort arrow; PaintSortArrow itself checks the
            // column.
            if (r == 0)
                PaintSortArrow(painter, c, rect);
            // The row marker sits in column 0 of the current row, centred vertically;
            // IndicatorRoom keeps text clear of it.
            if (indicator_ && c == 0 && r == GetRow() && r >= fixedRows) {
                const QImage marker = Bitmap("RIGHT");
                painter.drawImage(QPoint(rect.left() + 1, rect.top() + (rect.height() - marker.height()) / 2), marker);
            }
            // A raised edge: light lines on the top and left, shadow lines on the bottom and
            // right.
            if (fixed && GetCtl3D()) {
                painter.setPen(fw::ToQColor(fw::clBtnHighlight));
                painter.drawLine(rect.topLeft(), rect.topRight());
                painter.drawLine(rect.topLeft(), rect.bottomLeft());
                painter.setPen(fw::ToQColor(fw::clBtnShadow));
                painter.drawLine(rect.bottomLeft(), rect.bottomRight());
                painter.drawLine(rect.topRight(), rect.bottomRight());
            }
            // The dotted focus frame is left out when whole rows are selected or when the editor
            // is always shown.
            if (focused && !HasOption(goRowSelect) && !(HasOption(goEditing) && HasOption(goAlwaysShowEditor))) {
                painter.setPen(QPen(fw::ToQColor(fw::clWindowText), 1, Qt::DotLine));
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
            }
            // Columns past the client width aren't painted.
            if (rect.right() + 1 >= width)
                break;
        }
        // The bottom includes the grid line, so the fill below starts under it.
        lastBottom = first.bottom() + 1 + GetGridLineWidth();
        // The height is changed only after the row is painted, only when it differs, and never
        // during a measurement.
        if (r >= fixedRows && needed != RowHeights(r) && !measuring_)
            SetRowHeights(r, needed);
        if (first.bottom() + 1 >= height)
            break;
    }
    // Lines are silver, or GreyColor when the background is silver itself, so they stay visible.
    PaintLines(painter, GetColor() == fw::clSilver ? GreyColor : fw::clSilver);
    // The area right of the last column and below the last row.
    if (lastRight + GetGridLineWidth() < width)
        painter.fillRect(QRect(lastRight + GetGridLineWidth(), FixedHeight(), width, height), color);
    // With an empty list everything below the fixed rows is cleared, then the empty message and
    // the stripes are drawn over it.
    if (empty) {
        painter.fillRect(QRect(0, FixedHeight(), width, height), color);
        if (list)
            PaintEmpty(painter);
        if (twoColors_)
            PaintStripes(painter, FixedHeight());
    } else if (lastBottom < height) {
        painter.fillRect(QRect(0, lastBottom, width, height - lastBottom), color);
        if (twoColors_)
            PaintStripes(painter, lastBottom);
    }
    // The watermark comes last, so it is combined with everything drawn before it.
    if (watermark_.on)
        PaintWatermark(painter);
}

void Te3CustomDLDrawGrid::ScheduleFetch()
{
    TDGDataListClient* list = dataList_.get();
    // The fetchPending_ flag keeps repeated paints from queuing more than one request, and nothing
    // is queued while the list is fetching.
    if (!list || fetchPending_ || list->IsFetching())
        return;
    TDLGridView view {GetTopRow(), GetFixedRows(), titleVisible_, GetVisibleRowCount(), GetRowCount()};
    const TDLRowRun rows = RowsToPaint(view);
    // If every row to be painted is already cached, no request is made.
    if (MissingRowRuns(list->Cache(), rows.begin, rows.count).empty())
        return;
    fetchPending_ = true;
    // The queued call reaches the grid only through this guard and does nothing once get() yields
    // null.
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    // The request is an engine call made from the event loop: its failure is
    // reported there and goes no further.
    QTimer::singleShot(0, Viewport(), [self] {
        fw::RunFromEventLoop([&self] {
            if (Te3CustomDLDrawGrid* grid = self.get()) {
                // Cleared before the fetch, so a later paint can schedule the next request.
                grid->fetchPending_ = false;
                grid->FetchVisibleRows();
            }
        });
    });
}

void Te3CustomDLDrawGrid::FetchVisibleRows()
{
    TDGDataListClient* list = dataList_.get();
    // A list flagged as an empty grid is never asked for rows.
    if (!list || list->GetEmptyGrid())
        return;
    // The cache size is compared before and after, so a fetch that brings no rows causes no
    // repaint.
    const size_t before = list->Cache().Count();
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    list->EnsureVisibleRows();
    // The guard and the list are checked again after the engine call, before the grid is touched.
    if (self && dataList_.get() && dataList_->Cache().Count() != before)
        Invalidate();
}

bool Te3CustomDLDrawGrid::RowListed(int32_t gridRow) const
{
    // A linear search over the grid row numbers of the selected-row list.
    return std::find(selectedRows_.begin(), selectedRows_.end(), gridRow) != selectedRows_.end();
}

void Te3CustomDLDrawGrid::DrawTitleCell(QPainter& painter, int32_t col, const QRect& rect)
{
    // A column without a TDLColumn gets no title.
    TDLColumn* column = columns_->Find(DataColumn(col));
    if (!column)
        return;
    TDLColumnTitle* title = column->GetTitle();
    // A local value: the title row never grows, and DrawCellText ignores the title row for growth
    // in any case.
    int32_t needed = rect.height();
    switch (title->GetTitleType()) {
    case csString:
        DrawCellText(painter, rect, col, title->GetWordWrap(), title->GetVertAlign(), title->GetAlignment(),
                     title->GetCaption(), 0, needed);
        break;
    case csImage:
        // For an image title, the trimmed caption is the image name passed to OnGetImage, with the
        // grid as sender.
        DrawCellImage(painter, rect, u3::Trim(title->GetCaption()), title->GetAlignment(), title->GetVertAlign(), false,
                      this);
        break;
    // Boolean titles draw nothing.
    case csBoolean: break;
    }
}

void Te3CustomDLDrawGrid::PaintSortArrow(QPainter& painter, int32_t col, const QRect& rect)
{
    // Drawn only on the sort column, and only for direction 'A' or 'D'.
    if (sortCol_ < 0 || DataColumn(col) != sortCol_ || (sortDirection_ != 'A' && sortDirection_ != 'D'))
        return;
    // Narrow columns get no arrow. With a height of 20 the cell must be wider than 50.
    if (rect.width() <= 2.5 * rect.height())
        return;
    const QImage arrow = Bitmap(sortDirection_ == 'A' ? "ASC" : "DESC");
    // A square as tall as the cell, at its right end.
    const QRect square(rect.right() + 1 - rect.height(), rect.top(), rect.height(), rect.height());
    DrawPictureAt(painter, square, arrow);
}

void Te3CustomDLDrawGrid::DrawPictureAt(QPainter& painter, const QRect& rect, const QImage& picture)
{
    // Centres the picture with integer division. With left 0, right 19 and a picture 16 wide, x =
    // (0 + 20 - 16) / 2 = 2.
    const int x = (rect.left() + rect.right() + 1 - picture.width()) / 2;
    const int y = (rect.top() + rect.bottom() + 1 - picture.height()) / 2;
    DrawUnmirrored(painter, QRect(QPoint(x, y), picture.size()),
                   [&](QPainter& p, const QRect& r) { p.drawImage(r.topLeft(), picture); });
}

void Te3CustomDLDrawGrid::DrawDataCell(QPainter& painter, int32_t col, int32_t row, const QRect& cellRect,
                                       TGridDrawState state, int32_t& needed)
{
    TDGDataListClient* list = dataList_.get();
    const int32_t dataCol = DataColumn(col);
    const int32_t dataRow = DataRowOf(row);
    const TDLCellRef ref = list->GetCell(dataCol, dataRow);
    TDLCellParts parts;
    parts.fontColor = GetFont()->GetColor();
    // The value -2 means the cell brings no background of its own; it stays unless ParseCell sets
    // another.
    parts.brushColor = -2; // the background painted already
    // A plain text is shown as it is; a cell in the engine's format is taken apart.
    if (!list->PlainCellText(dataCol, dataRow, parts.text) && ref.found)
        TDGDataListClient::ParseCell(ref.cell, parts);
    // For a spanned cell, the column settings come from the first column of the span.
    const int32_t firstCol = ref.found ? ref.firstCol : dataCol;
    TDLColumn* column = columns_->Find(firstCol);
    QFont font = GetFont()->ToQFont();
    QColor background = painter.background().color();
    QColor text = painter.pen().color();
    const bool selected = state & DrawState(gdSelected);
    const bool fixed = state & DrawState(gdFixed);
    if (selected) {
        // A selected cell whose brush is clBtnFace shows GreyColor. Otherwise it shows the
        // highlight colours when the grid has focus, or the inactive-border colour when it hasn't.
        if (parts.brushColor == fw::clBtnFace) {
            background = fw::ToQColor(GreyColor);
        } else if (Focused()) {
            background = fw::ToQColor(fw::clHighlight);
            text = fw::ToQColor(fw::clHighlightText);
        } else {
            background = fw::ToQColor(fw::clInactiveBorder);
        }
    } else if (!fixed) {
        text = fw::ToQColor(parts.fontColor);
        background = parts.brushColor == -2 ? fw::ToQColor(GetColor()) : fw::ToQColor(parts.brushColor);
        // The second colour stripes even grid rows, except rows in the selected list.
        if (twoColors_ && row % 2 == 0 && !RowListed(row))
            background = fw::ToQColor(secondColor_);
    } else {
        background = fw::ToQColor(GetFixedColor());
    }
    if (column)
        font = StyledFont(font, column->GetFontStyle());
    painter.setFont(font);
    const TDLColumnType type = column ? column->GetColumnType() : csString;
    if (parts.span <= 1) {
        QRect rect = cellRect;
        // Without grid lines the fill is widened by one pixel on each side.
        if (!drawLines_)
            rect.adjust(-1, 0, 1, 0);
        painter.fillRect(rect, background);
        painter.setPen(text);
        // The row marker keeps the left of the first column to itself.
        const QRect content = rect.adjusted(IndicatorRoom(col), 0, 0, 0);
        // Without a column, text is wrapped, top-aligned and left-aligned.
        if (type == csString)
            DrawCellText(painter, content, col, column ? column->GetWordWrap() : true,
                         column ? column->GetVertAlign() : rx::vaTopJustify,
                         column ? column->GetAlignment() : taLeftJustify, parts.text, row, needed);
        else if (type == csImage && !IsBlank(parts.text))
            DrawCellImage(painter, content, parts.text, column ? column->GetAlignment() : taCenter,
                          column ? column->GetVertAlign() : rx::vaTopJustify,
                          selected && Focused() && column && column->GetImageInvert(), list);
    } else {
        // One text over several columns: each column paints its slice.
        const int32_t line = HasOption(goVertLine) ? GetGridLineWidth() : 0;
        // left is the width of the span's columns before this one, with their lines. right is the
        // width of those after it, without lines. For a span starting at column 2 over 3 columns
        // of width 50 with a line of 1, column 3 gets left 51, right 50 and w 151.
        int32_t left = 0;
        for (int32_t c = firstCol; c < dataCol; ++c)
            left += ColWidths(c) + line;
        int32_t right = 0;
        for (int32_t c = dataCol + 1; c < firstCol + parts.span && c < GetColCount(); ++c)
            right += ColWidths(c);
        const int32_t w = cellRect.width() + left + right;
        // A measurement records the whole span's text plus one letter and draws nothing.
        if (measuring_) {
            widestText_ = std::max(widestText_, QFontMetrics(font).horizontalAdvance(CellQText(parts.text) + "W"));
            return;
        }
        // The slice covers the whole span, at least 1 by 1 pixel.
        QImage slice(std::max(1, w), std::max(1, cellRect.height()), QImage::Format_ARGB32_Premultiplied);
        slice.fill(background);
        {
            QPainter p(&slice);
            p.setFont(font);
            p.setPen(text);
            // Text is shortened to the span's width before drawing.
            const std::string shown = type == csString ? ShortenToWidth(w, parts.text, taRightJustify) : parts.text;
            // A mirrored span starts at its right.
            const QRect room =
                Mirrored() ? QRect(0, 0, w - 2, cellRect.height()) : QRect(2, 0, w - 2, cellRect.height());
            if (type == csString)
                p.drawText(room, (Mirrored() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                           CellQText(shown));
        }
        // The slice is this column's part of the text; columns of a mirrored
        // grid run the other way, so that part starts after the later columns.
        const QRect target(cellRect.left(), cellRect.top(), cellRect.width() + right, cellRect.height());
        // The part of the slice from this cell to the span's end is drawn over this cell and the
        // later columns.
        const int32_t from = Mirrored() ? 0 : left;
        DrawUnmirrored(painter, target, [&](QPainter& p, const QRect& r) {
            p.drawImage(r, slice, QRect(from, 0, cellRect.width() + right, cellRect.height()));
        });
    }
}

int32_t Te3CustomDLDrawGrid::IndicatorRoom(int32_t col) const
{
    // Only column 0 makes room, and only when it isn't fixed: the marker's width plus one pixel.
    return indicator_ && col == 0 && col >= GetFixedCols() ? Bitmap("RIGHT").width() + 1 : 0;
}

void Te3CustomDLDrawGrid::DrawCellText(QPainter& painter, const QRect& rect, int32_t col, bool wordWrap,
                                       TRxVertAlignment vertAlign, TAlignment alignment, const std::string& text,
                                       int32_t row, int32_t& needed)
{
    const QFontMetrics fm(painter.font());
    const QString q = CellQText(text);
    // When measuring, the text plus one letter of margin is recorded and nothing is drawn.
    if (measuring_) {
        widestText_ = std::max(widestText_, fm.horizontalAdvance(q + "W"));
        return;
    }
    if (wordWrap) {
        const int32_t h = rect.height();
        const int32_t wHeight = fm.height();
        // narrow is the width taken off before wrapping. It is 3 for top alignment, (h - line
        // height) / 2 + 1 (at least 2) for center, and h - line height + 1 (at least 3) for
        // bottom. With h 36 and a line height of 16, center gives 11.
        int32_t narrow = 3;
        if (vertAlign == rx::vaCenter)
            narrow = std::max(1, (h - wHeight) / 2) + 1;
        else if (vertAlign == rx::vaBottomJustify)
            narrow = std::max(2, h - wHeight) + 1;
        const QRect measured = fm.boundingRect(QRect(0, 0, std::max(1, rect.width() - narrow), 100000),
                                               Qt::AlignLeft | Qt::TextWordWrap, q);
        const int32_t base = GetDefaultRowHeight();
        const int32_t grown = (measured.height() + base - 1) / base * base;
        // needed is only ever raised. Blank text and the title row never raise it.
        if (!IsBlank(text) && grown > needed && !(titleVisible_ && row == 0))
            needed = grown;
        const int flags = ShownAlignment(painter, AlignFlags(alignment, vertAlign) | Qt::TextWordWrap);
        // Text keeps TextMargin from each side and 2 pixels from the top and bottom.
        DrawUnmirrored(painter, rect.adjusted(TextMargin, 2, -TextMargin, -2),
                       [&](QPainter& p, const QRect& r) { p.drawText(r, flags, q); });
        return;
    }
    const TDLColumn* column = columns_->Find(DataColumn(col));
    // The column's delete alignment is the mode passed to ShortenToWidth, with right justification
    // when the column is missing.
    const TAlignment mode = column ? column->GetDeleteAlign() : taRightJustify;
    int32_t available = rect.width();
    std::string shown = ShortenToWidth(available, text, mode);
    // A title cell carrying a sort arrow loses a square as wide as row 0 is tall, plus 2 pixels,
    // and its text is shortened again.
    if (titleVisible_ && row == 0 && DataColumn(col) == sortCol_ && sortDirection_ != 'N') {
        available -= RowHeights(0) + 2;
        shown = ShortenToWidth(available, shown, mode);
    }
    const int flags = ShownAlignment(painter, AlignFlags(alignment, vertAlign) | Qt::TextSingleLine);
    DrawUnmirrored(
        painter,
        QRect(rect.left() + TextMargin, rect.top() + 2, std::max(0, available - 2 * TextMargin), rect.height() - 4),
        [&](QPainter& p, const QRect& r) { p.drawText(r, flags, CellQText(shown)); });
}

void Te3CustomDLDrawGrid::DrawCellImage(QPainter& painter, const QRect& rect, const std::string& name,
                                        TAlignment alignment, TRxVertAlignment vertAlign, bool invert,
                                        fw::TObject* sender)
{
    // Without a handler, or while measuring, no image is drawn; images never count in a fitted
    // width.
    if (!OnGetImage || measuring_)
        return;
    QImage image;
    const TDLGetImage handler = OnGetImage;
    handler(sender, name, image);
    // A handler that leaves the image null draws nothing.
    if (image.isNull())
        return;
    if (invert)
        image.invertPixels();
    // Left by default; centred or flush right by the column's alignment, and likewise for the
    // vertical position.
    int x = rect.left();
    if (alignment == taCenter)
        x = rect.left() + (rect.width() - image.width()) / 2;
    else if (alignment == taRightJustify)
        x = rect.right() + 1 - image.width();
    int y = rect.top();
    if (vertAlign == rx::vaCenter)
        y = rect.top() + (rect.height() - image.height()) / 2;
    else if (vertAlign == rx::vaBottomJustify)
        y = rect.bottom() + 1 - image.height();
    painter.save();
    // The clip keeps an image larger than the cell from spilling over its neighbours.
    painter.setClipRect(rect);
    DrawUnmirrored(painter, QRect(QPoint(x, y), image.size()),
                   [&](QPainter& p, const QRect& r) { p.drawImage(r.topLeft(), image); });
    painter.restore();
}

void Te3CustomDLDrawGrid::PaintEmpty(QPainter& painter)
{
    TDGDataListClient* list = dataList_.get();
    if (!list)
        return;
    // The area lies right of the fixed columns and below the fixed rows, 10 pixels short of the
    // control's right edge, and is empty for small controls.
    const QRect area(FixedWidth(), FixedHeight(), std::max(0, GetWidth() - 10 - FixedWidth()),
                     std::max(0, GetHeight() - FixedHeight()));
    if (area.isEmpty())
        return;
    // Drawn through a picture that is ANDed onto the grid, so that whatever
    // lies below shows through the white.
    QImage picture(area.size(), QImage::Format_RGB32);
    // White leaves the grid unchanged under the AND; only the text pixels change it.
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setFont(painter.font());
        p.setPen(fw::ToQColor(fw::clWindowText));
        // The message is centred, starts at the top and wraps.
        p.drawText(QRect(QPoint(0, 0), area.size()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   ToQ(list->GetEmptyStr()));
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    DrawUnmirrored(painter, area, [&](QPainter& p, const QRect& r) { p.drawImage(r.topLeft(), picture); });
    painter.restore();
}

void Te3CustomDLDrawGrid::PaintStripes(QPainter& painter, int32_t fromY)
{
    const int32_t band = GetDefaultRowHeight();
    const int32_t line = GetGridLineWidth();
    // Bands are numbered from the row count (1 for an empty list), and even numbers get the second
    // colour. Each band is one default row tall, with a grid line between bands.
    int32_t number = DataListEmpty() ? 1 : GetRowCount();
    for (int32_t y = fromY; y < ClientHeight(); y += band + line, ++number)
        if (number % 2 == 0)
            painter.fillRect(QRect(0, y, ClientWidth(), band), fw::ToQColor(secondColor_));
}

void Te3CustomDLDrawGrid::PaintWatermark(QPainter& painter)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setBold(true);
    font.setPointSize(72);
    const QFontMetrics fm(font);
    const QString text = ToQ(watermark_.text);
    // The angle is given in degrees and converted to radians for sin and cos.
    const double a = watermark_.angle * M_PI / 180.0;
    const int32_t textWidth = fm.horizontalAdvance(text);
    const int32_t textHeight = fm.height();
    const int32_t bottom = ClientHeight();
    // x centres the text's width in the client area, shifted 20 pixels left.
    const int32_t x = RoundEven((ClientWidth() - textWidth - 20) / 2.0);
    // y centres the height of the rotated text, sin·width + cos·height, then moves up by
    // cos·height. At angle 0 with a bottom of 400 and a text height of 100: 400 − 150 − 100 = 150.
    const int32_t y = bottom - RoundEven((bottom - std::sin(a) * textWidth - std::cos(a) * textHeight) / 2.0) -
        RoundEven(std::cos(a) * textHeight);
    QImage picture(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
    // The picture has the grid colour and is ANDed onto the grid, so the watermark colour combines
    // with the cells beneath it.
    picture.fill(fw::ToQColor(GetColor()));
    {
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(fw::ToQColor(WatermarkColor));
        p.translate(x, y);
        // The angle is negated because Qt rotates clockwise with y pointing down.
        p.rotate(-watermark_.angle);
        // The baseline sits at the ascent, so the point (x, y) is the text's top-left.
        p.drawText(QPoint(0, fm.ascent()), text);
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    DrawUnmirrored(painter, picture.rect(), [&](QPainter& p, const QRect& r) { p.drawImage(r.topLeft(), picture); });
    painter.restore();
}

// --- fitting ------------------------------------------------------------------------

void Te3CustomDLDrawGrid::FitColumn(int32_t col)
{
    // Columns out of range are ignored.
    if (col < 0 || col >= GetColCount())
        return;
    // The drawing path needs a painter; a 1x1 image gives it one that shows nothing.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(GetFont()->ToQFont());
    // While measuring_ is set, the drawing methods record widestText_ instead of drawing.
    measuring_ = true;
    widestText_ = 0;
    TDGDataListClient* list = dataList_.get();
    int32_t needed = 0;
    const QRect rect(0, 0, ColWidths(col), GetDefaultRowHeight());
    if (!list || DataListEmpty() || GetRowCount() <= GetFixedRows()) {
        // With no data rows, one cell at the first data row is measured, unless the list is
        // flagged as an empty grid.
        if (list && !list->GetEmptyGrid())
            DrawDataCell(painter, col, GetFixedRows(), rect, 0, needed);
    } else {
        // Only cached rows are measured; the others measure as empty.
        for (int32_t r = GetFixedRows(); r < GetRowCount(); ++r) {
            if (!list->Cache().IsCached(DataRowOf(r))) {
                // A row not yet cached counts as the width of one letter.
                widestText_ = std::max(widestText_, QFontMetrics(painter.font()).horizontalAdvance("W"));
                continue;
            }
            DrawDataCell(painter, col, r, rect, 0, needed);
        }
    }
    measuring_ = false;
    // If nothing was measured, the width is left unchanged.
    if (widestText_ <= 0)
        return;
    const int32_t ww = QFontMetrics(GetFont()->ToQFont()).horizontalAdvance(QStringLiteral("WW"));
    // Leaves two letters' width for each column. A client width of 600 with 5 columns and WW at 24
    // gives 480.
    const int32_t limit = ClientWidth() - GetColCount() * ww;
    SetColWidths(col, std::min(widestText_, limit));
    // Other columns are rescaled only when scaleCol_ is set, after the new width is in place.
    if (scaleCol_)
        ScaleColumnsAfterSizing(col);
    if (OnChangeColSize)
        OnChangeColSize(this);
}

} // namespace e3
