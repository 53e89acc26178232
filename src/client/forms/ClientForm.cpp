/*
 * Implements the client's engine form classes. Te3ClientForm adds menu attachment, opacity, screen
 * snapping, monitor choice, a key watch that feeds OnShortCut, Ctrl+Tab moves between groups, and
 * date checks before closing or running commands. Te3_ClientForm publishes its properties and the
 * text commands the engine sends: show, close, dock, float and the Edit menu override. Free
 * helpers find the focused control, collect tab stops, rename event-map keys, and push a font
 * charset and input-method mode down through the owned components. Hooking the Edit menu replaces
 * the click handler of the item named mniEdit, so that each opening recomputes its items from the
 * focused control's edit state.
 */
#include "client/forms/ClientForm.h"

#include "client/road/ClientCore.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "e3/common/CollectionKeys.h"
#include "framework/ApplicationTitle.h"
#include "e3/common/DateCheck.h"
#include "e3/combos/ComboBox.h"
#include "e3/common/EditCommands.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"
#include "e3/edits/Memo.h"
#include "e3/menus/Menus.h"
#include "framework/ApplicationException.h"
#include "framework/KeyCodes.h"
#include "framework/StandardProps.h"
#include "framework/MessagePump.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QPixmap>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace client {

using namespace fw;
namespace sp = fw::std_props;

