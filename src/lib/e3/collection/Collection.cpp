/*
 * Builds a collection control: a panel whose left part holds a button bar, a separator line and a
 * row-select draw grid. Speed buttons placed on the bar join the collection through SetParent,
 * take the collection's name plus their function name as component name, and send their clicks,
 * drop-down item clicks and menu popups to one OnCollButtonClick event carrying function name,
 * button index and menu item index. Moving or showing a button repacks the bar so hidden buttons
 * sit behind the visible ones. The custom collection adds New and Delete buttons, fills or clears
 * New's drop-down menu through string actions, and turns certain keys and menu shortcuts into
 * deferred clicks.
 */
#include "e3/collection/Collection.h"

#include "e3/common/EngineImages.h"
#include "e3/common/NamedBitmaps.h"
#include "e3/display/Bevel.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/menus/Menus.h"
#include "framework/ApplicationException.h"
#include "framework/KeyCodes.h"
#include "framework/StandardProps.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"

#include <QKeySequence>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>

namespace e3 {

// Names for the Style property's values, listed in the order csONL, csTable.
const fw::TEnumType CollStyleType {"TCollStyle", {"csONL", "csTable"}};

namespace {

// Default bar button width; the wider value below is used only when a button marks a drop-down and
// also has a menu.
constexpr int32_t ButtonWidth = 30;
constexpr int32_t DropDownButtonWidth = 39;
// Key codes that TakeChildKey turns into New or Delete commands.
constexpr uint16_t VkInsert = 45;
constexpr uint16_t VkDelete = 46;
constexpr uint16_t VkAdd = 107;

// True for empty text and for text made only of spaces, tabs, CR and LF; ImageIndexFor gives such
// names no image.
bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The framework's names of the keys that are not a letter or a digit.
struct KeyName {
    const char* name;
    uint16_t vk;
};
// Compared against the uppercased text, so "PgDn" matches "PGDN"; the code is ORed with the
// collected shift bits.
constexpr KeyName KeyNames[] = {
    {"BKSP", 0x08}, {"TAB", 0x09},   {"ESC", 0x1B},  {"ENTER", 0x0D}, {"SPACE", 0x20},
    {"PGUP", 0x21}, {"PGDN", 0x22},  {"END", 0x23},  {"HOME", 0x24},  {"LEFT", 0x25},
    {"UP", 0x26},   {"RIGHT", 0x27}, {"DOWN", 0x28}, {"INS", 0x2D},   {"DEL", 0x2E},
};

// The framework's reading of a shortcut text: "Shift+", "Ctrl+" and "Alt+" in
// front of a key name ("PgDn", "BkSp", "F5", "N"), letter case ignored; 0 when
// the key is none of these.
int32_t FrameworkShortCut(const std::string& text)
{
    // Uppercased once, so every comparison below ignores letter case.
    std::string rest = u3::UpperCase(text);
    int32_t shift = 0;
    // Repeats while any prefix was stripped, so prefixes may come in any order: "ctrl+shift+n"
    // loses CTRL+ on the first pass and SHIFT+ on the second, giving 0x6000 | 'N'.
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, bit] :
             {std::pair {"SHIFT+", 0x2000}, std::pair {"CTRL+", 0x4000}, std::pair {"ALT+", 0x8000}}) {
            const size_t length = std::char_traits<char>::length(prefix);
            // The strict size check keeps a prefix that is the whole text, so "CTRL+" alone names
            // no key and ends as 0.
            if (rest.size() > length && rest.compare(0, length, prefix) == 0) {
                rest.erase(0, length);
                shift |= bit;
                more = true;
            }
        }
    }
    // A single letter or digit uses its own character code as the key code.
    if (rest.size() == 1 && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9')))
        return shift | rest[0];
    // "F" plus one or two digits; F1..F24 map to 0x70 + n - 1, so "F5" gives 0x74, while "F0" or
    // "F99" falls through and ends as 0.
    if (rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'F' &&
        rest.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(rest.substr(1));
        if (n >= 1 && n <= 24)
            return shift | (0x70 + n - 1);
    }
    for (const KeyName& key : KeyNames)
        if (rest == key.name)
            return shift | key.vk;
    return 0;
}

