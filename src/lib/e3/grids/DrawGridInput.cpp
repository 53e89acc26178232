// The draw grid's input: the cell editor, the mouse (selecting, sizing and
// moving rows and columns), the keys and the focus.
#include "e3/grids/DrawGrid.h"

#include "e3/grids/InplaceEdit.h"
#include "framework/ApplicationException.h"
#include "framework/InputBridge.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace e3 {

namespace {

constexpr uint16_t vkReturn = 0x0D, vkF2 = 0x71;
constexpr uint16_t vkTab = 0x09, vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23, vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26,
                   vkRight = 0x27, vkDown = 0x28;
constexpr fw::TShiftState ShiftBit(fw::TShiftStateBit b)
{
    return fw::TShiftState {1} << b;
}

} // namespace

// --- cell editor --------------------------------------------------------------------

bool Te3DrawGrid::EditorMode() const
{
    return editor_ && !editor_->isHidden();
}

void Te3DrawGrid::ShowEditor()
{
    // The guard is tested after every event handler below, and the method returns at once when it
    // reads false, so that nothing touches members after a handler has destroyed the grid.
    fw::Guard<Te3DrawGrid> self(this);
    // No editor opens without goEditing, in row-select mode or on a fixed cell: with one fixed
    // column and one fixed row, a current cell of (0, 3) returns here.
    if (!HasOption(goEditing) || HasOption(goRowSelect) || col_ < fixedCols_ || row_ < fixedRows_)
        return;
    bool allow = true;
    if (OnShowEditor) {
        OnShowEditor(this, col_, row_, allow);
        if (!self)
            return;
    }
    if (!allow)
        return;
    // Already open on the current cell: nothing changes, so the text typed so far stays in the
    // editor.
    if (EditorMode() && editCol_ == col_ && editRow_ == row_)
        return;
    // Open on another cell: that cell's text is stored first, through HideEditor(true), before the
    // text of the new cell is fetched.
    if (EditorMode())
        HideEditor(true);
    if (!self)
        return;
    // Defaults the handlers may change: a plain editor, left aligned, length limit 0 and empty
    // text.
    TEditStyle style = esSimple;
    TAlignment alignment = taLeftJustify;
    int32_t maxLength = 0;
    std::string text;
    if (OnGetEditStyle)
        OnGetEditStyle(this, col_, row_, style);
    if (self && OnGetEditAlign)
        OnGetEditAlign(this, col_, row_, alignment);
    if (self && OnGetEditLimit)
        OnGetEditLimit(this, maxLength);
    if (self && OnGetEditText)
        OnGetEditText(this, col_, row_, text);
    if (!self)
        return;
    // Created on the first call with the grid as its owner, then kept and only hidden and shown
    // for every later cell.
    if (!editor_)
        editor_ = new TRxInplaceEdit(this);
    // The edited cell is recorded apart from the current one, so that HideEditor stores the text
    // to this cell even after the current cell has moved.
    editCol_ = col_;
    editRow_ = row_;
    editor_->Take(style, alignment, maxLength, text);
    PlaceEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
}

void Te3DrawGrid::PlaceEditor()
{
    if (!editor_)
        return;
    const QRect cell = CellRect(editCol_, editRow_);
    // A cell scrolled out of view has an empty rectangle; the editor then goes far up and left of
    // the cell area at its present size instead of being hidden, so EditorMode stays true.
    if (cell.isEmpty()) {
        editor_->Place(QRect(-10000, -10000, editor_->width(), editor_->height()));
        return;
    }
    // Physical turns the laid-out cell into the rectangle on screen, so in a mirrored grid the
    // editor sits over the cell the user sees.
    editor_->Place(Physical(cell));
}

