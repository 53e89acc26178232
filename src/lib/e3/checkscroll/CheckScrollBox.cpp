/*
 * Builds a scrolling list of check boxes, one per item string, on an inner panel that grows past
 * the client area so the scroll box can scroll it. Items arrive through SetItems, the strings
 * object or a CRLF string, and each new list replaces every box. Layout places the boxes column by
 * column with the GridRows and GridItemAt arithmetic. Checked states go in and out as one line per
 * item, read by TextToBool. A positive MaxChecked locks the unchecked boxes once the cap is
 * reached, through an event filter on each box's window.
 */
#include "e3/checkscroll/CheckScrollBox.h"

#include "e3/common/PlainPanel.h"
#include "e3/combos/CComboBox.h"
#include "e3/combos/ComboBox.h"
#include "framework/StandardProps.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace e3 {

// Reads one line of the checked list. Only the space character is trimmed. A finite number is true
// unless it is zero; otherwise only "true" or "false", in any case, count. Blank or other text
// gives defaultValue. Examples: " -1 " is true, "0.0" is false, "+2" is true and "yes" gives the
// default.
bool TextToBool(const std::string& text, bool defaultValue)
{
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return defaultValue;
    const size_t e = text.find_last_not_of(' ');
    const std::string_view s(text.data() + b, e + 1 - b);
    // A number as the run-time library reads one: an optional sign, "+"
    // included, and a finite decimal value ("nan" and "inf" are no numbers).
    std::string_view digits = s;
    // A lone "+" or a doubled sign such as "+-1" keeps its "+". from_chars rejects that, so such
    // text falls through to the word check.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+')
        digits.remove_prefix(1);
    double number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole trimmed text must be used up: "1x" parses as 1 but leaves "x", so it is no number.
    // "nan" parses but is not finite.
    if (ec == std::errc() && ptr == digits.data() + digits.size() && std::isfinite(number))
        return number != 0;
    const QString word = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

// Rows needed for count items in the given columns, rounded up: 7 items in 3 columns need 3 rows.
// No columns or no items give 0.
int32_t GridRows(int32_t count, int32_t columns)
{
    if (columns < 1 || count <= 0)
        return 0;
    return count / columns + (count % columns > 0 ? 1 : 0);
}

// Maps a cell to an item index, filling column by column, and gives -1 for a cell past the end.
// With 7 items in 3 columns, column 0 holds items 0 to 2, column 1 holds 3 and 4, and column 2
// holds 5 and 6. Row 2 of columns 1 and 2 gives -1.
int32_t GridItemAt(int32_t count, int32_t columns, int32_t row, int32_t column)
{
    const int32_t rows = GridRows(count, columns);
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return -1;
    const int32_t rest = count % columns;
    // With no remainder, or inside the first rest columns, every column is full and starts rows
    // items after the previous one.
    if (rest == 0 || column < rest)
        return rows * column + row;
    if (row == rows - 1)
        return -1;
    // Later columns start after the rest full columns and hold rows - 1 items each, so their last
    // row is empty.
    return (rows - 1) * column + rest + row;
}

// ---------------------------------------------------------------------------

// Swallows the presses that would toggle a locked box; what it shows and the
// state set by code stay as they are.
class Te3_ScrollCheckBox::InputFilter : public QObject {
public:
    explicit InputFilter(Te3_ScrollCheckBox* box) : box_(box) {}

protected:
    // Returning true stops the event before the box's window sees it. While the box is unlocked,
    // every event passes. While it is locked, only mouse presses, double-clicks and the Space and
    // Select key presses are stopped; releases still pass.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!box_->toggleLock_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Select;
        }
        default: return false;
        }
    }

private:
    Te3_ScrollCheckBox* box_;
};

const fw::TClassInfo& Te3_ScrollCheckBox::StaticClass()
{
    static const fw::TClassInfo info {
        "Te3_ScrollCheckBox", &Te3_CheckBox::StaticClass(), {}, fw::MakeFactory<Te3_ScrollCheckBox>()};
    return info;
}

// The filter reads the box's toggleLock_ on each event, so SetToggleLock takes effect without
// reinstalling anything.
Te3_ScrollCheckBox::Te3_ScrollCheckBox(fw::TComponent* owner) : Te3_CheckBox(owner), filter_(new InputFilter(this))
{
    CheckBox()->installEventFilter(filter_);
}

