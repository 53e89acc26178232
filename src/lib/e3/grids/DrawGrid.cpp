/*
 * Shows a scrollable grid of cells and leaves what each cell shows to an OnDrawCell handler. Fixed
 * columns on the left and fixed rows on top stay in place while the rest scroll from leftCol_ and
 * topRow_. Every layout setter clamps the current cell, the anchor and the top-left to the new
 * bounds, then calls UpdateScrollBars and Invalidate. All geometry is worked out in laid-out
 * coordinates by walking the fixed cells and then the scrolled ones from the top-left; Physical
 * and LaidOut mirror it for right-to-left. The View scroll area sends paints and scroll bar moves
 * back into the grid, and ScaleColumnWidths spreads a width over a set of columns.
 */
#include "e3/grids/DrawGrid.h"

#include "e3/grids/InplaceEdit.h"

#include "framework/ApplicationException.h"
#include "framework/InputBridge.h"
#include "framework/StandardProps.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace e3 {

// Registers the grid's option names under the type name TGridOption with the framework's type
// info.
const fw::TEnumType GridOptionType {"TGridOption",
                                    {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                                     "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
                                     "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"}};

// Each event type is registered by name together with the typeid of its handler type.
const fw::TEventType DrawCellEventType {"TDrawCellEvent", typeid(TDrawCellEvent)};
const fw::TEventType FixedCellClickEventType {"TFixedCellClickEvent", typeid(TFixedCellClickEvent)};
const fw::TEventType FixedCellCheckEventType {"TFixedCellCheckEvent", typeid(TFixedCellCheckEvent)};
const fw::TEventType AcceptKeyEventType {"TAcceptKeyEvent", typeid(TAcceptKeyEvent)};
const fw::TEventType EditLimitEventType {"TEditLimitEvent", typeid(TEditLimitEvent)};
const fw::TEventType EditShowEventType {"TEditShowEvent", typeid(TEditShowEvent)};
const fw::TEventType EditAlignEventType {"TEditAlignEvent", typeid(TEditAlignEvent)};
const fw::TEventType EditStyleEventType {"TEditStyleEvent", typeid(TEditStyleEvent)};
const fw::TEventType PicklistEventType {"TPicklistEvent", typeid(TPicklistEvent)};

namespace {

// How far from a divider the mouse may be and still size the column.
constexpr int32_t DividerZone = 2;
// The options a new grid has: fixed and data lines both ways, the focused
// cell drawn selected, columns sized by the user.
constexpr TGridOptions DefaultOptions = 175;

} // namespace