// A shortcut text such as "Ctrl+N" or "Alt+BkSp" as a virtual-key code with
// the shift bits 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 for a text that
// names no key. Qt's own key names are understood as well.
int32_t TextToShortCut(const std::string& text)
{
    // The framework's reading wins; Qt is asked only when it gives 0.
    if (const int32_t shortCut = FrameworkShortCut(text))
        return shortCut;
    // Only the first key combination of a multi-key sequence is used; an unparsable text yields an
    // empty sequence and 0.
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combination = sequence[0];
    return fw::ShortCutFromQt(combination.key(), combination.keyboardModifiers());
}

// Applies the same width rule as AddButton; called after a drop-down menu is attached or removed.
void UpdateButtonWidth(Te3_CollSpeedButton& button)
{
    button.SetWidth(button.GetMarkDropDown() && button.GetDropDownMenu() ? DropDownButtonWidth : ButtonWidth);
}

// The collection whose bar (or the collection itself) is parent.
Te3BaseCollection* CollectionOfParent(fw::TWinControl* parent)
{
    if (!parent)
        return nullptr;
    if (auto* collection = dynamic_cast<Te3BaseCollection*>(parent))
        return collection;
    fw::TWinControl* left = parent->Parent();
    auto* collection = left ? dynamic_cast<Te3BaseCollection*>(left->Parent()) : nullptr;
    return collection && collection->ButtonBar() == parent ? collection : nullptr;
}

} // namespace

// --- button ------------------------------------------------------------------------

const fw::TClassInfo& Te3_CollSpeedButton::StaticClass()
{
    using C = Te3_CollSpeedButton;
    // Publishes the two names; OnClick has no setter, so it cannot be assigned through properties,
    // since Join takes the click for the collection.
    static const fw::TClassInfo info {
        "Te3_CollSpeedButton",
        &Te3_SpeedButton::StaticClass(),
        fw::TRows<Te3_CollSpeedButton> {
            fw::prop::String("FunctionName", &C::GetFunctionName, &C::SetFunctionName),
            fw::prop::String("GlyphName", &C::GetGlyphName, &C::SetGlyphName),
            // Hides the button's click event: the click belongs to the collection.
            fw::prop::Boolean("OnClick", &C::GetClickHidden, nullptr),
        },
        fw::MakeFactory<Te3_CollSpeedButton>(),
    };
    return info;
}

Te3_CollSpeedButton::Te3_CollSpeedButton(fw::TComponent* owner) : Te3_SpeedButton(owner) {}

// Still joined: leave first so the collection's button list keeps no pointer to a destroyed
// button.
Te3_CollSpeedButton::~Te3_CollSpeedButton()
{
    if (Te3BaseCollection* collection = collection_.get())
        collection->Leave(this);
}

void Te3_CollSpeedButton::SetFunctionName(const std::string& value)
{
    if (value == functionName_)
        return;
    // If Rename throws, the old function name is put back, keeping function name and component
    // name in step.
    u3::ScopeFail failed {[this, old = functionName_] { functionName_ = old; }};
    functionName_ = value;
    Rename();
}

void Te3_CollSpeedButton::SetGlyphName(const std::string& value)
{
    // The name is kept even when it is empty or finds no bitmap; in those cases the current glyph
    // stays.
    glyphName_ = value;
    if (value.empty())
        return;
    const QImage glyph = NamedBitmap(value);
    if (!glyph.isNull())
        AssignGlyph(glyph);
}

// Names set from outside are ignored; a button is named only by Rename.
void Te3_CollSpeedButton::SetName(const std::string&) {}

void Te3_CollSpeedButton::Rename()
{
    Te3BaseCollection* collection = collection_.get();
    // An unnamed collection leaves its buttons unnamed: two such collections
    // on one form would otherwise both claim "New". A button without a
    // function name yet (a described one gets its parent first) would take
    // the collection's own name.
    if (!collection || collection->GetName().empty() || functionName_.empty())
        return;
    // For example a collection "colItems" and function "New" give the name "colItemsNew".
    fw::TComponent::SetName(collection->GetName() + functionName_);
}

void Te3_CollSpeedButton::SetParent(fw::TWinControl* parent)
{
    // A button put on the collection itself goes into its bar.
    if (auto* collection = dynamic_cast<Te3BaseCollection*>(parent))
        parent = collection->ButtonBar();
    // The base parent is set before the collection is worked out, so CollectionOfParent sees the
    // final parent.
    Te3_SpeedButton::SetParent(parent);
    Te3BaseCollection* old = collection_.get();
    Te3BaseCollection* now = CollectionOfParent(parent);
    // Moving within one collection neither rejoins nor renames, so OnClick and the name stay as
    // they are.
    if (old == now)
        return;
    if (old)
        old->Leave(this);
    if (now) {
        now->Join(this);
        Rename();
    }
}