namespace {

constexpr uint16_t kTabKey = 9;

bool Has(TShiftState shift, TShiftStateBit bit)
{
    // A shift state is a bit set indexed by TShiftStateBit; this tests a single bit.
    return (shift & (1u << bit)) != 0;
}

int32_t IntegerField(const std::string& value, int index, int32_t fallback)
{
    // The field must parse in full as a decimal integer. "12" gives 12, while "12a", an empty
    // field or a number outside int32 range gives the fallback.
    const std::string text = u3::ValueFieldDef(value, index, "");
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() ? v : fallback;
}

bool Showing(const TControl* c)
{
    // A control counts as showing only if it and each of its parents are both visible and enabled.
    for (; c; c = c->Parent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

// The tab stops below container in tab order, depth first.
void CollectTabStops(const TWinControl* container, std::vector<TWinControl*>& out)
{
    const TabWalk walk;
    for (TWinControl* c : container->TabList()) {
        if (c->IsTabStop() && Showing(c))
            out.push_back(c);
        // The walk recurses into every tab-list child, even one that is not a tab stop itself.
        // Stops below a hidden or disabled container are visited, but they fail Showing through
        // their parent.
        CollectTabStops(c, out);
    }
}

// The focused control's edit window, as the Edit menu drives it: any control
// that offers the edit commands and has a text to edit now.
class EditTarget {
public:
    // edit_ stays null when the control offers no edit commands or has no editable text at the
    // moment. operator bool then reports false, and no command may be run.
    explicit EditTarget(TWinControl* focused) : edit_(dynamic_cast<e3::IEditCommands*>(focused))
    {
        if (edit_ && !edit_->HasEditText())
            edit_ = nullptr;
    }

    // A control with a pop-up menu of its own may keep its commands there.
    static EditTarget ForMenu(TWinControl* focused)
    {
        auto* edit = dynamic_cast<e3::IEditCommands*>(focused);
        // Example: a focused edit that yields to its pop-up menu and has one gives an empty
        // target, so the Edit menu items go back to their own handlers.
        if (edit && edit->EditYieldsToPopupMenu() && focused->GetPopupMenu())
            return EditTarget(nullptr);
        return EditTarget(focused);
    }

    explicit operator bool() const { return edit_ != nullptr; }

    EditTargetState State() const
    {
        EditTargetState s;
        s.clipboardHasText = !QApplication::clipboard()->text().isEmpty();
        if (edit_) {
            const e3::EditCommandState e = edit_->GetEditState();
            s.canUndo = e.canUndo;
            s.modified = e.modified;
            s.hasSelection = e.hasSelection;
            s.readOnly = e.readOnly;
            s.wholeTextSelected = e.wholeTextSelected;
        }
        return s;
    }

    // Undo, Modified, SetModified and Run assume a target; every caller checks operator bool
    // first.
    void Undo(bool forwards) { edit_->EditUndo(forwards); }
    bool Modified() const { return edit_->GetEditState().modified; }
    void SetModified(bool value) { edit_->SetEditModified(value); }

    void Run(TEditMenuCommand command)
    {
        switch (command) {
        case emCut: edit_->EditCut(); break;
        case emCopy: edit_->EditCopy(); break;
        case emPaste: edit_->EditPaste(); break;
        case emDelete: edit_->EditClear(); break;
        case emSelectAll: edit_->EditSelectAll(); break;
        // Undo and Redo are not handled here; EditMenuItemClick routes them through Undo.
        default: break;
        }
    }

private:
    e3::IEditCommands* edit_;
};

// The handler the Edit menu puts on its command items; a type of its own, so
// that the menu knows its own handler when it meets it again.
struct EditMenuItemHandler {
    // The handler holds the form through a guard, so a click that arrives after the form is gone
    // does nothing.
    Guard<Te3_ClientForm> form;
    void operator()(TObject* sender) const
    {
        if (Te3_ClientForm* f = form.get())
            f->EditMenuItemClick(sender);
    }
};

// Indexed by TEditMenuCommand. HookEditMenu matches these names, ignoring case, among the children
// of mniEdit.
const char* const EditMenuItemNames[EditMenuCommandCount] = {"mniUndo",  "mniRedo",   "mniCut",   "mniCopy",
                                                             "mniPaste", "mniDelete", "mniSelect"};

} // namespace

const TEnumType TileModeType {"TTileMode", {"tbHorizontal", "tbVertical"}};
const TEnumType DefaultMonitorType {"TDefaultMonitor", {"dmDesktop", "dmPrimary", "dmMainForm", "dmActiveForm"}};
const TEnumType PrintScaleType {"TPrintScale", {"poNone", "poProportional", "poPrintToFit"}};

e3::Te3CustomMainMenu* Te3ClientForm::GetMenu() const
{
    // A form without a menu bar reports no menu, whatever shownMenu_ holds.
    if (!MenuBar())
        return nullptr;
    // Usually a menu of its own; the engine may also have given it another one.
    if (auto* menu = shownMenu_.get(); menu && menu->AttachedForm() == this)
        return menu;
    // Otherwise the result is the first owned main menu that is attached to this form.
    for (TComponent* c : OwnedComponents())
        if (auto* menu = dynamic_cast<e3::Te3CustomMainMenu*>(c); menu && menu->AttachedForm() == this)
            return menu;
    return nullptr;
}

void Te3ClientForm::SetMenu(e3::Te3CustomMainMenu* menu)
{
    // old is whatever GetMenu resolves, which may be an owned menu rather than shownMenu_.
    e3::Te3CustomMainMenu* old = GetMenu();
    if (menu == old)
        return;
    if (old)
        old->AttachTo(nullptr);
    // With menu null the form ends up with no menu bar, so GetMenu then returns null.
    SetMenuBar(nullptr);
    shownMenu_ = menu;
    if (menu)
        menu->AttachTo(this);
}

std::array<bool, EditMenuCommandCount> EditMenuCommandsEnabled(const EditTargetState& s)
{
    std::array<bool, EditMenuCommandCount> on {};
    // Undo and Redo share one undo step and are told apart by the modified flag. Example: canUndo
    // with modified turns Undo on and Redo off; canUndo with an unmodified text turns Redo on.
    on[emUndo] = s.canUndo && s.modified;
    on[emRedo] = s.canUndo && !s.modified;
    on[emCut] = on[emDelete] = s.hasSelection && !s.readOnly;
    on[emCopy] = s.hasSelection;
    on[emPaste] = s.clipboardHasText && !s.readOnly;
    // Select All is enabled unless the whole text is already selected.
    on[emSelectAll] = !s.wholeTextSelected;
    return on;
}

namespace {

constexpr int32_t ShiftJisCharset = 128;
constexpr int32_t Gb2312Charset = 134;

void SetFontCharset(TComponent* component, const std::string& fontName, int32_t charset)
{
    // Only controls carry a font; other components are left unchanged. An empty fontName keeps the
    // font's current name.
    if (auto* control = dynamic_cast<TControl*>(component)) {
        if (TFont* font = control->GetFont()) {
            font->SetCharset(charset);
            if (!fontName.empty())
                font->SetName(fontName);
        }
    }
}

// An edit that takes free text: the engine's own edit and a masked edit check
// every key themselves, so an input method would only get in their way.
// Where an Asian input method may write: a plain edit (neither masked nor the
// engine's edit) or a combo box whose text can be typed.
bool TakesInputMethod(TComponent* component)
{
    // A combo box takes typed text only in the drop-down and simple styles, so a drop-down-list
    // combo gets no input method.
    if (auto* combo = dynamic_cast<e3::Te3CustomComboBox*>(component))
        return combo->GetStyle() == e3::csDropDown || combo->GetStyle() == e3::csSimple;
    auto* edit = dynamic_cast<e3::TAlignEdit*>(component);
    return edit && !dynamic_cast<e3::Te3_Edit*>(edit) && edit->GetEditType() != e3::etMasked;
}

} // namespace

void ApplyFontCharset(TComponent* component, const std::string& fontName, int32_t charset)
{
    SetFontCharset(component, fontName, charset);
    const bool asian = charset == ShiftJisCharset || charset == Gb2312Charset;
    // The loop runs over a copy of the owned list, so ownership changes made during the recursion
    // cannot invalidate the iteration.
    for (TComponent* owned : std::vector<TComponent*>(component->OwnedComponents())) {
        ApplyFontCharset(owned, fontName, charset);
        SetFontCharset(owned, fontName, charset);
        if (auto* windowed = dynamic_cast<TWinControl*>(owned)) {
            // For the two Asian charsets the input method name is reset first, so imOpen uses the
            // system's default. Every other windowed control, and all windowed controls under any
            // other charset, get imDisable.
            if (asian)
                windowed->SetImeName(""); // the system's default input method
            windowed->SetImeMode(asian && TakesInputMethod(owned) ? imOpen : imDisable);
        }
    }
}

TWinControl* GroupFocusTarget(TWinControl* form, TWinControl* focused, bool backwards)
{
    std::vector<TWinControl*> stops;
    CollectTabStops(form, stops);
    // A focus outside the collected stops (not a tab stop, or not showing) stays where it is.
    const auto it = std::find(stops.begin(), stops.end(), focused);
    if (it == stops.end())
        return focused;
    const int n = static_cast<int>(stops.size());
    const int start = static_cast<int>(it - stops.begin());
    for (int step = 1; step < n; ++step) {
        // The index wraps around in both directions, and the double modulo keeps a negative value
        // in range. Example: n = 5, start = 1, backwards, step 3 gives ((1 - 3) % 5 + 5) % 5 = 3.
        const int i = ((backwards ? start - step : start + step) % n + n) % n;
        // The first stop with a different parent from the focused control wins, so Ctrl+Tab jumps
        // between groups of siblings. When all stops share one parent, the focus stays.
        if (stops[static_cast<size_t>(i)]->Parent() != focused->Parent())
            return stops[static_cast<size_t>(i)];
    }
    return focused;
}

TWinControl* FocusedControl(TWinControl* form)
{
    // Maps Qt's focus widget back to a control by searching the whole control tree below form.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !form)
        return nullptr;
    // The innermost control whose widget holds the focus widget.
    TWinControl* best = nullptr;
    std::vector<TWinControl*> pending {form};
    while (!pending.empty()) {
        TWinControl* c = pending.back();
        pending.pop_back();
        // The form itself is excluded, so a focus on the form's own widget gives null.
        if (c != form && c->Widget() && (c->Widget() == focus || c->Widget()->isAncestorOf(focus)))
            if (!best || best->Widget()->isAncestorOf(c->Widget()))
                best = c;
        for (TControl* child : c->ChildControls())
            if (auto* w = dynamic_cast<TWinControl*>(child))
                pending.push_back(w);
    }
    return best;
}

Te3_ClientForm* CurrentClientForm()
{
    TClientCore* c = ClientCore();
    // The result is null when there is no client core or its current form is not a Te3_ClientForm.
    return c ? dynamic_cast<Te3_ClientForm*>(c->CurrentForm()) : nullptr;
}

void RenameEventMapKeys(TNameValueList& map, const std::string& oldName, const std::string& newName)
{
    if (oldName.empty())
        return;
    // Keys are matched on the prefix "<old name>." regardless of case, and only that prefix is
    // replaced. Example: renaming Form1 to Main turns "form1.OnClick" into "Main.OnClick".
    const std::string prefix = UpperCase(oldName) + ".";
    for (int i = 0; i < map.Count(); ++i) {
        const std::string& key = map.At(i).name;
        if (key.size() >= prefix.size() && UpperCase(key.substr(0, prefix.size())) == prefix)
            map.Rename(i, newName + key.substr(oldName.size()));
    }
}

// --- forms ------------------------------------------------------------------

const TClassInfo& Te3MenuForm::StaticClass()
{
    static const TClassInfo info {"Te3MenuForm", &TCustomForm::StaticClass(), {}};
    return info;
}

bool Te3MenuForm::IsTranslatable(const std::string& propName) const
{
    // Only the Caption and Hint properties are translatable; an empty name never is.
    return !propName.empty() && e3::WordListContains("CAPTION HINT", propName);
}

const TClassInfo& Te3MenuForm::GetLanguageClass() const
{
    // Every menu form looks up its language entries under the Te3ClientForm class.
    return Te3ClientForm::StaticClass();
}

const TClassInfo& Te3ClientForm::StaticClass()
{
    static const TClassInfo info {"Te3ClientForm", &Te3MenuForm::StaticClass(), {}};
    return info;
}

// Offers every key that goes down in the form to OnShortCut before Qt looks
// for a shortcut; a key the handler took reaches neither a shortcut nor the
// focused control. No key reaches the windows of a form before it is first
// shown, so until then only the form's own window is watched, and every
// event of the application passes one filter less while the form is built.
class Te3ClientForm::ShortCutWatch : public QObject {
public:
    // The watch is parented to the form's widget, so Qt deletes it together with that widget. At
    // first the filter watches only the form's own window.
    explicit ShortCutWatch(Te3ClientForm* form) : QObject(form->Widget()), form_(form)
    {
        form->Widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // On the form's first Show, the filter moves once from the form's window to the whole
        // application.
        if (!watchesAll_ && type == QEvent::Show && watched == form_->Widget()) {
            watched->removeEventFilter(this);
            qApp->installEventFilter(this);
            watchesAll_ = true;
            return false;
        }
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        QWidget* own = form_->Widget();
        // Only key events aimed at the form's window, or at a widget inside it, are considered.
        if (!target || !own || (target != own && !own->isAncestorOf(target)))
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress) {
            // The press that follows a taken override.
            if (taken_ && target == takenBy_ && e->key() == takenKey_) {
                taken_ = false;
                return true;
            }
            return false;
        }
        if (!form_->OnShortCut)
            return false;
        // Keys that have no virtual-key equivalent are never offered to OnShortCut.
        const uint16_t key = VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier);
        if (key == 0)
            return false;
        bool handled = false;
        QPointer<ShortCutWatch> self(this);
        // The handler runs through RunFromEventLoop. The QPointer detects whether that destroyed
        // the form together with this watch, after which no member may be touched.
        RunFromEventLoop([&] { form_->OnShortCut(key, ShiftStateFromQt(e->modifiers()), handled); });
        if (!self)
            return true; // the handler freed the form: the key has nowhere to go
        if (!handled)
            return false;
        // Accepting the override keeps Qt from running a shortcut; the key
        // press it then delivers is dropped above.
        e->accept();
        // The next KeyPress of the same key on the same widget is swallowed once, and then the
        // flag is cleared.
        taken_ = true;
        takenBy_ = target;
        takenKey_ = e->key();
        return true;
    }

private:
    Te3ClientForm* form_;
    // True once the filter sits on the whole application rather than on the form's window.
    bool watchesAll_ = false;
    // taken_, takenBy_ and takenKey_ record the override OnShortCut took, so that the KeyPress
    // following it can be recognised and dropped.
    bool taken_ = false;
    QPointer<QWidget> takenBy_;
    int takenKey_ = 0;
};