// Sets each visible, scaled column's width from its savedWidth, times the room left after the kept
// columns. The last such column, or the sized one when it is the last scalable column, takes
// whatever truncation leaves over. Returns that room. Example: clientWidth 300, three scalable
// columns saved at 100 each, vertical lines, keepCol -1: the room is 300 - 0 - 3 = 297 and the
// factor is 0.99. Columns 0 and 1 get 99 each, and column 2 gets 297 - 198 - 1 = 98.
int32_t ScaleColumnWidths(std::vector<TScaleColumn>& columns, int32_t clientWidth, bool verticalLines, int32_t keepCol)
{
    const int32_t count = static_cast<int32_t>(columns.size());
    // Columns that keep their width: fixed ones, the one just sized and (when
    // one was sized) those before the first scalable column.
    int32_t firstScalable = -1;
    // Finds the first visible column that may be scaled. The keeps rule below uses it only when a
    // column was just sized.
    for (int32_t i = 0; i < count; ++i)
        if (columns[i].visible && !columns[i].fixedWidth) {
            firstScalable = i;
            break;
        }
    auto keeps = [&](int32_t i) {
        const TScaleColumn& c = columns[i];
        if (c.fixedWidth || i == keepCol)
            return true;
        return keepCol >= 0 && i < firstScalable;
    };
    // fixedSum adds up the current widths of the kept columns, and savedSum the saved widths of
    // the scaled ones. last ends as the index of the last scaled column.
    int64_t fixedSum = 0;
    int64_t savedSum = 0;
    int32_t last = -1;
    // The column just sized still counts as the last scalable one: it then
    // takes what the others leave, its own width included.
    int32_t lastScalable = -1;
    for (int32_t i = 0; i < count; ++i) {
        TScaleColumn& c = columns[i];
        if (!c.visible) {
            // Invisible columns are zeroed and take part in neither sum.
            c.width = 0;
            continue;
        }
        if (!c.fixedWidth)
            lastScalable = i;
        if (keeps(i)) {
            fixedSum += c.width;
        } else {
            savedSum += std::max(0, c.savedWidth);
            last = i;
        }
    }
    const bool sizedIsLast = keepCol >= 0 && lastScalable == keepCol;
    // The room the scaled columns share: the client width less the kept columns. With vertical
    // lines, one pixel per column is taken off as well, invisible columns included.
    int64_t available = int64_t {clientWidth} - fixedSum;
    if (verticalLines)
        available -= count;
    // With no scalable column nothing is scaled: no column is widened to take
    // the rest, an invisible one least of all.
    if (last < 0 && !sizedIsLast)
        return static_cast<int32_t>(std::clamp<int64_t>(available, INT32_MIN, INT32_MAX));
    // A zero savedSum is divided as 1, so no division by zero takes place.
    const double factor = static_cast<double>(available) / static_cast<double>(savedSum == 0 ? 1 : savedSum);
    int64_t used = 0;
    // When the sized column is last, the loop runs over every column. keeps still skips the sized
    // one.
    const int32_t scaledTo = sizedIsLast ? count : last;
    for (int32_t i = 0; i < scaledTo; ++i) {
        TScaleColumn& c = columns[i];
        if (!c.visible || keeps(i))
            continue;
        // Negative saved widths count as zero. Truncation makes the sum fall short, and the last
        // column takes up the shortfall.
        const double w = std::max(0, c.savedWidth) * factor;
        c.width = static_cast<int32_t>(std::clamp<double>(std::trunc(w), 0, INT32_MAX));
        used += c.width;
    }
    if (sizedIsLast) {
        TScaleColumn& sized = columns[keepCol];
        // The sized column's own width was counted in fixedSum, so it is added back. It then gets
        // the room the scaled columns left, plus one pixel.
        sized.width = static_cast<int32_t>(std::clamp<int64_t>(available + sized.width - used + 1, 0, INT32_MAX));
        return static_cast<int32_t>(std::clamp<int64_t>(available, INT32_MIN, INT32_MAX));
    }
    // Without a sized column, one pixel less goes to the last column.
    const int64_t rest = keepCol >= 0 ? available - used : available - used - 1;
    columns[last].width = static_cast<int32_t>(std::clamp<int64_t>(rest, 0, INT32_MAX));
    return static_cast<int32_t>(std::clamp<int64_t>(available, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------------------

// The scroll area: hands paints, scroll bar moves and focus to the grid.
class Te3DrawGrid::View : public OwnedWidget<QAbstractScrollArea, Te3DrawGrid> {
public:
    // Sets up focus, mouse and scroll bar wiring. The wiring is active only while owner_ is set.
    explicit View(Te3DrawGrid* grid) : OwnedWidget(grid)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Mouse moves reach the viewport even with no button pressed.
        viewport()->setMouseTracking(true);
        // Paint fills the whole client area itself, so Qt's background fill is not needed.
        viewport()->setAutoFillBackground(false);
        // A scroll by the user tells the engine (OnTopLeftChanged) from the
        // event loop.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            // The bar's value counts scrolled rows, so the fixed rows are added back.
            // updatingBars_ drops the valueChanged signals that UpdateScrollBars causes with its
            // own setValue.
            if (owner_ && !owner_->updatingBars_)
                fw::RunFromEventLoop([&] { owner_->SetTopRow(owner_->fixedRows_ + value); });
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (owner_ && !owner_->updatingBars_)
                fw::RunFromEventLoop([&] { owner_->SetLeftCol(owner_->fixedCols_ + value); });
        });
    }

protected:
    // Paints through the grid. When mirrored, the transform maps x to ClientWidth - x, so Paint
    // works in laid-out coordinates. canvas_ is set only for the length of Paint, so DrawStr and
    // DrawPicture draw only while painting.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Paint && owner_) {
            QPainter painter(viewport());
            if (owner_->Mirrored())
                painter.setTransform(QTransform(-1, 0, 0, 1, owner_->ClientWidth(), 0));
            owner_->canvas_ = &painter;
            owner_->Paint(painter);
            owner_->canvas_ = nullptr;
            return true;
        }
        // Clears the viewport's cursor when the mouse leaves.
        if (event->type() == QEvent::Leave && owner_)
            viewport()->unsetCursor();
        return QAbstractScrollArea::viewportEvent(event);
    }
    // Does nothing: the grid repaints from topRow_ and leftCol_ rather than shifting the
    // viewport's pixels.
    void scrollContentsBy(int, int) override {}
    // The grid moves its current cell by these keys and scrolls only as far
    // as that cell needs: the scroll area must not scroll by them as well.
    void keyPressEvent(QKeyEvent* event) override
    {
        // An accepted key stays here. Any other key is ignored, so it goes on to the parent.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: event->accept(); break;
        default: event->ignore(); break;
        }
    }
};

// Built once, on first call, with TWinControl's class info as its parent.
const fw::TClassInfo& Te3DrawGrid::StaticClass()
{
    static const fw::TClassInfo info {"Te3DrawGrid", &fw::TWinControl::StaticClass(), {}};
    return info;
}

// area_ is built in the initializer list, so it exists before the body's calls that use it.
Te3DrawGrid::Te3DrawGrid(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &DrawGridLanguageClass}, EnabledRule::plain)
    , area_(new View(this))
{
    // The window is known before the framework asks for a repaint.
    OwnWidget(static_cast<View*>(area_));
    // Input on the viewport is passed to this control through the framework's input bridge.
    fw::InstallInputBridge(this, area_->viewport());
    // colWidths_ always holds one entry per column; the setters keep that size in step with
    // colCount_.
    colWidths_.assign(static_cast<size_t>(colCount_), defaultColWidth_);
    options_ = DefaultOptions;
    SetTabStop(true);
    SetColor(fw::clWindow);
    // area_ is already set here, so this SetBounds also runs Resized.
    SetBounds(0, 0, 320, 120);
}

