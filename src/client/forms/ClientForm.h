#pragma once
// The forms and frames the engine creates. Each is an engine container: it holds
// the event map (client-side event path -> engine event name) and the event
// parameters (engine event name -> paths sent with it) of its controls.
#include "client/road/CommandTable.h"
#include "client/road/EngineContainer.h"
#include "client/road/NameValueList.h"
#include "e3/common/CommandGate.h"
#include "e3/common/Contract.h"
#include "e3/common/EngineImages.h"
#include "e3/common/ScrollingClient.h"
#include "framework/Docking.h"
#include "framework/Form.h"

#include <array>
#include <memory>

namespace e3 {
class Te3MenuItem;
class Te3CustomMainMenu;
} // namespace e3

namespace client {

enum TTileMode { tbHorizontal, tbVertical };
extern const fw::TEnumType TileModeType;
// Which screen a centred form opens on.
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
extern const fw::TEnumType DefaultMonitorType;
// How a printed form would be scaled to the page.
enum TPrintScale { poNone, poProportional, poPrintToFit };
extern const fw::TEnumType PrintScaleType;

// The command items of a form's Edit menu, in this order.
enum TEditMenuCommand { emUndo, emRedo, emCut, emCopy, emPaste, emDelete, emSelectAll };
inline constexpr int EditMenuCommandCount = 7;

// What the Edit menu needs to know of the focused edit.
struct EditTargetState {
    bool canUndo = false;
    bool modified = false;
    bool hasSelection = false;
    bool readOnly = false;
    bool clipboardHasText = false;
    bool wholeTextSelected = false;
};

// Which command items are enabled for an edit in that state.
std::array<bool, EditMenuCommandCount> EditMenuCommandsEnabled(const EditTargetState& state);

class Te3MenuForm : public fw::TCustomForm, public e3::ITranslatableControl {
    FW_CLASS()
public:
    explicit Te3MenuForm(fw::TComponent* owner) : fw::TCustomForm(owner) {}
    // Whether a property's text is translated.
    bool IsTranslatable(const std::string& propName) const override;
    const fw::TClassInfo& GetLanguageClass() const override;
};

class Te3ClientForm : public Te3MenuForm, public e3::ICommandGate, public fw::IDockClient, public IEngineForm {
    FW_CLASS()
public:
    explicit Te3ClientForm(fw::TComponent* owner);
    ~Te3ClientForm() override;

    // Children sit on a scrolled client widget; with AutoScroll the scroll
    // bars reach every visible child.
    bool GetAutoScroll() const { return client_.AutoScroll(); }
    void SetAutoScroll(bool value) { client_.SetAutoScroll(value); }
    e3::TControlScrollBar* GetHorzScrollBar() const { return horzScrollBar_.get(); }
    e3::TControlScrollBar* GetVertScrollBar() const { return vertScrollBar_.get(); }
    // The window's icon; empty: the application's.
    e3::TBitmap* GetIcon() const { return icon_.get(); }

    // A button or menu command waits while the focused control is a date edit
    // whose text is no real date (the user is told, and stays there).
    bool AllowsCommand(fw::TComponent* source) override;
    // A form docked into a dock site tells the site before it is shown or hidden.
    void SetVisible(bool visible) override;
    int32_t DockWidth() const override { return dockWidth_; }
    bool ResizeDock() const override { return resizeDock_; }

    // Makes the form the client's current form before the usual close query.
    bool CloseQuery() override;
    // Ctrl+Tab moves the focus to the previous group, Ctrl+Shift+Tab to the
    // next; then the key goes on as usual.
    void DoKeyDown(uint16_t& key, fw::TShiftState shift) override;

    bool EditMenuVisible() const { return editMenuVisible_; }
    void SetEditMenuVisible(bool v) { editMenuVisible_ = v; }

    // Renaming rewrites the event-map keys that begin with the old name and ".".
    void SetName(const std::string& name) override;