Te3_ScrollCheckBox::~Te3_ScrollCheckBox()
{
    // The filter is taken off only if CheckBox() still yields a window, and it is deleted in both
    // cases.
    if (QCheckBox* box = CheckBox())
        box->removeEventFilter(filter_);
    delete filter_;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomCheckScrollBox::StaticClass()
{
    // Registered with no factory and no properties of its own; the published families below add
    // both.
    static const fw::TClassInfo info {"Te3CustomCheckScrollBox", &Te3CustomScrollBox::StaticClass(), {}};
    return info;
}

Te3CustomCheckScrollBox::Te3CustomCheckScrollBox(fw::TComponent* owner)
    : Te3CustomScrollBox(owner, {kHintWords, &Te3CheckScrollBox::StaticClass})
    , inner_(new TPlainPanel(this))
    , itemStrings_(std::make_unique<fw::TStrings>())
{
    inner_->SetParent(this);
    inner_->SetBounds(0, 0, ClientWidth(), ClientHeight());
    // OnRefresh loads the current items into the strings object before it is read. OnChange feeds
    // its edited lines back through SetItems, which rebuilds the boxes.
    itemStrings_->OnRefresh = [this] { itemStrings_->Load(items_); };
    itemStrings_->OnChange = [this] { SetItems(itemStrings_->Lines()); };
    // Default size 233 x 153. The Layout this triggers finds no items yet, so it only turns
    // auto-scroll on.
    SetBounds(GetLeft(), GetTop(), 233, 153);
}

Te3CustomCheckScrollBox::~Te3CustomCheckScrollBox()
{
    // The boxes call back into this control; they go before it does.
    ClearBoxes();
}

void Te3CustomCheckScrollBox::SetEnabled(bool value)
{
    // The boxes follow only when the control actually took the new state, so a refused enable
    // leaves them as they were.
    Te3CustomScrollBox::SetEnabled(value);
    // The boxes sit on the inner panel, which the container pass does not
    // reach as e3 children.
    if (GetEnabled() == value)
        for (const auto& box : boxes_)
            if (box)
                box->SetEnabled(value);
}

void Te3CustomCheckScrollBox::SetLockedEdit(bool value)
{
    // Compared before the base call, while GetLockedEdit still returns the old value, so only a
    // real change touches the boxes' ReadOnly.
    if (value != GetLockedEdit())
        for (const auto& box : boxes_)
            if (box)
                box->SetReadOnly(value);
    Te3CustomScrollBox::SetLockedEdit(value);
}

void Te3CustomCheckScrollBox::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Every resize lays the boxes out again, because the auto-aligned item width follows the
    // client width. Until the inner panel exists there is nothing to lay out.
    Te3CustomScrollBox::SetBounds(left, top, width, height);
    if (inner_)
        Layout(autoAlignment_);
}

void Te3CustomCheckScrollBox::ClearBoxes()
{
    // OnClick is cleared before each delete so that a dying box cannot call BoxClicked on this
    // control. Empty slots are skipped.
    for (const auto& box : boxes_)
        if (Te3_ScrollCheckBox* b = box.get()) {
            b->OnClick = nullptr;
            delete b;
        }
    boxes_.clear();
}

// Makes the box for items_[index] on the inner panel, named chk<index>, with the current read-only
// state and a click routed to BoxClicked. index must lie within items_. boxes_ grows to reach it
// and leaves any skipped slots empty.
Te3_ScrollCheckBox* Te3CustomCheckScrollBox::MakeBox(size_t index)
{
    auto* box = new Te3_ScrollCheckBox(this);
    box->SetParent(inner_);
    box->SetName("chk" + std::to_string(index));
    box->SetText(items_[index]);
    box->SetReadOnly(readOnly_);
    box->OnClick = [this, box](fw::TObject*) { BoxClicked(box); };
    if (boxes_.size() <= index)
        boxes_.resize(index + 1);
    boxes_[index] = box;
    return box;
}

Te3_ScrollCheckBox* Te3CustomCheckScrollBox::CheckBoxOf(int32_t index) const
{
    // Null for an index out of range and for an empty slot.
    if (index < 0 || static_cast<size_t>(index) >= boxes_.size())
        return nullptr;
    return boxes_[static_cast<size_t>(index)].get();
}

void Te3CustomCheckScrollBox::SetItems(const std::vector<std::string>& items)
{
    // The same list given again keeps its boxes and what is checked in them.
    if (!items.empty() && items == items_)
        return;
    // Any other list, an empty one included, drops every box with its checked state before the new
    // boxes are built.
    ClearBoxes();
    items_ = items;
    for (size_t i = 0; i < items_.size(); ++i)
        MakeBox(i);
    Layout(autoAlignment_);
}