Te3DrawGrid::~Te3DrawGrid()
{
    // Clearing OnChangeFocus keeps its handler from running while the grid is torn down.
    OnChangeFocus = nullptr;
    if (editor_) {
        // The editor is disowned before it is deleted.
        editor_->Disown();
        delete editor_;
        editor_ = nullptr;
    }
}

QWidget* Te3DrawGrid::Viewport() const
{
    return area_->viewport();
}

// The width minus both frame sides, and minus the vertical bar when vBarShown_ says it is shown.
// Example: width 320, frame 2, bar 16 gives 300. It reads the flag rather than Qt's state, so it
// is correct while UpdateScrollBars is still deciding.
int32_t Te3DrawGrid::ClientWidth() const
{
    const int frame = area_->frameWidth();
    const bool bar = vBarShown_;
    const int extent = bar ? area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return std::max(0, GetWidth() - 2 * frame - extent);
}

int32_t Te3DrawGrid::ClientHeight() const
{
    const int frame = area_->frameWidth();
    const bool bar = hBarShown_;
    const int extent = bar ? area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return std::max(0, GetHeight() - 2 * frame - extent);
}

// Keeps the frame and the bar around the requested inner height. Negative values count as 0.
void Te3DrawGrid::SetClientHeight(int32_t value)
{
    SetHeight(GetHeight() - ClientHeight() + std::max(0, value));
}

// --- layout -------------------------------------------------------------------