Te3ClientForm::Te3ClientForm(TComponent* owner)
    : Te3MenuForm(owner)
    , icon_(std::make_unique<e3::TBitmap>())
    , client_(this, [this] { return QSize(ClientWidth(), ClientHeight()); })
{
    // KeyPreview is on from the start, so the form's DoKeyDown gets keys meant for its controls.
    SetKeyPreview(true);
    client_.Area()->setFrameStyle(QFrame::NoFrame);
    // Child controls go into the scroll area's content widget, which the two scroll bars created
    // next operate on.
    SetClientArea(client_.Area(), client_.Content());
    horzScrollBar_ = std::make_unique<e3::TControlScrollBar>(&client_, Qt::Horizontal);
    vertScrollBar_ = std::make_unique<e3::TControlScrollBar>(&client_, Qt::Vertical);
    // Each icon change sets the window icon, or clears it when the icon is empty. The handler
    // captures this, which is why the destructor removes it.
    icon_->OnChange = [this] {
        if (QWidget* w = Widget())
            w->setWindowIcon(icon_->Empty() ? QIcon() : QIcon(QPixmap::fromImage(icon_->Image())));
    };
    // The watch is owned by the form's widget through its QObject parent; no pointer to it is
    // kept.
    new ShortCutWatch(this);
}