void Te3_CollSpeedButton::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Any move or visibility change repacks the bar; the arranging_ flag stops the SetLeft calls
    // made while packing from recursing here.
    Te3_SpeedButton::SetBounds(left, top, width, height);
    if (Te3BaseCollection* collection = collection_.get())
        collection->KeepHiddenButtonsBehind();
}

void Te3_CollSpeedButton::SetVisible(bool value)
{
    Te3_SpeedButton::SetVisible(value);
    if (Te3BaseCollection* collection = collection_.get())
        collection->KeepHiddenButtonsBehind();
}

// --- base collection ---------------------------------------------------------------

const fw::TClassInfo& Te3BaseCollection::StaticClass()
{
    static const fw::TClassInfo info {"Te3BaseCollection", &Te3CustomPanel::StaticClass(), {}};
    return info;
}

// Lays out a 180-wide left panel aligned left; inside it a 29-high button bar on top, a one-pixel
// top-line bevel below it and the grid filling the rest. The grid starts with one column and no
// fixed rows; csTable style later adds a fixed row. The image list is held by images_, not by a
// component owner.
Te3BaseCollection::Te3BaseCollection(fw::TComponent* owner)
    : Te3CustomPanel(owner)
    , images_(std::make_unique<fw::TImageList>(nullptr))
{
    SetBevelOuter(bvNone);
    SetText("");
    SetBounds(0, 0, 448, 240);

    leftPanel_ = new Te3_Panel(this);
    leftPanel_->SetParent(this);
    leftPanel_->SetBevelOuter(bvNone);
    leftPanel_->SetBorderStyle(pbsSingle);
    leftPanel_->SetText("");
    leftPanel_->SetTabOrder(0);
    leftPanel_->SetBounds(0, 0, 180, GetHeight());
    leftPanel_->SetAlign(fw::alLeft);

    buttonBar_ = new Te3_Panel(this);
    buttonBar_->SetParent(leftPanel_);
    buttonBar_->SetBevelOuter(bvNone);
    buttonBar_->SetText("");
    buttonBar_->SetTabOrder(0);
    buttonBar_->SetBounds(0, 0, 180, 29);
    buttonBar_->SetAlign(fw::alTop);

    separator_ = new Te3_Bevel(this);
    separator_->SetParent(leftPanel_);
    separator_->SetShape(bsTopLine);
    separator_->SetBounds(0, 29, 180, 1);
    separator_->SetAlign(fw::alTop);

    grid_ = new Te3_DLDrawGrid(this);
    grid_->SetParent(leftPanel_);
    grid_->SetOptions(grid_->GetOptions() | GridOption(goRowSelect));
    grid_->SetColCount(1);
    grid_->SetRowCount(2);
    grid_->SetFixedCols(0);
    grid_->SetFixedRows(0);
    grid_->SetAdjustRows(false);
    grid_->SetTabStop(true);
    grid_->SetTabOrder(1);
    grid_->SetAlign(fw::alClient);
}

Te3BaseCollection::~Te3BaseCollection()
{
    // The buttons go with the bar, after this part of the object.
    for (Te3_CollSpeedButton* button : buttons_)
        button->collection_ = {};
    buttons_.clear();
}

// Sorts the bar's buttons by Left and, only when a visible one follows a hidden one, moves every
// visible button first. Example: visible A (30 wide) at 0, hidden B, visible C (30 wide) end up as
// A at 0, C at 30, B at 60; each hidden button takes one pixel.
void Te3BaseCollection::KeepHiddenButtonsBehind()
{
    if (arranging_)
        return;
    // The bar's order: by Left, then by child order.
    std::vector<Te3_CollSpeedButton*> order;
    for (fw::TControl* child : buttonBar_->ChildControls())
        if (auto* button = dynamic_cast<Te3_CollSpeedButton*>(child))
            order.push_back(button);
    std::stable_sort(order.begin(), order.end(), [](const Te3_CollSpeedButton* a, const Te3_CollSpeedButton* b) {
        return a->GetLeft() < b->GetLeft();
    });
    const auto firstHidden = std::find_if(order.begin(), order.end(), [](auto* b) { return !b->GetVisible(); });
    if (std::none_of(firstHidden, order.end(), [](auto* b) { return b->GetVisible(); }))
        return;
    std::stable_partition(order.begin(), order.end(), [](auto* b) { return b->GetVisible(); });
    // Read before our own hold is created: the bar is realigned here only when no outer hold
    // exists, otherwise the outer hold realigns later.
    const bool held = fw::LayoutHold::Active();
    arranging_ = true;
    {
        const fw::LayoutHold hold;
        // Visible buttons at their packed places, hidden ones after them.
        int32_t x = 0;
        for (Te3_CollSpeedButton* button : order) {
            button->SetLeft(x);
            x += button->GetVisible() ? std::max(1, button->GetWidth()) : 1;
        }
    }
    arranging_ = false;
    if (!held)
        buttonBar_->AlignControls();
}

