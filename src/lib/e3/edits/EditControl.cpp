// The engine's edit controls on top of the line edit: the enabled, read-only
// and colour contract with the mandatory marker, and the published properties.
#include "e3/edits/Edit.h"

#include "framework/StandardProps.h"
#include "u3/ScopeExit.h"

namespace e3 {

// Te3CustomEdit keeps a marker on its line edit in step with the control's parent, enabled state,
// bevel width and 3-D look, and routes Enabled, Color, DisabledColor, ReadOnly and LockedEdit
// through shared colour helpers that all read and update the one colors_ record. ReadOnly and
// LockedEdit both go through readOnlyLock_, which calls SwitchReadOnly back with the read-only
// value to apply. Te3Edit and Te3_Edit add no behaviour here and only publish property rows, each
// class info linking to the one before it. Of the three, only Te3_Edit's class info carries a
// factory.
const fw::TClassInfo& Te3CustomEdit::StaticClass()
{
    // Built once, on the first call; it links TAlignEdit's class info as its base and adds no rows
    // of its own.
    static const fw::TClassInfo info {"Te3CustomEdit", &TAlignEdit::StaticClass(), {}};
    return info;
}

Te3CustomEdit::Te3CustomEdit(fw::TComponent* owner)
    : TAlignEdit(owner)
    // An edit with a 3-D border and the framework's bevel width of 1.
    , marker_(LineEdit(), 1, EditMarkerPlacement(true))
{
    // The colour the control has at construction counts as the normal colour until SetColor
    // records another one.
    colors_.normalColor = GetColor();
    UpdateMarker();
}

void Te3CustomEdit::UpdateMarker()
{
    // The marker depends on two things, having a parent and being enabled, so each path that
    // changes either of them (construction, SetParent, ApplyEnabled) ends here.
    marker_.SetControlState(HasParent(), GetEnabled());
}

void Te3CustomEdit::SetBevelWidth(int32_t value)
{
    // TWinControl's setter is called directly rather than TAlignEdit's; the marker then takes the
    // width read back from the control, not the argument, so it follows whatever value the control
    // kept.
    fw::TWinControl::SetBevelWidth(value);
    marker_.SetBevelWidth(GetBevelWidth());
}

void Te3CustomEdit::Ctl3DChanged()
{
    TAlignEdit::Ctl3DChanged();
    // The placement follows Ctl3D; the constructor started with the 3-D placement.
    marker_.SetPlacement(EditMarkerPlacement(GetCtl3D()));
}

void Te3CustomEdit::ApplyEnabled()
{
    TAlignEdit::ApplyEnabled();
    UpdateMarker();
}

void Te3CustomEdit::SetParent(fw::TWinControl* parent)
{
    TAlignEdit::SetParent(parent);
    UpdateMarker();
}

void Te3CustomEdit::Loaded()
{
    TAlignEdit::Loaded();
    // Once streaming has finished, the colour is shown from colors_.
    ShowLoadedColor(*this, colors_);
}

void Te3CustomEdit::SetEnabled(bool value)
{
    // Without a parent the decision is still made but no colour is shown, and the base setter runs
    // whatever DecideEnabled answers.
    if (!Parent()) {
        DecideEnabled(value);
        TAlignEdit::SetEnabled(value);
        return;
    }
    // While the flag is set, SetColor does not record colours that ShowEnabledColor applies as the
    // normal colour; the ScopeExit clears it on every way out, exceptions included.
    colors_.inSetEnabled = true;
    const u3::ScopeExit inSetEnabled {[this] { colors_.inSetEnabled = false; }};
    const bool applied = DecideEnabled(value);
    ShowEnabledColor(*this, colors_, value, applied, GetReadOnly());
    // With a parent, the base setter only runs when DecideEnabled approved the change.
    if (applied)
        TAlignEdit::SetEnabled(value);
}

void Te3CustomEdit::SetColor(fw::TColor color)
{
    // Only a colour set while the edit is enabled, editable, outside the designer and not from
    // SetEnabled becomes the normal colour; any other colour is shown but not remembered.
    if (!colors_.inSetEnabled && GetEnabled() && !GetReadOnly() && !Designing())
        colors_.normalColor = color;
    TAlignEdit::SetColor(color);
}

void Te3CustomEdit::SetDisabledColor(fw::TColor value)
{
    ChangeDisabledColor(*this, colors_, value, GetReadOnly());
}

void Te3CustomEdit::ReadOnlyMessage(bool value)
{
    // The lock decides which read-only value takes effect and hands it to SwitchReadOnly.
    readOnlyLock_.SetReadOnly(value, [this](bool readOnly) { SwitchReadOnly(readOnly); });
}

void Te3CustomEdit::SwitchReadOnly(bool value)
{
    // An unchanged value returns early, so the colour is not shown again.
    if (value == GetReadOnly())
        return;
    MarkReadOnly(value);
    ShowReadOnlyColor(*this, colors_, value, readOnlyLock_.Locked());
}

void Te3CustomEdit::SetLockedEdit(bool value)
{
    // LockedEdit reaches SwitchReadOnly through the same lock and callback as ReadOnly.
    readOnlyLock_.SetLocked(value, [this](bool readOnly) { SwitchReadOnly(readOnly); });
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3Edit::StaticClass()
{
    using C = Te3Edit;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3Edit",
        &Te3CustomEdit::StaticClass(),
        fw::TRows<Te3Edit> {
            sp::Color(),
            sp::Font(),
            sp::Enabled(),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
            sp::Text(),
            fw::prop::Boolean("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Integer("MaxLength", &C::GetMaxLength, &C::SetMaxLength),
            fw::prop::Enum("EditType", EditTypesType, &C::GetEditType, &C::SetEditType),
            fw::prop::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
            fw::prop::Integer("IntegerPlaces", &C::GetIntegerPlaces, &C::SetIntegerPlaces),
            fw::prop::Integer("DecimalPlaces", &C::GetDecimalPlaces, &C::SetDecimalPlaces),
            fw::prop::Float("MinValue", &C::GetMinValue, &C::SetMinValue),
            fw::prop::Float("MaxValue", &C::GetMaxValue, &C::SetMaxValue),
            fw::prop::String("EditMask", &C::GetEditMask, &C::SetEditMask),
            fw::prop::String("EditText", &C::GetEditText, &C::SetEditText),
            fw::prop::String("EnumerationChar", &C::GetEnumerationChar, &C::SetEnumerationChar),
            fw::prop::Boolean("SaveText", &C::GetSaveText, &C::SetSaveText),
            fw::prop::Integer("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor),
            fw::prop::Boolean("MnShow", &C::GetMnShow, &C::SetMnShow),
            fw::prop::Integer("MnWidth", &C::GetMnWidth, &C::SetMnWidth),
            fw::prop::Integer("MnHeight", &C::GetMnHeight, &C::SetMnHeight),
            fw::prop::Integer("MnColor", &C::GetMnColor, &C::SetMnColor),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_Edit::StaticClass()
{
    using C = Te3_Edit;
    namespace sp = fw::std_props;
    // The only class info here with a factory, and its base is Te3Edit's info, which in turn links
    // Te3CustomEdit's.
    static const fw::TClassInfo info {
        "Te3_Edit",
        &Te3Edit::StaticClass(),
        fw::TRows<Te3_Edit> {
            sp::PlacementMembers(),
            sp::Ctl3D(),
            sp::DragCursor(),
            sp::OEMConvert(),
            sp::DragKind(),
            sp::DragMode(),
            sp::ImeMode(),
            sp::ImeName(),
            sp::ParentWindowMembers(),
            fw::prop::Enum("BorderStyle", EditBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            fw::prop::Boolean("Modified", &C::GetModified, &C::SetModified),
            fw::prop::Integer("SelStart", &C::GetSelStart, &C::SetSelStart),
            fw::prop::Integer("SelLength", &C::GetSelLength, &C::SetSelLength),
            fw::prop::String("SelText", &C::GetSelText, &C::SetSelText),
            SetFocusAction(&C::SetFocus),
            fw::prop::BoolAction("_SelectAll", &C::SelectAll),
            fw::prop::Boolean("AllEvents", &C::GetAllEvents, &C::SetAllEvents),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::String("StrFloat", &C::GetStrFloat, &C::SetStrFloat),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::BevelEdges(),
            sp::BevelInner(),
            sp::BevelOuter(),
            sp::BevelKind(),
            fw::prop::Integer<C>("BevelWidth", &C::GetBevelWidth, &C::SetBevelWidth),
        },
        fw::MakeFactory<Te3_Edit>(),
    };
    return info;
}

} // namespace e3