    fw::TComponent* ContainerComponent() override { return this; }
    bool IsDescribedForm() const override { return false; }
    std::string GetKeyFilter() const override { return keyFilter_; }
    void SetKeyFilter(const std::string& filter) { keyFilter_ = filter; }
    int32_t GetDockWidth() const { return dockWidth_; }
    void SetDockWidth(int32_t v) { dockWidth_ = v; }
    bool GetResizeDock() const { return resizeDock_; }
    void SetResizeDock(bool v) { resizeDock_ = v; }
    // Whether the form's window is the active one.
    bool GetActive() const;
    // The main menu shown as the form's menu bar; writing another one shows
    // that one instead, nullptr none.
    e3::Te3CustomMainMenu* GetMenu() const;
    void SetMenu(e3::Te3CustomMainMenu* menu);
    // The window-in-window members: these forms hold no child windows.
    fw::TObject* GetActiveMDIChild() const { return nullptr; }
    int32_t GetClientHandle() const { return 0; }
    int32_t GetMDIChildCount() const { return 0; }
    TTileMode GetTileMode() const { return tileMode_; }
    void SetTileMode(TTileMode value) { tileMode_ = value; }
    // A form without a parent control stands alone on the screen.
    bool GetFloating() const { return Parent() == nullptr; }
    // Forms dock into panels, never into one another: a form holds no dock
    // manager of its own, whatever DockSite says.
    fw::TObject* GetDockManager() const { return nullptr; }

    // With AlphaBlend the window is drawn with AlphaBlendValue as its opacity
    // (0 invisible, 255 opaque).
    bool GetAlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool value);
    int32_t GetAlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(int32_t value);
    // A standing form moved to within SnapBuffer pixels of an edge of its
    // screen's work area sticks to that edge.
    bool GetScreenSnap() const { return screenSnap_; }
    void SetScreenSnap(bool value) { screenSnap_ = value; }
    int32_t GetSnapBuffer() const { return snapBuffer_; }
    void SetSnapBuffer(int32_t value) { snapBuffer_ = value; }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    // The screen a centred form opens on.
    TDefaultMonitor GetDefaultMonitor() const { return defaultMonitor_; }
    void SetDefaultMonitor(TDefaultMonitor value) { defaultMonitor_ = value; }
    // The menu item for embedded objects' verbs. This desktop embeds no
    // objects, so the item is disabled when it is named.
    e3::Te3MenuItem* GetObjectMenuItem() const;
    void SetObjectMenuItem(e3::Te3MenuItem* item);
    // The menu that lists window-in-window children; these forms hold none,
    // so nothing is ever added to it.
    e3::Te3MenuItem* GetWindowMenu() const;
    void SetWindowMenu(e3::Te3MenuItem* item);
    // Kept for the engine, which reads back what it wrote: the help file (help
    // goes to OnHelp by context number), the creation order (OnCreate runs
    // once the description is read, whichever order is asked), the design
    // resolution (font sizes follow Scaled), the print scale (forms are not
    // printed) and the colour key (windows here have no colour key).
    std::string GetHelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& value) { helpFile_ = value; }
    bool GetOldCreateOrder() const { return oldCreateOrder_; }
    void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
    int32_t GetPixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int32_t value) { pixelsPerInch_ = value; }
    TPrintScale GetPrintScale() const { return printScale_; }
    void SetPrintScale(TPrintScale value) { printScale_ = value; }
    bool GetTransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool value) { transparentColor_ = value; }
    int32_t GetTransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(int32_t value) { transparentColorValue_ = value; }
    // Every key that goes down in the form, before its menus' shortcuts.
    fw::TShortCutEvent OnShortCut;
    // The alias and description name the client object created it under.
    std::string Alias;
    std::string FormName;

protected:
    // With AutoSize the client area fits the visible children.
    void AdjustAutoSize() override;
    void ApplyGeometry() override;
    QScreen* PlacementScreen() const override;

private:
    class ShortCutWatch;
    void ApplyOpacity();

    std::string keyFilter_;
    int32_t dockWidth_ = 0;
    bool resizeDock_ = false;
    bool editMenuVisible_ = false;
    TTileMode tileMode_ = tbHorizontal;
    bool alphaBlend_ = false;
    int32_t alphaBlendValue_ = 255;
    bool screenSnap_ = false;
    int32_t snapBuffer_ = 10;
    TDefaultMonitor defaultMonitor_ = dmActiveForm;
    fw::Guard<e3::Te3MenuItem> objectMenuItem_;
    fw::Guard<e3::Te3MenuItem> windowMenu_;
    std::string helpFile_;
    bool oldCreateOrder_ = false;
    int32_t pixelsPerInch_ = 96;
    TPrintScale printScale_ = poProportional;
    bool transparentColor_ = false;
    int32_t transparentColorValue_ = 0;
    fw::Guard<e3::Te3CustomMainMenu> shownMenu_;
    std::unique_ptr<e3::TBitmap> icon_;
    e3::ScrollingClient client_;
    std::unique_ptr<e3::TControlScrollBar> horzScrollBar_;
    std::unique_ptr<e3::TControlScrollBar> vertScrollBar_;
};

