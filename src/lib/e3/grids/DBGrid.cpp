/*
 * Provides a grid whose columns are a collection of TColumn items, shown in a QTableView over a
 * QStandardItemModel that is created with no rows or columns. Every change to a column, its title
 * or the collection ends in SyncColumns, which rebuilds the header count, captions, visibility and
 * widths from the collection. Options, the fixed colour, the title font and the border are applied
 * to the view when they are set. Header clicks are queued to the event loop and reported through
 * OnTitleClick with the clicked column.
 */
#include "e3/grids/DBGrid.h"

#include "e3/edits/Edit.h"
#include "framework/ApplicationException.h"
#include "framework/InputBridge.h"
#include "framework/StandardProps.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace e3 {

const fw::TEnumType DBGridOptionsType {"TDBGridOptions",
                                       {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize",
                                        "dgColLines", "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection",
                                        "dgConfirmDelete", "dgCancelOnExit", "dgMultiSelect"}};
// Each event type ties a published event name to its C++ signature through typeid.
const fw::TEventType DBGridClickEventType {"TDBGridClickEvent", typeid(TDBGridClickEvent)};
const fw::TEventType DrawColumnCellEventType {"TDrawColumnCellEvent", typeid(TDrawColumnCellEvent)};
const fw::TEventType DrawDataCellEventType {"TDrawDataCellEvent", typeid(TDrawDataCellEvent)};

// --- columns ------------------------------------------------------------------------

const fw::TClassInfo& TColumnTitle::StaticClass()
{
    using C = TColumnTitle;
    static const fw::TClassInfo info {
        "TColumnTitle",
        &fw::TPersistent::StaticClass(),
        fw::TRows<TColumnTitle> {
            fw::prop::String("Caption", &C::GetCaption, &C::SetCaption),
        },
    };
    return info;
}

void TColumnTitle::SetCaption(const std::string& value)
{
    caption_ = value;
    // Caption changes go through the owning column, so the grid header updates at once.
    column_->Changed();
}

const fw::TClassInfo& TColumn::StaticClass()
{
    using C = TColumn;
    static const fw::TClassInfo info {
        "TColumn",
        &fw::TCollectionItem::StaticClass(),
        fw::TRows<TColumn> {
            fw::prop::String("FieldName", &C::GetFieldName, &C::SetFieldName),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Object("Title", TColumnTitle::StaticClass(), &C::GetTitle, nullptr),
            fw::prop::Boolean("Visible", &C::GetVisible, &C::SetVisible),
            fw::prop::Integer("Width", &C::GetWidth, &C::SetWidth),
        },
    };
    return info;
}

// Each column owns its title, which holds a pointer back to the column; with a null grid_ the
// column's changes reach no grid.
TColumn::TColumn(Te3CustomDBGrid* grid) : grid_(grid), title_(std::make_unique<TColumnTitle>(this)) {}

TColumn::~TColumn() = default;

void TColumn::SetFieldName(const std::string& value)
{
    fieldName_ = value;
    Changed();
}

void TColumn::SetWidth(int32_t value)
{
    // Negative widths are stored as 0.
    width_ = std::max(0, value);
    Changed();
}

void TColumn::SetVisible(bool value)
{
    visible_ = value;
    Changed();
}

std::string TColumn::TitleText() const
{
    // An empty caption falls back to the field name: field "QTY" with no caption shows "QTY".
    return title_->GetCaption().empty() ? fieldName_ : title_->GetCaption();
}

void TColumn::Changed()
{
    // Only a column that has a grid and already sits in the collection (GetIndex not negative)
    // triggers a resync.
    if (grid_ && GetIndex() >= 0)
        grid_->SyncColumns();
}

const fw::TClassInfo& TDBGridColumns::StaticClass()
{
    static const fw::TClassInfo info {"TDBGridColumns", &fw::TCollection::StaticClass(), {}};
    return info;
}

TDBGridColumns::TDBGridColumns(Te3CustomDBGrid* grid)
    : fw::TCollection([grid] { return std::make_unique<TColumn>(grid); })
{
    // The factory gives every new item the grid, and the collection's own OnChange also resyncs,
    // so changes to the collection as a whole reach the view too.
    OnChange = [grid] { grid->SyncColumns(); };
}

// --- the grid -----------------------------------------------------------------------