void Te3DrawGrid::SetColCount(int32_t value)
{
    // At least one column. fixedCols_ is cut so that one scrolled column always remains.
    value = std::max(value, 1);
    if (value == colCount_)
        return;
    colCount_ = value;
    // Existing widths stay; new columns get the default width.
    colWidths_.resize(static_cast<size_t>(value), defaultColWidth_);
    fixedCols_ = std::min(fixedCols_, colCount_ - 1);
    col_ = std::clamp(col_, fixedCols_, colCount_ - 1);
    anchorCol_ = std::clamp(anchorCol_, fixedCols_, colCount_ - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, colCount_ - 1);
    ColWidthsChanged();
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetRowCount(int32_t value)
{
    value = std::max(value, 1);
    if (value == rowCount_)
        return;
    // Custom heights for rows that no longer exist are dropped from the sparse map.
    if (value < rowCount_)
        std::erase_if(rowHeights_, [value](const auto& entry) { return entry.first >= value; });
    rowCount_ = value;
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    row_ = std::clamp(row_, fixedRows_, rowCount_ - 1);
    anchorRow_ = std::clamp(anchorRow_, fixedRows_, rowCount_ - 1);
    // MaxTopRow already sees the new row count here.
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetFixedCols(int32_t value)
{
    // At most rowCount_ - 1 or colCount_ - 1 fixed, so one scrolled line remains.
    value = std::clamp(value, 0, colCount_ - 1);
    // The grid starts over at its first scrolled column.
    fixedCols_ = value;
    col_ = value;
    anchorCol_ = value;
    leftCol_ = value;
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetFixedRows(int32_t value)
{
    value = std::clamp(value, 0, rowCount_ - 1);
    // The grid starts over at its first scrolled row.
    fixedRows_ = value;
    row_ = value;
    anchorRow_ = value;
    topRow_ = value;
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetDefaultColWidth(int32_t value)
{
    // Overwrites every column's width, custom ones included.
    defaultColWidth_ = std::max(0, value);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    ColWidthsChanged();
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetDefaultRowHeight(int32_t value)
{
    // At least 1. Clearing the map puts every row back on the default height.
    defaultRowHeight_ = std::max(1, value);
    rowHeights_.clear();
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetGridLineWidth(int32_t value)
{
    gridLineWidth_ = std::max(0, value);
    UpdateScrollBars();
    Invalidate();
}

int32_t Te3DrawGrid::ColWidths(int32_t col) const
{
    // Out-of-range columns report the default width instead of failing.
    if (col < 0 || col >= colCount_)
        return defaultColWidth_;
    return colWidths_[static_cast<size_t>(col)];
}

void Te3DrawGrid::SetColWidths(int32_t col, int32_t width)
{
    if (col < 0 || col >= colCount_)
        return;
    width = std::max(0, width);
    if (colWidths_[static_cast<size_t>(col)] == width)
        return;
    colWidths_[static_cast<size_t>(col)] = width;
    ColWidthsChanged();
    UpdateScrollBars();
    Invalidate();
}

int32_t Te3DrawGrid::RowHeights(int32_t row) const
{
    // Rows with no map entry, including rows past the end, have the default height.
    const auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? defaultRowHeight_ : it->second;
}

void Te3DrawGrid::SetRowHeights(int32_t row, int32_t height)
{
    if (row < 0 || row >= rowCount_)
        return;
    height = std::max(0, height);
    if (RowHeights(row) == height)
        return;
    // A height equal to the default is removed, so the map holds only rows that differ.
    if (height == defaultRowHeight_)
        rowHeights_.erase(row);
    else
        rowHeights_[row] = height;
    UpdateScrollBars();
    Invalidate();
}

void Te3DrawGrid::SetOptions(TGridOptions value)
{
    // The editor is shown only when always-show has just been switched on, and only if the grid
    // has focus and no editor is open.
    const bool wasAlwaysShown = AlwaysShowEditor();
    options_ = value;
    UpdateScrollBars();
    Invalidate();
    if (!wasAlwaysShown && AlwaysShowEditor() && !EditorMode() && Focused())
        ShowEditor();
}

void Te3DrawGrid::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    UpdateScrollBars();
    Resized();
}

void Te3DrawGrid::SetFixedColor(fw::TColor value)
{
    fixedColor_ = value;
    Invalidate();
}

void Te3DrawGrid::SetFixedButtons(bool value)
{
    fixedButtons_ = value;
    Invalidate();
}

// --- current cell and scrolling ---------------------------------------------------

void Te3DrawGrid::SetCol(int32_t value)
{
    FocusCell(value, row_);
}

void Te3DrawGrid::SetRow(int32_t value)
{
    FocusCell(col_, value);
}

void Te3DrawGrid::FocusCell(int32_t col, int32_t row, bool moveAnchor)
{
    // Clamping keeps the current cell out of the fixed area. SelectCell is asked only when the
    // cell really changes, and a false answer leaves everything as it was.
    col = std::clamp(col, fixedCols_, colCount_ - 1);
    row = std::clamp(row, fixedRows_, rowCount_ - 1);
    if ((col != col_ || row != row_) && !SelectCell(col, row))
        return;
    const int32_t oldRow = row_;
    col_ = col;
    row_ = row;
    // With moveAnchor false, the anchor stays put, so a range selection grows or shrinks from it.
    if (moveAnchor) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    ScrollInView(col, row);
    (void)oldRow;
    Invalidate();
    // An editor that is always shown goes along to the new cell.
    if (AlwaysShowEditor() && EditorMode() && (editCol_ != col_ || editRow_ != row_))
        ShowEditor();
}

bool Te3DrawGrid::AlwaysShowEditor() const
{
    return HasOption(goEditing) && HasOption(goAlwaysShowEditor);
}

void Te3DrawGrid::ScrollInView(int32_t col, int32_t row)
{
    if (row >= fixedRows_) {
        if (row < topRow_) {
            SetTopRow(row);
        } else {
            // Move the top down until the row shows wholly (or is the top).
            const int32_t room = ClientHeight() - FixedHeight();
            const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
            int32_t top = row;
            int32_t used = RowHeights(row) + lineH;
            while (top > topRow_ && top > fixedRows_ && used + RowHeights(top - 1) + lineH <= room) {
                --top;
                used += RowHeights(top) + lineH;
            }
            if (top > topRow_)
                SetTopRow(top);
        }
    }
    // Columns follow the same rule, with widths and vertical lines.
    if (col >= fixedCols_) {
        if (col < leftCol_) {
            SetLeftCol(col);
        } else {
            const int32_t room = ClientWidth() - FixedWidth();
            const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
            int32_t left = col;
            int32_t used = ColWidths(col) + lineW;
            while (left > leftCol_ && left > fixedCols_ && used + ColWidths(left - 1) + lineW <= room) {
                --left;
                used += ColWidths(left) + lineW;
            }
            if (left > leftCol_)
                SetLeftCol(left);
        }
    }
}

void Te3DrawGrid::SetTopRow(int32_t value)
{
    // Clamped between the first scrolled row and the last useful top. TopLeftChanged runs only
    // when the value really changes.
    value = std::clamp(value, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    if (value == topRow_)
        return;
    topRow_ = value;
    UpdateScrollBars();
    TopLeftChanged();
    Invalidate();
}

void Te3DrawGrid::SetLeftCol(int32_t value)
{
    value = std::clamp(value, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    if (value == leftCol_)
        return;
    leftCol_ = value;
    UpdateScrollBars();
    TopLeftChanged();
    Invalidate();
}

void Te3DrawGrid::TopLeftChanged()
{
    // An open editor is moved to follow its cell's new position.
    if (EditorMode())
        PlaceEditor();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

TGridRect Te3DrawGrid::Selection() const
{
    // The rectangle between the current cell and the anchor.
    TGridRect r {std::min(col_, anchorCol_), std::min(row_, anchorRow_), std::max(col_, anchorCol_),
                 std::max(row_, anchorRow_)};
    // Without goRangeSelect the selection is just the current cell. goRowSelect then widens it to
    // every scrolled column.
    if (!HasOption(goRangeSelect))
        r = {col_, row_, col_, row_};
    if (HasOption(goRowSelect)) {
        r.left = fixedCols_;
        r.right = colCount_ - 1;
    }
    return r;
}

void Te3DrawGrid::SetSelection(const TGridRect& rect)
{
    // The anchor takes the top-left corner and the current cell the bottom-right one, with
    // FocusCell keeping the anchor.
    anchorCol_ = std::clamp(rect.left, fixedCols_, colCount_ - 1);
    anchorRow_ = std::clamp(rect.top, fixedRows_, rowCount_ - 1);
    FocusCell(rect.right, rect.bottom, false);
}

int32_t Te3DrawGrid::MaxTopRow() const
{
    const int32_t room = ClientHeight() - FixedHeight();
    const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
    int32_t top = rowCount_ - 1;
    int32_t used = RowHeights(top) + lineH;
    while (top > fixedRows_ && used + RowHeights(top - 1) + lineH <= room) {
        --top;
        used += RowHeights(top) + lineH;
    }
    return top;
}

int32_t Te3DrawGrid::MaxLeftCol() const
{
    const int32_t room = ClientWidth() - FixedWidth();
    const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
    int32_t left = colCount_ - 1;
    int32_t used = ColWidths(left) + lineW;
    while (left > fixedCols_ && used + ColWidths(left - 1) + lineW <= room) {
        --left;
        used += ColWidths(left) + lineW;
    }
    return left;
}

// Counts rows from topRow_ that show wholly. The room is raised by one line, so the last row's
// line may fall outside. A row cut off at the bottom is not counted.
int32_t Te3DrawGrid::GetVisibleRowCount() const
{
    const int32_t room = ClientHeight() - FixedHeight();
    const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
    int32_t count = 0;
    int32_t used = 0;
    for (int32_t r = topRow_; r < rowCount_; ++r) {
        used += RowHeights(r) + lineH;
        if (used > room + lineH)
            break;
        ++count;
    }
    return count;
}

int32_t Te3DrawGrid::GetVisibleColCount() const
{
    const int32_t room = ClientWidth() - FixedWidth();
    const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
    int32_t count = 0;
    int32_t used = 0;
    for (int32_t c = leftCol_; c < colCount_; ++c) {
        used += ColWidths(c) + lineW;
        if (used > room + lineW)
            break;
        ++count;
    }
    return count;
}

void Te3DrawGrid::UpdateScrollBars()
{
    // Guards against re-entry from its own scroll bar calls. The flag also tells the View's signal
    // handlers to ignore the values set here.
    if (updatingBars_)
        return;
    updatingBars_ = true;
    // Whether a bar is needed depends on the room the other one leaves.
    const bool canV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool canH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    // The bars are worked out first and shown or hidden only when that
    // changes: a bar hidden for a moment would end the drag of its thumb.
    vBarShown_ = false;
    hBarShown_ = false;
    // Two passes, since a bar shown in the first pass shrinks the client area. That can make the
    // other bar needed in the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        if (canV && MaxTopRow() > fixedRows_)
            vBarShown_ = true;
        if (canH && MaxLeftCol() > fixedCols_)
            hBarShown_ = true;
    }
    const auto policy = [](bool shown) { return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    if (area_->verticalScrollBarPolicy() != policy(vBarShown_))
        area_->setVerticalScrollBarPolicy(policy(vBarShown_));
    if (area_->horizontalScrollBarPolicy() != policy(hBarShown_))
        area_->setHorizontalScrollBarPolicy(policy(hBarShown_));
    // topRow_ and leftCol_ are clamped directly, without TopLeftChanged, since the room may have
    // grown.
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    QScrollBar* v = area_->verticalScrollBar();
    // Bar values count from the first scrolled row or column, not from 0.
    v->setRange(0, std::max(0, MaxTopRow() - fixedRows_));
    v->setPageStep(std::max(1, GetVisibleRowCount()));
    v->setValue(topRow_ - fixedRows_);
    QScrollBar* h = area_->horizontalScrollBar();
    h->setRange(0, std::max(0, MaxLeftCol() - fixedCols_));
    h->setPageStep(std::max(1, GetVisibleColCount()));
    h->setValue(leftCol_ - fixedCols_);
    updatingBars_ = false;
}

void Te3DrawGrid::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    fw::TWinControl::SetBounds(left, top, width, height);
    // Resized runs only once area_ exists.
    if (area_)
        Resized();
}

void Te3DrawGrid::Resized()
{
    UpdateScrollBars();
    Invalidate();
}

// --- geometry -----------------------------------------------------------------------

int32_t Te3DrawGrid::FixedWidth() const
{
    // The width of all fixed columns, each with its line after it.
    const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
    int32_t w = 0;
    for (int32_t c = 0; c < fixedCols_; ++c)
        w += ColWidths(c) + lineW;
    return w;
}

int32_t Te3DrawGrid::FixedHeight() const
{
    const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
    int32_t h = 0;
    for (int32_t r = 0; r < fixedRows_; ++r)
        h += RowHeights(r) + lineH;
    return h;
}

QRect Te3DrawGrid::CellRect(int32_t col, int32_t row) const
{
    // Rectangles are in laid-out coordinates and leave out the grid line. The result is empty for
    // a cell out of range, scrolled out before the top-left, or starting at or past the client
    // edge. A cell only partly shown extends past that edge.
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return {};
    const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
    const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
    int32_t x = 0;
    if (col < fixedCols_) {
        for (int32_t c = 0; c < col; ++c)
            x += ColWidths(c) + lineW;
    } else {
        if (col < leftCol_)
            return {};
        x = FixedWidth();
        const int32_t width = ClientWidth();
        for (int32_t c = leftCol_; c < col; ++c) {
            x += ColWidths(c) + lineW;
            if (x >= width)
                return {};
        }
    }
    int32_t y = 0;
    if (row < fixedRows_) {
        for (int32_t r = 0; r < row; ++r)
            y += RowHeights(r) + lineH;
    } else {
        if (row < topRow_)
            return {};
        y = FixedHeight();
        const int32_t height = ClientHeight();
        for (int32_t r = topRow_; r < row; ++r) {
            y += RowHeights(r) + lineH;
            if (y >= height)
                return {};
        }
    }
    return QRect(x, y, ColWidths(col), RowHeights(row));
}

void Te3DrawGrid::MouseToCell(int32_t x, int32_t y, int32_t& col, int32_t& row) const
{
    col = -1;
    row = -1;
    if (x < 0 || y < 0)
        return;
    const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
    const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
    int32_t pos = 0;
    // After the fixed columns the walk jumps to leftCol_. A point on a line belongs to the cell
    // before it. col stays -1 past the last column.
    for (int32_t c = 0; c < colCount_ && pos <= x; ++c) {
        if (c == fixedCols_)
            c = leftCol_;
        const int32_t next = pos + ColWidths(c) + lineW;
        if (x < next) {
            col = c;
            break;
        }
        pos = next;
    }
    pos = 0;
    for (int32_t r = 0; r < rowCount_ && pos <= y; ++r) {
        if (r == fixedRows_)
            r = topRow_;
        const int32_t next = pos + RowHeights(r) + lineH;
        if (y < next) {
            row = r;
            break;
        }
        pos = next;
    }
}

namespace {

// The column (or row) whose divider, the line after it, lies at pos: the
// fixed ones first, then the scrolled ones from first on, up to limit. A zone
// on both sides of the line picks it up. -1 when none.
template <class Extent>
int32_t DividerAt(int32_t pos, int32_t count, int32_t fixed, int32_t first, int32_t line, int32_t limit, Extent extent)
{
    int32_t edge = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i == fixed)
            i = first;
        edge += extent(i);
        if (pos >= edge - DividerZone && pos <= edge + line + DividerZone - 1)
            return i;
        edge += line;
        if (edge > limit)
            break;
    }
    return -1;
}

} // namespace

int32_t Te3DrawGrid::ColumnDividerAt(int32_t x, int32_t y) const
{
    // Columns are sized only by a divider inside the fixed rows.
    if (y < 0 || y >= FixedHeight())
        return -1;
    const int32_t lineW = HasOption(goVertLine) || HasOption(goFixedVertLine) ? gridLineWidth_ : 0;
    return DividerAt(x, colCount_, fixedCols_, leftCol_, lineW, ClientWidth(),
                     [this](int32_t c) { return ColWidths(c); });
}

int32_t Te3DrawGrid::RowDividerAt(int32_t x, int32_t y) const
{
    // Rows are sized only by a divider inside the fixed columns.
    if (x < 0 || x >= FixedWidth())
        return -1;
    const int32_t lineH = HasOption(goHorzLine) || HasOption(goFixedHorzLine) ? gridLineWidth_ : 0;
    return DividerAt(y, rowCount_, fixedRows_, topRow_, lineH, ClientHeight(),
                     [this](int32_t r) { return RowHeights(r); });
}

QPoint Te3DrawGrid::ToClient(int32_t x, int32_t y) const
{
    // Maps a point from the scroll area to the viewport, then mirrors it.
    return LaidOut(area_->viewport()->mapFrom(area_, QPoint(x, y)));
}

bool Te3DrawGrid::Mirrored() const
{
    return GetBiDiMode() == fw::bdRightToLeft;
}

QPoint Te3DrawGrid::LaidOut(QPoint viewportPoint) const
{
    // Example: client width 300 turns x 0 into 299, and x 299 into 0.
    if (Mirrored())
        viewportPoint.setX(ClientWidth() - 1 - viewportPoint.x());
    return viewportPoint;
}

QRect Te3DrawGrid::Physical(const QRect& laidOut) const
{
    // Example: x 10, width 50, client width 300 gives x 240. A null rect is returned as it is.
    if (!Mirrored() || laidOut.isNull())
        return laidOut;
    return QRect(ClientWidth() - laidOut.x() - laidOut.width(), laidOut.y(), laidOut.width(), laidOut.height());
}

int Te3DrawGrid::ShownAlignment(const QPainter& painter, int flags)
{
    // A negative m11 means the painter is mirrored. Left and right alignment are then swapped,
    // while centring stays as it is. Text drawn through DrawUnmirrored then sits on the side the
    // mirrored layout shows it.
    if (painter.transform().m11() >= 0)
        return flags;
    const int horizontal = flags & (Qt::AlignLeft | Qt::AlignRight);
    if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight)
        flags = (flags & ~horizontal) | (horizontal == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft);
    return flags;
}

void Te3DrawGrid::DrawUnmirrored(QPainter& painter, const QRect& laidOut,
                                 const std::function<void(QPainter&, const QRect&)>& draw)
{
    // Maps the rect through the mirror, then draws with no transform, so text and pictures are not
    // reversed.
    if (painter.transform().m11() >= 0) {
        draw(painter, laidOut);
        return;
    }
    const QRect shown = painter.transform().mapRect(laidOut);
    painter.save();
    painter.resetTransform();
    draw(painter, shown);
    painter.restore();
}

// --- painting -----------------------------------------------------------------------

void Te3DrawGrid::Invalidate()
{
    // Schedules a repaint of the whole viewport.
    area_->viewport()->update();
}

void Te3DrawGrid::InvalidateCell(int32_t col, int32_t row)
{
    // The rect is mirrored, then widened by a line width to the left, right and bottom, so the
    // cell's lines are redrawn with it.
    const QRect r = Physical(CellRect(col, row));
    if (!r.isEmpty())
        area_->viewport()->update(r.adjusted(-gridLineWidth_, 0, gridLineWidth_, gridLineWidth_));
}

void Te3DrawGrid::InvalidateRow(int32_t row)
{
    // Takes the row's top and height from its first drawn cell. The update covers the full client
    // width, so no mirroring is needed.
    const QRect r = CellRect(fixedCols_ > 0 ? 0 : leftCol_, row);
    if (!r.isEmpty())
        area_->viewport()->update(QRect(0, r.top(), ClientWidth(), r.height() + gridLineWidth_));
}

void Te3DrawGrid::Repaint()
{
    // Repaints at once instead of scheduling.
    area_->viewport()->repaint();
}

TGridDrawState Te3DrawGrid::CellState(int32_t col, int32_t row) const
{
    TGridDrawState state = 0;
    // Fixed cells are only ever gdFixed, never selected or focused.
    if (col < fixedCols_ || row < fixedRows_)
        return DrawState(gdFixed);
    if (Selection().Contains(col, row))
        state |= DrawState(gdSelected);
    if (col == col_ && row == row_ && Focused())
        state |= DrawState(gdFocused);
    return state;
}

QColor Te3DrawGrid::CellBackground(int32_t, int32_t, TGridDrawState state) const
{
    if (state & DrawState(gdFixed))
        return fw::ToQColor(fixedColor_);
    // The focused cell gets the highlight only with goDrawFocusSelected or goRowSelect. Otherwise
    // it keeps the grid colour, and Paint puts a dotted frame on it.
    if ((state & DrawState(gdSelected)) &&
        (!(state & DrawState(gdFocused)) || HasOption(goDrawFocusSelected) || HasOption(goRowSelect)))
        return fw::ToQColor(fw::clHighlight);
    return fw::ToQColor(GetColor());
}

void Te3DrawGrid::Paint(QPainter& painter)
{
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    painter.fillRect(QRect(0, 0, width, height), fw::ToQColor(GetColor()));
    painter.setFont(GetFont()->ToQFont());
    // After the fixed rows the loop jumps to topRow_. It stops at the first scrolled row whose
    // first cell no longer fits.
    for (int32_t r = 0; r < rowCount_; ++r) {
        if (r == fixedRows_)
            r = topRow_;
        const QRect first = CellRect(fixedCols_ > 0 ? 0 : leftCol_, r);
        if (first.isEmpty() && r >= fixedRows_)
            break;
        for (int32_t c = 0; c < colCount_; ++c) {
            if (c == fixedCols_)
                c = leftCol_;
            const QRect rect = CellRect(c, r);
            if (rect.isEmpty())
                break;
            const TGridDrawState state = CellState(c, r);
            painter.fillRect(rect, CellBackground(c, r, state));
            painter.setPen(fw::ToQColor((state & DrawState(gdSelected)) ? fw::clHighlightText : GetFont()->GetColor()));
            const bool pressed = button_.pressed && button_.col == c && button_.row == r;
            // A pressed fixed button draws its content shifted by one line width, so it looks
            // pushed in.
            DrawCell(c, r, pressed ? rect.translated(gridLineWidth_, gridLineWidth_) : rect, state);
            // The bevel is light at the top and left and dark at the bottom and right; a pressed
            // button swaps the two.
            if ((state & DrawState(gdFixed)) && GetCtl3D()) {
                painter.setPen(fw::ToQColor(pressed ? fw::clBtnShadow : fw::clBtnHighlight));
                painter.drawLine(rect.topLeft(), rect.topRight());
                painter.drawLine(rect.topLeft(), rect.bottomLeft());
                painter.setPen(fw::ToQColor(pressed ? fw::clBtnHighlight : fw::clBtnShadow));
                painter.drawLine(rect.bottomLeft(), rect.bottomRight());
                painter.drawLine(rect.topRight(), rect.bottomRight());
            }
            if ((state & DrawState(gdFocused)) && !HasOption(goRowSelect)) {
                painter.setPen(QPen(fw::ToQColor(fw::clWindowText), 1, Qt::DotLine));
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
            }
        }
    }
    // Lines are drawn last, so they lie over the cell edges. On a silver grid the data lines are
    // gray so they still show.
    PaintLines(painter, GetColor() == fw::clSilver ? fw::clGray : fw::clSilver);
}

void Te3DrawGrid::PaintLines(QPainter& painter, fw::TColor dataLineColor)
{
    // Collects the line position after each drawn column and row, and where the cells end. The
    // lines then stop with the cells rather than at the client edge.
    if (gridLineWidth_ <= 0)
        return;
    const QColor fixedLine = fw::ToQColor(fw::clBlack);
    const QColor dataLine = fw::ToQColor(dataLineColor);
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    // Where the cells end.
    int32_t right = 0;
    int32_t bottom = 0;
    std::vector<std::pair<int32_t, bool>> xs; // line x, in the fixed columns
    std::vector<std::pair<int32_t, bool>> ys;
    for (int32_t c = 0; c < colCount_; ++c) {
        if (c == fixedCols_)
            c = leftCol_;
        const QRect rect = CellRect(c, fixedRows_ > 0 ? 0 : topRow_);
        // A column scrolled out past the edge gives the null rect at x 0 and ends the walk. A
        // zero-width column that still shows has an x above 0 and keeps its line.
        if (rect.isEmpty() && rect.width() == 0 && rect.x() == 0 && c > 0)
            break;
        xs.emplace_back(rect.x() + rect.width(), c < fixedCols_);
        right = rect.x() + rect.width() + gridLineWidth_;
        if (right >= width)
            break;
    }
    for (int32_t r = 0; r < rowCount_; ++r) {
        if (r == fixedRows_)
            r = topRow_;
        const QRect rect = CellRect(fixedCols_ > 0 ? 0 : leftCol_, r);
        if (rect.isNull() && r > 0)
            break;
        ys.emplace_back(rect.y() + rect.height(), r < fixedRows_);
        bottom = rect.y() + rect.height() + gridLineWidth_;
        if (bottom >= height)
            break;
    }
    const int32_t fixedW = FixedWidth();
    const int32_t fixedH = FixedHeight();
    // Fixed lines are black; data lines use dataLineColor.
    if (HasOption(goVertLine) || HasOption(goFixedVertLine))
        for (const auto& [x, fixedCol] : xs) {
            if (fixedCol ? HasOption(goFixedVertLine) : HasOption(goVertLine)) {
                // A data column's line is the fixed colour within the fixed rows.
                if (!fixedCol && fixedH > 0 && HasOption(goFixedVertLine))
                    painter.fillRect(QRect(x, 0, gridLineWidth_, fixedH), fixedLine);
                painter.fillRect(QRect(x, fixedCol ? 0 : fixedH, gridLineWidth_, bottom - (fixedCol ? 0 : fixedH)),
                                 fixedCol ? fixedLine : dataLine);
            }
        }
    if (HasOption(goHorzLine) || HasOption(goFixedHorzLine))
        for (const auto& [y, fixedRow] : ys) {
            if (fixedRow ? HasOption(goFixedHorzLine) : HasOption(goHorzLine)) {
                if (!fixedRow && fixedW > 0 && HasOption(goFixedHorzLine))
                    painter.fillRect(QRect(0, y, fixedW, gridLineWidth_), fixedLine);
                painter.fillRect(QRect(fixedRow ? 0 : fixedW, y, right - (fixedRow ? 0 : fixedW), gridLineWidth_),
                                 fixedRow ? fixedLine : dataLine);
            }
        }
}

void Te3DrawGrid::DrawCell(int32_t col, int32_t row, const QRect& rect, TGridDrawState state)
{
    // The handler gets an fw::TRect whose right and bottom lie one past the cell. Example:
    // QRect(10, 20, 50, 18) has right() 59 and bottom() 37, which become 60 and 38.
    if (OnDrawCell)
        OnDrawCell(this, col, row, fw::TRect {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, state);
}

void Te3DrawGrid::DrawStr(const QRect& rect, const std::string& text, TAlignment alignment)
{
    // Draws only during Paint, when canvas_ is set. The text is kept to one line, centred
    // vertically and inset 2 pixels on each side.
    if (!canvas_)
        return;
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine |
        (alignment == taRightJustify ? Qt::AlignRight
             : alignment == taCenter ? Qt::AlignHCenter
                                     : Qt::AlignLeft);
    const int shown = ShownAlignment(*canvas_, flags);
    DrawUnmirrored(*canvas_, rect.adjusted(2, 0, -2, 0),
                   [&](QPainter& p, const QRect& r) { p.drawText(r, shown, QString::fromStdString(text)); });
}

void Te3DrawGrid::DrawPicture(const QRect& rect, const QImage& picture)
{
    if (!canvas_ || picture.isNull())
        return;
    // Centres the picture in the cell. Example: cell 0..63 wide and a 16-pixel picture give x (0 +
    // 63 + 1 - 16) / 2 = 24.
    const int x = (rect.left() + rect.right() + 1 - picture.width()) / 2;
    const int y = (rect.top() + rect.bottom() + 1 - picture.height()) / 2;
    DrawUnmirrored(*canvas_, QRect(QPoint(x, y), picture.size()),
                   [&](QPainter& p, const QRect& r) { p.drawImage(r.topLeft(), picture); });
}

void Te3DrawGrid::ApplyColor()
{
    // Colour and font are read at paint time, so a repaint is enough.
    Invalidate();
}

void Te3DrawGrid::ApplyFont()
{
    Invalidate();
}

} // namespace e3
