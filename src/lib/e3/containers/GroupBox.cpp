/*
 * Wraps a Qt group box as a captioned container control, mirroring the caption into the box's
 * title. Enabled and LockedEdit go through the container cascade. Three class infos are chained,
 * each adding property rows to its parent's: Te3CustomGroupBox, Te3GroupBox and Te3_GroupBox.
 */
#include "e3/containers/GroupBox.h"

#include "e3/common/FilledWidget.h"
#include "framework/StandardProps.h"

namespace e3 {

const fw::TClassInfo& Te3CustomGroupBox::StaticClass()
{
    // A function-local static, so the class info is built once, on first call.
    static const fw::TClassInfo info {"Te3CustomGroupBox", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomGroupBox::Te3CustomGroupBox(fw::TComponent* owner)
    : Te3Control(owner, {kCaptionHintWords, &Te3GroupBox::StaticClass}, EnabledRule::plain)
    , box_(new Filled<QGroupBox>)
{
    // Nothing here reads or sets the window's palette after it is taken: the
    // colour may wait for the parent while the reader places the control.
    LetColourWaitForParent();
    SetWidget(box_);
    // Default size 185 by 105 pixels.
    SetBounds(0, 0, 185, 105);
}

void Te3CustomGroupBox::SetEnabled(bool value)
{
    // The qualified call in the lambda reaches the TWinControl version directly, so the cascade's
    // callback does not re-enter this override.
    cascade_.SetEnabled(*this, value, [this](bool v) { fw::TWinControl::SetEnabled(v); });
}

void Te3CustomGroupBox::SetLockedEdit(bool value)
{
    cascade_.SetLockedEdit(*this, value);
}

void Te3CustomGroupBox::SetText(const std::string& text)
{
    // The base stores the text first; the Qt title then shows the same string.
    fw::TWinControl::SetText(text);
    box_->setTitle(QString::fromStdString(text));
}

void Te3CustomGroupBox::SetFocus()
{
    box_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3GroupBox::StaticClass()
{
    namespace sp = fw::std_props;
    // Only Caption and the design members are added here, along with the factory that creates
    // instances.
    static const fw::TClassInfo info {
        "Te3GroupBox",
        &Te3CustomGroupBox::StaticClass(),
        fw::TRows<Te3GroupBox> {
            sp::Caption(),
            sp::DesignMembers(),
        },
        fw::MakeFactory<Te3GroupBox>(),
    };
    return info;
}

const fw::TClassInfo& Te3_GroupBox::StaticClass()
{
    using C = Te3_GroupBox;
    namespace sp = fw::std_props;
    // Enabling has no setter, so the property can be read but not written.
    static const fw::TClassInfo info {
        "Te3_GroupBox",
        &Te3GroupBox::StaticClass(),
        fw::TRows<Te3_GroupBox> {
            sp::PlacementMembers(),
            sp::Ctl3D(),
            sp::DragMembers(),
            sp::ParentWindowMembers(),
            sp::DockSite(),
            sp::UseDockManager(),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            SetFocusAction(&C::SetFocus),
            fw::prop::Boolean("Enabling", &C::GetEnabling, nullptr),
            sp::DockSiteEvents(),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::FocusEvents(),
            sp::MouseEvents(),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_GroupBox>(),
    };
    return info;
}

} // namespace e3
