/*
 * A drawing grid that shows the rows of an attached data list, with a collection of columns,
 * column scaling, hints for shortened cells and the engine's string actions. SetDataList links the
 * grid to the list, and free notification unlinks it when the list is removed, which also drops
 * the list's double-click handler. Cell text comes from the list through GetCell and ParseCell (or
 * PlainCellText), using data row numbers, which skip the title row. When scaling is on, column
 * widths are recomputed from the saved widths on every resize and visibility change. The saved
 * widths are refreshed by SaveColumnWidths, by each column width the description sets and after
 * the user sizes a column. The published tables at the end expose all of this, together with the
 * engine's actions, to form descriptions.
 */
#include "e3/grids/DLDrawGrid.h"

#include "e3/combos/CComboBox.h"
#include "e3/combos/ComboBox.h"
#include "e3/common/NamedBitmaps.h"
#include "e3/dates/DateEdit.h"
#include "e3/grids/DLDrawGridParts.h"
#include "e3/edits/Edit.h"
#include "e3/numbers/RegNoEdit.h"
#include "framework/ApplicationException.h"
#include "framework/Drag.h"
#include "framework/StandardProps.h"
#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace e3 {

// The value names are listed in the order of the enum values, so a value's position in this list
// is its number.
const fw::TEnumType DLColumnTypeType {"TDLColumnType", {"csString", "csBoolean", "csImage"}};
const fw::TEnumType RxVertAlignmentType {"TVertAlignment", {"vaTopJustify", "vaCenter", "vaBottomJustify"}};
const fw::TEventType DLGetImageEventType {"TDLGetImage", typeid(TDLGetImage)};
const fw::TEventType DLClickEventType {"TDLClick", typeid(TDLClick)};
const fw::TEventType DGEditorClickEventType {"TDGEditorClick", typeid(TDGEditorClick)};

using namespace dl_grid;

namespace {

// The framework's integer conversion: an optional sign and decimal digits (or
// "$" and hexadecimal ones), nothing else.
int32_t StrToInt(const std::string& text)
{
    // The text is parsed as a 64-bit number before the range check. For example, "3000000000"
    // parses, but it is above INT32_MAX, so it throws EConvertError like text that is not a
    // number.
    int64_t value = 0;
    if (!u3::TryStrToInt64(text, value) || value < INT32_MIN || value > INT32_MAX)
        throw u3::EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

// Takes the hint of a shortened cell away when the pointer leaves the cells,
// when the grid (or its window) is hidden and when the grid loses the focus.
class HintCloser : public QObject {
public:
    // The filter watches both the scroll area and its viewport, and it is a child of the area. The
    // grid's destructor deletes it first.
    HintCloser(QWidget* area, QWidget* viewport, Te3CustomDLDrawGrid* grid) : QObject(area), grid_(grid)
    {
        area->installEventFilter(this);
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Leave:
            // An X server that gives the hint the pointer after all makes
            // the cells lose it: the hint stays while the pointer is on it.
            if (Te3CustomDLDrawGrid* grid = grid_.get())
                if (!(grid->HintShowing() && grid->HintWindow()->geometry().contains(QCursor::pos())))
                    grid->HideCellHint();
            break;
        // The hint grabs the mouse for the viewport when a press passes through it. Once no button
        // is held any more, that grab is released here.
        case QEvent::MouseButtonRelease:
            // The end of a click that came through the hint.
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && QWidget::mouseGrabber() == widget && !static_cast<QMouseEvent*>(event)->buttons())
                widget->releaseMouse();
            break;
        // Whenever the grid is hidden, loses the focus or its window stops being active, any hint
        // that is showing goes away.
        case QEvent::Hide:
        case QEvent::FocusOut:
        case QEvent::WindowDeactivate:
            if (Te3CustomDLDrawGrid* grid = grid_.get())
                grid->HideCellHint();
            break;
        default: break;
        }
        // The filter never consumes an event, so every watched event still reaches its own widget.
        return false;
    }

private:
    fw::Guard<Te3CustomDLDrawGrid> grid_;
};

