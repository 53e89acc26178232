/*
 * Wires the engine's radio button to a QRadioButton whose own toggling and auto-exclusivity are
 * turned off. Clicks, the caption's accelerator and arrow keys reach Te3CustomRadioButton through
 * RadioButtonWidget. SetChecked then decides the checked state and unchecks the other radio
 * buttons of this class under the same parent. Arrow keys move focus and the check round the
 * showing, enabled buttons in tab order. A group's Tab stop is its checked button or, with none
 * checked, the first reachable one. The StaticClass functions register the class chain and the
 * properties each level publishes.
 */
#include "e3/buttons/RadioButton.h"

#include "e3/common/GroupArrows.h"

#include "framework/Actions.h"
#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace e3 {

class RadioButtonWidget : public ToggleWidget<QRadioButton, Te3CustomRadioButton> {
public:
    explicit RadioButtonWidget(Te3CustomRadioButton* owner) : ToggleWidget(owner)
    {
        // The control decides which button is checked, and in which order
        // the buttons hear of it.
        setAutoExclusive(false);
    }

protected:
    // The whole widget rect takes clicks, not only the indicator and caption area Qt would
    // measure.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    // Qt calls this on a click in place of toggling. A click never unchecks here: it only asks the
    // owner to check this button, deferred through the event loop, and only when ChangeIsOwn()
    // agrees.
    void nextCheckState() override
    {
        if (owner_ && ChangeIsOwn())
            fw::RunFromEventLoop([this] { owner_->SetChecked(true); });
    }