void Te3ClientForm::ApplyOpacity()
{
    // An AlphaBlendValue of 0 to 255 maps to an opacity of 0.0 to 1.0, so 128 gives about 0.50.
    // With AlphaBlend off, the window is fully opaque.
    if (QWidget* w = Widget())
        w->setWindowOpacity(alphaBlend_ ? std::clamp(alphaBlendValue_, 0, 255) / 255.0 : 1.0);
}

void Te3ClientForm::SetAlphaBlend(bool value)
{
    alphaBlend_ = value;
    ApplyOpacity();
}

void Te3ClientForm::SetAlphaBlendValue(int32_t value)
{
    // The value is stored clamped: -5 reads back as 0 and 300 as 255.
    alphaBlendValue_ = std::clamp(value, 0, 255);
    ApplyOpacity();
}

e3::Te3MenuItem* Te3ClientForm::GetObjectMenuItem() const
{
    return objectMenuItem_.get();
}

e3::Te3MenuItem* Te3ClientForm::GetWindowMenu() const
{
    return windowMenu_.get();
}

void Te3ClientForm::SetWindowMenu(e3::Te3MenuItem* item)
{
    windowMenu_ = item;
}

void Te3ClientForm::SetObjectMenuItem(e3::Te3MenuItem* item)
{
    objectMenuItem_ = item;
    // An object menu item is disabled as soon as it is assigned.
    if (item)
        item->SetEnabled(false);
}

QScreen* Te3ClientForm::PlacementScreen() const
{
    const QWidget* near = nullptr;
    // dmDesktop and dmPrimary use the base class's screen choice.
    switch (defaultMonitor_) {
    case dmDesktop:
    case dmPrimary: break;
    case dmMainForm:
        if (const TCustomForm* main = MainForm(); main && main != this)
            near = main->Widget();
        break;
    case dmActiveForm: near = QApplication::activeWindow(); break;
    }
    // A window that is hidden or has no screen also falls back to the base choice.
    if (near && near->isVisible())
        if (QScreen* screen = near->screen())
            return screen;
    return Te3MenuForm::PlacementScreen();
}

void Te3ClientForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Snapping applies only to a top-level form with ScreenSnap on; a negative SnapBuffer counts
    // as 0.
    if (screenSnap_ && !Parent())
        if (QScreen* screen = PlacementScreen()) {
            const QRect area = screen->availableGeometry();
            const int32_t buffer = std::max(0, snapBuffer_);
            // Each axis snaps to the near edge first and otherwise to the far edge. Example: area
            // left 0, right 1919, buffer 10, left 1500, width 415. 1500 is not within 10 of 0, but
            // 1500 + 415 = 1915 is within 10 of 1920, so left becomes 1505.
            if (std::abs(left - area.left()) <= buffer)
                left = area.left();
            else if (std::abs(left + width - (area.right() + 1)) <= buffer)
                left = area.right() + 1 - width;
            if (std::abs(top - area.top()) <= buffer)
                top = area.top();
            else if (std::abs(top + height - (area.bottom() + 1)) <= buffer)
                top = area.bottom() + 1 - height;
        }
    Te3MenuForm::SetBounds(left, top, width, height);
}

Te3ClientForm::~Te3ClientForm()
{
    // The icon's handler is removed first, so an icon change during the rest of the teardown no
    // longer reaches this form.
    icon_->OnChange = nullptr;
}

void Te3ClientForm::ApplyGeometry()
{
    Te3MenuForm::ApplyGeometry();
    // The scroll extent is recomputed after each base geometry pass.
    client_.UpdateExtent();
}

