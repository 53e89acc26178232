// The data-list grid's columns: the column titles, the columns and their
// collection, each telling the grid when it changed.
#include "e3/grids/DLDrawGrid.h"

#include "e3/combos/CComboBox.h"
#include "e3/combos/ComboBox.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"
#include "e3/numbers/RegNoEdit.h"
#include "framework/StandardProps.h"
#include "u3/StrLib.h"

namespace e3 {

// --- column title -------------------------------------------------------------------

const fw::TClassInfo& TDLColumnTitle::StaticClass()
{
    using C = TDLColumnTitle;
    // The class description is built once, on the first call, and kept in a function-local static.
    // Its published rows come from the getter and setter pairs listed below, with TComponent as
    // the parent class.
    static const fw::TClassInfo info {
        "TDLColumnTitle",
        &fw::TComponent::StaticClass(),
        fw::TRows<TDLColumnTitle> {
            fw::prop::Enum("TitleType", DLColumnTypeType, &C::GetTitleType, &C::SetTitleType),
            fw::prop::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Enum("VertAlign", RxVertAlignmentType, &C::GetVertAlign, &C::SetVertAlign),
            fw::prop::String("Caption", &C::GetCaption, &C::SetCaption),
            fw::prop::Integer("Color", &C::GetColor, &C::SetColor),
            fw::prop::Boolean("WordWrap", &C::GetWordWrap, &C::SetWordWrap),
        },
    };
    return info;
}

// A title has no owner component. The column passes in the grid it belongs to and the grid's fixed
// colour, and the title keeps that colour as its own.
TDLColumnTitle::TDLColumnTitle(Te3CustomDLDrawGrid* grid, fw::TColor color)
    : fw::TComponent(nullptr)
    , grid_(grid)
    , color_(color)
{
}

// Every title setter ends here, so any change repaints the whole grid. A title made with a null
// grid stores the new value but repaints nothing.
void TDLColumnTitle::Changed()
{
    if (grid_)
        grid_->Invalidate();
}

// Choosing csImage also forces the alignment to taCenter. An alignment set after this still wins,
// because SetAlignment only stores the value and repaints.
void TDLColumnTitle::SetTitleType(TDLColumnType value)
{
    titleType_ = value;
    if (value == csImage)
        alignment_ = taCenter;
    Changed();
}

void TDLColumnTitle::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Changed();
}

void TDLColumnTitle::SetVertAlign(TRxVertAlignment value)
{
    vertAlign_ = value;
    Changed();
}

void TDLColumnTitle::SetCaption(const std::string& value)
{
    caption_ = value;
    Changed();
}

void TDLColumnTitle::SetWordWrap(bool value)
{
    wordWrap_ = value;
    Changed();
}

// --- column -------------------------------------------------------------------------

const fw::TClassInfo& TDLColumn::StaticClass()
{
    using C = TDLColumn;
    // Editor and Title are published without a setter, so descriptions can read and fill them but
    // cannot replace the objects.
    static const fw::TClassInfo info {
        "TDLColumn",
        &fw::TCollectionItem::StaticClass(),
        fw::TRows<TDLColumn> {
            fw::prop::Object("Editor", fw::TWinControl::StaticClass(), &C::GetEditor, nullptr),
            fw::prop::Enum("ColumnType", DLColumnTypeType, &C::GetColumnType, &C::SetColumnType),
            fw::prop::String("ClassEditor", &C::GetClassEditor, &C::SetClassEditor),
            fw::prop::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Enum("DeleteAlign", AlignmentType, &C::GetDeleteAlign, &C::SetDeleteAlign),
            fw::prop::Set("FontStyle", fw::FontStyleType, &C::GetFontStyle, &C::SetFontStyle),
            fw::prop::Enum("VertAlign", RxVertAlignmentType, &C::GetVertAlign, &C::SetVertAlign),
            fw::prop::Integer("Color", &C::GetColor, &C::SetColor),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Object("Title", TDLColumnTitle::StaticClass(), &C::GetTitle, nullptr),
            fw::prop::Boolean("Visible", &C::GetVisible, &C::SetVisible),
            fw::prop::Integer("Width", &C::GetWidth, &C::SetWidth),
            fw::prop::Boolean("WordWrap", &C::GetWordWrap, &C::SetWordWrap),
            fw::prop::Boolean("ImageInvert", &C::GetImageInvert, &C::SetImageInvert),
            fw::prop::Boolean("FixedWidth", &C::GetFixedWidth, &C::SetFixedWidth),
        },
    };
    return info;
}

// The grid must not be null, because it is read at once. The column starts with the grid's current
// colour, and its title starts with the grid's fixed colour; later changes to the grid do not
// reach columns already made.
TDLColumn::TDLColumn(Te3CustomDLDrawGrid* grid)
    : grid_(grid)
    , color_(grid->GetColor())
    , title_(std::make_unique<TDLColumnTitle>(grid, grid->GetFixedColor()))
{
}

TDLColumn::~TDLColumn() = default;

