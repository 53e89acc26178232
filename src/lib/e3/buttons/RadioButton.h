#pragma once
// The radio button the engine puts on its forms. It keeps its own checked
// state and its own exclusivity among the radio buttons of ours that share its
// parent, so that the order of the click and change events stays the
// engine's: the checked button's click and change first, then those of the
// sibling it unchecks. One check, one click.
#include "e3/buttons/ToggleButton.h"

#include <QRadioButton>

namespace e3 {

class RadioButtonWidget;

class Te3CustomRadioButton : public TToggleButton {
    FW_CLASS()
public:
    explicit Te3CustomRadioButton(fw::TComponent* owner);

    void SetText(const std::string& text) override;

    bool GetChecked() const { return checked_; }
    void SetChecked(bool value) override;
    // The lock disables the button; Enabled True waits for the unlock.
    bool GetLockedEdit() const { return lockedEdit_; }
    void SetLockedEdit(bool value);

    QRadioButton* RadioButton() const;
    // An arrow key on the button: the next (step 1) or previous (-1) showing
    // and enabled radio button of the same parent, in tab order and round,
    // takes the focus and is checked.
    void MoveInGroup(int step);
    // The checked button is its group's Tab stop; with none of the showing
    // and enabled buttons of the parent checked, the first of them is.
    bool IsTabStop() const override;

protected:
    bool EnableRefused() const override { return lockedEdit_; }
    void UserClick() override { SetChecked(true); }

private:
    friend class RadioButtonWidget;

    RadioButtonWidget* radio_;
};

class Te3RadioButton : public Te3CustomRadioButton {
    FW_CLASS()
public:
    using Te3CustomRadioButton::Te3CustomRadioButton;
};

class Te3_RadioButton : public Te3RadioButton {
    FW_CLASS()
public:
    using Te3RadioButton::Te3RadioButton;
};

class Te3_NonCyclicRadioButton : public Te3_RadioButton {
    FW_CLASS()
public:
    using Te3_RadioButton::Te3_RadioButton;
};

} // namespace e3