void Te3ClientForm::AdjustAutoSize()
{
    // AutoSize fits the client area to the extent of the child controls.
    const QSize extent = client_.ChildExtent();
    SetClientWidth(extent.width());
    SetClientHeight(extent.height());
}

void Te3ClientForm::SetVisible(bool visible)
{
    // A dock-site parent is told about a real visibility change before it happens; setting the
    // current value again is not passed on.
    if (visible != GetVisible())
        if (auto* site = dynamic_cast<fw::IDockSite*>(Parent()))
            site->DockedVisibleChanging(*this, visible);
    Te3MenuForm::SetVisible(visible);
}

bool Te3ClientForm::CloseQuery()
{
    // The closing form becomes the client's current form first, provided it is a Te3_ClientForm.
    if (TClientCore* c = ClientCore())
        if (auto* self = dynamic_cast<Te3_ClientForm*>(this))
            c->SetCurrentForm(self);
    // A focused date edit holding no real date keeps the form open.
    if (auto* date = dynamic_cast<e3::IDateCheck*>(FocusedControl(this))) {
        fw::Guard<Te3ClientForm> self(this);
        // CheckDate may run other code, such as its error box, so the guard is read afterwards,
        // and a form freed meanwhile refuses to close.
        if (!date->CheckDate(true) || !self)
            return false;
    }
    return Te3MenuForm::CloseQuery();
}

bool Te3ClientForm::AllowsCommand(TComponent* source)
{
    TWinControl* focused = FocusedControl(this);
    auto* date = dynamic_cast<e3::IDateCheck*>(focused);
    // A command is allowed when no date edit has the focus, or when its source is that date edit
    // itself; otherwise the date must pass the check first.
    if (!date || focused == source)
        return true;
    return date->CheckDate(true);
}

void Te3ClientForm::DoKeyDown(uint16_t& key, TShiftState shift)
{
    // A collection panel around the focused control may take the key first.
    if (TWinControl* focused = key != 0 ? FocusedControl(this) : nullptr)
        for (TWinControl* p = focused; p; p = p->Parent())
            if (auto* collection = dynamic_cast<e3::ICollectionKeys*>(p)) {
                if (collection->TakeChildKey(focused, key, shift)) {
                    key = 0;
                    return;
                }
                break;
            }
    // This matches Ctrl+Tab with or without Shift, but not with Alt.
    if (key == kTabKey && Has(shift, ssCtrl) && !Has(shift, ssAlt)) {
        // The original moves backwards on Ctrl+Tab; engine forms are laid out for that.
        const bool backwards = !Has(shift, ssShift);
        // The control holding the focus, in whichever of its widgets (a page
        // control's tab row, say).
        TWinControl* focused = FocusedControl(this);
        // Without a usable focused control, the focus steps along Qt's focus chain from the form's
        // window instead, in the same reversed sense.
        if (focused && Showing(focused) && focused->Widget()) {
            TWinControl* target = GroupFocusTarget(this, focused, backwards);
            if (target != focused && target->Widget())
                target->Widget()->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        } else if (QWidget* w = Widget()) {
            if (QWidget* next = backwards ? w->nextInFocusChain() : w->previousInFocusChain())
                next->setFocus(Qt::TabFocusReason);
        }
    }
    // A Ctrl+Tab key still reaches the base handler unchanged after the focus has moved.
    Te3MenuForm::DoKeyDown(key, shift);
}

bool Te3ClientForm::GetActive() const
{
    const QWidget* w = Widget();
    // The form is active only when its window is Qt's active window; a form with no window is
    // inactive.
    return w && w->isActiveWindow();
}

void Te3ClientForm::SetName(const std::string& name)
{
    const std::string old = GetName();
    Te3MenuForm::SetName(name);
    // Event-map keys follow a rename, except while the form is loading or when it had no name
    // before.
    if (!old.empty() && !HasState(csLoading))
        RenameEventMapKeys(EventMap, old, name);
}

const std::vector<TCommand<Te3_ClientForm>>& Te3_ClientForm::Commands()
{
    using enum CommandArgument;
    // Each command takes a text argument except _BringToFront, which takes none. CommandRows
    // publishes this table among the class's rows below.
    static const std::vector<TCommand<Te3_ClientForm>> table {
        {"_ShowModal", Text, &Te3_ClientForm::ShowModalCommand},
        {"_Show", Text, &Te3_ClientForm::ShowCommand},
        {"_Close", Text, &Te3_ClientForm::CloseCommand},
        {"_KeyFilter", Text, &Te3_ClientForm::SetKeyFilter},
        {"_OverrideMenuEdit", Text, &Te3_ClientForm::OverrideMenuEditCommand},
        {"_MenuEditVisible", Text, &Te3_ClientForm::MenuEditVisibleCommand},
        {"_ManualFloat", Text, &Te3_ClientForm::ManualFloatCommand},
        {"_ManualDock", Text, &Te3_ClientForm::ManualDockCommand},
        {"_BringToFront", None, &Te3_ClientForm::BringToFrontCommand},
    };
    return table;
}

