/*
 * Builds a radio group on a Qt group box, with one GroupButton per item in items_. Items arrive
 * through SetItems, SetItemsString or the itemStrings_ list. The buttons are not auto-exclusive:
 * itemIndex_ alone decides which one is checked, and ShowItemIndex applies it. Button clicks and
 * arrow keys are queued through RunFromEventLoop into ButtonClicked and MoveInGroup. Layout is
 * redone whenever the bounds, the font, the column count or the items change.
 */
#include "e3/containers/RadioGroup.h"

#include "e3/common/FilledWidget.h"
#include "e3/common/GroupArrows.h"
#include "e3/common/TextLines.h"
#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QRadioButton>

#include <functional>

namespace e3 {
namespace {

// One item of the group; the group decides which one is checked.
class GroupButton : public QRadioButton {
public:
    GroupButton(const QString& text, QWidget* parent, std::function<void()> clicked, std::function<void(int)> arrow)
        : QRadioButton(text, parent)
        , clicked_(std::move(clicked))
        , arrow_(std::move(arrow))
    {
        // With auto-exclusive off, Qt never checks or unchecks siblings on its own.
        setAutoExclusive(false);
    }

protected:
    // A click does not toggle the check here; the group's callback runs later from the event loop
    // and sets every button's state.
    void nextCheckState() override { fw::RunFromEventLoop(clicked_); }

    // A nonzero step from GroupArrowStep means an arrow key. The lambda copies arrow_ and step, so
    // the queued call does not read the button's members.
    void keyPressEvent(QKeyEvent* e) override
    {
        // The arrows stay inside the group; Qt's buttons would leave it.
        if (const int step = GroupArrowStep(*e, *this))
            fw::RunFromEventLoop([arrow = arrow_, step] { arrow(step); });
        else
            QRadioButton::keyPressEvent(e);
    }

private:
    std::function<void()> clicked_;
    std::function<void(int)> arrow_;
};

} // namespace

const fw::TClassInfo& Te3CustomRadioGroup::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomRadioGroup", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomRadioGroup::Te3CustomRadioGroup(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3RadioGroup::StaticClass}, EnabledRule::plain)
    , box_(new Filled<QGroupBox>)
    , itemStrings_(std::make_unique<fw::TStrings>())
{
    // items_ is the source: a refresh loads the list from it, and an edit of the list is sent back
    // through SetItems.
    itemStrings_->OnRefresh = [this] { itemStrings_->Load(items_); };
    itemStrings_->OnChange = [this] { SetItems(itemStrings_->Lines()); };
    // Nothing here reads or sets the window's palette after it is taken: the
    // colour may wait for the parent while the reader places the control.
    LetColourWaitForParent();
    SetWidget(box_);
    SetTabStop(true);
    SetBounds(0, 0, 185, 105);
}

void Te3CustomRadioGroup::SetText(const std::string& text)
{
    fw::TWinControl::SetText(text);
    box_->setTitle(QString::fromStdString(text));
}

void Te3CustomRadioGroup::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    fw::TWinControl::SetBounds(left, top, width, height);
    ArrangeButtons();
}

void Te3CustomRadioGroup::ApplyFont()
{
    fw::TWinControl::ApplyFont();
    ArrangeButtons();
}

QRadioButton* Te3CustomRadioGroup::Button(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

void Te3CustomRadioGroup::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    // A pending index is applied once enough items arrive. For example, SetItemIndex(2) with no
    // items leaves itemIndex_ at -1 and pendingIndex_ at 2; then three items select index 2.
    if (pendingIndex_ >= 0 && pendingIndex_ < static_cast<int32_t>(items_.size())) {
        itemIndex_ = pendingIndex_;
        pendingIndex_ = -1;
    }
    // When the list shrinks, the index is clamped: 4 becomes 2 with three items, and -1 with none.
    if (itemIndex_ >= static_cast<int32_t>(items_.size()))
        itemIndex_ = static_cast<int32_t>(items_.size()) - 1;
    RebuildButtons();
}

std::string Te3CustomRadioGroup::GetItemsString() const
{
    return JoinLines(items_);
}

void Te3CustomRadioGroup::SetItemsString(const std::string& value)
{
    SetItems(SplitLines(value));
}

void Te3CustomRadioGroup::SetItemIndex(int32_t value)
{
    // A form description or the engine may give the index before the items:
    // it is kept and applied when they come.
    pendingIndex_ = value >= static_cast<int32_t>(items_.size()) ? value : -1;
    itemIndex_ = std::clamp(value, -1, static_cast<int32_t>(items_.size()) - 1);
    ShowItemIndex();
}

void Te3CustomRadioGroup::SetColumns(int32_t value)
{
    // The range 1 to 16 keeps the divisions in ArrangeButtons away from zero.
    columns_ = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void Te3CustomRadioGroup::RebuildButtons()
{
    // The old buttons are deleted. Each new button's callbacks capture its own index.
    for (QRadioButton* b : buttons_)
        delete b;
    buttons_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* button = new GroupButton(
            QString::fromStdString(items_[i]), box_, [this, index] { ButtonClicked(index); },
            [this, index](int step) { MoveInGroup(index, step); });
        button->show();
        buttons_.push_back(button);
    }
    ShowItemIndex();
    ArrangeButtons();
}

