// The data-list grid's input: sorting by a title click, the mouse and the
// keys on the rows, and the typed cell editors of the columns.
#include "e3/grids/DLDrawGrid.h"

#include "e3/combos/CComboBox.h"
#include "e3/combos/ComboBox.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"
#include "e3/grids/DLDrawGridParts.h"
#include "e3/numbers/RegNoEdit.h"
#include "framework/Drag.h"
#include "u3/StrLib.h"

#include <algorithm>

namespace e3 {

using namespace dl_grid;

namespace {

// The virtual key codes that DoKeyDown and EditorKey compare the pressed key against.
constexpr uint16_t vkReturn = 0x0D, vkEnd = 0x23, vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27,
                   vkDown = 0x28;
// Turns a shift-state bit index into its mask. For example, bit 2 gives 4, so a test reads (shift
// & ShiftBit(b)) != 0.
constexpr fw::TShiftState ShiftBit(fw::TShiftStateBit b)
{
    return fw::TShiftState {1} << b;
}

// Returns a published property's value as text. A string comes back as it is and an integer as
// decimal text, so 42 gives "42". A missing or unreadable property, or a value of any other type,
// gives an empty string.
std::string ReadPublishedString(fw::TObject& object, const std::string& name)
{
    const fw::TPropInfo* p = object.ClassType().FindProperty(name);
    if (!p || !p->IsReadable())
        return {};
    const fw::PropValue v = p->get(object);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    return {};
}

} // namespace

// --- mouse and keys -----------------------------------------------------------------

void Te3CustomDLDrawGrid::RunSort(int32_t col)
{
    TDGDataListClient* list = dataList_.get();
    if (!list)
        return;
    const int32_t dataCol = DataColumn(col);
    // Only a second click on the column already sorted ascending asks for 'D'. Every other click
    // asks for 'A', so a descending column or a new column starts ascending.
    const char direction = sortCol_ == dataCol && sortDirection_ == 'A' ? 'D' : 'A';
    // The engine's Sort may destroy the grid, so the grid is checked again before its fields are
    // touched.
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    bool accepted = false;
    try {
        accepted = list->Sort(dataCol, static_cast<char32_t>(direction));
    } catch (...) {
        // An engine failure during the handshake keeps the old sort.
    }
    if (!self)
        return;
    // The sort column and arrow change only when the data list accepts. The repaint happens either
    // way.
    if (accepted) {
        sortCol_ = dataCol;
        sortDirection_ = direction;
    }
    Invalidate();
}

void Te3CustomDLDrawGrid::DoDblClick()
{
    // A double click on a column divider fits the column instead.
    if (lastPressDivider_ >= 0) {
        fitting_ = true;
        FitColumn(lastPressDivider_);
        return;
    }
    Te3DrawGrid::DoDblClick();
}

void Te3CustomDLDrawGrid::DoMouseDown(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    // Each press cancels a drag the engine is still waiting on and makes this point the origin for
    // the drag threshold.
    dragPending_ = false;
    dragOrigin_ = QPoint(x, y);
    if (button == fw::mbLeft)
        leftHeld_ = true;
    const QPoint p = ToClient(x, y);
    int32_t col = -1;
    int32_t row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    // All four press fields start as the same hit cell. lastPressRow_ is what Get_HitRow reports.
    lastPressMouseCol_ = col;
    lastPressMouseRow_ = row;
    lastPressCol_ = col;
    lastPressRow_ = row;
    const bool doubleClick = (shift & ShiftBit(fw::ssDouble)) != 0;
    // Every press takes the hint of a shortened cell away.
    HideCellHint();
    // Other buttons get only the base handling and then focus the data cell they hit. They leave
    // the selected rows and the range alone.
    if (button != fw::mbLeft) {
        Te3DrawGrid::DoMouseDown(button, shift, x, y);
        if (self && col >= GetFixedCols() && row >= GetFixedRows())
            FocusCell(col, row);
        return;
    }
    // A double click on a divider has fitted its column: its press goes no
    // further. Any other press of a double click is a press like the first.
    if (doubleClick && fitting_) {
        fitting_ = false;
        suppressUp_ = true;
        return;
    }
    // A divider is looked for only while column sizing is allowed; otherwise the press counts as a
    // cell press.
    lastPressDivider_ = HasOption(goColSizing) ? ColumnDividerAt(p.x(), p.y()) : -1;
    const bool shiftHeld = (shift & ShiftBit(fw::ssShift)) != 0;
    const bool ctrlHeld = (shift & ShiftBit(fw::ssCtrl)) != 0;
    const int32_t currentCol = GetCol();
    const int32_t currentRow = GetRow();
    // A shift press on another cell spans the range from that cell to the current one, in
    // normalised order. For example, pressed (1,5) with current (3,2) gives {1,2,3,5}. Any other
    // left press clears the range.
    if (rangeSelect_ && shiftHeld && (col != currentCol || row != currentRow) && col >= 0 && row >= 0)
        range_ = {std::min(col, currentCol), std::min(row, currentRow), std::max(col, currentCol),
                  std::max(row, currentRow)};
    else
        range_ = {-1, -1, -1, -1};
    suppressUp_ = false;
    if (rowSelect_ && row >= GetFixedRows() && lastPressDivider_ < 0) {
        if (shiftHeld) {
            // The pressed row through the current one, the pressed row first.
            SelectRowsBetween(row, currentRow);
        } else if (ctrlHeld) {
            // Ctrl on an empty list first adds the current row, so Ctrl-clicking a second row
            // lists two rows.
            if (selectedRows_.empty())
                selectedRows_.push_back(currentRow);
            const auto it = std::find(selectedRows_.begin(), selectedRows_.end(), row);
            if (it != selectedRows_.end()) {
                selectedRows_.erase(it);
                // When a Ctrl click removes all but one row, the list is dropped and that row
                // becomes current. suppressUp_ keeps the release from selecting or opening an
                // editor. The call skips the draw grid's own press handling, so the current cell
                // is not moved to the pressed row.
                if (selectedRows_.size() == 1) {
                    const int32_t remaining = selectedRows_.front();
                    selectedRows_.clear();
                    FocusCell(GetCol(), remaining);
                    suppressUp_ = true;
                    Invalidate();
                    fw::TWinControl::DoMouseDown(button, shift, x, y);
                    return;
                }
            } else {
                selectedRows_.push_back(row);
            }
        } else {
            // A plain press on a data row ends the multi-row selection.
            selectedRows_.clear();
        }
        Invalidate();
    }
    // The sort click: the title row only (without a title, row 0 is a data row).
    if (lastPressDivider_ < 0 && row == 0 && GetFixedRows() > 0 && dataList_.get() && col >= 0) {
        RunSort(col);
        if (!self)
            return;
    }
    // Only a press on a non-fixed cell, away from a divider, lets the release select rows, set the
    // range and open an editor.
    pressSelecting_ = col >= GetFixedCols() && row >= GetFixedRows() && lastPressDivider_ < 0;
    Te3DrawGrid::DoMouseDown(button, shift, x, y);
    // When the base grid reports the press dropped, the release does nothing with it and no left
    // button counts as held.
    if (self && PressDropped()) {
        pressSelecting_ = false;
        leftHeld_ = false;
    }
}

void Te3CustomDLDrawGrid::DoMouseUp(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    // The base DoMouseUp may change these, so the state of the gesture is read before calling it.
    const TGridState state = state_;
    const int32_t from = moveFrom_;
    const int32_t to = moveTo_;
    const int32_t sized = sizingCol_;
    if (button == fw::mbLeft) {
        leftHeld_ = false;
        dragPending_ = false;
    }
    const bool dropped = PressDropped();
    Te3DrawGrid::DoMouseUp(button, shift, x, y);
    if (!self || button != fw::mbLeft || dropped)
        return;
    if (suppressUp_) {
        suppressUp_ = false;
        pressSelecting_ = false;
        return;
    }
    const QPoint p = ToClient(x, y);
    int32_t col = -1;
    int32_t row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    if (state == gsSelecting && pressSelecting_) {
        pressSelecting_ = false;
        const int32_t currentRow = GetRow();
        const int32_t currentCol = GetCol();
        // Ctrl is left out because the Ctrl press has already toggled the row.
        if (rowSelect_ && row >= GetFixedRows() && row != currentRow && !(shift & ShiftBit(fw::ssCtrl)))
            SelectRowsBetween(row, currentRow);
        if (rangeSelect_ && col >= 0 && row >= 0 && (col != currentCol || row != currentRow))
            range_ = {std::min(col, currentCol), std::min(row, currentRow), std::max(col, currentCol),
                      std::max(row, currentRow)};
        const bool dataCell = col >= 0 && (titleVisible_ ? row > 0 : row >= 0);
        // The editor row is the grid row minus one. With force false, the first release on a row
        // only records it and a second release on the same row opens the editor. For example, from
        // -1, releasing on grid row 3 stores 2, and the next release there shows it.
        if (dataCell)
            ShowCellEditor(col, row - 1, false);
        return;
    }
    if (state == gsColMoving) {
        (void)from;
        (void)to;
        return;
    }
    // A sized column is rescaled and reported only when the sizing was not a divider double click.
    if (state == gsColSizing && !fitting_) {
        if (scaleCol_)
            ScaleColumnsAfterSizing(sized);
        if (self && OnChangeColSize)
            OnChangeColSize(this);
    }
}

void Te3CustomDLDrawGrid::ColumnMoved(int32_t from, int32_t to)
{
    // The data column moves with its display position.
    const int32_t count = GetColCount();
    // The order list grows as an identity mapping. For example, four columns give 0,1,2,3, and
    // moving from 0 to 2 then gives 1,2,0,3.
    if (static_cast<int32_t>(colOrder_.size()) < count)
        for (int32_t c = static_cast<int32_t>(colOrder_.size()); c < count; ++c)
            colOrder_.push_back(c);
    const int32_t dataCol = colOrder_[static_cast<size_t>(from)];
    colOrder_.erase(colOrder_.begin() + from);
    colOrder_.insert(colOrder_.begin() + to, dataCol);
    Te3DrawGrid::ColumnMoved(from, to);
}

void Te3CustomDLDrawGrid::DoMouseMove(fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    if (dragPending_) {
        // Releasing the left button cancels a pending drag. Moving it DragThreshold or more
        // (Manhattan distance) starts the drag, and the base move handling is skipped.
        if (!(shift & ShiftBit(fw::ssLeft))) {
            dragPending_ = false;
        } else if ((QPoint(x, y) - dragOrigin_).manhattanLength() >= fw::DragThreshold) {
            StartDrag();
            return;
        }
    } else if (!fw::DragSession::Active()) {
        dragOrigin_ = QPoint(x, y);
    }
    Te3DrawGrid::DoMouseMove(shift, x, y);
    // Hints follow the pointer only in the normal state, not while sizing, moving or selecting.
    if (!self || state_ != gsNormal)
        return;
    const QPoint p = ToClient(x, y);
    int32_t col = -1;
    int32_t row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    ShowCellHint(col, row);
}

void Te3CustomDLDrawGrid::SelectRowsBetween(int32_t from, int32_t to)
{
    selectedRows_.clear();
    // Rows run from 'from' to 'to' inclusive, in that order. For example, 5 to 2 gives 5,4,3,2 and
    // sets keyDirection_ to 1.
    const int32_t step = to >= from ? 1 : -1;
    for (int32_t r = from; r != to; r += step)
        selectedRows_.push_back(r);
    selectedRows_.push_back(to);
    // Shift and an arrow go on the way the pointer went from the current row.
    if (from != to)
        keyDirection_ = from > to ? 1 : 0;
}

void Te3CustomDLDrawGrid::AddRow(int32_t gridRow)
{
    // Duplicates are skipped, so repeated shift keys never list a row twice.
    if (!RowListed(gridRow))
        selectedRows_.push_back(gridRow);
}

void Te3CustomDLDrawGrid::DoKeyDown(uint16_t& key, fw::TShiftState shift)
{
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    const uint16_t pressed = key;
    // The base handles the key first; a key it zeroed counts as used.
    Te3DrawGrid::DoKeyDown(key, shift);
    if (!self || key == 0)
        return;
    const bool shiftHeld = (shift & ShiftBit(fw::ssShift)) != 0;
    if (!shiftHeld) {
        switch (pressed) {
        case vkHome:
        case vkEnd:
        case vkLeft:
        case vkUp:
        case vkRight:
        case vkDown:
            if (!selectedRows_.empty()) {
                selectedRows_.clear();
                Invalidate();
            }
            break;
        // Return asks for the editor on the current row with force false, so it opens only when
        // that row is already recorded as the editor row.
        case vkReturn: ShowCellEditor(GetCol(), GetRow() - 1, false); break;
        default: break;
        }
        return;
    }
    const int32_t row = GetRow();
    switch (pressed) {
    case vkHome:
    case vkEnd: selectedRows_.clear(); break;
    case vkLeft:
    case vkUp:
        // A change of direction restarts the list. An empty list gets the row just left and the
        // new current row, so moving up from 6 to 5 lists 6,5.
        if (keyDirection_ == 1)
            selectedRows_.clear();
        if (selectedRows_.empty()) {
            keyDirection_ = 0;
            if (row > 0) {
                AddRow(row + 1);
                AddRow(row);
            }
        } else {
            AddRow(row);
        }
        break;
    case vkRight:
    case vkDown:
        if (keyDirection_ == 0)
            selectedRows_.clear();
        if (selectedRows_.empty()) {
            keyDirection_ = 1;
            // This is the mirror of the upward case. Moving down from 4 to 5 lists 4,5.
            if (row < GetRowCount() + 1) {
                AddRow(row - 1);
                AddRow(row);
            }
        } else {
            AddRow(row);
        }
        break;
    default: return;
    }
    Invalidate();
    // Click reports the changed selection like a mouse click.
    Click();
}

// --- cell editor --------------------------------------------------------------------

void Te3CustomDLDrawGrid::ShowCellEditor(int32_t col, int32_t row, bool force)
{
    // No editor opens without a parent, with an empty data list, or for a column index outside the
    // collection.
    if (!Parent() || DataListEmpty() || col < 0 || col >= columns_->GetCount())
        return;
    TDLColumn* column = columns_->Find(col);
    if (!column || column->GetReadOnly())
        return;
    // Setting the class name again creates the editor when the column has none.
    if (!column->GetEditor())
        column->SetClassEditor(column->GetClassEditor());
    fw::TWinControl* editor = column->GetEditor();
    if (!editor || (!force && row != editorRow_)) {
        editorRow_ = row;
        return;
    }
    editorRow_ = row;
    editorCol_ = col;
    // Editor row r lies in grid row r + 1; a null rectangle means the cell is not on screen.
    const QRect cell = Physical(CellRect(col, row + 1));
    if (cell.isNull())
        return;
    const QPoint origin = Viewport()->mapTo(ScrollArea(), QPoint(0, 0));
    editor->SetVisible(true);
    // The editor sits in the grid's parent, so its position adds the grid's offset and the
    // viewport's offset within the scroll area to the cell's corner.
    editor->SetParent(Parent());
    editor->SetBounds(GetLeft() + origin.x() + cell.left(), GetTop() + origin.y() + cell.top(), cell.width() + 2,
                      cell.height() + 4);
    if (QWidget* w = editor->Widget()) {
        w->raise();
        // Focus is given only once the editor's widget is actually shown.
        if (w->isVisible())
            w->setFocus(Qt::OtherFocusReason);
    }
}

void Te3CustomDLDrawGrid::HookEditor(TDLColumn*, fw::TWinControl* editor)
{
    // Each editor waits hidden inside the grid until ShowCellEditor moves it over a cell. Its
    // enter, exit and key events are routed to the grid.
    editor->SetParent(this);
    editor->SetVisible(false);
    editor->OnEnter = [this](fw::TObject* sender) { EditorEntered(static_cast<fw::TWinControl*>(sender)); };
    editor->OnExit = [this](fw::TObject* sender) { EditorLeft(static_cast<fw::TWinControl*>(sender)); };
    editor->OnKeyDown = [this](fw::TObject* sender, uint16_t& key, fw::TShiftState) {
        EditorKey(static_cast<fw::TWinControl*>(sender), key);
    };
}

void Te3CustomDLDrawGrid::EditorEntered(fw::TWinControl*)
{
    if (!OnBeginEditorClick)
        return;
    const TDGEditorClick handler = OnBeginEditorClick;
    // The reported row is the editor row with a title and one more without. For example, editor
    // row 2 reports 2 or 3.
    handler(this, editorCol_, titleVisible_ ? editorRow_ : editorRow_ + 1, std::string());
}

void Te3CustomDLDrawGrid::EditorKey(fw::TWinControl*, uint16_t& key)
{
    // Return gives focus back to the grid, which makes the editor's exit report the value.
    if (key == vkReturn && GetEnabled() && GetVisible())
        SetFocus();
}

void Te3CustomDLDrawGrid::EditorLeft(fw::TWinControl* editor)
{
    if (!editor)
        return;
    std::string value;
    // The value is taken by editor class: the published _Date of date edits, the Code of code
    // combos, StrFloat for float edits, and the text otherwise.
    if (dynamic_cast<TCustomLangDateEdit*>(editor))
        value = ReadPublishedString(*editor, "_Date");
    else if (dynamic_cast<Te3CComboBox*>(editor))
        value = ReadPublishedString(*editor, "Code");
    else if (dynamic_cast<Te3ComboBox*>(editor) || dynamic_cast<Te3RegNoEdit*>(editor))
        value = editor->GetText();
    else if (auto* edit = dynamic_cast<TAlignEdit*>(editor))
        value = edit->GetEditType() == etFloat ? ReadPublishedString(*editor, "StrFloat") : editor->GetText();
    else
        value = editor->GetText();
    // Hiding the editor can move focus and run other handlers, so the grid is checked before the
    // end is reported.
    fw::Guard<Te3CustomDLDrawGrid> self(this);
    editor->SetVisible(false);
    if (!self || !OnEndEditorClick)
        return;
    // A copy of the handler is called, so the handler may replace OnEndEditorClick while it runs.
    const TDGEditorClick handler = OnEndEditorClick;
    handler(this, editorCol_, titleVisible_ ? editorRow_ : editorRow_ + 1, value);
}

} // namespace e3