std::string Te3CustomCheckScrollBox::GetItemsString() const
{
    // Every item ends with CRLF, the last one too: {"a","b"} gives "a\r\nb\r\n".
    std::string text;
    for (const std::string& item : items_)
        text += item + "\r\n";
    return text;
}

void Te3CustomCheckScrollBox::SetItemsString(const std::string& value)
{
    SetItems(SplitLines(value));
}

std::string Te3CustomCheckScrollBox::GetCheckedItems() const
{
    // One line per item, "-1" when checked and "0" otherwise, joined by CRLF with none at the end.
    // Three items with the second checked give "0\r\n-1\r\n0". An item without a box reads as
    // unchecked.
    std::string text;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i)
            text += "\r\n";
        const Te3_ScrollCheckBox* box = i < boxes_.size() ? boxes_[i].get() : nullptr;
        text += box && box->GetChecked() ? "-1" : "0";
    }
    return text;
}

void Te3CustomCheckScrollBox::SetCheckedItems(const std::string& value)
{
    const std::vector<std::string> lines = SplitLines(value);
    // Every line that checks its item counts towards the cap, whichever true
    // text it holds: the control itself writes "-1" for a checked item.
    int32_t checked = 0;
    for (const std::string& line : lines)
        if (TextToBool(line, false))
            ++checked;
    // Only lines that have an item are applied; items past the last line keep their state.
    for (size_t j = 0; j < lines.size() && j < items_.size(); ++j) {
        Te3_ScrollCheckBox* box = j < boxes_.size() ? boxes_[j].get() : nullptr;
        if (!box)
            continue;
        // OnClick is held aside while code sets the state, so neither BoxClicked nor OnClickCheck
        // fires. It is put back afterwards.
        fw::TNotifyEvent onClick = std::move(box->OnClick);
        box->OnClick = nullptr;
        box->SetChecked(TextToBool(lines[j], false));
        box->OnClick = std::move(onClick);
        // Each applied box takes its lock from the count of true lines. With MaxChecked 2 and
        // "-1\r\n1\r\n0", the count is 2, so the unchecked third box is locked.
        SetToggleLock(j, checked);
    }
}

int32_t Te3CustomCheckScrollBox::CheckedCount() const
{
    int32_t n = 0;
    for (const auto& box : boxes_)
        if (box && box->GetChecked())
            ++n;
    return n;
}

// Locks a box only while it is unchecked, the cap is positive and checked has reached the cap. A
// checked box stays free so it can be unchecked, and a cap of 0 or less locks nothing.
void Te3CustomCheckScrollBox::SetToggleLock(size_t index, int32_t checked)
{
    Te3_ScrollCheckBox* box = index < boxes_.size() ? boxes_[index].get() : nullptr;
    if (box)
        box->SetToggleLock(!box->GetChecked() && maxChecked_ > 0 && checked >= maxChecked_);
}

void Te3CustomCheckScrollBox::UpdateToggleLocks(int32_t checked)
{
    for (size_t i = 0; i < boxes_.size(); ++i)
        SetToggleLock(i, checked);
}

void Te3CustomCheckScrollBox::BoxClicked(Te3_ScrollCheckBox* box)
{
    // The clicked box becomes the current item, which may move the focus to it. The locks then
    // follow the count taken here, and OnClickCheck runs last.
    const int32_t checked = CheckedCount();
    const auto at = std::find_if(boxes_.begin(), boxes_.end(), [&](const auto& b) { return b.get() == box; });
    if (at != boxes_.end())
        SetItemIndex(static_cast<int32_t>(at - boxes_.begin()));
    UpdateToggleLocks(checked);
    if (OnClickCheck)
        OnClickCheck(this);
}

void Te3CustomCheckScrollBox::SetMaxChecked(int32_t value)
{
    if (value == maxChecked_)
        return;
    maxChecked_ = value;
    // A new cap applies at once to every box, judged by the present count.
    UpdateToggleLocks(CheckedCount());
}

void Te3CustomCheckScrollBox::SetColumns(int32_t value)
{
    // No columns would leave the items nowhere to go.
    if (value < 1 || value == columns_)
        return;
    columns_ = value;
    Layout(autoAlignment_);
}