class Te3CustomDBGrid::View : public OwnedWidget<QTableView, Te3CustomDBGrid> {
public:
    using OwnedWidget::OwnedWidget;
    Te3CustomDBGrid* Owner() const { return owner_; }
};

const fw::TClassInfo& Te3CustomDBGrid::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomDBGrid", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomDBGrid::Te3CustomDBGrid(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3DBGrid::StaticClass}, EnabledRule::plain)
    , table_(OwnWidget(new View(this)))
    , columns_(std::make_unique<TDBGridColumns>(this))
    , titleFont_(std::make_unique<fw::TFont>())
{
    // A flat single border one pixel wide.
    table_->setFrameShape(QFrame::Box);
    table_->setLineWidth(1);
    // Qt's in-place editing triggers are switched off, so cells are never edited through them.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model is parented to the view. SyncColumns casts the view's model back to
    // QStandardItemModel, so it must stay this type.
    table_->setModel(new QStandardItemModel(0, 0, table_));
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, table_, [view = table_](int section) {
        // The grid is looked up from the view on each click, so a view whose owner has gone
        // reports nothing; the report runs later from the event loop.
        if (Te3CustomDBGrid* grid = view->Owner())
            fw::RunFromEventLoop([&] { grid->TitleClicked(section); });
    });
    // Any change to the owned title font applies the header colours and font again.
    titleFont_->OnChange = [this] { ApplyFixedLook(); };
    // Presses land on the viewport.
    fw::InstallInputBridge(this, table_->viewport());
    // Pushes the initial options_ to the view, since SetOptions is where they reach it.
    SetOptions(options_);
    ApplyFixedLook();
    SetBounds(0, 0, 320, 120);
}

Te3CustomDBGrid::~Te3CustomDBGrid()
{
    // The columns go first: they no longer reach a view that is going.
    if (columns_)
        columns_->OnChange = nullptr;
    // With OnChange cleared first, destroying the collection triggers no resync on the view.
    columns_.reset();
}

QTableView* Te3CustomDBGrid::Table() const
{
    return table_;
}

void Te3CustomDBGrid::SyncColumns()
{
    // columns_ is null after the destructor resets it, and nothing is synced then.
    if (!columns_)
        return;
    auto* model = static_cast<QStandardItemModel*>(table_->model());
    const int count = columns_->GetCount();
    // The section count always becomes the collection count, so sections left over from removed
    // columns are dropped. For example, a column with field "QTY", no caption and width -5 shows
    // header "QTY" at width 0.
    model->setColumnCount(count);
    QHeaderView* header = table_->horizontalHeader();
    for (int i = 0; i < count; ++i) {
        const TColumn* column = columns_->Column(i);
        model->setHeaderData(i, Qt::Horizontal, QString::fromStdString(column->TitleText()));
        header->setSectionHidden(i, !column->GetVisible());
        header->resizeSection(i, column->GetWidth());
    }
}

void Te3CustomDBGrid::TitleClicked(int section)
{
    // Section numbers outside the collection are ignored. A valid section reports the TColumn at
    // the same index, because SyncColumns maps column i to section i.
    if (!columns_ || section < 0 || section >= columns_->GetCount())
        return;
    if (OnTitleClick)
        OnTitleClick(this, columns_->Column(section));
}