bool Te3BaseCollection::IsTranslatable(const std::string& propName) const
{
    // Only property names in the word list "HINT" count as translatable.
    return WordListContains("HINT", propName);
}

const fw::TClassInfo& Te3BaseCollection::GetLanguageClass() const
{
    // Every collection class reports Te3Collection's class info as its language class.
    return Te3Collection::StaticClass();
}

void Te3BaseCollection::SetLockedEdit(bool value)
{
    // The cascade reaches the bar's buttons and the grid through the left panel.
    Te3CustomPanel::SetLockedEdit(value);
}

void Te3BaseCollection::SetName(const std::string& name)
{
    Te3CustomPanel::SetName(name);
    // The caption is cleared so the panel never shows the name, and every joined button is renamed
    // with the new prefix.
    SetText("");
    for (Te3_CollSpeedButton* button : buttons_)
        button->Rename();
}

// The layout and grid properties below forward to the left panel or the grid and store nothing
// here; the grid width is the left panel's width, bar included.
int32_t Te3BaseCollection::GetGridWidth() const
{
    return leftPanel_->GetWidth();
}
void Te3BaseCollection::SetGridWidth(int32_t value)
{
    leftPanel_->SetWidth(value);
}
fw::TAlign Te3BaseCollection::GetGridAlign() const
{
    return leftPanel_->GetAlign();
}
void Te3BaseCollection::SetGridAlign(fw::TAlign value)
{
    leftPanel_->SetAlign(value);
}
int32_t Te3BaseCollection::GetLeftPanelTabOrder() const
{
    return leftPanel_->GetTabOrder();
}
void Te3BaseCollection::SetLeftPanelTabOrder(int32_t value)
{
    leftPanel_->SetTabOrder(value);
}
bool Te3BaseCollection::GetLeftPanelTabStop() const
{
    return leftPanel_->GetTabStop();
}
void Te3BaseCollection::SetLeftPanelTabStop(bool value)
{
    leftPanel_->SetTabStop(value);
}
int32_t Te3BaseCollection::GetGridDefaultRowHeight() const
{
    return grid_->GetDefaultRowHeight();
}
void Te3BaseCollection::SetGridDefaultRowHeight(int32_t value)
{
    grid_->SetDefaultRowHeight(value);
}
int32_t Te3BaseCollection::GetGridColor() const
{
    return grid_->GetColor();
}
void Te3BaseCollection::SetGridColor(int32_t value)
{
    grid_->SetColor(value);
}
int32_t Te3BaseCollection::GetColorTwo() const
{
    return grid_->GetColorTwo();
}
void Te3BaseCollection::SetColorTwo(int32_t value)
{
    grid_->SetColorTwo(value);
}
bool Te3BaseCollection::GetTwoColors() const
{
    return grid_->GetTwoColors();
}
void Te3BaseCollection::SetTwoColors(bool value)
{
    grid_->SetTwoColors(value);
}

void Te3BaseCollection::SetMenuPosition(e3DropDownMenuPos value)
{
    // Stored so that buttons joining later get the same position in Join.
    menuPosition_ = value;
    for (Te3_CollSpeedButton* button : buttons_)
        button->SetMenuPosition(value);
}

void Te3BaseCollection::SetStyle(TCollStyle value)
{
    if (value == style_)
        return;
    style_ = value;
    // csTable gives the grid one fixed row; csONL gives none.
    grid_->SetFixedRows(value == csTable ? 1 : 0);
}

int32_t Te3BaseCollection::IndexOfButton(const fw::TObject* button) const
{
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    // -1 for an object that is not joined; the index follows join order, not position on the bar.
    return it == buttons_.end() ? -1 : static_cast<int32_t>(it - buttons_.begin());
}

