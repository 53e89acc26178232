/*
 * Implements the shared contract helpers: word-list checks for translatable property names,
 * published Boolean reads and writes by name, focus checks, both sides of the Enabled and
 * LockedEdit cascades, and the disabled and normal colour switching. Neighbours are reached only
 * through the published "Enabling" and "LockedEdit" properties, each looked up through a
 * per-thread PublishedBool that caches the property per class. While PassLockedEdit writes its
 * children, the container's Enabling reads True, so EnabledWish can tell a passed change from a
 * child's own.
 */
#include "e3/common/Contract.h"
#include "framework/Form.h"
#include "u3/Exceptions.h"

namespace e3 {

bool WordListContains(std::string_view wordList, const std::string& propName)
{
    // A plain substring test, so "ITEMS" matches inside "ITEMSSTRING"; the empty check matters
    // because find of an empty string would succeed at position zero.
    return !propName.empty() && wordList.find(fw::UpperCase(propName)) != std::string_view::npos;
}

bool WordListHasWord(std::string_view wordList, const std::string& propName)
{
    // Only whole words match: " ITEMS " is not found in " CAPTION ITEMSSTRING ", provided the list
    // has blanks at both ends.
    return !propName.empty() && wordList.find(" " + fw::UpperCase(propName) + " ") != std::string_view::npos;
}

namespace {

std::optional<bool> ReadBool(const fw::TPropInfo* p, fw::TObject& object)
{
    // A missing, unreadable or non-Boolean property gives nothing rather than false, so a caller
    // can tell a neighbour that takes no part in the cascade.
    if (!p || !p->IsReadable() || p->kind != fw::TypeKind::Boolean)
        return std::nullopt;
    const fw::PropValue v = p->get(object);
    // The Boolean comes back as an ordinal; any non-zero value reads as true, and any other kind
    // of value gives nothing.
    if (const auto* ordinal = std::get_if<int64_t>(&v))
        return *ordinal != 0;
    return std::nullopt;
}

bool WriteBool(const fw::TPropInfo* p, fw::TObject& object, bool value)
{
    if (!p || !p->IsWritable() || p->kind != fw::TypeKind::Boolean)
        return false;
    p->set(object, fw::PropValue(int64_t {value ? 1 : 0}));
    return true;
}

// The cascades run on the GUI thread; a cache per thread keeps one that runs
// elsewhere (a test's own thread, say) from sharing it.
const PublishedBool& EnablingProperty()
{
    static thread_local const PublishedBool property {"Enabling"};
    return property;
}

const PublishedBool& LockedEditProperty()
{
    static thread_local const PublishedBool property {"LockedEdit"};
    return property;
}

} // namespace

std::optional<bool> ReadPublishedBool(fw::TObject& object, const std::string& name)
{
    return ReadBool(object.ClassType().FindProperty(name), object);
}

bool WritePublishedBool(fw::TObject& object, const std::string& name, bool value)
{
    return WriteBool(object.ClassType().FindProperty(name), object, value);
}

const fw::TPropInfo* PublishedBool::Find(const fw::TClassInfo& cls) const
{
    // Runs of siblings of one class hit this path and skip the map lookup.
    if (&cls == lastClass_)
        return lastProperty_;
    auto it = byClass_.find(&cls);
    if (it == byClass_.end())
        it = byClass_.emplace(&cls, cls.FindProperty(name_)).first;
    lastClass_ = &cls;
    lastProperty_ = it->second;
    return lastProperty_;
}

std::optional<bool> PublishedBool::Read(fw::TObject& object) const
{
    return ReadBool(Find(object.ClassType()), object);
}

bool PublishedBool::Write(fw::TObject& object, bool value) const
{
    return WriteBool(Find(object.ClassType()), object, value);
}

// ---------------------------------------------------------------------------

bool CanFocusControl(const fw::TControl& control)
{
    if (!control.GetVisible() || !control.GetEnabled())
        return false;
    // Walks up to, but not including, the first form; a hidden container still passes when
    // ShownByFocus says it is shown for the focus.
    for (const fw::TWinControl* p = control.Parent(); p && !dynamic_cast<const fw::TCustomForm*>(p); p = p->Parent())
        if ((!p->GetVisible() && !p->ShownByFocus()) || !p->GetEnabled())
            return false;
    return true;
}

void CheckFocusable(const fw::TControl& control)
{
    if (!CanFocusControl(control))
        throw u3::Exception("Cannot focus a disabled or invisible window");
}

// ---------------------------------------------------------------------------

bool EnabledWish::IsOwnChange(const fw::TControl& control)
{
    fw::TWinControl* parent = control.Parent();
    if (!parent)
        return true;
    // No published Enabling, or Enabling False, means the parent is not passing a change down.
    const std::optional<bool> enabling = EnablingProperty().Read(*parent);
    return !enabling || !*enabling;
}

bool EnabledWish::Decide(const fw::TControl& control, bool value, bool refuseEnable)
{
    fw::TWinControl* parent = control.Parent();
    // A control configured before it is placed (created, Enabled, then
    // Parent) keeps what it was told for the first pass of its container.
    if (!parent) {
        wish_ = value;
        return true;
    }
    const std::optional<bool> enabling = EnablingProperty().Read(*parent);
    // A change passed down leaves the wish alone, so it survives the container's disable and
    // enable.
    if (!enabling || !*enabling)
        wish_ = value;
    if (!value)
        return true;
    if (refuseEnable)
        return false;
    // With wish False and an enabled parent passing True, this gives false and the child stays
    // disabled.
    return !enabling || (parent->GetEnabled() && wish_);
}

void ContainerCascade::SetLockedEdit(fw::TWinControl& self, bool value,
                                     const std::function<bool(const fw::TControl&)>& skipChild)
{
    // An unchanged value does nothing; PassLockedEdit forces the pass.
    if (value == lockedEdit_)
        return;
    PassLockedEdit(self, value, skipChild);
}

void ContainerCascade::PassLockedEdit(fw::TWinControl& self, bool value,
                                      const std::function<bool(const fw::TControl&)>& skipChild)
{
    {
        EnablingScope scope(enabling_);
        // Loops over a copy, so a child's setter that changes the child list cannot disturb it.
        for (fw::TControl* child : std::vector<fw::TControl*>(self.ChildControls()))
            if (!skipChild || !skipChild(*child))
                LockedEditProperty().Write(*child, value);
    }
    lockedEdit_ = value;
}

// ---------------------------------------------------------------------------

void ShowLoadedColor(fw::TControl& control, const ColorContract& colors)
{
    if (!control.GetEnabled() && control.Parent() && !control.HasState(fw::csDesigning))
        control.SetColor(colors.disabledColor);
}

void ShowEnabledColor(fw::TControl& control, const ColorContract& colors, bool value, bool applied, bool readOnly)
{
    if (!value) {
        // While loading, the colour is left; ShowLoadedColor sets it once the description is read.
        if (!control.HasState(fw::csLoading | fw::csReading | fw::csDesigning))
            control.SetColor(colors.disabledColor);
    } else if (applied && !readOnly) {
        control.SetColor(colors.normalColor);
    }
}

void ChangeDisabledColor(fw::TControl& control, ColorContract& colors, fw::TColor value, bool readOnly)
{
    colors.disabledColor = value;
    // An enabled, editable control only stores the new colour for later.
    if (!control.GetEnabled() || readOnly)
        control.SetColor(value);
}

void ShowReadOnlyColor(fw::TControl& control, ColorContract& colors, bool readOnly, bool locked)
{
    if (control.HasState(fw::csDesigning))
        return;
    if (readOnly) {
        // The current colour is kept as normal only while enabled and unlocked; otherwise it
        // already shows DisabledColor.
        if (control.GetEnabled() && !locked)
            colors.normalColor = control.GetColor();
        control.SetColor(colors.disabledColor);
    } else if (control.GetEnabled() && !locked) {
        control.SetColor(colors.normalColor);
    }
}

} // namespace e3