    bool event(QEvent* e) override
    {
        // The accelerator of the caption focuses the button; it checks nothing.
        if (e->type() == QEvent::Shortcut) {
            setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return QRadioButton::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        // The arrows stay inside the group; Qt's buttons would leave it.
        const int step = GroupArrowStep(*e, *this);
        // A key with no group step, or a widget whose owner is gone, gets Qt's normal handling.
        if (step == 0 || !owner_) {
            QRadioButton::keyPressEvent(e);
            return;
        }
        // Any nonzero step goes to the owner from the event loop, and the key goes no further to
        // Qt.
        fw::RunFromEventLoop([owner = owner_, step] { owner->MoveInGroup(step); });
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        // The face paints the whole control, background included.
        QPainter painter(this);
        // The indicator follows the owner's checked_, not the QRadioButton's own checked flag.
        PaintButtonFace(*this, painter,
                        owner_->FaceLook(QStyle::PE_IndicatorRadioButton, owner_->checked_ ? cbChecked : cbUnchecked));
    }
};

const fw::TClassInfo& Te3CustomRadioButton::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomRadioButton", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomRadioButton::Te3CustomRadioButton(fw::TComponent* owner)
    : TToggleButton(owner, {kCaptionHintWords, &Te3RadioButton::StaticClass})
    , radio_(new RadioButtonWidget(this))
{
    OwnButton(radio_);
    SetBounds(0, 0, 150, 17);
}

QRadioButton* Te3CustomRadioButton::RadioButton() const
{
    return radio_;
}

void Te3CustomRadioButton::SetLockedEdit(bool value)
{
    if (value == lockedEdit_)
        return;
    lockedEdit_ = value;
    // The lock disables the button without touching the enabled wish, so that
    // unlocking brings back what the engine last asked for.
    if (value)
        fw::TWinControl::SetEnabled(false);
    else
        SetEnabled(wish_.Wish());
}

void Te3CustomRadioButton::SetText(const std::string& text)
{
    // The control's text and the Qt widget's text are kept in step.
    fw::TWinControl::SetText(text);
    radio_->setText(QString::fromStdString(text));
}

// Setting the current value does nothing, so no click or change fires twice. A checked button
// takes the Tab stop and an unchecked one gives it up. Example: siblings A, B, C with B checked.
// Checking A fires A's click and OnChange, then B's as it is unchecked. C is already unchecked, so
// its SetChecked(false) returns at once.
void Te3CustomRadioButton::SetChecked(bool value)
{
    if (value == checked_)
        return;
    checked_ = value;
    SetTabStop(value);
    radio_->setChecked(value);
    Repaint();
    // Handlers may free this button; the guard turns false if so, and each step after a handler
    // checks it.
    fw::Guard<Te3CustomRadioButton> self(this);
    RaiseClick();
    if (self && OnChange)
        OnChange(this);
    if (!self || !value || !Parent())
        return;
    // The siblings are collected as guards before any is unchecked, since their handlers may free
    // controls while the loop runs.
    std::vector<fw::Guard<Te3CustomRadioButton>> siblings;
    for (fw::TControl* c : Parent()->ChildControls())
        if (auto* radio = dynamic_cast<Te3CustomRadioButton*>(c); radio && radio != this)
            siblings.emplace_back(radio);
    for (auto& sibling : siblings) {
        if (!sibling)
            continue;
        // Read before the uncheck, so a sibling that had focus hands it to this button afterwards.
        const bool hadFocus = sibling->radio_->hasFocus();
        // Its checked action goes first, and unchecks it on the way.
        if (auto* action = dynamic_cast<fw::TCustomAction*>(sibling->GetAction()); action && action->GetChecked()) {
            action->SetChecked(false);
            if (!self)
                return;
            if (!sibling)
                continue;
        }
        // Returns at once when the action above already unchecked the sibling.
        sibling->SetChecked(false);
        if (!self)
            return;
        if (hadFocus)
            SetFocus();
    }
}

namespace {

bool Reachable(const Te3CustomRadioButton* radio)
{
    // Needs both the control's Enabled and the Qt widget's enabled flag.
    return radio->IsShowing() && radio->GetEnabled() && radio->RadioButton()->isEnabled();
}

// The first showing and enabled radio button of parent in tab order while
// none of those is checked; null while one is.
const fw::TWinControl* FirstUncheckedStop(const fw::TWinControl& parent)
{
    const Te3CustomRadioButton* first = nullptr;
    for (fw::TWinControl* c : parent.TabList())
        if (auto* radio = dynamic_cast<Te3CustomRadioButton*>(c); radio && Reachable(radio)) {
            // A checked reachable button anywhere in the list makes the result null, even after an
            // unchecked one was seen earlier.
            if (radio->GetChecked())
                return nullptr;
            if (!first)
                first = radio;
        }
    return first;
}

} // namespace

bool Te3CustomRadioButton::IsTabStop() const
{
    // A checked button has TabStop set by SetChecked, so it answers here.
    if (GetTabStop())
        return true;
    if (!Parent())
        return false;
    // The group's stop is showing and enabled: a button that is neither is
    // never it.
    const fw::TWinControl& parent = *Parent();
    // fw::TabWalk::GroupStop gets this class and FirstUncheckedStop as its fallback; the button is
    // a stop only when the result is itself.
    return fw::TabWalk::GroupStop(parent, &StaticClass(), [&] { return FirstUncheckedStop(parent); }) == this;
}

void Te3CustomRadioButton::MoveInGroup(int step)
{
    if (!Parent())
        return;
    // This button stays in the list even when not reachable, so its position can be found; other
    // unreachable ones are skipped.
    std::vector<Te3CustomRadioButton*> group;
    for (fw::TWinControl* c : Parent()->TabList())
        if (auto* radio = dynamic_cast<Te3CustomRadioButton*>(c); radio && (radio == this || Reachable(radio)))
            group.push_back(radio);
    const auto at = std::find(group.begin(), group.end(), this);
    // A button not found in the list, or alone in it, ignores the arrow.
    if (at == group.end() || group.size() < 2)
        return;
    const auto count = static_cast<std::ptrdiff_t>(group.size());
    const std::ptrdiff_t from = at - group.begin();
    // Only the sign of step counts, and the index wraps. With three buttons, index 2 and step 1
    // give (2+3+1)%3 = 0; index 0 and step -1 give (0+3-1)%3 = 2.
    fw::Guard<Te3CustomRadioButton> next(group[static_cast<size_t>((from + count + (step < 0 ? -1 : 1)) % count)]);
    // The focus moves first, then the button it reached is checked.
    next->SetFocus();
    // Focus handlers may free the target; it is checked only if it still exists.
    if (next)
        next->SetChecked(true);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3RadioButton::StaticClass()
{
    using C = Te3RadioButton;
    namespace sp = fw::std_props;
    // Te3RadioButton's published properties; Te3_RadioButton below adds the engine's actions,
    // events and LockedEdit on top.
    static const fw::TClassInfo info {
        "Te3RadioButton",
        &Te3CustomRadioButton::StaticClass(),
        fw::TRows<Te3RadioButton> {
            fw::prop::Enum("Alignment", LeftRightType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Enum("VertAlignment", VertAlignmentType, &C::GetVertAlignment, &C::SetVertAlignment),
            fw::prop::Boolean("Wordwrap", &C::GetWordWrap, &C::SetWordWrap),
            sp::Caption(),
            fw::prop::Boolean("Checked", &C::GetChecked, &C::SetChecked),
            sp::DesignMembers(),
        },
        fw::MakeFactory<Te3RadioButton>(),
    };
    return info;
}

const fw::TClassInfo& Te3_RadioButton::StaticClass()
{
    using C = Te3_RadioButton;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3_RadioButton",
        &Te3RadioButton::StaticClass(),
        fw::TRows<Te3_RadioButton> {
            sp::Action(),
            sp::PlacementMembers(),
            sp::Ctl3D(),
            sp::DragMembers(),
            sp::ImeMode(),
            sp::ImeName(),
            sp::ParentWindowMembers(),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            SetFocusAction(&C::SetFocus),
            sp::OnClick(),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::OnDblClick(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_RadioButton>(),
    };
    return info;
}

const fw::TClassInfo& Te3_NonCyclicRadioButton::StaticClass()
{
    // Registers the class under its own name with a factory and no properties of its own.
    static const fw::TClassInfo info {
        "Te3_NonCyclicRadioButton", &Te3_RadioButton::StaticClass(), {}, fw::MakeFactory<Te3_NonCyclicRadioButton>()};
    return info;
}

} // namespace e3