void Te3DrawGrid::HideEditor(bool store)
{
    if (!EditorMode())
        return;
    fw::Guard<Te3DrawGrid> self(this);
    editor_->CloseUp(false);
    // The focus is read before hiding, since hiding takes it from the editor; when the editor had
    // it, the grid takes it back so that keys keep reaching the grid.
    const bool hadFocus = editor_->hasFocus() || editor_->Line()->hasFocus();
    // Text and cell are captured and editCol_/editRow_ reset before OnSetEditText runs, so the
    // handler gets the edited cell and finds the editor already hidden.
    const std::string text = editor_->Text();
    const int32_t col = editCol_, row = editRow_;
    editor_->hide();
    editCol_ = editRow_ = -1;
    if (hadFocus)
        SetFocus();
    if (store && OnSetEditText)
        OnSetEditText(this, col, row, text);
    // The cell is repainted so that it shows the value just stored.
    if (self)
        InvalidateCell(col, row);
}

void Te3DrawGrid::CancelEdit()
{
    // With goAlwaysShowEditor, Escape does nothing: the editor stays open and keeps its text, and
    // OnCancelEdit is not raised.
    if (!EditorMode() || HasOption(goAlwaysShowEditor))
        return;
    HideEditor(false);
    if (OnCancelEdit)
        OnCancelEdit(this);
}

bool Te3DrawGrid::AcceptEditKey(char32_t& key)
{
    // Without OnAcceptEditKey every key is accepted; a handler may also change the key through its
    // reference.
    return OnAcceptEditKey ? OnAcceptEditKey(this, key) : true;
}

void Te3DrawGrid::EditChanged()
{
    // While the editor is always shown, OnEditChange is not raised.
    if (!HasOption(goAlwaysShowEditor) && OnEditChange)
        OnEditChange(this);
}

void Te3DrawGrid::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

void Te3DrawGrid::PickListItems(std::vector<std::string>& items)
{
    // Only while the editor is open, and always for the edited cell rather than the current one.
    if (OnGetPicklist && EditorMode())
        OnGetPicklist(this, editCol_, editRow_, items);
}

void Te3DrawGrid::EditorKey(uint16_t key, fw::TShiftState shift)
{
    fw::Guard<Te3DrawGrid> self(this);
    // In always-shown mode the editor never closes here: Enter only stores its text, and any other
    // key goes to DoKeyDown to move the current cell.
    if (AlwaysShowEditor()) {
        // The editor stays: Enter stores its text, a move takes it along.
        if (key == vkReturn) {
            if (OnSetEditText)
                OnSetEditText(this, editCol_, editRow_, editor_->Text());
            return;
        }
        uint16_t k = key;
        // A copy is passed because DoKeyDown takes the key by reference and its handlers may clear
        // it.
        DoKeyDown(k, shift);
        return;
    }
    // Otherwise the editor closes and stores its text; Enter ends there, so it only commits, while
    // arrows and Tab then move the current cell as keys on the grid would.
    HideEditor(true);
    if (!self || key == vkReturn)
        return;
    uint16_t k = key;
    DoKeyDown(k, shift);
}

// --- input --------------------------------------------------------------------------

bool Te3DrawGrid::SelectCell(int32_t col, int32_t row)
{
    bool can = true;
    if (OnSelectCell) {
        // The handler is copied before the call so that a handler that reassigns OnSelectCell does
        // not destroy the function while it runs.
        const fw::TSelectCellEvent handler = OnSelectCell;
        handler(this, col, row, can);
    }
    return can;
}

void Te3DrawGrid::SetFocus()
{
    // The focus goes to the scroll area; Focused accepts either the area or its viewport as
    // holding it.
    area_->setFocus(Qt::OtherFocusReason);
}

bool Te3DrawGrid::Focused() const
{
    return area_->hasFocus() || area_->viewport()->hasFocus();
}

bool Te3DrawGrid::HoldsWindowFocus() const
{
    // A grid whose window is not on screen cannot take the focus: its press
    // is handled without it.
    if (!area_->isVisible())
        return true;
    // The window's focused widget, not the application's, is compared, so a grid in an inactive
    // window can still report that it holds its window's focus.
    const QWidget* focus = area_->window()->focusWidget();
    return focus == area_ || focus == area_->viewport();
}

