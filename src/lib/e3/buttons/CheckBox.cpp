/*
 * Implements the check box over a QCheckBox that never toggles itself. A click goes to
 * Te3CustomCheckBox::UserToggle, which picks the next state and applies it through SetState;
 * SetState pushes the state to the widget, repaints, and raises RaiseClick and OnChange. Read-only
 * is shown as the grayed state while checked_ keeps the real value. ApplyReadOnly switches between
 * the two with clicksDisabled_ set, so that no events fire. SetReadOnly and SetLockedEdit both go
 * through ApplyReadOnly, and the lock overrides the remembered wish. The StaticClass functions
 * publish the properties for the engine.
 */
#include "e3/buttons/CheckBox.h"

#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"

#include <QPainter>

namespace e3 {

class CheckBoxWidget : public ToggleWidget<QCheckBox, Te3CustomCheckBox> {
public:
    using ToggleWidget::ToggleWidget;

protected:
    // The whole control is the button, caption included.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    // This replaces Qt's own toggling, so the widget's state changes only through SetState. A
    // click that ChangeIsOwn accepts is handed to UserToggle through fw::RunFromEventLoop.
    void nextCheckState() override
    {
        if (owner_ && ChangeIsOwn())
            fw::RunFromEventLoop([this] { owner_->UserToggle(); });
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        // The face paints the whole control, background included.
        QPainter painter(this);
        PaintButtonFace(*this, painter, owner_->FaceLook(QStyle::PE_IndicatorCheckBox, owner_->state_));
        // The light square is drawn after the face, so it lies over the box.
        if (const std::optional<QRect> square = owner_->ReadOnlySquareShown())
            painter.fillRect(*square, fw::ToQColor(fw::cl3DLight));
    }
};

const fw::TClassInfo& Te3CustomCheckBox::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomCheckBox", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomCheckBox::Te3CustomCheckBox(fw::TComponent* owner)
    : TToggleButton(owner, {kCaptionHintWords, &Te3CheckBox::StaticClass})
    , box_(new CheckBoxWidget(this))
{
    OwnButton(box_);
    SetTabStop(true);
    SetBounds(0, 0, 120, 17);
}

QCheckBox* Te3CustomCheckBox::CheckBox() const
{
    return box_;
}

std::string Te3CustomCheckBox::GetText() const
{
    // The widget holds the doubled form set by SetText, so this returns the caption as it was
    // given.
    return SingleAmpersands(box_->text().toStdString());
}

void Te3CustomCheckBox::SetText(const std::string& text)
{
    fw::TWinControl::SetText(text);
    box_->setText(QString::fromStdString(DoubleAmpersands(text)));
}

void Te3CustomCheckBox::SetState(TCheckBoxState value)
{
    // An unchanged state repaints nothing and raises no click or OnChange.
    if (value == state_)
        return;
    state_ = value;
    box_->setCheckState(value == cbChecked ? Qt::Checked : value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    Repaint();
    // With clicks disabled, only the display changes: checked_ keeps its value and no event fires.
    // This is what lets a read-only box show grayed while remembering its real check.
    if (clicksDisabled_)
        return;
    checked_ = value == cbChecked;
    // The guard tells whether the click handler destroyed the control; if it did, OnChange is
    // skipped.
    fw::Guard<Te3CustomCheckBox> self(this);
    RaiseClick();
    if (self && OnChange)
        OnChange(this);
}

void Te3CustomCheckBox::SetChecked(bool value)
{
    if (value == checked_)
        return;
    fw::Guard<Te3CustomCheckBox> self(this);
    SetState(value ? cbChecked : cbUnchecked);
    if (!self)
        return;
    checked_ = state_ == cbChecked;
    // A read-only box has just left gray to fire its events with the new state. This grays it
    // again silently, while checked_ keeps the new value.
    if (readOnly_)
        ApplyReadOnly(true);
}

void Te3CustomCheckBox::UserToggle()
{
    if (readOnly_)
        return;
    switch (state_) {
    // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it, the cycle
    // alternates between unchecked and checked.
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void Te3CustomCheckBox::ApplyReadOnly(bool value)
{
    readOnly_ = value;
    clicksDisabled_ = true;
    // Entering read-only shows grayed. Leaving it restores the display from checked_, which stayed
    // untouched while the box was read-only.
    SetState(value ? cbGrayed : checked_ ? cbChecked : cbUnchecked);
    clicksDisabled_ = false;
    Repaint();
}

void Te3CustomCheckBox::SetReadOnly(bool value)
{
    // The wish is kept so that unlocking through SetLockedEdit(false) can return to it.
    readOnlyWish_ = value;
    // While locked, leaving read-only is only remembered for the unlock.
    if (lockedEdit_ && !value)
        return;
    ApplyReadOnly(value);
}

void Te3CustomCheckBox::SetLockedEdit(bool value)
{
    if (value == lockedEdit_)
        return;
    lockedEdit_ = value;
    // Locking forces read-only; unlocking falls back to the last SetReadOnly value.
    ApplyReadOnly(value ? true : readOnlyWish_);
}

std::optional<QRect> Te3CustomCheckBox::ReadOnlySquareShown() const
{
    // The square is shown whenever the state is grayed but checked_ is false, as for a read-only
    // unchecked box. A read-only checked box keeps its grey check mark visible.
    if (state_ != cbGrayed || checked_)
        return std::nullopt;
    return ReadOnlySquare(GetWidth(), GetHeight(), GetAlignment(), GetVertAlignment());
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CheckBox::StaticClass()
{
    using C = Te3CheckBox;
    namespace sp = fw::std_props;
    // Unlike the info of Te3CustomCheckBox, this one carries property rows and a factory, so
    // Te3CheckBox can be created and edited by name.
    static const fw::TClassInfo info {
        "Te3CheckBox",
        &Te3CustomCheckBox::StaticClass(),
        fw::TRows<Te3CheckBox> {
            fw::prop::Boolean("WordWrap", &C::GetWordWrap, &C::SetWordWrap),
            fw::prop::Enum("VertAlignment", VertAlignmentType, &C::GetVertAlignment, &C::SetVertAlignment),
            fw::prop::Enum("Alignment", LeftRightType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Boolean("AllowGrayed", &C::GetAllowGrayed, &C::SetAllowGrayed),
            sp::Caption(),
            fw::prop::Boolean("Checked", &C::GetChecked, &C::SetChecked),
            sp::Color(),
            sp::Enabled(),
            sp::Font(),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Enum("State", CheckBoxStateType, &C::GetState, &C::SetState),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
        },
        fw::MakeFactory<Te3CheckBox>(),
    };
    return info;
}

const fw::TClassInfo& Te3_CheckBox::StaticClass()
{
    using C = Te3_CheckBox;
    namespace sp = fw::std_props;
    // Adds the lock, the focus action, placement, drag and docking members and the events to the
    // rows of Te3CheckBox.
    static const fw::TClassInfo info {
        "Te3_CheckBox",
        &Te3CheckBox::StaticClass(),
        fw::TRows<Te3_CheckBox> {
            sp::Action(),
            sp::PlacementMembers(),
            sp::Ctl3D(),
            sp::DragMembers(),
            sp::ParentWindowMembers(),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            SetFocusAction(&C::SetFocus),
            sp::OnClick(),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_CheckBox>(),
    };
    return info;
}

} // namespace e3