void Te3CustomCheckScrollBox::SetAutoAlignment(bool value)
{
    if (value == autoAlignment_)
        return;
    // Layout takes the mode as its argument, so it runs with the new mode even before the field is
    // stored.
    Layout(value);
    autoAlignment_ = value;
}

int32_t Te3CustomCheckScrollBox::GetItemWidth() const
{
    // In auto mode the fixed 120 is reported, not the width that Layout computes from the client.
    return autoAlignment_ ? 120 : itemWidth_;
}

void Te3CustomCheckScrollBox::SetItemWidth(int32_t value)
{
    // Ignored in auto mode and for widths of 0 or less. In manual mode the boxes are placed at
    // once with the new width.
    if (autoAlignment_ || value == itemWidth_ || value <= 0)
        return;
    itemWidth_ = value;
    Layout(false);
}

int32_t Te3CustomCheckScrollBox::GetItemHeight() const
{
    return autoAlignment_ ? 18 : itemHeight_;
}

void Te3CustomCheckScrollBox::SetItemHeight(int32_t value)
{
    if (autoAlignment_ || value == itemHeight_ || value <= 0)
        return;
    itemHeight_ = value;
    Layout(false);
}

void Te3CustomCheckScrollBox::SetSorted(bool value)
{
    if (value == sorted_)
        return;
    sorted_ = value;
    // Sorted once, whichever way it was switched: later item lists keep the
    // order they come in.
    const std::vector<size_t> order = CollatedOrder(items_);
    std::vector<std::string> items;
    std::vector<fw::Guard<Te3_ScrollCheckBox>> boxes;
    // order lists the old indexes in their new sequence. Items and their boxes move together, so
    // each box keeps its check and its chk<old index> name beside its text. A slot without a box
    // stays empty until Layout makes one.
    for (size_t i : order) {
        items.push_back(items_[i]);
        boxes.push_back(i < boxes_.size() ? boxes_[i] : fw::Guard<Te3_ScrollCheckBox>());
    }
    items_ = std::move(items);
    boxes_ = std::move(boxes);
    Layout(autoAlignment_);
}

void Te3CustomCheckScrollBox::SetItemIndex(int32_t value)
{
    // Negative values are ignored. A value past the items is stored but finds no box, so nothing
    // takes the focus.
    if (value == itemIndex_ || value < 0)
        return;
    itemIndex_ = value;
    Te3_ScrollCheckBox* box = CheckBoxOf(value);
    // The focus moves only when the box and the control are enabled and the control's window is
    // showing.
    if (box && box->GetEnabled() && GetEnabled() && Widget() && Widget()->isVisible())
        box->SetFocus();
}

void Te3CustomCheckScrollBox::SetReadOnly(bool value)
{
    // Stored for the boxes MakeBox creates later, and pushed to every existing box.
    readOnly_ = value;
    for (const auto& box : boxes_)
        if (box)
            box->SetReadOnly(value);
}