void Te3CustomDBGrid::SetOptions(TDBGridOptions value)
{
    options_ = value;
    table_->horizontalHeader()->setVisible(value & dgTitles);
    table_->verticalHeader()->setVisible(value & dgIndicator);
    // Qt draws either all grid lines or none, so dgColLines or dgRowLines alone turns on lines in
    // both directions.
    table_->setShowGrid(value & (dgColLines | dgRowLines));
    table_->horizontalHeader()->setSectionResizeMode(value & dgColumnResize ? QHeaderView::Interactive
                                                                            : QHeaderView::Fixed);
    // dgEditing, dgAlwaysShowEditor, dgAlwaysShowSelection, dgConfirmDelete and dgCancelOnExit are
    // only stored here; the remaining flags act on the view.
    table_->setTabKeyNavigation(value & dgTabs);
    table_->setSelectionBehavior(value & dgRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    table_->setSelectionMode(value & dgMultiSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
}

void Te3CustomDBGrid::SetFixedColor(fw::TColor value)
{
    fixedColor_ = value;
    ApplyFixedLook();
}

void Te3CustomDBGrid::SetTitleFont(fw::TFont* value)
{
    // A null font is ignored; otherwise its values are copied into the grid's own font, and the
    // pointer is not kept.
    if (value)
        titleFont_->Assign(*value);
}

void Te3CustomDBGrid::ApplyFixedLook()
{
    // Both headers get the fixed colour as Button and Window; the title font is applied only to
    // the column header, not to the row indicator.
    for (QHeaderView* header : {table_->horizontalHeader(), table_->verticalHeader()}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Button, fw::ToQColor(fixedColor_));
        palette.setColor(QPalette::Window, fw::ToQColor(fixedColor_));
        header->setPalette(palette);
    }
    table_->horizontalHeader()->setFont(titleFont_->ToQFont());
}

void Te3CustomDBGrid::SetBorderStyle(int32_t value)
{
    // Any nonzero value is stored as 1 and shows the one-pixel box, and 0 removes the frame; 2,
    // for example, is stored as 1.
    borderStyle_ = value == 0 ? 0 : 1;
    table_->setFrameShape(borderStyle_ ? QFrame::Box : QFrame::NoFrame);
}

void Te3CustomDBGrid::DoMouseDown(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y)
{
    // OnBeforeMouseDown fires before the inherited mouse-down handling runs.
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(this);
    fw::TWinControl::DoMouseDown(button, shift, x, y);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3DBGrid::StaticClass()
{
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3DBGrid",
        &Te3CustomDBGrid::StaticClass(),
        fw::TRows<Te3DBGrid> {
            sp::DesignMembers(),
        },
        fw::MakeFactory<Te3DBGrid>(),
    };
    return info;
}

const fw::TClassInfo& Te3_DBGrid::StaticClass()
{
    using C = Te3_DBGrid;
    namespace sp = fw::std_props;
    // TitleFont has a setter, so a streamed font is copied into the owned one. Columns has no
    // setter and is filled in place.
    static const fw::TClassInfo info {
        "Te3_DBGrid",
        &Te3DBGrid::StaticClass(),
        fw::TRows<Te3_DBGrid> {
            sp::LayoutMembers(),
            sp::DragMembers(),
            sp::ParentMembers(),
            fw::prop::Boolean("ScaleCol", &C::GetScaleCol, &C::SetScaleCol),
            fw::prop::Event("OnBeforeMouseDown", fw::NotifyEventType, &C::OnBeforeMouseDown),
            // What the data-aware grid publishes.
            fw::prop::Enum("BorderStyle", EditBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            fw::prop::Object("Columns", TDBGridColumns::StaticClass(), &C::GetColumns, nullptr),
            fw::prop::Object("DataSource", fw::TComponent::StaticClass(), &C::GetDataSource, &C::SetDataSource),
            fw::prop::Boolean("DefaultDrawing", &C::GetDefaultDrawing, &C::SetDefaultDrawing),
            fw::prop::Integer("FixedColor", &C::GetFixedColor, &C::SetFixedColor),
            sp::ImeMode(),
            sp::ImeName(),
            fw::prop::Set("Options", DBGridOptionsType, &C::GetOptions, &C::SetOptions),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Object("TitleFont", fw::TFont::StaticClass(), &C::GetTitleFont, &C::SetTitleFont),
            fw::prop::Event("OnCellClick", DBGridClickEventType, &C::OnCellClick),
            sp::OnClick(),
            fw::prop::Event("OnColEnter", fw::NotifyEventType, &C::OnColEnter),
            fw::prop::Event("OnColExit", fw::NotifyEventType, &C::OnColExit),
            fw::prop::Event("OnColumnMoved", fw::MovedEventType, &C::OnColumnMoved),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            fw::prop::Event("OnDrawColumnCell", DrawColumnCellEventType, &C::OnDrawColumnCell),
            fw::prop::Event("OnDrawDataCell", DrawDataCellEventType, &C::OnDrawDataCell),
            fw::prop::Event("OnEditButtonClick", fw::NotifyEventType, &C::OnEditButtonClick),
            fw::prop::Event("OnTitleClick", DBGridClickEventType, &C::OnTitleClick),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
        },
        fw::MakeFactory<Te3_DBGrid>(),
    };
    return info;
}

} // namespace e3