// Column by column, the items share the room below the caption evenly.
void Te3CustomRadioGroup::ArrangeButtons()
{
    if (buttons_.empty())
        return;
    const int count = static_cast<int>(buttons_.size());
    // Ceiling division: 5 items in 2 columns gives 3 per column.
    const int perColumn = (count + columns_ - 1) / columns_;
    const int textHeight = QFontMetrics(GetFont()->ToQFont()).height();
    // The width minus 10 is split across the columns: 185 wide in 2 columns gives 87 each.
    const int buttonWidth = std::max(0, (GetWidth() - 10) / columns_);
    const int room = std::max(0, GetHeight() - textHeight - 5);
    const int buttonHeight = room / perColumn;
    // With height 105 and a text height of 16, room is 84; three rows give a height of 28 each and
    // a top margin of 17. Half of any leftover room goes above the first row.
    const int topMargin = textHeight + 1 + (room % perColumn) / 2;
    // Buttons fill column by column: i / perColumn is the column and i % perColumn the row.
    for (int i = 0; i < count; ++i)
        buttons_[static_cast<std::size_t>(i)]->setGeometry(
            (i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin, buttonWidth, buttonHeight);
}

void Te3CustomRadioGroup::ShowItemIndex()
{
    // Only the button at itemIndex_ is checked; an index of -1 leaves every button unchecked.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(static_cast<int32_t>(i) == itemIndex_);
}

void Te3CustomRadioGroup::ButtonClicked(int index)
{
    pendingIndex_ = -1;
    // Clicking the button that is already selected changes nothing and fires no OnClick.
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    ShowItemIndex();
    if (OnClick)
        OnClick(this);
}

void Te3CustomRadioGroup::MoveInGroup(int from, int step)
{
    const int count = static_cast<int>(buttons_.size());
    // Steps around the group with wraparound, skipping disabled or hidden buttons, and stops on
    // returning to from. With count 4, from 3 and step 1, the first try is 0. With a single button
    // the loop never runs.
    for (int i = (from + count + step) % count; i != from; i = (i + count + step) % count) {
        QRadioButton* button = buttons_[static_cast<std::size_t>(i)];
        if (!button->isEnabled() || button->isHidden())
            continue;
        // Moving the focus can run other code; the selection is made only if the group still
        // exists afterwards.
        fw::Guard<Te3CustomRadioGroup> self(this);
        button->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        if (self)
            ButtonClicked(i);
        return;
    }
}

QWidget* Te3CustomRadioGroup::FocusWidget() const
{
    // The focus target is the checked button, or the first one when none is checked. It is null if
    // that button is hidden or disabled.
    QRadioButton* b = Button(itemIndex_ >= 0 ? itemIndex_ : 0);
    return b && b->isVisible() && b->isEnabled() ? b : nullptr;
}

void Te3CustomRadioGroup::SetFocus()
{
    // Without a button there, the focus goes to the group box itself.
    if (QRadioButton* b = Button(itemIndex_ >= 0 ? itemIndex_ : 0))
        b->setFocus(Qt::OtherFocusReason);
    else
        box_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3RadioGroup::StaticClass()
{
    using C = Te3RadioGroup;
    namespace sp = fw::std_props;
    // Items has no setter: its list is edited in place, and the list's OnChange passes the edits
    // to SetItems.
    static const fw::TClassInfo info {
        "Te3RadioGroup",
        &Te3CustomRadioGroup::StaticClass(),
        fw::TRows<Te3RadioGroup> {
            sp::Caption(),
            sp::Color(),
            fw::prop::Integer("Columns", &C::GetColumns, &C::SetColumns),
            sp::Enabled(),
            sp::Font(),
            fw::prop::Integer("ItemIndex", &C::GetItemIndex, &C::SetItemIndex),
            fw::prop::Object("Items", fw::TStrings::StaticClass(), &C::GetItemStrings, nullptr),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
            fw::prop::String("ItemsString", &C::GetItemsString, &C::SetItemsString),
        },
        fw::MakeFactory<Te3RadioGroup>(),
    };
    return info;
}

const fw::TClassInfo& Te3_RadioGroup::StaticClass()
{
    using C = Te3_RadioGroup;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_RadioGroup",
        &Te3RadioGroup::StaticClass(),
        fw::TRows<Te3_RadioGroup> {
            sp::PlacementMembers(),
            sp::Ctl3D(),
            sp::DragMembers(),
            sp::ParentWindowMembers(),
            SetFocusAction(&C::SetFocus),
            sp::OnClick(),
            sp::FocusEvents(),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_RadioGroup>(),
    };
    return info;
}

} // namespace e3