void Te3CustomCheckScrollBox::Layout(bool autoAlign)
{
    SetAutoScroll(true);
    const int32_t count = GetCount();
    const int32_t columns = columns_;
    // Auto mode divides the client width, less the 5-pixel gaps, among the columns. A 228-wide
    // client with 2 columns gives 223 / 2 - 5 = 106 per item, placed at x 5 and 116.
    const int32_t width = autoAlign ? (ClientWidth() - 5) / columns - 5 : itemWidth_;
    const int32_t rows = GridRows(count, columns);
    // No items leave the inner panel as it is.
    if (rows == 0)
        return;
    // Only the size of the control's font counts for the measure.
    QFont font;
    // Only the magnitude of the height is used, and it is kept at least 1 pixel.
    font.setPixelSize(std::max(1, std::abs(GetFont()->GetHeight())));
    const QFontMetrics metrics(font);
    int32_t y = 5;
    int32_t lastRight = 0, firstColumnBottom = 0;
    for (int32_t row = 0; row < rows; ++row) {
        // In manual mode the height is fixed. In auto mode it is the tallest item of the row, its
        // text wrapped to the item width less 20, plus 2.
        int32_t height = autoAlign ? 0 : itemHeight_;
        if (autoAlign)
            for (int32_t column = 0; column < columns; ++column) {
                const int32_t item = GridItemAt(count, columns, row, column);
                if (item < 0)
                    continue;
                const QRect r = metrics.boundingRect(QRect(0, 0, std::max(1, width - 20), 100000), Qt::TextWordWrap,
                                                     QString::fromStdString(items_[static_cast<size_t>(item)]));
                height = std::max(height, r.height() + 2);
            }
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t item = GridItemAt(count, columns, row, column);
            if (item < 0)
                continue;
            Te3_ScrollCheckBox* box = CheckBoxOf(item);
            // An empty slot, such as one left by SetSorted, gets its box made here.
            if (!box)
                box = MakeBox(static_cast<size_t>(item));
            const int32_t left = (width + 5) * column + 5;
            box->SetBounds(left, y, width, height);
            // The last item sits in the rightmost filled column, so its right edge is the grid's
            // width.
            if (item == count - 1)
                lastRight = left + width;
            // Item rows - 1 ends column 0, which is always full, so it marks the bottom of the
            // grid.
            if (item == rows - 1)
                firstColumnBottom = y + height;
        }
        y += height + 3;
    }
    // The inner panel is at least the client size and reaches 2 pixels past the grid, which lets
    // the scroll box scroll to the last box.
    inner_->SetBounds(inner_->GetLeft(), inner_->GetTop(), std::max(lastRight + 2, ClientWidth()),
                      std::max(firstColumnBottom + 2, ClientHeight()));
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CheckScrollBox::StaticClass()
{
    using C = Te3CheckScrollBox;
    namespace sp = fw::std_props;
    // Published properties of the plain family. Count and Items have no setter; Items is edited
    // through the strings object, whose OnChange reaches SetItems.
    static const fw::TClassInfo info {
        "Te3CheckScrollBox",
        &Te3CustomCheckScrollBox::StaticClass(),
        fw::TRows<Te3CheckScrollBox> {
            fw::prop::Boolean("AutoAlignment", &C::GetAutoAlignment, &C::SetAutoAlignment),
            sp::Color(),
            fw::prop::Integer("Columns", &C::GetColumns, &C::SetColumns),
            fw::prop::Integer("Count", &C::GetCount, nullptr),
            sp::Enabled(),
            sp::Font(),
            fw::prop::Integer("ItemHeight", &C::GetItemHeight, &C::SetItemHeight),
            fw::prop::Integer("ItemIndex", &C::GetItemIndex, &C::SetItemIndex),
            fw::prop::Integer("ItemWidth", &C::GetItemWidth, &C::SetItemWidth),
            fw::prop::Object("Items", fw::TStrings::StaticClass(), &C::GetItemStrings, nullptr),
            fw::prop::Boolean("Sorted", &C::GetSorted, &C::SetSorted),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
        },
        fw::MakeFactory<Te3CheckScrollBox>(),
    };
    return info;
}

const fw::TClassInfo& Te3_CheckScrollBox::StaticClass()
{
    using C = Te3_CheckScrollBox;
    namespace sp = fw::std_props;
    // On top of the plain family's table, adds the check event, the item and checked lists as CRLF
    // strings, the cap, LockedEdit, the focus action and the standard layout, look and event
    // members.
    static const fw::TClassInfo info {
        "Te3_CheckScrollBox",
        &Te3CheckScrollBox::StaticClass(),
        fw::TRows<Te3_CheckScrollBox> {
            fw::prop::Event("OnClickCheck", fw::NotifyEventType, &C::OnClickCheck),
            fw::prop::String("ItemsString", &C::GetItemsString, &C::SetItemsString),
            fw::prop::String("CheckedItems", &C::GetCheckedItems, &C::SetCheckedItems),
            fw::prop::Integer("MaxChecked", &C::GetMaxChecked, &C::SetMaxChecked),
            fw::prop::Boolean<C>("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            SetFocusAction<C>(&C::SetFocus),
            fw::prop::Integer("ItemHeight", &C::GetItemHeight, &C::SetItemHeight),
            fw::prop::Integer("ItemWidth", &C::GetItemWidth, &C::SetItemWidth),
            fw::prop::Boolean<C>("AutoScroll", &C::GetAutoScroll, &C::SetAutoScroll),
            sp::Align(),
            sp::Anchors(),
            sp::BiDiMode(),
            fw::prop::Enum<C, TEditBorderStyle>("BorderStyle", EditBorderStyleType, &C::GetBorderStyle,
                                                &C::SetBorderStyle),
            sp::Constraints(),
            sp::Ctl3D(),
            sp::DragMembers(),
            sp::ImeMode(),
            sp::ImeName(),
            sp::ParentMembers(),
            sp::OnClick(),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            sp::BevelMembers(),
        },
        fw::MakeFactory<Te3_CheckScrollBox>(),
    };
    return info;
}

} // namespace e3