Te3_CollSpeedButton* Te3BaseCollection::FindButton(const std::string& functionName) const
{
    for (Te3_CollSpeedButton* button : buttons_)
        if (u3::SameText(button->GetFunctionName(), functionName))
            return button;
    return nullptr;
}

Te3_CollSpeedButton* Te3BaseCollection::AddButton(const std::string& functionName, const std::string& glyphName)
{
    // Owned by the collection's owner, not the collection. The function name is set directly
    // because the button has no collection yet, and Rename runs once SetParent joins it.
    auto* button = new Te3_CollSpeedButton(Owner());
    button->functionName_ = functionName;
    button->SetFlat(true);
    button->SetText("");
    button->SetSpacing(2);
    button->SetGroupIndex(0);
    button->SetAllowAllUp(false);
    button->SetGlyphName(glyphName);
    const int32_t width = button->GetMarkDropDown() && button->GetDropDownMenu() ? DropDownButtonWidth : ButtonWidth;
    // Left = button count × width places the new button after the existing ones; width follows
    // UpdateButtonWidth's rule.
    button->SetBounds(ButtonCount() * width, 0, width, buttonBar_->GetHeight());
    button->SetAlign(fw::alLeft);
    button->SetParent(buttonBar_);
    return button;
}

void Te3BaseCollection::Join(Te3_CollSpeedButton* button)
{
    // A second join does not duplicate the entry, but the settings below are applied again.
    if (IndexOfButton(button) < 0)
        buttons_.push_back(button);
    button->collection_ = this;
    button->SetMenuPosition(menuPosition_);
    // Any earlier click handler is replaced by the collection's dispatch.
    button->OnClick = [this](fw::TObject* sender) { DispatchClick(sender); };
}

void Te3BaseCollection::Leave(Te3_CollSpeedButton* button)
{
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
    button->collection_ = {};
    // Clearing OnClick stops a departed button from reporting to the collection.
    button->OnClick = nullptr;
}

// Accepts three senders: a speed button (menu index -1), a menu item whose menu is owned by a
// Te3SpeedButton (the item's menu index), and a popup menu on opening (its owner, index -1). Any
// other sender, nil included, throws.
void Te3BaseCollection::DispatchClick(fw::TObject* sender)
{
    if (auto* button = dynamic_cast<SpeedButtonBase*>(sender)) {
        ButtonClick(button, -1);
        return;
    }
    if (auto* item = dynamic_cast<Te3MenuItem*>(sender)) {
        TMenuBase* menu = item->GetMenu();
        if (!menu)
            throw fw::EComponentError("Can't find menu for AMenuItem");
        auto* button = dynamic_cast<Te3SpeedButton*>(menu->Owner());
        if (!button)
            throw fw::EComponentError("Owner class of AMenuItem is not Te3SpeedButton");
        ButtonClick(button, item->GetMenuIndex());
        return;
    }
    if (auto* menu = dynamic_cast<Te3CustomPopupMenu*>(sender)) {
        ButtonClick(menu->Owner(), -1);
        return;
    }
    throw fw::EComponentError("Wrong sender classname " + (sender ? sender->ClassName() : std::string("nil")));
}

void Te3BaseCollection::ButtonClick(fw::TObject* button, int32_t menuItemIndex)
{
    // Without a handler the click is dropped.
    if (!OnCollButtonClick)
        return;
    auto* collButton = dynamic_cast<Te3_CollSpeedButton*>(button);
    // Buttons that are not collection buttons report an empty function name, and unjoined ones the
    // index -1.
    OnCollButtonClick(this, collButton ? collButton->GetFunctionName() : std::string(), IndexOfButton(button),
                      menuItemIndex);
}

// Known names return their position in imageNames_, which tracks the order images were added.
// Blank or unknown names give -1 and are not cached, so they are looked up again on the next call.
int32_t Te3BaseCollection::ImageIndexFor(const std::string& imageName)
{
    const auto it = std::find(imageNames_.begin(), imageNames_.end(), imageName);
    if (it != imageNames_.end())
        return static_cast<int32_t>(it - imageNames_.begin());
    if (IsBlank(imageName))
        return -1;
    const QImage picture = EngineImage(imageName);
    if (picture.isNull())
        return -1;
    imageNames_.push_back(imageName);
    // Added with 0xFFFFFF as the mask colour.
    return images_->AddMasked(picture, 0xFFFFFF);
}