const TClassInfo& Te3_ClientForm::StaticClass()
{
    // Rows with a null setter (Active, Icon, the scroll bars and others) can be read but not set.
    // The final factory makes the class creatable by name through the class registry.
    static const TClassInfo info {
        "Te3_ClientForm",
        &Te3ClientForm::StaticClass(),
        fw::TRows<Te3_ClientForm> {
            prop::String("Caption", &TCustomForm::GetCaption, &TCustomForm::SetCaption),
            prop::Integer("ClientWidth", &TCustomForm::GetClientWidth, &TCustomForm::SetClientWidth),
            prop::Integer("ClientHeight", &TCustomForm::GetClientHeight, &TCustomForm::SetClientHeight),
            prop::Enum("BorderStyle", BorderStyleType, &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle),
            prop::Enum("Position", PositionType, &TCustomForm::GetPosition, &TCustomForm::SetPosition),
            prop::Boolean("KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview),
            prop::Boolean("Scaled", &TCustomForm::GetScaled, &TCustomForm::SetScaled),
            prop::Integer("ModalResult", &TCustomForm::GetModalResult, &TCustomForm::SetModalResult),
            prop::Object("ActiveControl", TWinControl::StaticClass(), &TCustomForm::GetActiveControl,
                         &TCustomForm::SetActiveControl),
            sp::Align(),
            sp::Anchors(),
            prop::Boolean("AutoScroll", &Te3ClientForm::GetAutoScroll, &Te3ClientForm::SetAutoScroll),
            sp::AutoSize(),
            sp::BiDiMode(),
            prop::Set("BorderIcons", BorderIconType, &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons),
            prop::Integer("BorderWidth", &TCustomForm::GetBorderWidth, &TCustomForm::SetBorderWidth),
            sp::Color(),
            sp::Constraints(),
            sp::Ctl3D(),
            sp::DockSite(),
            sp::DragKind(),
            sp::DragMode(),
            sp::Enabled(),
            sp::Font(),
            prop::Enum("FormStyle", FormStyleType, &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle),
            sp::HelpContext(),
            prop::Object("HorzScrollBar", e3::TControlScrollBar::StaticClass(), &Te3ClientForm::GetHorzScrollBar,
                         nullptr),
            prop::Object("Icon", e3::TBitmap::StaticClass(), &Te3ClientForm::GetIcon, nullptr),
            sp::ParentFont(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::UseDockManager(),
            prop::Object("VertScrollBar", e3::TControlScrollBar::StaticClass(), &Te3ClientForm::GetVertScrollBar,
                         nullptr),
            sp::Visible(),
            prop::Enum("WindowState", WindowStateType, &TCustomForm::GetWindowState, &TCustomForm::SetWindowState),
            prop::Boolean("Active", &Te3ClientForm::GetActive, nullptr),
            prop::Object("ActiveMDIChild", TCustomForm::StaticClass(), &Te3ClientForm::GetActiveMDIChild, nullptr),
            prop::Integer("ClientHandle", &Te3ClientForm::GetClientHandle, nullptr),
            prop::Object("Menu", e3::Te3CustomMainMenu::StaticClass(), &Te3ClientForm::GetMenu,
                         &Te3ClientForm::SetMenu),
            prop::Integer("MDIChildCount", &Te3ClientForm::GetMDIChildCount, nullptr),
            prop::Enum("TileMode", TileModeType, &Te3ClientForm::GetTileMode, &Te3ClientForm::SetTileMode),
            prop::Boolean("Floating", &Te3ClientForm::GetFloating, nullptr),
            prop::Object("DockManager", TObject::StaticClass(), &Te3ClientForm::GetDockManager, nullptr),
            sp::Action(),
            prop::Boolean("AlphaBlend", &Te3ClientForm::GetAlphaBlend, &Te3ClientForm::SetAlphaBlend),
            prop::Integer("AlphaBlendValue", &Te3ClientForm::GetAlphaBlendValue, &Te3ClientForm::SetAlphaBlendValue),
            prop::Boolean("TransparentColor", &Te3ClientForm::GetTransparentColor, &Te3ClientForm::SetTransparentColor),
            prop::Integer("TransparentColorValue", &Te3ClientForm::GetTransparentColorValue,
                          &Te3ClientForm::SetTransparentColorValue),
            prop::Enum("DefaultMonitor", DefaultMonitorType, &Te3ClientForm::GetDefaultMonitor,
                       &Te3ClientForm::SetDefaultMonitor),
            prop::String("HelpFile", &Te3ClientForm::GetHelpFile, &Te3ClientForm::SetHelpFile),
            prop::Boolean("OldCreateOrder", &Te3ClientForm::GetOldCreateOrder, &Te3ClientForm::SetOldCreateOrder),
            prop::Object("ObjectMenuItem", e3::Te3MenuItem::StaticClass(), &Te3ClientForm::GetObjectMenuItem,
                         &Te3ClientForm::SetObjectMenuItem),
            sp::ParentBiDiMode(),
            prop::Integer("PixelsPerInch", &Te3ClientForm::GetPixelsPerInch, &Te3ClientForm::SetPixelsPerInch),
            prop::Enum("PrintScale", PrintScaleType, &Te3ClientForm::GetPrintScale, &Te3ClientForm::SetPrintScale),
            prop::Boolean("ScreenSnap", &Te3ClientForm::GetScreenSnap, &Te3ClientForm::SetScreenSnap),
            prop::Integer("SnapBuffer", &Te3ClientForm::GetSnapBuffer, &Te3ClientForm::SetSnapBuffer),
            prop::Object("WindowMenu", e3::Te3MenuItem::StaticClass(), &Te3ClientForm::GetWindowMenu,
                         &Te3ClientForm::SetWindowMenu),
            prop::Integer("DockWidth", &Te3ClientForm::GetDockWidth, &Te3ClientForm::SetDockWidth),
            prop::Boolean("ResizeDock", &Te3ClientForm::GetResizeDock, &Te3ClientForm::SetResizeDock),
            CommandRows(Commands()),
            prop::Event("OnActivate", NotifyEventType, &TCustomForm::OnActivate),
            sp::ResizeQuestions(),
            sp::OnClick(),
            prop::Event("OnClose", CloseEventType, &TCustomForm::OnClose),
            prop::Event("OnCloseQuery", CloseQueryEventType, &TCustomForm::OnCloseQuery),
            sp::OnContextPopup(),
            prop::Event("OnCreate", NotifyEventType, &TCustomForm::OnCreate),
            sp::OnDblClick(),
            prop::Event("OnDeactivate", NotifyEventType, &TCustomForm::OnDeactivate),
            prop::Event("OnDestroy", NotifyEventType, &TCustomForm::OnDestroy),
            sp::OnDockDrop(),
            sp::OnDockOver(),
            sp::OnDragDrop(),
            sp::OnDragOver(),
            sp::OnEndDock(),
            sp::OnGetSiteInfo(),
            prop::Event("OnHelp", HelpEventType, &TCustomForm::OnHelp),
            prop::Event("OnHide", NotifyEventType, &TCustomForm::OnHide),
            sp::KeyEvents(),
            sp::MouseEvents(),
            prop::Event("OnPaint", NotifyEventType, &TCustomForm::OnPaint),
            sp::OnResize(),
            prop::Event("OnShortCut", ShortCutEventType, &Te3ClientForm::OnShortCut),
            prop::Event("OnShow", NotifyEventType, &TCustomForm::OnShow),
            sp::OnStartDock(),
            sp::OnUnDock(),
            sp::WheelEvents(),
        },
        MakeFactory<Te3_ClientForm>(),
    };
    return info;
}

void Te3_ClientForm::ShowModalCommand(const std::string& callback)
{
    TClientCore* c = ClientCore();
    // previous is held through a guard, so restoring a form that was destroyed during the modal
    // loop sets no dangling form.
    Guard<Te3_ClientForm> previous(CurrentClientForm());
    // The remembered form is current again whatever happens.
    const u3::ScopeExit restore {[c, &previous] {
        if (c && ClientCore() == c)
            c->SetCurrentForm(previous.get());
    }};
    Guard<Te3_ClientForm> self(this);
    if (c) {
        c->SetCurrentForm(this);
        // Font and input-method setup is applied to the whole form before each modal showing.
        ApplyFontCharset(this, c->GetFontSubstitution(), c->GetLangCharSet());
        if (TCustomForm::MainForm() == this)
            fw::SetApplicationTitle(GetCaption());
    }
    const TModalResult result = ShowModal();
    // One pending message is processed after the modal loop ends and before any result is sent.
    fw::ProcessOneMessage();
    // With more than one form open, the previous form is made current now, ahead of the callback;
    // the scope exit sets it again at the end.
    if (c && c->Forms().Count() > 1)
        c->SetCurrentForm(previous.get());
    // With an empty callback, no modal result is sent.
    if (!callback.empty()) {
        if (c)
            c->PrepareCallback(callback);
        TEventList::SendModalResult(callback, result);
    }
}

void Te3_ClientForm::ShowCommand(const std::string&)
{
    Show();
    fw::ProcessOneMessage();
}

void Te3_ClientForm::CloseCommand(const std::string&)
{
    // Closing runs later from the event loop, as a posted close request does.
    QWidget* w = Widget();
    if (!w)
        return;
    // A zero-delay timer on the widget defers the close until control is back in the event loop,
    // and the timer is dropped if the widget goes first. The guard also skips a form destroyed in
    // between.
    QTimer::singleShot(0, w, [form = Guard<Te3_ClientForm>(this)] {
        RunFromEventLoop([&] {
            if (form)
                form->Close();
        });
    });
}

void Te3_ClientForm::MenuEditVisibleCommand(const std::string& value)
{
    // Only the exact text "1" shows the Edit menu items; any other value hides them.
    SetEditMenuVisible(value == "1");
}

void Te3_ClientForm::OverrideMenuEditCommand(const std::string& value)
{
    SetEditMenuVisible(value == "1");
    // This also hooks the Edit menu, which is a no-op once a hook has succeeded.
    HookEditMenu();
}

bool Te3_ClientForm::HookEditMenu()
{
    // Once hooked, the hook stays in place. The result is false while the form has no menu, or its
    // menu has no top-level item named mniEdit.
    if (editMenu_)
        return true;
    e3::Te3CustomMainMenu* menu = GetMenu();
    if (!menu)
        return false;
    e3::Te3MenuItem* root = menu->Items();
    e3::Te3MenuItem* edit = nullptr;
    for (int i = 0; i < root->GetCount() && !edit; ++i)
        if (SameText(root->Items(i)->GetName(), "mniEdit"))
            edit = root->Items(i);
    if (!edit)
        return false;
    editMenu_ = edit;
    // The previous handler is kept and still runs from EditMenuClick before the items are set up.
    editMenuHandler_ = edit->OnClick;
    edit->OnClick = [form = Guard<Te3_ClientForm>(this)](TObject* sender) {
        if (Te3_ClientForm* f = form.get())
            f->EditMenuClick(sender);
    };
    for (int k = 0; k < EditMenuCommandCount; ++k) {
        // Items missing from the menu stay null and are skipped wherever editItems_ is used.
        editItems_[static_cast<size_t>(k)] = nullptr;
        for (int i = 0; i < edit->GetCount(); ++i)
            if (SameText(edit->Items(i)->GetName(), EditMenuItemNames[k])) {
                editItems_[static_cast<size_t>(k)] = edit->Items(i);
                break;
            }
    }
    return true;
}

void Te3_ClientForm::EditMenuClick(TObject* sender)
{
    Guard<Te3_ClientForm> self(this);
    // Each item is first reset: shown or hidden as EditMenuVisible says, and disabled.
    for (auto& item : editItems_)
        if (item) {
            item->SetVisible(EditMenuVisible());
            item->SetEnabled(false);
        }
    if (const TNotifyEvent previous = editMenuHandler_)
        previous(sender);
    // The previous handler may have freed the form, in which case nothing more is done.
    if (!self)
        return;
    const EditTarget target = EditTarget::ForMenu(FocusedControl(this));
    const auto enabled = EditMenuCommandsEnabled(target ? target.State() : EditTargetState {});
    for (size_t k = 0; k < editItems_.size(); ++k) {
        e3::Te3MenuItem* item = editItems_[k].get();
        if (!item)
            continue;
        // An item's own handler is saved only when it is not already ours, so reopening the menu
        // never overwrites the saved handler with EditMenuItemHandler.
        if (!item->OnClick.target<EditMenuItemHandler>())
            editItemHandlers_[k] = item->OnClick;
        if (target) {
            item->OnClick = EditMenuItemHandler {Guard<Te3_ClientForm>(this)};
            item->SetVisible(true);
            item->SetEnabled(enabled[k]);
        } else {
            // With no edit target, the items get their saved handlers back and keep the visibility
            // and disabled state set above.
            item->OnClick = editItemHandlers_[k];
        }
    }
}

void Te3_ClientForm::EditMenuItemClick(TObject* sender)
{
    EditTarget target(FocusedControl(this));
    if (!target)
        return;
    for (size_t k = 0; k < editItems_.size(); ++k) {
        // The chosen command is found by matching sender against the hooked items.
        if (!editItems_[k] || editItems_[k].get() != sender)
            continue;
        const auto command = static_cast<TEditMenuCommand>(k);
        if (command == emUndo || command == emRedo) {
            // Taken before the undo: the edit window marks itself modified by it.
            const bool wasModified = target.Modified();
            target.Undo(command == emRedo);
            // The modified flag is inverted only when the menu has a Redo item, so Undo and Redo
            // keep alternating through EditMenuCommandsEnabled.
            if (editItems_[emRedo])
                target.SetModified(!wasModified);
        } else {
            target.Run(command);
        }
        return;
    }
}

void Te3_ClientForm::ManualFloatCommand(const std::string& value)
{
    // Missing or unparsable fields fall back to fixed defaults. An empty value gives left 205 and
    // top 396, with right and bottom set to the current width and height beyond those.
    const int32_t left = IntegerField(value, 0, 205);
    const int32_t top = IntegerField(value, 1, 396);
    const int32_t right = IntegerField(value, 2, GetWidth() + 205);
    const int32_t bottom = IntegerField(value, 3, GetHeight() + 396);
    // Out of a dock site through the site, so that it gives its height back.
    fw::FloatControl(*this, {left, top, right, bottom});
}

void Te3_ClientForm::ManualDockCommand(const std::string& value)
{
    const std::string target = u3::ValueFieldDef(value, 0, "");
    // The second field is an alignment number; any value outside alNone..alCustom docks as
    // alClient.
    const int32_t align = IntegerField(value, 1, alClient);
    TWinControl* site = nullptr;
    // The site is searched only among the main form's direct children, by name ignoring case. The
    // main form itself therefore never docks and floats instead.
    if (auto* main = TCustomForm::MainForm(); main && main != this)
        for (TControl* child : main->ChildControls())
            if (auto* w = dynamic_cast<TWinControl*>(child); w && SameText(w->GetName(), target)) {
                site = w;
                break;
            }
    if (!site) {
        // When no such site exists, the form floats at the default rectangle.
        ManualFloatCommand("");
        return;
    }
    const TAlign dropAlign = align >= alNone && align <= alCustom ? static_cast<TAlign>(align) : alClient;
    // Undocking and docking may free the form, so the guard is checked after each step.
    Guard<Te3_ClientForm> self(this);
    // Out of the site it is docked in first.
    if (auto* host = dynamic_cast<fw::IDockSite*>(Parent()); host && Parent() != site)
        if (!host->DoUnDock(site, *this) || !self)
            return;
    if (auto* dockSite = dynamic_cast<fw::IDockSite*>(site)) {
        dockSite->DockDrop(*this, 0, 0, dropAlign, nullptr);
    } else {
        // A site that is no dock site takes the form as an aligned child.
        SetParent(site);
        SetAlign(dropAlign);
    }
    if (!self)
        return;
    // After docking, the window's visibility is brought in line with the form's Visible property.
    if (QWidget* w = Widget())
        w->setVisible(GetVisible());
}

void Te3_ClientForm::BringToFrontCommand(const std::string&)
{
    if (QWidget* w = Widget()) {
        w->raise();
        // Only a top-level window is activated; a docked form is just raised within its parent.
        if (w->isWindow())
            w->activateWindow();
    }
}

} // namespace client