fw::TWinControl* TDLColumn::GetEditor() const
{
    return editor_.get();
}

void TDLColumn::SetColumnType(TDLColumnType value)
{
    columnType_ = value;
    if (value == csImage)
        alignment_ = taCenter;
    grid_->Invalidate();
}

// The name is always stored, but an editor is built only while the column has none. After the
// first recognised name, later names change only the stored text. Names are trimmed and
// upper-cased before the comparison, so " te3_edit " selects Te3_Edit. An unknown or empty name
// builds nothing. Each editor is created with the grid as its owner.
void TDLColumn::SetClassEditor(const std::string& value)
{
    classEditor_ = value;
    if (editor_)
        return;
    const std::string name = u3::UpperCase(u3::Trim(value));
    fw::TWinControl* editor = nullptr;
    if (name == "TE3_EDIT")
        editor = new Te3_Edit(grid_);
    else if (name == "TALIGNEDIT")
        editor = new TAlignEdit(grid_);
    else if (name == "TE3_COMBOBOX")
        editor = new Te3_ComboBox(grid_);
    else if (name == "TE3_REGNOEDIT")
        editor = new Te3_RegNoEdit(grid_);
    else if (name == "TE3_CCOMBOBOX")
        editor = new Te3_CComboBox(grid_);
    else if (name == "TE3_DATEEDIT")
        editor = new Te3_DateEdit(grid_);
    if (!editor)
        return;
    editor_ = editor;
    // The grid receives both the column and its new editor, so it knows which column the editor
    // serves.
    grid_->HookEditor(this, editor);
}

void TDLColumn::SetAlignment(TAlignment value)
{
    alignment_ = value;
    grid_->Invalidate();
}

void TDLColumn::SetDeleteAlign(TAlignment value)
{
    deleteAlign_ = value;
    grid_->Invalidate();
}

void TDLColumn::SetFontStyle(fw::TFontStyles value)
{
    fontStyle_ = value;
    grid_->Invalidate();
}

void TDLColumn::SetVertAlign(TRxVertAlignment value)
{
    vertAlign_ = value;
    grid_->Invalidate();
}

// While the grid's locked edit is on, this setter is ignored. SetLockedEdit changes read-only
// state through ForceReadOnly instead.
void TDLColumn::SetReadOnly(bool value)
{
    if (grid_->GetLockedEdit())
        return;
    readOnly_ = value;
}

// Setting the same value again does nothing. When the grid scales its columns, the widths are
// shared out again before the repaint, so a hidden column's space goes to the others.
void TDLColumn::SetVisible(bool value)
{
    if (visible_ == value)
        return;
    visible_ = value;
    if (grid_->GetScaleCol())
        grid_->ScaleColumns();
    grid_->Invalidate();
}

// The width is not stored in the column. It is read from the grid's width table at this item's
// index.
int32_t TDLColumn::GetWidth() const
{
    return grid_->ColWidths(Index());
}

// A column item can exist beyond the grid's column count (GetColumn adds items up to MaxColumns).
// For such an item, setting the width does nothing.
void TDLColumn::SetWidth(int32_t value)
{
    const int32_t index = Index();
    if (index >= grid_->GetColCount())
        return;
    grid_->SetColWidths(index, value);
    // The width given is the one scaling starts from: a grid that is sized
    // later keeps the proportions the description or the engine gave.
    grid_->SaveColumnWidth(index, value);
}

void TDLColumn::SetWordWrap(bool value)
{
    wordWrap_ = value;
    grid_->Invalidate();
}

// --- columns ------------------------------------------------------------------------

const fw::TClassInfo& TDLColumns::StaticClass()
{
    // The collection publishes no rows of its own; its items carry the published values.
    static const fw::TClassInfo info {"TDLColumns", &fw::TCollection::StaticClass(), {}};
    return info;
}

// The collection's factory makes each new item a TDLColumn bound to this grid.
TDLColumns::TDLColumns(Te3CustomDLDrawGrid* grid)
    : fw::TCollection([grid] { return std::make_unique<TDLColumn>(grid); })
{
}

// This call grows the collection on demand. Asking for index 5 in a collection of 2 items adds 4
// items (indices 2 to 5) and returns the last one. A negative index, or one at MaxColumns or
// above, throws EListError.
TDLColumn* TDLColumns::GetColumn(int32_t index)
{
    if (index < 0 || index >= MaxColumns)
        throw fw::EListError("List index out of bounds (" + std::to_string(index) + ")");
    while (GetCount() <= index)
        Add();
    return static_cast<TDLColumn*>(Items(index));
}

// Unlike GetColumn, Find never adds items. It returns null for any index outside the current
// count, so callers must check the result.
TDLColumn* TDLColumns::Find(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<TDLColumn*>(Items(index));
}

// Lookups by path go through GetColumn, so a path to a column that does not exist yet creates that
// column and every column before it.
fw::TCollectionItem* TDLColumns::ItemAtPath(int32_t index)
{
    return GetColumn(index);
}

} // namespace e3
