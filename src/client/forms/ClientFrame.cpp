// The engine's frames: a frame is the root of a name space of its own, shown
// inside a form, with the client's activation events.
#include "client/forms/ClientForm.h"

#include "e3/common/Contract.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"
#include "e3/edits/Memo.h"
#include "framework/StandardProps.h"

#include <vector>

namespace client {

using namespace fw;
namespace sp = fw::std_props;

// Registers Te3ClientFrame with TWinControl as its base and no properties of its own; the
// published rows live in Te3_ClientFrame's class info.
const TClassInfo& Te3ClientFrame::StaticClass()
{
    static const TClassInfo info {"Te3ClientFrame", &TWinControl::StaticClass(), {}};
    return info;
}

// client_ sizes its scrolled content from the frame's current client width and height, which it
// reads through this callback whenever it asks.
Te3ClientFrame::Te3ClientFrame(TComponent* owner)
    : TWinControl(owner)
    , client_(this, [this] { return QSize(ClientWidth(), ClientHeight()); })
{
    client_.Area()->setFrameStyle(QFrame::NoFrame);
    // The frameless scroll area, not a plain widget, is what the frame shows, so children placed
    // on ClientWidget scroll inside it.
    SetWidget(client_.Area());
    // client_ is already built by this point, so the UpdateExtent call in SetBounds is valid here.
    SetBounds(0, 0, 320, 240);
}

void Te3ClientFrame::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    TWinControl::SetBounds(left, top, width, height);
    // Refreshes the scroll range after every move or resize, so AutoScroll keeps reaching all
    // visible children.
    client_.UpdateExtent();
}

void Te3ClientFrame::SetName(const std::string& name)
{
    const std::string old = GetName();
    TWinControl::SetName(name);
    // The first naming (old name empty) and names read while loading leave the event map alone;
    // only later renames rewrite its keys.
    if (!old.empty() && !HasState(csLoading))
        RenameEventMapKeys(EventMap, old, name);
}

void Te3ClientFrame::SetParent(TWinControl* parent)
{
    // Re-setting the same parent fires no events. Moving between two parents fires only
    // OnActivate, because the new parent is not null.
    if (parent == Parent())
        return;
    // Any handler below may destroy the frame; the guard then reads null and the remaining steps
    // are skipped.
    Guard<Te3ClientFrame> self(this);
    if (parent) {
        if (OnActivate)
            OnActivate(this);
    } else {
        // Walks up to the topmost ancestor; the edit is only ended when that ancestor is a form.
        TWinControl* top = Parent();
        while (top && top->Parent())
            top = top->Parent();
        // The edit loses its parent without a focus change: end its edit as
        // leaving it would.
        if (auto* form = dynamic_cast<TCustomForm*>(top)) {
            TWinControl* focused = FocusedControl(form);
            if (dynamic_cast<e3::Te3_Edit*>(focused) || dynamic_cast<e3::Te3_Memo*>(focused) ||
                dynamic_cast<e3::Te3_DateEdit*>(focused)) {
                if (focused->OnExit)
                    focused->OnExit(focused);
            }
        }
        if (self && OnDeActivate)
            OnDeActivate(this);
    }
    // The parent changes only after the events, so OnActivate and OnDeActivate both run while the
    // frame still has its old parent.
    if (self)
        TWinControl::SetParent(parent);
}

bool Te3ClientFrame::IsTranslatable(const std::string& propName) const
{
    // An empty name is never translatable; otherwise only CAPTION and HINT are.
    return !propName.empty() && e3::WordListContains("CAPTION HINT", propName);
}

const TClassInfo& Te3ClientFrame::GetLanguageClass() const
{
    // Te3_ClientFrame inherits this, so both classes share one language class.
    return Te3ClientFrame::StaticClass();
}

void Te3ClientFrame::SetLockedEdit(bool value)
{
    if (value == lockedEdit_)
        return;
    // Enabling reads true only while the children are taking the new lock.
    enabling_ = true;
    // The loop works on a copy of the child list, so a setter that changes the children cannot
    // break it. A child without a writable LockedEdit is skipped, and the value is written as 1 or
    // 0.
    for (TControl* child : std::vector<TControl*>(ChildControls()))
        if (const TPropInfo* p = child->ClassType().FindProperty("LockedEdit"); p && p->IsWritable())
            p->set(*child, int64_t {value ? 1 : 0});
    lockedEdit_ = value;
    enabling_ = false;
}

const TClassInfo& Te3_ClientFrame::StaticClass()
{
    // Enabling is published read-only because it has no setter, and the factory creates
    // Te3_ClientFrame objects.
    static const TClassInfo info {
        "Te3_ClientFrame",
        &Te3ClientFrame::StaticClass(),
        fw::TRows<Te3_ClientFrame> {
            sp::Align(),
            sp::Anchors(),
            prop::Boolean("AutoScroll", &Te3ClientFrame::GetAutoScroll, &Te3ClientFrame::SetAutoScroll),
            sp::AutoSize(),
            sp::BiDiMode(),
            sp::Constraints(),
            sp::DockSite(),
            sp::DragMembers(),
            sp::Enabled(),
            sp::Color(),
            sp::Ctl3D(),
            sp::Font(),
            sp::Parent(),
            prop::Boolean("LockedEdit", &Te3ClientFrame::GetLockedEdit, &Te3ClientFrame::SetLockedEdit),
            prop::Boolean("Enabling", &Te3ClientFrame::GetEnabling, nullptr),
            sp::ParentBackground(),
            sp::ParentBiDiMode(),
            sp::ParentColor(),
            sp::ParentCtl3D(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
            prop::Event("OnActivate", NotifyEventType, &Te3ClientFrame::OnActivate),
            sp::OnClick(),
            sp::OnContextPopup(),
            sp::OnDblClick(),
            prop::Event("OnDeActivate", NotifyEventType, &Te3ClientFrame::OnDeActivate),
            sp::DragEvents(),
            sp::DockEvents(),
            sp::FocusEvents(),
            sp::MouseEvents(),
            sp::OnResize(),
            sp::ResizeQuestions(),
            sp::DockSiteEvents(),
            sp::WheelEvents(),
        },
        MakeFactory<Te3_ClientFrame>(),
    };
    return info;
}

} // namespace client