class Te3_ClientForm : public Te3ClientForm {
    FW_CLASS()
public:
    explicit Te3_ClientForm(fw::TComponent* owner) : Te3ClientForm(owner) {}
    bool IsDescribedForm() const override { return true; }

    // The engine's commands of the form, one row each; BringToFront takes no
    // argument.
    static const std::vector<TCommand<Te3_ClientForm>>& Commands();
    void ShowModalCommand(const std::string& callback);
    void ShowCommand(const std::string& value);
    void CloseCommand(const std::string& value);
    void MenuEditVisibleCommand(const std::string& value);
    void OverrideMenuEditCommand(const std::string& value);
    void ManualFloatCommand(const std::string& value);
    void ManualDockCommand(const std::string& value);
    void BringToFrontCommand(const std::string& value);

    // Takes over the Edit menu ("mniEdit") of the form's main menu, once;
    // false while the form has no main menu with such an item.
    bool HookEditMenu();
    bool EditMenuHooked() const { return static_cast<bool>(editMenu_); }
    // The Edit menu opens: its command items follow the focused edit.
    void EditMenuClick(fw::TObject* sender);
    // A command item chosen: the command goes to the focused edit.
    void EditMenuItemClick(fw::TObject* sender);

private:
    fw::Guard<e3::Te3MenuItem> editMenu_;
    fw::TNotifyEvent editMenuHandler_;
    std::array<fw::Guard<e3::Te3MenuItem>, EditMenuCommandCount> editItems_;
    std::array<fw::TNotifyEvent, EditMenuCommandCount> editItemHandlers_;
};

class Te3ClientFrame : public fw::TWinControl, public e3::ITranslatableControl, public IEngineFrame {
    FW_CLASS()
public:
    explicit Te3ClientFrame(fw::TComponent* owner);

    void SetName(const std::string& name) override;
    bool IsTranslatable(const std::string& propName) const override;
    const fw::TClassInfo& GetLanguageClass() const override;
    // Gaining a parent activates the frame; losing it first ends the edit of
    // the parent form's focused edit or memo (its OnExit), then deactivates
    // the frame.
    void SetParent(fw::TWinControl* parent) override;

    // Children sit on a scrolled client widget; with AutoScroll the scroll
    // bars reach every visible child.
    QWidget* ClientWidget() const override { return client_.Content(); }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    bool GetAutoScroll() const { return client_.AutoScroll(); }
    void SetAutoScroll(bool value) { client_.SetAutoScroll(value); }

    // Passes the lock on to every direct child that publishes LockedEdit.
    bool GetLockedEdit() const { return lockedEdit_; }
    void SetLockedEdit(bool value);
    bool GetEnabling() const { return enabling_; }

    fw::TComponent* ContainerComponent() override { return this; }
    fw::TNotifyEvent OnActivate, OnDeActivate;

private:
    bool lockedEdit_ = false;
    bool enabling_ = false;
    e3::ScrollingClient client_;
};

class Te3_ClientFrame : public Te3ClientFrame {
    FW_CLASS()
public:
    explicit Te3_ClientFrame(fw::TComponent* owner) : Te3ClientFrame(owner) {}
};

// The client's current form; null while there is none.
Te3_ClientForm* CurrentClientForm();

// Sets the font character set (and the font name, when not empty) of the
// component and of every component it owns, at any depth. For the Japanese
// and simplified Chinese sets the owned plain edits get an open input method
// and the other windowed controls none; with any other set none gets one.
void ApplyFontCharset(fw::TComponent* component, const std::string& fontName, int32_t charset);

// Where a group-wise focus move from focused goes: the nearest tab stop of the
// form (backwards or forwards in tab order, wrapping) whose parent differs from
// focused's parent; focused itself when every tab stop shares that parent.
fw::TWinControl* GroupFocusTarget(fw::TWinControl* form, fw::TWinControl* focused, bool backwards);
// The form's control whose widget has the keyboard focus; null when none.
fw::TWinControl* FocusedControl(fw::TWinControl* form);

// Rewrites the keys of map that begin with oldName + "." (without regard to
// case) to begin with newName, keeping their positions.
void RenameEventMapKeys(TNameValueList& map, const std::string& oldName, const std::string& newName);

} // namespace client