// The hint window. It asks the window system to let input through; where a
// server gives it a mouse event after all, the event goes on to the cells
// below, so that the hint never takes a click meant for its cell.
class CellHintLabel : public QLabel {
public:
    // The hint is a top-level tooltip window with no parent. Its flags ask that it takes neither
    // input nor focus, and it wraps long text.
    explicit CellHintLabel(QWidget* viewport)
        : QLabel(nullptr, Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
        , viewport_(viewport)
    {
        // The hint shows without activating its window, so the grid's window keeps the focus.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWordWrap(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { PassOn(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { PassOn(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { PassOn(event); }
    void mouseMoveEvent(QMouseEvent* event) override { PassOn(event); }

private:
    void PassOn(QMouseEvent* event)
    {
        event->accept();
        QWidget* viewport = viewport_.data();
        if (!viewport)
            return;
        // The event is rebuilt in the viewport's own coordinates, found from the global position,
        // so the cells see the point under the pointer.
        const QPointF global = event->globalPosition();
        QMouseEvent passed(event->type(), viewport->mapFromGlobal(global), global, event->button(), event->buttons(),
                           event->modifiers(), event->pointingDevice());
        // The press hides the hint: the rest of the click goes to the cells.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            viewport->grabMouse();
        // The event is delivered at once, inside this handler, before the hint handles anything
        // else.
        QApplication::sendEvent(viewport, &passed);
    }

    QPointer<QWidget> viewport_;
};

} // namespace

// --- the grid -----------------------------------------------------------------------

const fw::TClassInfo& Te3CustomDLDrawGrid::StaticClass()
{
    // This class adds no published rows; Te3DLDrawGrid publishes the design rows on top of it.
    static const fw::TClassInfo info {"Te3CustomDLDrawGrid", &Te3DrawGrid::StaticClass(), {}};
    return info;
}

// Code that needs the grid's published class gets the design class, Te3DLDrawGrid.
const fw::TClassInfo& DrawGridLanguageClass()
{
    return Te3DLDrawGrid::StaticClass();
}

// The columns collection is made before the body runs, because SaveColumnWidths reads it to tell
// which columns are visible.
Te3CustomDLDrawGrid::Te3CustomDLDrawGrid(fw::TComponent* owner)
    : Te3DrawGrid(owner)
    , columns_(std::make_unique<TDLColumns>(this))
{
    SetTitleHeight(GetDefaultRowHeight());
    SetDrawLines(true);
    SetRowSelect(false);
    SetRangeSelect(false);
    SetColMoving(false);
    SaveColumnWidths();
    // The hint closer is parented to the scroll area, but the destructor deletes it explicitly,
    // before the widgets go.
    hintCloser_ = new HintCloser(ScrollArea(), Viewport(), this);
}

Te3CustomDLDrawGrid::~Te3CustomDLDrawGrid()
{
    // The widgets outlive this part of the grid and send their last focus and
    // hide events as they go: nothing may hand those to the grid.
    delete hintCloser_;
    hintCloser_ = nullptr;
    // The editors go after this part of the grid: they must not call it.
    for (int32_t i = 0; i < columns_->GetCount(); ++i)
        if (TDLColumn* column = columns_->Find(i))
            if (fw::TWinControl* editor = column->GetEditor()) {
                editor->OnEnter = nullptr;
                editor->OnExit = nullptr;
                editor->OnKeyDown = nullptr;
            }
    // Any hint showing is hidden before its label is deleted, and the cell it showed is forgotten.
    HideCellHint();
    delete hint_;
    hint_ = nullptr;
    // The link to the list is cleared before anything else. The list is told to drop the grid only
    // when it still points at this grid, so a list already moved to another grid is left alone.
    if (TDGDataListClient* list = dataList_.get()) {
        dataList_ = nullptr;
        RemoveFreeNotification(list);
        if (list->Grid() == this)
            list->SetDrawGrid(nullptr);
    }
    // The editors are owned by the grid as components; they go with it.
    columns_.reset();
}

// The data list is let go before the base class detaches.
void Te3CustomDLDrawGrid::Detach()
{
    DetachDataList();
    Te3DrawGrid::Detach();
}

// Setting the same value again does nothing. Only columns that have an editor are changed, through
// ForceReadOnly, which also works while the lock makes the column's own SetReadOnly do nothing.
void Te3CustomDLDrawGrid::SetLockedEdit(bool value)
{
    if (value == lockedEdit_)
        return;
    lockedEdit_ = value;
    for (int32_t i = 0; i < columns_->GetCount(); ++i) {
        TDLColumn* column = columns_->Find(i);
        if (column && column->GetEditor())
            column->ForceReadOnly(value);
    }
}

// Turning scaling on forces a vertical-only scroll bar and scales the columns at once. Turning it
// off leaves the scroll bars and the current widths as they are.
void Te3CustomDLDrawGrid::SetScaleCol(bool value)
{
    scaleCol_ = value;
    if (value) {
        SetScrollBars(ssVertical);
        ScaleColumns();
    }
}

// Vertical and horizontal lines are switched on or off together.
void Te3CustomDLDrawGrid::SetDrawLines(bool value)
{
    drawLines_ = value;
    const TGridOptions lines = GridOption(goVertLine) | GridOption(goHorzLine);
    Te3DrawGrid::SetOptions(value ? GetOptions() | lines : GetOptions() & ~lines);
}

// Turning range selection on clears the row-select field and adds goRangeSelect to the options.
// Turning it off changes only the field.
void Te3CustomDLDrawGrid::SetRangeSelect(bool value)
{
    rangeSelect_ = value;
    if (value) {
        rowSelect_ = false;
        Te3DrawGrid::SetOptions(GetOptions() | GridOption(goRangeSelect));
    }
}

void Te3CustomDLDrawGrid::SetColMoving(bool value)
{
    colMoving_ = value;
    Te3DrawGrid::SetOptions(value ? GetOptions() | GridOption(goColMoving) : GetOptions() & ~GridOption(goColMoving));
}

// DrawLines follows the options: it reads true when either line option is set.
void Te3CustomDLDrawGrid::SetOptions(TGridOptions value)
{
    Te3DrawGrid::SetOptions(value);
    drawLines_ = HasOption(goVertLine) || HasOption(goHorzLine);
}

// With the title shown, the grid keeps at least two rows, so that the title can be the fixed row
// above a data row, and the title row takes TitleHeight.
void Te3CustomDLDrawGrid::SetTitleVisible(bool value)
{
    titleVisible_ = value;
    if (value) {
        if (GetRowCount() < 2)
            SetRowCount(2);
        SetFixedRows(1);
        SetRowHeights(0, titleHeight_);
    } else {
        SetFixedRows(0);
    }
    Invalidate();
}

void Te3CustomDLDrawGrid::SetTitleHeight(int32_t value)
{
    titleHeight_ = value;
    SetRowHeights(0, value);
}

// Striping turns on only if goRowSelect is already set when this runs. Setting row selection
// afterwards does not switch striping on.
void Te3CustomDLDrawGrid::SetTwoColors(bool value)
{
    // Striping goes with whole-row selection only.
    twoColors_ = value && HasOption(goRowSelect);
    Invalidate();
}

// Setting the same colour again does nothing, which avoids a repaint.
void Te3CustomDLDrawGrid::SetColorTwo(fw::TColor value)
{
    if (value == secondColor_)
        return;
    secondColor_ = value;
    Invalidate();
}

void Te3CustomDLDrawGrid::SetIndicator(bool value)
{
    indicator_ = value;
    Invalidate();
}

// A column order longer than the new column count is dropped. For example, with 5 entries and the
// count cut to 3, the order is cleared and DataColumn maps each column to itself.
void Te3CustomDLDrawGrid::SetColCount(int32_t value)
{
    Te3DrawGrid::SetColCount(value);
    if (static_cast<int32_t>(colOrder_.size()) > GetColCount())
        colOrder_.clear();
}

// The moved-column order is used only while column moving is on and the column is inside it. In
// every other case the display column is also the data column.
int32_t Te3CustomDLDrawGrid::DataColumn(int32_t displayCol) const
{
    if (!colMoving_ || displayCol < 0 || displayCol >= static_cast<int32_t>(colOrder_.size()))
        return displayCol;
    return colOrder_[static_cast<size_t>(displayCol)];
}

// --- data list ----------------------------------------------------------------------

void Te3CustomDLDrawGrid::SetDataList(TDGDataListClient* value)
{
    // With scaling on, the scroll bars are reset to vertical-only before the new list arrives.
    if (scaleCol_)
        SetScrollBars(ssVertical);
    // Detaching the old list and attaching the new one both call into the list. The guard is
    // checked after each call, and the method stops if the grid is no longer there.
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    DetachDataList();
    if (!self)
        return;
    if (value) {
        dataList_ = value;
        FreeNotification(value);
        value->AttachGrid(this);
        if (!self)
            return;
        // The data list answers the grid's double clicks.
        OnDblClick = DataListDblClick {fw::Guard<TDGDataListClient>(value)};
    }
    // Row selection and moved-column order belong to the old list's data, so they are reset for
    // the new one.
    selectedRows_.clear();
    colOrder_.clear();
    Invalidate();
}

// The link is cleared before the list is called, so code the list runs meanwhile sees the grid
// without a list. The list is told to detach only when it still points at this grid.
void Te3CustomDLDrawGrid::DetachDataList()
{
    TDGDataListClient* old = dataList_.get();
    if (!old)
        return;
    dataList_ = nullptr;
    DropDataListHooks();
    RemoveFreeNotification(old);
    if (old->Grid() == this)
        old->DetachGrid();
}

void Te3CustomDLDrawGrid::DropDataListHooks()
{
    // Only the data list's own handler goes; one the engine bound since stays.
    if (OnDblClick.target<DataListDblClick>())
        OnDblClick = nullptr;
}

void Te3CustomDLDrawGrid::GridDataListGone()
{
    // The data list's double-click and cell painting go with it.
    dataList_ = nullptr;
    DropDataListHooks();
    Invalidate();
}

// When the attached list is removed as a component, the grid drops it together with its
// double-click handler and repaints.
void Te3CustomDLDrawGrid::Notification(fw::TComponent* component, fw::TOperation operation)
{
    Te3DrawGrid::Notification(component, operation);
    if (operation == fw::TOperation::opRemove && dataList_.get() == component)
        GridDataListGone();
}

// A grid with no list counts as empty.
bool Te3CustomDLDrawGrid::DataListEmpty() const
{
    TDGDataListClient* list = dataList_.get();
    return !list || list->GetEmptyGrid();
}

// The widths come in grid column order, one for each column up to the column count.
std::vector<int32_t> Te3CustomDLDrawGrid::GridColumnWidths() const
{
    std::vector<int32_t> widths;
    for (int32_t c = 0; c < GetColCount(); ++c)
        widths.push_back(ColWidths(c));
    return widths;
}

// Both values are returned through the reference arguments, as they were recorded at the last
// mouse press.
void Te3CustomDLDrawGrid::GridLastPressCell(int32_t& col, int32_t& row) const
{
    col = lastPressMouseCol_;
    row = lastPressMouseRow_;
}

// --- published values -------------------------------------------------------------

std::string Te3CustomDLDrawGrid::GetRowSelectList() const
{
    // The selected rows are listed in the order they were selected, each converted to a data row
    // number and separated by commas. With no selection the text is empty.
    std::string text;
    for (int32_t row : selectedRows_) {
        if (!text.empty())
            text += ',';
        text += std::to_string(DataRowOf(row));
    }
    return text;
}

std::string Te3CustomDLDrawGrid::GetRangeSelectRect() const
{
    // The format is "left,top,right,bottom". After _ClearSelect it reads "-1,-1,-1,-1".
    return std::to_string(range_.left) + "," + std::to_string(range_.top) + "," + std::to_string(range_.right) + "," +
        std::to_string(range_.bottom);
}

int32_t Te3CustomDLDrawGrid::GetMouseCol() const
{
    // The result is -1 when the pointer is outside the viewport. Otherwise the point is converted
    // by LaidOut before the cell is looked up.
    const QPoint at = Viewport()->mapFromGlobal(QCursor::pos());
    if (!Viewport()->rect().contains(at))
        return -1;
    const QPoint p = LaidOut(at);
    int32_t col = -1;
    int32_t row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    return col;
}

// A hidden column gets a leading minus. For example, widths 64, 40 and 80 with the second column
// hidden give "64,-40,80". A grid column with no column item counts as visible.
std::string Te3CustomDLDrawGrid::Get_WidthData() const
{
    std::string text;
    for (int32_t c = 0; c < GetColCount(); ++c) {
        if (c > 0)
            text += ',';
        const TDLColumn* column = columns_->Find(c);
        if (column && !column->GetVisible())
            text += '-';
        text += std::to_string(ColWidths(c));
    }
    return text;
}

// With the title shown, data rows are counted from 0: grid row 1 is reported as 0.
int32_t Te3CustomDLDrawGrid::Get_Row() const
{
    return titleVisible_ ? GetRow() - 1 : GetRow();
}

void Te3CustomDLDrawGrid::Set_Row(int32_t value)
{
    // The +1 for the title row is worked out in 64 bits and capped, so INT32_MAX stays INT32_MAX
    // instead of overflowing.
    FocusCell(GetCol(),
              titleVisible_ ? static_cast<int32_t>(std::min<int64_t>(int64_t {value} + 1, INT32_MAX)) : value);
}

int32_t Te3CustomDLDrawGrid::Get_RowCount() const
{
    return titleVisible_ ? GetRowCount() - 1 : GetRowCount();
}

void Te3CustomDLDrawGrid::Set_RowCount(int32_t value)
{
    SetRowCount(titleVisible_ ? static_cast<int32_t>(std::min<int64_t>(int64_t {value} + 1, INT32_MAX)) : value);
    // An empty list leaves the title row alone, which can then be fixed no
    // longer; once data rows come back, the title is the fixed row above them
    // again, as TitleVisible made it.
    if (titleVisible_ && GetFixedRows() < 1 && GetRowCount() >= 2)
        SetFixedRows(1);
}

// --- actions ------------------------------------------------------------------------

void Te3CustomDLDrawGrid::ActReDrawSize(const std::string&)
{
    // The current widths become the base for scaling before the columns are scaled. With
    // AdjustRows on, the height is then cut to whole rows. For example, a client height of 200
    // with a step of 21 gives 200/21 − 0.3 ≈ 9.22, which rounds to 9 rows, so the height becomes
    // 189.
    SaveColumnWidths();
    ScaleColumns();
    if (!adjustRows_)
        return;
    // The grid line adds to each row's step only when horizontal lines are drawn.
    const int32_t line = HasOption(goHorzLine) ? GetGridLineWidth() : 0;
    const int32_t step = line + GetDefaultRowHeight();
    // A step of zero or less would make the division meaningless, so the height is left alone.
    if (step <= 0)
        return;
    const int32_t rows = RoundEven(static_cast<double>(ClientHeight()) / step - 0.3);
    SetClientHeight(step * rows);
}

// Both the row selection and the range are cleared, and the range goes back to -1 on every side.
void Te3CustomDLDrawGrid::ActClearSelect(const std::string&)
{
    selectedRows_.clear();
    range_ = {-1, -1, -1, -1};
    Invalidate();
}

void Te3CustomDLDrawGrid::ActClick(const std::string&)
{
    Click();
}

// The argument "1" starts the drag at once. Any other value only marks a drag as pending, and only
// if the left button is still held from the press.
void Te3CustomDLDrawGrid::ActBeginDrag(const std::string& value)
{
    dragPending_ = false;
    // No second drag starts while a drag session is running, and the pending flag stays off.
    if (fw::DragSession::Active())
        return;
    if (value == "1") {
        // The mouse moves from here on report where the grid is dragged.
        StartDrag();
        return;
    }
    // Only a press still held can turn into a drag; the threshold counts from
    // where the mouse is now.
    dragPending_ = leftHeld_;
}

void Te3CustomDLDrawGrid::StartDrag()
{
    // The press that was running ends here: the drag takes the mouse, and its
    // release goes to the drag, not to the grid.
    dragPending_ = false;
    leftHeld_ = false;
    pressSelecting_ = false;
    state_ = gsNormal;
    HideCellHint();
    fw::DragSession::Begin(this);
}

// Every grid row is selected except the title row: the loop starts at row 1 when the title shows.
// Grid row numbers are stored, not data rows.
void Te3CustomDLDrawGrid::ActSelectAll(const std::string&)
{
    selectedRows_.clear();
    for (int32_t r = titleVisible_ ? 1 : 0; r < GetRowCount(); ++r)
        selectedRows_.push_back(r);
    Invalidate();
}

void Te3CustomDLDrawGrid::ActSetFocus(const std::string&)
{
    SetFocus();
}

// The argument is "col<|>row<|>flag". For example, "2<|>5<|>1" opens the editor at column 2, row 5
// with the flag true. A column or row that is not a number throws before the editor is shown.
void Te3CustomDLDrawGrid::ActShowEditor(const std::string& value)
{
    const int32_t col = StrToInt(u3::TokenAt(value, 0, "<|>"));
    const int32_t row = StrToInt(u3::TokenAt(value, 1, "<|>"));
    ShowCellEditor(col, row, u3::TokenAt(value, 2, "<|>") == "1");
}

// The argument is "on<|>text<|>angle". If the angle is not a number, StrToInt throws after the on
// flag and the text have already been set.
void Te3CustomDLDrawGrid::ActShowString(const std::string& value)
{
    watermark_.on = u3::TokenAt(value, 0, "<|>") == "1";
    watermark_.text = u3::TokenAt(value, 1, "<|>");
    Invalidate();
    watermark_.angle = StrToInt(u3::TokenAt(value, 2, "<|>"));
}

// The column and the direction come from one parsed argument and are stored together before the
// repaint.
void Te3CustomDLDrawGrid::ActSortColType(const std::string& value)
{
    const TDLSortState state = ParseSortColType(value);
    sortCol_ = state.col;
    sortDirection_ = state.direction;
    Invalidate();
}

// A click ends a selection drag. OnDLClick is called only for a valid column and data row, and it
// runs from a copy, so the handler may replace itself while running.
void Te3CustomDLDrawGrid::Click()
{
    if (state_ == gsSelecting)
        state_ = gsNormal;
    const int32_t dataRow = DataRowOf(GetRow());
    if (GetCol() >= 0 && dataRow >= 0 && OnDLClick) {
        const TDLClick handler = OnDLClick;
        handler(this, GetCol(), dataRow);
    }
}

// A press that was dropped produces no click. The guard stops Click from running if the base click
// handling ended the grid.
void Te3CustomDLDrawGrid::DoClick()
{
    if (PressDropped())
        return;
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    Te3DrawGrid::DoClick();
    if (self)
        Click();
}

// --- scaling ------------------------------------------------------------------------

void Te3CustomDLDrawGrid::SaveColumnWidths()
{
    // New entries are filled with the default width. A visible column with width 0 gets column 0's
    // width, and a width of 0 is never saved. For example, widths 80, 0 (visible), 0 (hidden)
    // become 80, 80, 0, and the saved widths become 80, 80 and the default.
    const int32_t count = GetColCount();
    savedWidths_.resize(static_cast<size_t>(count), GetDefaultColWidth());
    for (int32_t c = 0; c < count; ++c) {
        const TDLColumn* column = columns_->Find(c);
        const bool visible = !column || column->GetVisible();
        if (visible && ColWidths(c) == 0)
            SetColWidths(c, ColWidths(0));
        if (ColWidths(c) != 0)
            savedWidths_[static_cast<size_t>(c)] = ColWidths(c);
    }
}

// The width is not saved for an out-of-range column or a width of zero or less.
void Te3CustomDLDrawGrid::SaveColumnWidth(int32_t col, int32_t width)
{
    if (col < 0 || col >= GetColCount() || width <= 0)
        return;
    savedWidths_.resize(static_cast<size_t>(GetColCount()), GetDefaultColWidth());
    savedWidths_[static_cast<size_t>(col)] = width;
}

// Scaling is skipped while the user sizes a column, and while a scaling pass is already running,
// because the SetColWidths calls below could start another pass.
void Te3CustomDLDrawGrid::ScaleColumns()
{
    if (state_ == gsColSizing || scaling_)
        return;
    scaling_ = true;
    const int32_t count = GetColCount();
    savedWidths_.resize(static_cast<size_t>(count), GetDefaultColWidth());
    std::vector<TScaleColumn> cols(static_cast<size_t>(count));
    for (int32_t c = 0; c < count; ++c) {
        const TDLColumn* column = columns_->Find(c);
        cols[static_cast<size_t>(c)] = {ColWidths(c), savedWidths_[static_cast<size_t>(c)],
                                        !column || column->GetVisible(), column && column->GetFixedWidth()};
    }
    // ScaleColumnWidths works out every new width, from the current width, the saved width,
    // visibility and the fixed-width flag, inside the client width and with the grid lines taken
    // into account. It returns the width that is left, and all new widths are applied after it
    // returns.
    availableWidth_ = ScaleColumnWidths(cols, ClientWidth(), HasOption(goVertLine) || HasOption(goFixedVertLine));
    for (int32_t c = 0; c < count; ++c)
        SetColWidths(c, cols[static_cast<size_t>(c)].width);
    scaling_ = false;
}

// Unlike ScaleColumns, this runs while the user is sizing. The sized column is passed on, and
// visible widths are first capped at the client width minus one. The new widths are then saved, so
// they become the proportions that later scaling keeps.
void Te3CustomDLDrawGrid::ScaleColumnsAfterSizing(int32_t sizedCol)
{
    if (scaling_)
        return;
    scaling_ = true;
    const int32_t count = GetColCount();
    savedWidths_.resize(static_cast<size_t>(count), GetDefaultColWidth());
    std::vector<TScaleColumn> cols(static_cast<size_t>(count));
    for (int32_t c = 0; c < count; ++c) {
        const TDLColumn* column = columns_->Find(c);
        const bool visible = !column || column->GetVisible();
        const int32_t width = visible ? std::min(ColWidths(c), std::max(0, ClientWidth() - 1)) : ColWidths(c);
        cols[static_cast<size_t>(c)] = {width, savedWidths_[static_cast<size_t>(c)], visible,
                                        column && column->GetFixedWidth()};
    }
    availableWidth_ =
        ScaleColumnWidths(cols, ClientWidth(), HasOption(goVertLine) || HasOption(goFixedVertLine), sizedCol);
    for (int32_t c = 0; c < count; ++c)
        SetColWidths(c, cols[static_cast<size_t>(c)].width);
    scaling_ = false;
    SaveColumnWidths();
}

// When scaling is on, each resize shares the new width out among the columns from the saved
// widths.
void Te3CustomDLDrawGrid::Resized()
{
    Te3DrawGrid::Resized();
    if (scaleCol_ && columns_)
        ScaleColumns();
    Invalidate();
}

// Text that fits within the width minus 2 comes back unchanged. Otherwise characters are dropped
// until the rest plus "..." fits within the width minus 4. For example, left alignment turns
// "abcdef" into "...def", dropping from the front, and right alignment drops from the end. Centre
// alignment drops from the middle and puts the dots where the last character was dropped. If every
// character goes, the result is "...".
std::string Te3CustomDLDrawGrid::ShortenToWidth(int32_t width, const std::string& text, TAlignment mode) const
{
    const QFontMetrics fm(GetFont()->ToQFont());
    QString s = ToQ(text);
    if (width - 2 >= fm.horizontalAdvance(s))
        return text;
    const int dots = fm.horizontalAdvance(QStringLiteral("..."));
    qsizetype at = 0;
    // Characters go one at a time; the width is measured again each time
    // only while the text is still too wide.
    while (!s.isEmpty() && width - dots - 4 < fm.horizontalAdvance(s)) {
        switch (mode) {
        case taLeftJustify: at = 0; break;
        case taRightJustify: at = s.size() - 1; break;
        case taCenter: at = s.size() / 2; break;
        }
        s.remove(at, 1);
    }
    if (s.isEmpty())
        return "...";
    if (mode == taLeftJustify)
        s.prepend(QStringLiteral("..."));
    else if (mode == taRightJustify)
        s.append(QStringLiteral("..."));
    else
        s.insert(std::min(at, s.size()), QStringLiteral("..."));
    return s.toStdString();
}

// --- hint ---------------------------------------------------------------------------

bool Te3CustomDLDrawGrid::HintShowing() const
{
    // Before the first hint is needed there is no label, and then no hint is showing.
    return hint_ && hint_->isVisible();
}

// The remembered cell is cleared, so the next call can show a hint for the same cell again.
void Te3CustomDLDrawGrid::HideCellHint()
{
    if (hint_)
        hint_->hide();
    hintCol_ = -1;
    hintRow_ = -1;
}

// A hint shows only when a data list is attached and hints are on, for a data row of a column that
// exists and does not wrap words, and only when the cell's text is too wide. A hint for a
// different cell is hidden first, and a call for the cell already shown does nothing.
void Te3CustomDLDrawGrid::ShowCellHint(int32_t col, int32_t row)
{
    if (HintShowing() && (col != hintCol_ || row != hintRow_))
        HideCellHint();
    TDGDataListClient* list = dataList_.get();
    if (col < 0 || row < GetFixedRows() || !list || !GetShowHint() || (col == hintCol_ && row == hintRow_))
        return;
    const TDLColumn* column = columns_->Find(DataColumn(col));
    if (column && column->GetWordWrap())
        return;
    if (!column)
        return;
    const TDLCellRef ref = list->GetCell(DataColumn(col), DataRowOf(row));
    if (!ref.found)
        return;
    TDLCellParts parts;
    TDGDataListClient::ParseCell(ref.cell, parts);
    const QRect cell = CellRect(col, row);
    // The text counts as too wide exactly when shortening it to the cell's width changes it.
    if (ShortenToWidth(cell.width(), parts.text, taRightJustify) == parts.text)
        return;
    if (!hint_) {
        // The hint only shows the text: a click on it reaches the cell below.
        hint_ = new CellHintLabel(Viewport());
        hint_->setFont(GetFont()->ToQFont());
    }
    // The hint wraps at the grid's width and is sized to the measured text plus 5 pixels. Its
    // top-left corner goes over the cell's top-left corner in screen coordinates.
    const QString text = CellQText(u3::Trim(parts.text));
    const QFontMetrics fm(hint_->font());
    const QRect measured = fm.boundingRect(QRect(0, 0, GetWidth(), 100000), Qt::TextWordWrap, text);
    hint_->setText(text);
    hint_->resize(measured.width() + 5, measured.height() + 5);
    hint_->move(Viewport()->mapToGlobal(Physical(cell).topLeft()));
    hint_->show();
    hintCol_ = col;
    hintRow_ = row;
}

// With the indicator on, moving to another row repaints both the old and the new row, so the
// indicator follows the current row.
bool Te3CustomDLDrawGrid::SelectCell(int32_t col, int32_t row)
{
    const int32_t oldRow = GetRow();
    const bool allowed = Te3DrawGrid::SelectCell(col, row);
    if (allowed && indicator_ && row != oldRow) {
        InvalidateRow(oldRow);
        InvalidateRow(row);
    }
    return allowed;
}

bool Te3CustomDLDrawGrid::CellTextAt(int32_t col, int32_t row, std::string& extra, std::string& text)
{
    TDGDataListClient* list = dataList_.get();
    if (!list)
        return false;
    // The data row is the grid row minus the fixed rows. EnsureRows may lead to the list being
    // dropped, so the link is checked again before the cell is read.
    const int32_t dataRow = row - GetFixedRows();
    list->EnsureRows(dataRow, 1);
    if (!dataList_.get())
        return false;
    const TDLCellRef ref = list->GetCell(col, dataRow);
    if (!ref.found)
        return false;
    TDLCellParts parts;
    // The list's plain text is used when it has one; otherwise the raw cell is parsed. The method
    // returns true only when the cell carries extra text.
    if (!list->PlainCellText(col, dataRow, parts.text))
        TDGDataListClient::ParseCell(ref.cell, parts);
    text = parts.text;
    extra = parts.extra;
    return !extra.empty();
}

// --- published tables ---------------------------------------------------------------

namespace {

// These are the design-time rows that Te3DLDrawGrid publishes. The rows with a null setter,
// VisibleColCount and VisibleRowCount, are read-only.
fw::TRows<Te3CustomDLDrawGrid> DesignRows()
{
    using C = Te3CustomDLDrawGrid;
    namespace sp = fw::std_props;
    return fw::TRows<Te3CustomDLDrawGrid> {
        fw::prop::Boolean<C>("AdjustRows", &C::GetAdjustRows, &C::SetAdjustRows),
        sp::Color(),
        fw::prop::Integer<C>("ColCount", &C::GetColCount, &C::SetColCount),
        fw::prop::Boolean<C>("ColMoving", &C::GetColMoving, &C::SetColMoving),
        fw::prop::Object<C, TDLColumns>("Columns", TDLColumns::StaticClass(), &C::GetColumns, nullptr),
        fw::prop::Integer<C>("DefaultColWidth", &C::GetDefaultColWidth, &C::SetDefaultColWidth),
        fw::prop::Boolean<C>("DrawLines", &C::GetDrawLines, &C::SetDrawLines),
        sp::Enabled(),
        fw::prop::Integer<C>("FixedColor", &C::GetFixedColor, &C::SetFixedColor),
        fw::prop::Integer<C>("FixedCols", &C::GetFixedCols, &C::SetFixedCols),
        fw::prop::Integer<C>("FixedRows", &C::GetFixedRows, &C::SetFixedRows),
        sp::Font(),
        fw::prop::Integer<C>("GridLineWidth", &C::GetGridLineWidth, &C::SetGridLineWidth),
        fw::prop::Boolean<C>("Indicator", &C::GetIndicator, &C::SetIndicator),
        fw::prop::Boolean<C>("RangeSelect", &C::GetRangeSelect, &C::SetRangeSelect),
        fw::prop::Boolean<C>("RowSelect", &C::GetRowSelect, &C::SetRowSelect),
        fw::prop::Boolean<C>("ScaleCol", &C::GetScaleCol, &C::SetScaleCol),
        fw::prop::Enum<C, TScrollStyle>("ScrollBars", ScrollStyleType, &C::GetScrollBars, &C::SetScrollBars),
        sp::TabOrder(),
        sp::Visible(),
        fw::prop::Integer<C>("VisibleColCount", &C::GetVisibleColCount, nullptr),
        fw::prop::Integer<C>("VisibleRowCount", &C::GetVisibleRowCount, nullptr),
        fw::prop::Integer<C>("DefaultRowHeight", &C::GetDefaultRowHeight, &C::SetDefaultRowHeight),
        fw::prop::Set<C, TGridOptions>("Options", GridOptionType, &C::GetOptions, &C::SetOptions),
        fw::prop::Boolean<C>("FixedButtons", &C::GetFixedButtons, &C::SetFixedButtons),
        fw::prop::Boolean<C>("TitleVisible", &C::GetTitleVisible, &C::SetTitleVisible),
        fw::prop::Integer<C>("TitleHeight", &C::GetTitleHeight, &C::SetTitleHeight),
        fw::prop::Boolean<C>("TwoColors", &C::GetTwoColors, &C::SetTwoColors),
    };
}

// The engine's actions on the grid, one row each: the published name, the
// argument it takes (a string) and the member that runs it.
fw::TRows<Te3CustomDLDrawGrid> EngineActions()
{
    using C = Te3CustomDLDrawGrid;
    // Each action receives the text written to its name. Some actions ignore that text, such as
    // _ClearSelect and _Click.
    return {
        fw::prop::StringAction("_ReDrawSize", &C::ActReDrawSize),
        fw::prop::StringAction("_ClearSelect", &C::ActClearSelect),
        fw::prop::StringAction("_Click", &C::ActClick),
        fw::prop::StringAction("_BeginDrag", &C::ActBeginDrag),
        fw::prop::StringAction("_SelectAll", &C::ActSelectAll),
        fw::prop::StringAction("_SetFocus", &C::ActSetFocus),
        fw::prop::StringAction("_ShowEditor", &C::ActShowEditor),
        fw::prop::StringAction("_ShowString", &C::ActShowString),
        fw::prop::StringAction("_SortColType", &C::ActSortColType),
    };
}

} // namespace

// Te3DLDrawGrid publishes the design rows and has a factory, so forms can create it by name.
const fw::TClassInfo& Te3DLDrawGrid::StaticClass()
{
    static const fw::TClassInfo info {"Te3DLDrawGrid", &Te3CustomDLDrawGrid::StaticClass(), DesignRows(),
                                      fw::MakeFactory<Te3DLDrawGrid>()};
    return info;
}

// Te3_DLDrawGrid adds the run-time rows, the engine actions, the underscore values and the events.
// The rows with a null setter, RowSelectList and RangeSelectRect, can only be read.
const fw::TClassInfo& Te3_DLDrawGrid::StaticClass()
{
    using C = Te3_DLDrawGrid;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_DLDrawGrid",
        &Te3DLDrawGrid::StaticClass(),
        fw::TRows<Te3_DLDrawGrid> {
            sp::LayoutMembers(),
            sp::DragMembers(),
            sp::ParentMembers(),
            sp::TabStop(),
            fw::prop::Object("DataList", TDGDataListClient::StaticClass(), &C::GetDataList, &C::SetDataList),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::String("RowSelectList", &C::GetRowSelectList, nullptr),
            fw::prop::String("RangeSelectRect", &C::GetRangeSelectRect, nullptr),
            fw::prop::Integer("MouseCol", &C::GetMouseCol, &C::SetMouseCol),
            fw::prop::Object("IniStorage", fw::TComponent::StaticClass(), &C::GetIniStorage, &C::SetIniStorage),
            EngineActions(),
            fw::prop::String("_WidthData", &C::Get_WidthData, &C::Set_WidthData),
            fw::prop::Integer("_HitRow", &C::Get_HitRow, &C::Set_HitRow),
            fw::prop::Integer("_Col", &C::Get_Col, &C::Set_Col),
            fw::prop::Integer("_Row", &C::Get_Row, &C::Set_Row),
            fw::prop::Integer("_RowCount", &C::Get_RowCount, &C::Set_RowCount),
            sp::OnClick(),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            sp::DragEvents(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            fw::prop::Event("OnDrawCell", DrawCellEventType, &C::OnDrawCell),
            fw::prop::Event("OnSelectCell", fw::SelectCellEventType, &C::OnSelectCell),
            fw::prop::Event("OnTopLeftChanged", fw::NotifyEventType, &C::OnTopLeftChanged),
            fw::prop::Event("OnColumnMoved", fw::MovedEventType, &C::OnColumnMoved),
            fw::prop::Event("OnRowMoved", fw::MovedEventType, &C::OnRowMoved),
            fw::prop::Event("OnAcceptEditKey", AcceptKeyEventType, &C::OnAcceptEditKey),
            fw::prop::Event("OnCancelEdit", fw::NotifyEventType, &C::OnCancelEdit),
            fw::prop::Event("OnCheckButton", FixedCellCheckEventType, &C::OnCheckButton),
            fw::prop::Event("OnChangeFocus", fw::NotifyEventType, &C::OnChangeFocus),
            fw::prop::Event("OnFixedCellClick", FixedCellClickEventType, &C::OnFixedCellClick),
            fw::prop::Event("OnColumnSized", fw::NotifyEventType, &C::OnColumnSized),
            fw::prop::Event("OnRowSized", fw::NotifyEventType, &C::OnRowSized),
            fw::prop::Event("OnGetEditLimit", EditLimitEventType, &C::OnGetEditLimit),
            fw::prop::Event("OnEditChange", fw::NotifyEventType, &C::OnEditChange),
            fw::prop::Event("OnShowEditor", EditShowEventType, &C::OnShowEditor),
            fw::prop::Event("OnGetEditAlign", EditAlignEventType, &C::OnGetEditAlign),
            fw::prop::Event("OnGetEditStyle", EditStyleEventType, &C::OnGetEditStyle),
            fw::prop::Event("OnGetPicklist", PicklistEventType, &C::OnGetPicklist),
            fw::prop::Event("OnEditButtonClick", fw::NotifyEventType, &C::OnEditButtonClick),
            fw::prop::Event("OnGetImage", DLGetImageEventType, &C::OnGetImage),
            fw::prop::Event("OnChangeColSize", fw::NotifyEventType, &C::OnChangeColSize),
            fw::prop::Event("OnBeginEditorClick", DGEditorClickEventType, &C::OnBeginEditorClick),
            fw::prop::Event("OnEndEditorClick", DGEditorClickEventType, &C::OnEndEditorClick),
            fw::prop::Event("OnDLClick", DLClickEventType, &C::OnDLClick),
        },
        fw::MakeFactory<Te3_DLDrawGrid>(),
    };
    return info;
}

} // namespace e3