// Field 0 of value is the caption, field 1 the image name, field 2 the shortcut text; missing
// fields read as empty. Does nothing when no button has the function "New".
void Te3BaseCollection::ActNewButtonMenuAddItem(const std::string& value)
{
    Te3_CollSpeedButton* button = FindButton("New");
    if (!button)
        return;
    Te3CustomPopupMenu* menu = button->GetDropDownMenu();
    // The menu is created on first use, owned by the button, and widens it to the drop-down width.
    if (!menu) {
        menu = new Te3_PopupMenu(button);
        button->SetDropDownMenu(menu);
        UpdateButtonWidth(*button);
    }
    // Popup handler and image list are set again on every call.
    menu->OnPopup = [this](fw::TObject* sender) { DispatchClick(sender); };
    menu->SetImages(images_.get());

    auto* item = new Te3MenuItem(menu);
    item->SetCaption(u3::ValueFieldDef(value, 0, ""));
    const std::string shortCut = u3::ValueFieldDef(value, 2, "");
    if (!shortCut.empty())
        item->SetShortCut(TextToShortCut(shortCut));
    item->SetImageIndex(ImageIndexFor(u3::ValueFieldDef(value, 1, "")));
    menu->Items()->Add(item);
    // Named after Add so the menu index is known, e.g. "mni" + "colItems" + "New" + "0" for the
    // first item.
    item->SetName("mni" + GetName() + "New" + std::to_string(item->GetMenuIndex()));
    item->OnClick = [this](fw::TObject* sender) { DispatchClick(sender); };
}

void Te3BaseCollection::ActNewButtonMenuClear(const std::string&)
{
    Te3_CollSpeedButton* button = FindButton("New");
    if (!button)
        return;
    Te3CustomPopupMenu* menu = button->GetDropDownMenu();
    if (!menu)
        return;
    // Detached from the button before deletion, and the button narrowed back to ButtonWidth.
    button->SetDropDownMenu(nullptr);
    delete menu;
    UpdateButtonWidth(*button);
}

// --- custom collection -------------------------------------------------------------

const fw::TClassInfo& Te3CustomCollection::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomCollection", &Te3BaseCollection::StaticClass(), {}};
    return info;
}

Te3CustomCollection::Te3CustomCollection(fw::TComponent* owner) : Te3BaseCollection(owner)
{
    // New and Delete join in this order, so their button indexes are 0 and 1.
    AddButton("New", "NEW");
    AddButton("Delete", "DELETE");
}

// First tries the New menu's shortcuts: the key plus shift bits 0x2000/0x4000/0x8000 is compared
// with each item, and the first enabled, visible match is clicked. Then Insert and Add always
// count as commands, and Delete only when the grid has focus, leaving Delete to other controls
// otherwise.
bool Te3CustomCollection::TakeChildKey(fw::TWinControl* focused, uint16_t key, fw::TShiftState shift)
{
    if (Te3_CollSpeedButton* button = FindButton("New"); button && button->GetDropDownMenu()) {
        int32_t shortCut = key;
        if (shift & (1u << fw::ssShift))
            shortCut |= 0x2000;
        if (shift & (1u << fw::ssCtrl))
            shortCut |= 0x4000;
        if (shift & (1u << fw::ssAlt))
            shortCut |= 0x8000;
        Te3MenuItem* items = button->GetDropDownMenu()->Items();
        for (int32_t i = 0; i < items->GetCount(); ++i) {
            Te3MenuItem* item = items->Items(i);
            if (item->GetShortCut() == shortCut && item->GetEnabled() && item->GetVisible()) {
                item->Click();
                return true;
            }
        }
    }
    const bool command =
        key == VkInsert || key == VkAdd || (key == VkDelete && dynamic_cast<Te3CustomDLDrawGrid*>(focused) != nullptr);
    if (!command)
        return false;
    // The press is an engine call made from the event loop: its failure is
    // reported there and goes no further.
    QTimer::singleShot(0, [guard = fw::Guard<Te3CustomCollection>(this), key] {
        fw::RunFromEventLoop([&guard, key] {
            if (Te3CustomCollection* collection = guard.get())
                collection->KeyCommand(key);
        });
    });
    return true;
}

