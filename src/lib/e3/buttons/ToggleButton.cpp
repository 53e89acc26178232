/*
 * Each setter of the shared look stores its value and repaints the family's window. FaceLook hands
 * the stored alignment, vertical alignment and word wrap to the face painter, together with the
 * box's indicator and state. ActionChange lets a linked action drive Checked through the family's
 * own SetChecked.
 */
#include "e3/buttons/ToggleButton.h"

#include "framework/Actions.h"

namespace e3 {

TToggleButton::TToggleButton(fw::TComponent* owner, ControlLanguage language) : Te3Control(owner, language) {}

void TToggleButton::Repaint()
{
    button_->update();
}

void TToggleButton::SetAlignment(TAlignment value)
{
    alignment_ = value == taLeftJustify ? taLeftJustify : taRightJustify;
    Repaint();
}

void TToggleButton::SetVertAlignment(TVertAlignment value)
{
    vertAlignment_ = value;
    Repaint();
}

void TToggleButton::SetWordWrap(bool value)
{
    wordWrap_ = value;
    Repaint();
}

void TToggleButton::SetFocus()
{
    button_->setFocus(Qt::OtherFocusReason);
}

ButtonFaceLook TToggleButton::FaceLook(QStyle::PrimitiveElement indicator, TCheckBoxState state) const
{
    return {alignment_, vertAlignment_, wordWrap_, indicator, state};
}

void TToggleButton::ActionChange(fw::TBasicAction* sender, bool checkDefaults)
{
    fw::TWinControl::ActionChange(sender, checkDefaults);
    // With checkDefaults set, the action's Checked is taken only while the box is unchecked;
    // without it, the action's Checked always wins.
    if (auto* action = dynamic_cast<fw::TCustomAction*>(sender); action && (!checkDefaults || !checked_))
        SetChecked(action->GetChecked());
}

} // namespace e3
