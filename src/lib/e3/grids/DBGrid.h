#pragma once
// The data-aware grid of engine forms. It shows the data set of a data source;
// this system has no data source class, so the grid stays empty: it shows the
// columns it was given (their titles and widths) over no rows, and its column
// scaling, which works on the attached data set's columns, never runs.
#include "e3/common/Contract.h"
#include "e3/common/ControlBase.h"
#include "framework/Collection.h"
#include "framework/Events.h"
#include "framework/Graphics.h"

#include <QTableView>

#include <functional>
#include <memory>
#include <string>

namespace e3 {

class Te3CustomDBGrid;

// The data-aware grid's options, one bit each, in the order of their names.
using TDBGridOptions = uint32_t;
enum TDBGridOption : uint32_t {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
};
extern const fw::TEnumType DBGridOptionsType;
inline constexpr TDBGridOptions kDefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize |
    dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

class TColumn;
// A click on a column's title or cell.
using TDBGridClickEvent = std::function<void(fw::TObject* sender, TColumn* column)>;
// A cell to draw; state is a set of grid draw states.
using TDrawColumnCellEvent =
    std::function<void(fw::TObject* sender, const fw::TRect& rect, int32_t dataCol, TColumn* column, uint32_t state)>;
using TDrawDataCellEvent =
    std::function<void(fw::TObject* sender, const fw::TRect& rect, fw::TObject* field, uint32_t state)>;
extern const fw::TEventType DBGridClickEventType;
extern const fw::TEventType DrawColumnCellEventType;
extern const fw::TEventType DrawDataCellEventType;

// The title of a column: its caption, the field name when empty.
class TColumnTitle : public fw::TPersistent {
    FW_CLASS()
public:
    explicit TColumnTitle(TColumn* column) : column_(column) {}
    std::string GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);

private:
    TColumn* column_;
    std::string caption_;
};

// One column of the grid: the field it shows, its title and width.
class TColumn : public fw::TCollectionItem {
    FW_CLASS()
public:
    explicit TColumn(Te3CustomDBGrid* grid);
    ~TColumn() override;

    std::string GetFieldName() const { return fieldName_; }
    void SetFieldName(const std::string& value);
    TColumnTitle* GetTitle() const { return title_.get(); }
    int32_t GetWidth() const { return width_; }
    void SetWidth(int32_t value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    // The text its title shows.
    std::string TitleText() const;

private:
    friend class TColumnTitle;
    friend class Te3CustomDBGrid;
    void Changed();

    Te3CustomDBGrid* grid_;
    std::unique_ptr<TColumnTitle> title_;
    std::string fieldName_;
    int32_t width_ = 64;
    bool visible_ = true;
    bool readOnly_ = false;
};

class TDBGridColumns : public fw::TCollection {
    FW_CLASS()
public:
    explicit TDBGridColumns(Te3CustomDBGrid* grid);
    TColumn* Column(int32_t index) const { return static_cast<TColumn*>(Items(index)); }
};

class Te3CustomDBGrid : public Te3Control<fw::TWinControl> {
    FW_CLASS()
public:
    explicit Te3CustomDBGrid(fw::TComponent* owner);
    ~Te3CustomDBGrid() override;

    bool GetScaleCol() const { return scaleCol_; }
    void SetScaleCol(bool value) { scaleCol_ = value; }

    // The data source, a component named on the form; the grid shows none of
    // its data (there is no data source class).
    fw::TComponent* GetDataSource() const { return dataSource_.get(); }
    void SetDataSource(fw::TComponent* value) { dataSource_ = fw::Guard<fw::TComponent>(value); }
    TDBGridColumns* GetColumns() const { return columns_.get(); }
    TDBGridOptions GetOptions() const { return options_; }
    void SetOptions(TDBGridOptions value);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool GetDefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    // The colour of the title row and the indicator column.
    fw::TColor GetFixedColor() const { return fixedColor_; }
    void SetFixedColor(fw::TColor value);
    fw::TFont* GetTitleFont() const { return titleFont_.get(); }
    void SetTitleFont(fw::TFont* value);
    int32_t GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int32_t value);

    // OnBeforeMouseDown comes first on every mouse press.
    void DoMouseDown(fw::TMouseButton button, fw::TShiftState shift, int32_t x, int32_t y) override;

    QTableView* Table() const;

    fw::TNotifyEvent OnBeforeMouseDown;
    TDBGridClickEvent OnCellClick, OnTitleClick;
    fw::TNotifyEvent OnColEnter, OnColExit, OnEditButtonClick;
    fw::TMovedEvent OnColumnMoved;
    TDrawColumnCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;

private:
    friend class TColumn;
    friend class TDBGridColumns;
    class View;
    // The shown columns follow the collection: titles, widths and which show.
    void SyncColumns();
    void TitleClicked(int section);
    void ApplyFixedLook();

    View* table_;
    std::unique_ptr<TDBGridColumns> columns_;
    std::unique_ptr<fw::TFont> titleFont_;
    fw::Guard<fw::TComponent> dataSource_;
    TDBGridOptions options_ = kDefaultDBGridOptions;
    fw::TColor fixedColor_ = fw::clBtnFace;
    int32_t borderStyle_ = 1; // bsSingle
    bool readOnly_ = false;
    bool defaultDrawing_ = true;
    bool scaleCol_ = false;
};

class Te3DBGrid : public Te3CustomDBGrid {
    FW_CLASS()
public:
    using Te3CustomDBGrid::Te3CustomDBGrid;
};

class Te3_DBGrid : public Te3DBGrid {
    FW_CLASS()
public:
    using Te3DBGrid::Te3DBGrid;
};

} // namespace e3