void Te3CustomCollection::KeyCommand(uint16_t key)
{
    // Insert and Add click New, Delete clicks Delete; other keys do nothing.
    const char* function = key == VkInsert || key == VkAdd ? "New" : key == VkDelete ? "Delete" : nullptr;
    if (!function)
        return;
    fw::Guard<Te3_CollSpeedButton> button(FindButton(function));
    if (!button)
        return;
    button->Click();
    // The click handler may destroy the button, so the guard is checked again before its menu is
    // used.
    if (!button)
        return;
    if (Te3CustomPopupMenu* menu = button->GetDropDownMenu()) {
        QWidget* client = ClientWidget();
        // (0, height) is the button's lower-left corner, mapped to the client widget and then to
        // screen coordinates so the menu opens just below the button.
        const QPoint corner = button->Widget()->mapTo(client, QPoint(0, button->GetHeight()));
        const QPoint at = client->mapToGlobal(corner);
        menu->SetPopupComponent(button.get());
        menu->Popup(at.x(), at.y());
    }
}

// --- published classes -------------------------------------------------------------

const fw::TClassInfo& Te3Collection::StaticClass()
{
    using C = Te3Collection;
    namespace sp = fw::std_props;
    // Color, ColorTwo and TwoColors are published as the grid's colours, not the panel's.
    static const fw::TClassInfo info {
        "Te3Collection",
        &Te3CustomCollection::StaticClass(),
        fw::TRows<Te3Collection> {
            fw::prop::Integer("Color", &C::GetGridColor, &C::SetGridColor),
            fw::prop::Integer("ColorTwo", &C::GetColorTwo, &C::SetColorTwo),
            fw::prop::Boolean("TwoColors", &C::GetTwoColors, &C::SetTwoColors),
            sp::Caption(),
            fw::prop::Enum("Style", CollStyleType, &C::GetStyle, &C::SetStyle),
            sp::TabOrder(),
            sp::TabStop(),
            fw::prop::Boolean("ButtonCaptions", &C::GetButtonCaptions, &C::SetButtonCaptions),
        },
        fw::MakeFactory<Te3Collection>(),
    };
    return info;
}

const fw::TClassInfo& Te3_Collection::StaticClass()
{
    using C = Te3_Collection;
    namespace sp = fw::std_props;
    // DrawGrid is read-only and exposes the inner grid; the two underscore actions pass their
    // string to ActNewButtonMenuAddItem and ActNewButtonMenuClear.
    static const fw::TClassInfo info {
        "Te3_Collection",
        &Te3Collection::StaticClass(),
        fw::TRows<Te3_Collection> {
            fw::prop::Integer("GridWidth", &C::GetGridWidth, &C::SetGridWidth),
            fw::prop::Enum("GridAlign", fw::AlignType, &C::GetGridAlign, &C::SetGridAlign),
            fw::prop::Integer("GridDefaultRowHeight", &C::GetGridDefaultRowHeight, &C::SetGridDefaultRowHeight),
            fw::prop::Object("DrawGrid", Te3_DLDrawGrid::StaticClass(), &C::GetDrawGrid, nullptr),
            fw::prop::Integer("LeftPanelTabOrder", &C::GetLeftPanelTabOrder, &C::SetLeftPanelTabOrder),
            fw::prop::Boolean("LeftPanelTabStop", &C::GetLeftPanelTabStop, &C::SetLeftPanelTabStop),
            fw::prop::Boolean<C>("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::Enum("MenuPosition", DropDownMenuPosType, &C::GetMenuPosition, &C::SetMenuPosition),
            fw::prop::Event("OnCollButtonClick", fw::CollButtonClickEventType, &C::OnCollButtonClick),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::Align(),
            sp::Anchors(),
            sp::Constraints(),
            sp::Parent(),
            fw::prop::Enum("BevelInner", BevelCutType, &C::GetBevelInner, &C::SetBevelInner),
            fw::prop::Enum("BevelOuter", BevelCutType, &C::GetBevelOuter, &C::SetBevelOuter),
            fw::prop::Integer("BevelWidth", &C::GetBevelWidth, &C::SetBevelWidth),
            fw::prop::Integer("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth),
            fw::prop::Enum("BorderStyle", PanelBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            SetFocusAction(&C::SetFocus),
            fw::prop::StringAction("_NewButtonMenuAddItem", &C::ActNewButtonMenuAddItem),
            fw::prop::StringAction("_NewButtonMenuClear", &C::ActNewButtonMenuClear),
        },
        fw::MakeFactory<Te3_Collection>(),
    };
    return info;
}

} // namespace e3