void Te3DrawGrid::MoveColumn(int32_t from, int32_t to)
{
    if (from < 0 || from >= colCount_ || to < 0 || to >= colCount_ || from == to)
        return;
    // The width travels with the column: erasing and inserting shifts the columns in between by
    // one. For example, widths [10, 20, 30, 40] moved from 1 to 3 become [10, 30, 40, 20].
    const int32_t width = colWidths_[static_cast<size_t>(from)];
    colWidths_.erase(colWidths_.begin() + from);
    colWidths_.insert(colWidths_.begin() + to, width);
    ColumnMoved(from, to);
    Invalidate();
}

void Te3DrawGrid::ColumnMoved(int32_t from, int32_t to)
{
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

void Te3DrawGrid::MoveRow(int32_t from, int32_t to)
{
    if (from < 0 || from >= rowCount_ || to < 0 || to >= rowCount_ || from == to)
        return;
    // Only rows of their own height are stored: the rows between the two
    // places shift by one, the moved one lands on its target.
    std::unordered_map<int32_t, int32_t> moved;
    moved.reserve(rowHeights_.size());
    // With heights {2: 30, 4: 50}, moving row 2 to 5 gives {5: 30, 3: 50}: row 2 lands on 5 and
    // row 4 shifts up to 3.
    for (const auto& [row, height] : rowHeights_) {
        int32_t at = row;
        if (row == from)
            at = to;
        else if (from < to && row > from && row <= to)
            at = row - 1;
        else if (from > to && row >= to && row < from)
            at = row + 1;
        moved.emplace(at, height);
    }
    // The new map is built apart and swapped in, because renumbering keys in place could overwrite
    // a row not yet moved.
    rowHeights_.swap(moved);
    RowMoved(from, to);
    Invalidate();
}

void Te3DrawGrid::RowMoved(int32_t from, int32_t to)
{
    if (OnRowMoved)
        OnRowMoved(this, from, to);
}

void Te3DrawGrid::DoMouseDown(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<Te3DrawGrid> self(this);
    pressDropped_ = false;
    // Worked out before HideEditor changes EditorMode: it is true only for a press on the current
    // cell while the editor was closed, which lets the release open the editor.
    const bool wasCurrent = [&] {
        const QPoint p = ToClient(x, y);
        int32_t c = -1, r = -1;
        MouseToCell(p.x(), p.y(), c, r);
        return c == col_ && r == row_ && !EditorMode();
    }();
    // Every press first takes the editor away.
    HideEditor(true);
    if (!self)
        return;
    if (!Focused() && GetEnabled() && GetVisible()) {
        // pressing_ tells DoEnter not to show an always-shown editor yet, because the release
        // shows it on the cell that the press makes current.
        pressing_ = true;
        SetFocus();
        if (!self)
            return;
        pressing_ = false;
        // The control that lost the focus (or the engine, answering its
        // exit) may have put it elsewhere: then the press goes no further.
        if (!HoldsWindowFocus()) {
            // The implicit grab is released and the press marked dropped, so that DoMouseUp and
            // DoClick drop its release and click as well.
            area_->viewport()->releaseMouse();
            pressDropped_ = true;
            return;
        }
    }
    const QPoint p = ToClient(x, y);
    int32_t col = -1;
    int32_t row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    // A single left press on a data cell that was already current, with goEditing, opens the
    // editor on release.
    editOnRelease_ = button == fw::mbLeft && wasCurrent && !(shift & ShiftBit(fw::ssDouble)) && HasOption(goEditing) &&
        col >= fixedCols_ && row >= fixedRows_;
    const bool fixedCell = col >= 0 && row >= 0 && (col < fixedCols_ || row < fixedRows_);
    const bool moving = HasOption(goColMoving) || HasOption(goRowMoving);
    // With fixed buttons the left button presses them; the right one drags
    // fixed cells to move their rows or columns.
    const bool rightDrag = button == fw::mbRight && fixedButtons_ && moving && fixedCell;
    if (rightDrag)
        button = fw::mbLeft;
    if (button == fw::mbLeft) {
        // The second press of a double click does no selecting or sizing, except on fixed buttons,
        // which take every press.
        if ((shift & ShiftBit(fw::ssDouble)) && !(fixedButtons_ && fixedCell)) {
            // The double click itself has run; its second press goes no further.
            fw::TWinControl::DoMouseDown(button, shift, x, y);
            return;
        }
        if (fixedButtons_ && fixedCell && !rightDrag) {
            bool enabled = true;
            if (OnCheckButton)
                OnCheckButton(this, col, row, enabled);
            if (!self)
                return;
            // A button refused by OnCheckButton only beeps: it is not pressed and no click
            // follows.
            if (!enabled) {
                QApplication::beep();
                return;
            }
            // The mouse is grabbed so that the release arrives even when it happens outside the
            // grid; DoMouseUp releases it.
            button_ = {col, row, true, true};
            area_->viewport()->grabMouse();
            InvalidateCell(col, row);
            fw::TWinControl::DoMouseDown(button, shift, x, y);
            return;
        }
        // A column divider wins over a row divider; a press on neither starts moving or selecting,
        // depending on where it falls.
        const int32_t divider = HasOption(goColSizing) ? ColumnDividerAt(p.x(), p.y()) : -1;
        const int32_t rowDivider = divider < 0 && HasOption(goRowSizing) ? RowDividerAt(p.x(), p.y()) : -1;
        if (divider >= 0) {
            state_ = gsColSizing;
            sizingCol_ = divider;
            sizingStart_ = p.x();
            // The start width is saved so that DoMouseMove sets start plus distance dragged: a
            // width of 64 pressed at x 100 and dragged to x 130 becomes 94.
            sizingStartExtent_ = ColWidths(divider);
        } else if (rowDivider >= 0) {
            state_ = gsRowSizing;
            sizingRow_ = rowDivider;
            sizingStart_ = p.y();
            sizingStartExtent_ = RowHeights(rowDivider);
        } else if (HasOption(goColMoving) && row >= 0 && row < fixedRows_ && col >= fixedCols_) {
            state_ = gsColMoving;
            moveFrom_ = col;
            moveTo_ = col;
        } else if (HasOption(goRowMoving) && col >= 0 && col < fixedCols_ && row >= fixedRows_) {
            state_ = gsRowMoving;
            moveFrom_ = row;
            moveTo_ = row;
        } else if (col >= fixedCols_ && row >= fixedRows_) {
            state_ = gsSelecting;
            // Shift with goRangeSelect keeps the anchor and extends the selection; any other press
            // moves the anchor too.
            const bool extend = HasOption(goRangeSelect) && (shift & ShiftBit(fw::ssShift));
            FocusCell(col, row, !extend);
            if (!self)
                return;
        }
    }
    fw::TWinControl::DoMouseDown(button, shift, x, y);
}

void Te3DrawGrid::DoMouseMove(fw::TShiftState shift, int32_t x, int32_t y)
{
    const QPoint p = ToClient(x, y);
    int32_t col = -1;
    int32_t row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    if (button_.tracking) {
        // A tracked button shows as pressed only while the pointer is over its own cell, and it is
        // repainted only when that changes.
        const bool on = col == button_.col && row == button_.row;
        if (on != button_.pressed) {
            button_.pressed = on;
            InvalidateCell(button_.col, button_.row);
        }
    }
    switch (state_) {
    // A drag to the left past the column's start makes a negative width, which SetColWidths takes
    // as 0.
    case gsColSizing: SetColWidths(sizingCol_, sizingStartExtent_ + p.x() - sizingStart_); break;
    case gsRowSizing: SetRowHeights(sizingRow_, sizingStartExtent_ + p.y() - sizingStart_); break;
    case gsColMoving:
        // The target only follows the pointer over non-fixed columns; elsewhere it keeps the last
        // column reached.
        if (col >= fixedCols_)
            moveTo_ = col;
        break;
    case gsRowMoving:
        if (row >= fixedRows_)
            moveTo_ = row;
        break;
    case gsSelecting:
        if (HasOption(goRangeSelect) && col >= fixedCols_ && row >= fixedRows_)
            FocusCell(col, row, false);
        break;
    default:
        // With no press under way, the cursor shows whether a press here would start sizing.
        if (HasOption(goColSizing) && ColumnDividerAt(p.x(), p.y()) >= 0)
            area_->viewport()->setCursor(Qt::SplitHCursor);
        else if (HasOption(goRowSizing) && RowDividerAt(p.x(), p.y()) >= 0)
            area_->viewport()->setCursor(Qt::SplitVCursor);
        else
            area_->viewport()->unsetCursor();
        break;
    }
    fw::TWinControl::DoMouseMove(shift, x, y);
}

void Te3DrawGrid::DoClick()
{
    // The click of a dropped press is dropped with it.
    if (!pressDropped_)
        fw::TWinControl::DoClick();
}

void Te3DrawGrid::DoMouseUp(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    fw::Guard<Te3DrawGrid> self(this);
    // The release of a dropped press is dropped with it.
    if (pressDropped_) {
        pressDropped_ = false;
        return;
    }
    // The state is read and reset before any handler runs, so handlers see gsNormal.
    const TGridState state = state_;
    state_ = gsNormal;
    if (button_.tracking) {
        area_->viewport()->releaseMouse();
        const QPoint p = ToClient(x, y);
        int32_t col = -1;
        int32_t row = -1;
        MouseToCell(p.x(), p.y(), col, row);
        const PressedButton pressed = button_;
        button_ = {};
        InvalidateCell(pressed.col, pressed.row);
        // The click fires only when the release falls on the same fixed cell, inside the cell
        // area.
        if (col == pressed.col && row == pressed.row && area_->viewport()->rect().contains(p) && OnFixedCellClick) {
            OnFixedCellClick(this, col, row);
            if (!self)
                return;
        }
    } else if (state == gsColSizing) {
        if (OnColumnSized) {
            OnColumnSized(this);
            if (!self)
                return;
        }
    } else if (state == gsRowSizing) {
        if (OnRowSized) {
            OnRowSized(this);
            if (!self)
                return;
        }
    } else if (state == gsColMoving) {
        // A move with no target or back onto its start does nothing.
        if (moveTo_ >= 0 && moveTo_ != moveFrom_)
            MoveColumn(moveFrom_, moveTo_);
        if (!self)
            return;
    } else if (state == gsRowMoving) {
        if (moveTo_ >= 0 && moveTo_ != moveFrom_)
            MoveRow(moveFrom_, moveTo_);
        if (!self)
            return;
    } else if (state == gsSelecting && AlwaysShowEditor() && button == fw::mbLeft) {
        // The press took the editor away; it comes back on the cell now current.
        editOnRelease_ = false;
        ShowEditor();
        if (!self)
            return;
    } else if (state == gsSelecting && editOnRelease_ && button == fw::mbLeft) {
        // A click on the cell that was already current opens its editor.
        editOnRelease_ = false;
        const QPoint p = ToClient(x, y);
        int32_t col = -1;
        int32_t row = -1;
        MouseToCell(p.x(), p.y(), col, row);
        if (col == col_ && row == row_) {
            ShowEditor();
            if (!self)
                return;
        }
    }
    // Cleared on every path, so a flag set by one press never opens the editor on a later one.
    editOnRelease_ = false;
    // Whatever the press did (a fixed button, sizing, moving), an editor that
    // is always shown comes back on the cell now current.
    if (AlwaysShowEditor() && !EditorMode()) {
        ShowEditor();
        if (!self)
            return;
    }
    // The right button that moved a row or column is released as the left.
    if (button == fw::mbRight && (state == gsRowMoving || state == gsColMoving))
        button = fw::mbLeft;
    fw::TWinControl::DoMouseUp(button, shift, x, y);
}

void Te3DrawGrid::MoveCurrent(int32_t col, int32_t row, bool extend)
{
    // The anchor stays only when extending under goRangeSelect; otherwise it moves with the
    // current cell.
    FocusCell(col, row, !(extend && HasOption(goRangeSelect)));
}

void Te3DrawGrid::DoKeyDown(uint16_t& key, fw::TShiftState shift)
{
    fw::Guard<Te3DrawGrid> self(this);
    // The base handler runs first; setting the key to 0 there stops the grid's own handling.
    fw::TWinControl::DoKeyDown(key, shift);
    if (!self || key == 0)
        return;
    if (HasOption(goEditing) && (key == vkF2 || key == vkReturn) && !EditorMode()) {
        ShowEditor();
        return;
    }
    const bool extend = (shift & ShiftBit(fw::ssShift)) != 0;
    const bool ctrl = (shift & ShiftBit(fw::ssCtrl)) != 0;
    // At least 1, so Page Up and Page Down move the current cell even when no whole row fits.
    const int32_t page = std::max(1, GetVisibleRowCount());
    switch (key) {
    case vkUp: MoveCurrent(col_, row_ - 1, extend); break;
    case vkDown: MoveCurrent(col_, row_ + 1, extend); break;
    case vkLeft: MoveCurrent(HasOption(goRowSelect) ? col_ : col_ - 1, row_, extend); break;
    case vkRight: MoveCurrent(HasOption(goRowSelect) ? col_ : col_ + 1, row_, extend); break;
    case vkPrior: MoveCurrent(col_, row_ - page, extend); break;
    case vkNext: MoveCurrent(col_, row_ + page, extend); break;
    // Home goes to the first data column of the row, Ctrl+Home to the first data row of the
    // column; End and Ctrl+End go to the last column or row.
    case vkHome: MoveCurrent(ctrl ? col_ : fixedCols_, ctrl ? fixedRows_ : row_, extend); break;
    case vkEnd: MoveCurrent(ctrl ? col_ : colCount_ - 1, ctrl ? rowCount_ - 1 : row_, extend); break;
    case vkTab:
        if (!HasOption(goTabs))
            return;
        // Shift+Tab moves left and Tab moves right; neither ever extends the selection.
        MoveCurrent(extend ? col_ - 1 : col_ + 1, row_, false);
        break;
    default: return;
    }
}

void Te3DrawGrid::DoKeyPress(char32_t& key)
{
    fw::Guard<Te3DrawGrid> self(this);
    fw::TWinControl::DoKeyPress(key);
    // Control characters (below 32) and keys typed while the editor is open are left alone.
    if (!self || key < 32 || !HasOption(goEditing) || EditorMode())
        return;
    // A typed character starts editing with that character.
    if (!AcceptEditKey(key) || !self)
        return;
    ShowEditor();
    if (self && EditorMode()) {
        // The typed character replaces the fetched text: typing 'a' on a cell holding "xyz" opens
        // the editor showing "a".
        editor_->Line()->setText(QString::fromUcs4(&key, 1));
        EditChanged();
    }
}

bool Te3DrawGrid::DoMouseWheel(fw::TShiftState shift, int32_t wheelDelta, fw::TPoint mousePos)
{
    if (fw::TWinControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    const int32_t before = topRow_;
    // A delta of 120 moves the top row up by 3 and a negative delta scrolls down; the wheel counts
    // as handled only when the top row really changed.
    SetTopRow(topRow_ - wheelDelta / 40);
    return topRow_ != before;
}

void Te3DrawGrid::DoEnter()
{
    fw::Guard<Te3DrawGrid> self(this);
    fw::TWinControl::DoEnter();
    if (!self)
        return;
    if (OnChangeFocus)
        OnChangeFocus(this);
    if (!self)
        return;
    FocusChanged();
    Invalidate();
    // An editor that is always shown comes up as the grid takes the focus; a
    // press that focuses the grid shows it on the cell it makes current. An
    // editor left open when the focus went away takes it back, so that what
    // is typed goes on into the cell.
    if (EditorMode())
        editor_->setFocus(Qt::OtherFocusReason);
    else if (AlwaysShowEditor() && !pressing_)
        ShowEditor();
}

void Te3DrawGrid::DoExit()
{
    fw::Guard<Te3DrawGrid> self(this);
    fw::TWinControl::DoExit();
    if (!self)
        return;
    // OnChangeFocus is raised on leaving as on entering; the handler tells the two apart with
    // Focused.
    if (OnChangeFocus)
        OnChangeFocus(this);
    if (self) {
        FocusChanged();
        Invalidate();
    }
}

} // namespace e3
