/*
 * Tests for the client form and frame. They work by writing published properties through the class
 * property table, by scripting the engine stub and by running the Qt event loop. The fixture makes
 * a form named "Main" current. NewForm registers further forms with the client and keeps them in
 * guards that are deleted at tear-down, after the main form is cleared. The derived fixture adds a
 * main menu whose Edit submenu holds seven commands, plus an edit, a memo and a plain test edit.
 * Tests focus a control, open the menu from its bar and read each command's state as a string.
 * Many checks depend on processEvents running after Show, activation or setFocus, so that order
 * matters.
 */
#include "ClientFixture.h"

#include "e3/combos/ComboBox.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"
#include "e3/edits/Memo.h"
#include "e3/edits/UnicodeEdit.h"
#include "e3/menus/Menus.h"
#include "e3/trees/TreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace e3test;
using client::Te3_ClientForm;
using client::Te3_ClientFrame;

namespace {

class ClientFormTest : public ClientFixture {
protected:
    // The main form is made current before any test body runs, so tests that check CurrentForm
    // after a dialog closes compare against mainForm.
    void SetUp() override
    {
        ClientFixture::SetUp();
        mainForm = NewForm("Main");
        theClient->SetCurrentForm(mainForm);
    }
    void TearDown() override
    {
        // Clearing the framework's main form first means it no longer names a form that the loop
        // below is about to delete.
        fw::TCustomForm::SetMainForm(nullptr);
        // Each form made by NewForm is deleted here through the pointer its guard holds.
        for (auto& f : forms)
            delete f.get();
        ClientFixture::TearDown();
    }
    // Each form starts at the origin with a size of 300 by 200. The ManualFloat and snap cases
    // build their expected sizes from that. The form is also registered with the client under its
    // name.
    Te3_ClientForm* NewForm(const std::string& name)
    {
        auto* f = new Te3_ClientForm(nullptr);
        f->SetName(name);
        f->SetBounds(0, 0, 300, 200);
        theClient->AddForm(name, f);
        forms.emplace_back(f);
        return f;
    }
    // tabStop false is used for controls that only hold others or serve as a dock site, such as
    // Group and DockSite.
    TTestEdit* NewEdit(fw::TWinControl* parent, const std::string& name, bool tabStop = true)
    {
        auto* e = new TTestEdit(parent);
        e->SetName(name);
        e->SetParent(parent);
        e->SetTabStop(tabStop);
        return e;
    }
    // Goes through the property table, as a form description would, so the setter's side effects
    // run. A missing property fails the current test with its name. Because ASSERT_NE returns only
    // from this void helper, the caller carries on.
    void Write(fw::TObject& o, const std::string& name, const fw::PropValue& v)
    {
        const fw::TPropInfo* p = o.ClassType().FindProperty(name);
        ASSERT_NE(p, nullptr) << name;
        p->set(o, v);
    }

    Te3_ClientForm* mainForm = nullptr;
    // Guards for the forms made by NewForm, freed in TearDown.
    std::vector<fw::Guard<Te3_ClientForm>> forms;
};

TEST_F(ClientFormTest, ShowModalSendsTheResultAfterTheCurrentFormIsBack)
{
    Te3_ClientForm* dialog = NewForm("Dlg");
    TTestEdit* field = NewEdit(dialog, "Name");
    theClient->SetFontSubstitution("Liberation Sans");
    theClient->SetLangCharSet(204);
    std::vector<std::string> seen; // current form while the engine is called
    // Records the fourth argument of the ExecuteEvent call, the callback name, together with the
    // form that was current when the engine was reached.
    engine->onExecuteEvent = [&](const EngineCall& call) {
        seen.push_back(call.args[3] + " with " + theClient->CurrentRoot()->GetName());
        return std::string();
    };
    // The timer can fire only inside the modal loop started by _ShowModal, so its entry shows
    // which form is current while the dialog is up. Setting the modal result then ends that loop.
    QTimer::singleShot(0, [&] {
        seen.push_back("shown with " + theClient->CurrentRoot()->GetName());
        dialog->SetModalResult(fw::mrYes);
    });
    // The write blocks until the dialog closes. The string is the engine event to call afterwards.
    Write(*dialog, "_ShowModal", std::string("Dlg.Done"));
    // The callback is made only after Main is current again.
    EXPECT_EQ(seen, (std::vector<std::string> {"shown with Dlg", "Dlg.Done with Main"}));
    // The parameter list names the dialog as Sender and sends the modal result as its number, 6
    // for mrYes here.
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args[4], Lines("{ | ; | Sender | Dlg | ; | ModalResult | 6 | ; | }"));
    // After the callback, the main form's EventMap maps the callback name to itself.
    EXPECT_EQ(mainForm->EventMap.Value("Dlg.Done"), "Dlg.Done");
    // The font substitution and charset set on the client reached the dialog's edit while the
    // dialog was shown.
    EXPECT_EQ(field->GetFont()->GetCharset(), 204);
    EXPECT_EQ(field->GetFont()->GetName(), "Liberation Sans");
    EXPECT_EQ(theClient->CurrentForm(), mainForm);

    // Without a callback nothing is sent.
    engine->calls.clear();
    QTimer::singleShot(0, [&] { dialog->SetModalResult(fw::mrCancel); });
    // An empty value means no callback, so engine->calls stays empty.
    Write(*dialog, "_ShowModal", std::string());
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_EQ(theClient->CurrentForm(), mainForm);
}

TEST_F(ClientFormTest, ShowModalRestoresTheCurrentFormWhenTheCallbackFails)
{
    Te3_ClientForm* dialog = NewForm("Dlg");
    // Every engine call fails, so the callback made after the modal loop throws.
    engine->onExecuteEvent = [](const EngineCall&) -> std::string { throw std::runtime_error("link lost"); };
    QTimer::singleShot(0, [&] { dialog->SetModalResult(fw::mrOk); });
    theClient->Forget(mainForm); // one form: the callback goes out from the dialog
    // Setting the current form again after Forget gives the test a known form to expect once the
    // exception has passed through.
    theClient->SetCurrentForm(mainForm);
    // The engine's exception reaches the caller after exactly one ExecuteEvent call. The current
    // form is still put back to mainForm.
    EXPECT_THROW(dialog->ShowModalCommand("Dlg.Done"), std::runtime_error);
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").size(), 1u);
    EXPECT_EQ(dialog->EventMap.Value("Dlg.Done"), "Dlg.Done");
    EXPECT_EQ(theClient->CurrentForm(), mainForm);
}

TEST_F(ClientFormTest, ManualFloatTakesDefaultsForMissingOrBadFields)
{
    struct Case {
        std::string value;
        int left, top, width, height;
    };
    // Fields are left, top, right and bottom, separated by "<|>". A missing or unreadable field
    // takes 205, 396, 505 or 596 in turn. In the first case 10 and 20 are kept and the default
    // edges give a width of 505-10=495 and a height of 596-20=576. In the third case "x" and "1e3"
    // are not read as whole numbers, so the form sits at 205,396 and the edges 405 and 596 give
    // 200 by 200.
    const Case cases[] = {
        {"10<|>20", 10, 20, 300 + 205 - 10, 200 + 396 - 20},
        {"", 205, 396, 300, 200},
        {"x<|>1e3<|>405<|>596", 205, 396, 200, 200},
        {"0<|>0<|>640<|>480", 0, 0, 640, 480},
    };
    Te3_ClientForm* dialog = NewForm("Dlg");
    for (const Case& c : cases) {
        // The bounds are reset each round so a case does not start from the previous case's
        // result.
        dialog->SetBounds(0, 0, 300, 200);
        Write(*dialog, "_ManualFloat", c.value);
        // A floating form has no parent.
        EXPECT_EQ(dialog->Parent(), nullptr);
        EXPECT_EQ((std::vector<int> {dialog->GetLeft(), dialog->GetTop(), dialog->GetWidth(), dialog->GetHeight()}),
                  (std::vector<int> {c.left, c.top, c.width, c.height}))
            << c.value;
    }
}

TEST_F(ClientFormTest, ManualDockPlacesTheFormIntoANamedSiteOfTheMainForm)
{
    // The site is looked up on the main form, so one must be set. TearDown clears it again.
    fw::TCustomForm::SetMainForm(mainForm);
    TTestEdit* site = NewEdit(mainForm, "DockSite", false);
    Te3_ClientForm* dialog = NewForm("Dlg");
    struct Case {
        std::string value;
        fw::TWinControl* parent;
        fw::TAlign align;
    };
    // The site name is matched without regard to case, as "docksite" shows. A numeric second field
    // sets the alignment, 3 giving alLeft. A non-numeric or absent field leaves alClient. An
    // unknown site leaves the form floating with alNone.
    const Case cases[] = {
        {"docksite", site, fw::alClient},
        {"DockSite<|>3", site, fw::alLeft},
        {"DockSite<|>left", site, fw::alClient},
        {"Nowhere<|>1", nullptr, fw::alNone}, // no such site: it floats
    };
    // The cases run in order on the same dialog, so the last case also takes an already docked
    // form back out of its site.
    for (const Case& c : cases) {
        Write(*dialog, "_ManualDock", c.value);
        EXPECT_EQ(dialog->Parent(), c.parent) << c.value;
        EXPECT_EQ(dialog->GetAlign(), c.align) << c.value;
    }
}

TEST_F(ClientFormTest, GroupFocusMovesSkipTheFocusedControlsGroup)
{
    // Tab order: A, B, Group [C, D], E.
    TTestEdit* a = NewEdit(mainForm, "A");
    // A, B and E are direct children of the form. C and D are children of Group, which itself
    // takes no tab stop.
    TTestEdit* b = NewEdit(mainForm, "B");
    TTestEdit* group = NewEdit(mainForm, "Group", false);
    TTestEdit* c = NewEdit(group, "C");
    TTestEdit* d = NewEdit(group, "D");
    TTestEdit* e = NewEdit(mainForm, "E");
    struct Case {
        fw::TWinControl* from;
        bool backwards;
        fw::TWinControl* to;
    };
    // Members of the focused control's group are skipped. From C or D backwards, the search passes
    // A's group members in reverse and lands on B. From A backwards there is nothing before A, so
    // the search wraps to the end. E shares A's parent and is passed, so D is reached. From E
    // forwards, the search wraps to C.
    const Case cases[] = {
        {c, true, b},                 // Ctrl+Tab: back to the nearest control before the group
        {d, true, b},  {c, false, e}, // Ctrl+Shift+Tab: forwards
        {a, true, d},                 // wraps round, past E that shares A's parent
        {e, false, c},
    };
    for (const Case& k : cases)
        EXPECT_EQ(client::GroupFocusTarget(mainForm, k.from, k.backwards), k.to)
            << k.from->GetName() << " " << k.backwards;

    // With only one group of controls, no target lies outside the focused control's group, and
    // GroupFocusTarget gives back the control it started from in both directions.
    Te3_ClientForm* flat = NewForm("Flat");
    TTestEdit* x = NewEdit(flat, "X");
    NewEdit(flat, "Y");
    EXPECT_EQ(client::GroupFocusTarget(flat, x, true), x);
    EXPECT_EQ(client::GroupFocusTarget(flat, x, false), x);
}

TEST_F(ClientFormTest, CtrlTabStillReachesTheFormsKeyHandler)
{
    std::vector<uint16_t> keys;
    mainForm->OnKeyDown = [&](fw::TObject*, uint16_t& key, fw::TShiftState) { keys.push_back(key); };
    // Tab, key 9, pressed with Ctrl is expected to reach OnKeyDown unchanged.
    uint16_t key = 9;
    mainForm->DoKeyDown(key, 1u << fw::ssCtrl);
    EXPECT_EQ(keys, std::vector<uint16_t> {9});
}

TEST_F(ClientFormTest, CloseQueryMakesTheFormCurrent)
{
    Te3_ClientForm* dialog = NewForm("Dlg");
    bool asked = false;
    // The handler checks that the dialog was made current before it was asked. Refusing makes
    // CloseQuery return false.
    dialog->OnCloseQuery = [&](fw::TObject*, bool& canClose) {
        asked = true;
        EXPECT_EQ(theClient->CurrentForm(), dialog);
        canClose = false;
    };
    EXPECT_FALSE(dialog->CloseQuery());
    EXPECT_TRUE(asked);
    EXPECT_EQ(theClient->CurrentForm(), dialog);
}

TEST_F(ClientFormTest, CloseIsARequestHandledByTheEventLoop)
{
    Te3_ClientForm* dialog = NewForm("Dlg");
    dialog->Show();
    // _Close only queues a request, so the widget stays visible until the event loop runs.
    Write(*dialog, "_Close", std::string());
    EXPECT_TRUE(dialog->Widget()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->Widget()->isVisible());

    // A form freed before the request is handled is not touched.
    Te3_ClientForm* gone = NewForm("Gone");
    gone->Show();
    Write(*gone, "_Close", std::string());
    // The form is freed while its close request is still queued. Processing events afterwards must
    // complete without touching it.
    delete gone;
    QCoreApplication::processEvents();
}

TEST_F(ClientFormTest, FramesActivateWithAParentAndEndTheFocusedEditFirst)
{
    std::vector<std::string> log;
    auto* frame = new Te3_ClientFrame(mainForm);
    frame->SetName("Frame1");
    frame->OnActivate = [&](fw::TObject*) { log.push_back("activate"); };
    frame->OnDeActivate = [&](fw::TObject*) { log.push_back("deactivate"); };
    frame->SetParent(mainForm);
    // The same parent is set twice, but OnActivate fires once: activation follows the change from
    // no parent to a parent.
    frame->SetParent(mainForm);
    EXPECT_EQ(log, std::vector<std::string> {"activate"});
    EXPECT_EQ(frame->Parent(), mainForm);

    auto* edit = new e3::Te3_Edit(mainForm);
    edit->SetName("Edit1");
    edit->SetParent(mainForm);
    edit->OnExit = [&](fw::TObject*) { log.push_back("exit"); };
    mainForm->Show();
    // The window is activated and focus is set, then events are processed so that Qt has delivered
    // focus before FocusedControl is read.
    QApplication::setActiveWindow(mainForm->Widget());
    edit->Widget()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(client::FocusedControl(mainForm), edit);
    log.clear();
    // Taking the frame out of its form ends the focused edit, firing OnExit, before the frame's
    // OnDeActivate.
    frame->SetParent(nullptr);
    EXPECT_EQ(log, (std::vector<std::string> {"exit", "deactivate"}));
    EXPECT_EQ(frame->Parent(), nullptr);
}

// A frame scrolls its children: with AutoScroll the scrolled client widget
// grows to reach a child placed beyond the frame, without it the client stays
// the frame's size and the child is cut off.
TEST_F(ClientFormTest, FrameAutoScrollReachesChildrenBeyondItsSize)
{
    auto* frame = new Te3_ClientFrame(mainForm);
    frame->SetParent(mainForm);
    frame->SetBounds(0, 0, 200, 100);
    auto* edit = new e3::Te3_Edit(mainForm);
    edit->SetParent(frame);
    mainForm->Show();
    // Children of a frame are placed in its scrolled client widget, not directly in the frame's
    // widget.
    EXPECT_EQ(edit->Widget()->parentWidget(), frame->ClientWidget());
    EXPECT_TRUE(frame->GetAutoScroll()) << "on from the start";

    edit->SetBounds(20, 250, 300, 21);
    // The client widget reaches the child's right and bottom edges: 20+300=320 wide and 250+21=271
    // high.
    EXPECT_EQ(frame->ClientWidget()->size(), QSize(320, 271));
    Write(*frame, "AutoScroll", int64_t {0});
    // With AutoScroll off, the client keeps the frame's 200 by 100 and the child is cut off.
    EXPECT_EQ(frame->ClientWidget()->size(), QSize(200, 100));
    Write(*frame, "AutoScroll", int64_t {1});
    // With the frame grown to 400 by 300, more than the child's reach of 320 by 271, the client
    // takes the frame's size.
    frame->SetBounds(0, 0, 400, 300);
    EXPECT_EQ(frame->ClientWidget()->size(), QSize(400, 300)) << "never smaller than the frame";
}

TEST_F(ClientFormTest, FrameLeavingItsFormEndsTheFocusedMemoOrDateEditToo)
{
    // Each maker builds a different kind of control owned by the main form, so the same
    // frame-leaving sequence runs for a memo and a date edit.
    const std::vector<std::function<fw::TWinControl*(fw::TComponent*)>> makers {
        [](fw::TComponent* o) -> fw::TWinControl* { return new e3::Te3_Memo(o); },
        [](fw::TComponent* o) -> fw::TWinControl* { return new e3::Te3_DateEdit(o); },
    };
    for (const auto& make : makers) {
        auto* frame = new Te3_ClientFrame(mainForm);
        frame->SetParent(mainForm);
        fw::TWinControl* focused = make(mainForm);
        focused->SetParent(mainForm);
        SCOPED_TRACE(focused->ClassType().Name());
        std::vector<std::string> log;
        focused->OnExit = [&](fw::TObject*) { log.push_back("exit"); };
        frame->OnDeActivate = [&](fw::TObject*) { log.push_back("deactivate"); };
        mainForm->Show();
        QApplication::setActiveWindow(mainForm->Widget());
        focused->Widget()->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(client::FocusedControl(mainForm), focused);
        log.clear();
        frame->SetParent(nullptr);
        EXPECT_EQ(log, (std::vector<std::string> {"exit", "deactivate"}));
        // The handler captures this round's log, so it is cleared before the control and the frame
        // are deleted.
        focused->OnExit = nullptr;
        delete frame;
        delete focused;
    }
}

// A child that publishes LockedEdit and notes what its container's Enabling
// reads while the lock is passed on.
class TLockProbe : public fw::TWinControl {
    FW_CLASS()
public:
    // The probe gets a widget of its own so SetParent has something to place.
    explicit TLockProbe(fw::TComponent* owner) : fw::TWinControl(owner) { SetWidget(new QWidget); }
    bool GetLockedEdit() const { return locked_; }
    void SetLockedEdit(bool v)
    {
        locked_ = v;
        // Parent() must already be set when the lock arrives. The probe reads its container's
        // Enabling through the property table at that moment.
        const fw::TPropInfo* p = Parent()->ClassType().FindProperty("Enabling");
        enablingSeen.push_back(std::get<int64_t>(p->get(*Parent())) != 0);
    }
    // One entry per SetLockedEdit call, in call order.
    std::vector<bool> enablingSeen;

private:
    bool locked_ = false;
};

const fw::TClassInfo& TLockProbe::StaticClass()
{
    // LockedEdit is registered as a Boolean property, so the frame can find it by name on this
    // child as it would on a published one.
    static const fw::TClassInfo info {
        "TLockProbe",
        &fw::TWinControl::StaticClass(),
        fw::TRows<TLockProbe> {fw::prop::Boolean("LockedEdit", &TLockProbe::GetLockedEdit, &TLockProbe::SetLockedEdit)},
        fw::MakeFactory<TLockProbe>(),
    };
    return info;
}

TEST_F(ClientFormTest, FrameLockReachesEveryDirectChildThatPublishesIt)
{
    auto* frame = new Te3_ClientFrame(mainForm);
    frame->SetParent(mainForm);
    auto* probe = new TLockProbe(frame);
    probe->SetParent(frame);
    auto* edit = new e3::Te3_Edit(frame);
    edit->SetParent(frame);
    TTestEdit* plain = NewEdit(frame, "Plain"); // publishes no lock
    // inner is a child of probe, not of the frame.
    auto* inner = new TLockProbe(probe);
    inner->SetParent(probe); // not a direct child

    // The lock goes to probe and edit but not to inner. The probe saw Enabling still true while
    // the lock was being passed on. Afterwards the frame reports Enabling false and LockedEdit
    // true.
    Write(*frame, "LockedEdit", int64_t {1});
    EXPECT_TRUE(probe->GetLockedEdit());
    EXPECT_TRUE(edit->GetLockedEdit());
    EXPECT_FALSE(inner->GetLockedEdit());
    EXPECT_EQ(probe->enablingSeen, std::vector<bool> {true});
    EXPECT_FALSE(frame->GetEnabling());
    EXPECT_TRUE(frame->GetLockedEdit());
    ASSERT_NE(plain, nullptr);

    Write(*frame, "LockedEdit", int64_t {1}); // the same value changes nothing
    // A repeated value reaches no child, so the probe's record stays at one entry.
    EXPECT_EQ(probe->enablingSeen.size(), 1u);
    // Writing 0 takes the lock off both children that publish it.
    Write(*frame, "LockedEdit", int64_t {0});
    EXPECT_FALSE(probe->GetLockedEdit());
    EXPECT_FALSE(edit->GetLockedEdit());
}

TEST_F(ClientFormTest, RenamingRewritesTheEventMapKeysOfTheOldName)
{
    struct Target {
        fw::TComponent* component;
        client::TNameValueList* map;
        client::TNameValueList* params;
    };
    // The form and the frame both start as Form1, so each round renames from the same name.
    Te3_ClientForm* form = NewForm("Form1");
    auto* frame = new Te3_ClientFrame(mainForm);
    frame->SetName("Form1");
    for (const Target& t :
         {Target {form, &form->EventMap, &form->EventParams}, Target {frame, &frame->EventMap, &frame->EventParams}}) {
        t.map->Add("FORM1.btnOK.OnClick", "Engine.Ok");
        t.map->Add("Form12.btnOK.OnClick", "Engine.Other");
        t.map->Add("form1.OnShow", "Engine.Show");
        t.map->Add("Form1", "Engine.Bare");
        t.params->Add("Engine.Ok", "Form1.Edit1.Text");
        t.component->SetName("Main");
        std::vector<std::string> keys;
        // Keys that start with the old name and a dot are matched without regard to case, so
        // "FORM1." and "form1." both get "Main". "Form12." does not start with "Form1.", and the
        // bare "Form1" has no dot, so both stay. Values are left alone.
        for (const auto& line : t.map->Lines())
            keys.push_back(line.name + "=" + line.value);
        EXPECT_EQ(keys,
                  (std::vector<std::string> {"Main.btnOK.OnClick=Engine.Ok", "Form12.btnOK.OnClick=Engine.Other",
                                             "Main.OnShow=Engine.Show", "Form1=Engine.Bare"}))
            << t.component->ClassType().Name();
        // Lookups in the map ignore case.
        EXPECT_EQ(t.map->Value("main.btnok.onclick"), "Engine.Ok");
        EXPECT_EQ(t.params->Value("Engine.Ok"), "Form1.Edit1.Text") << "parameters keep their keys";

        // While loading, a name is only being given, not changed.
        t.component->BeginLoading();
        t.component->SetName("Other");
        // A name set while loading leaves the map keys as they were.
        EXPECT_EQ(t.map->At(0).name, "Main.btnOK.OnClick");
        // Loaded ends the loading state the test opened.
        t.component->Loaded();
    }
}

TEST_F(ClientFormTest, FormsAndFramesTranslateCaptionAndHint)
{
    auto* frame = new Te3_ClientFrame(mainForm);
    const std::vector<const e3::ITranslatableControl*> all = {mainForm, frame};
    for (const e3::ITranslatableControl* t : all) {
        // Property names are matched without regard to case, as "hint" shows. Name and the empty
        // name are not translatable.
        EXPECT_TRUE(t->IsTranslatable("Caption"));
        EXPECT_TRUE(t->IsTranslatable("hint"));
        EXPECT_FALSE(t->IsTranslatable("Name"));
        EXPECT_FALSE(t->IsTranslatable(""));
    }
    // GetLanguageClass gives the class info of Te3ClientForm and Te3ClientFrame rather than each
    // object's own class.
    EXPECT_EQ(&mainForm->GetLanguageClass(), &client::Te3ClientForm::StaticClass());
    EXPECT_EQ(&frame->GetLanguageClass(), &client::Te3ClientFrame::StaticClass());
}

TEST_F(ClientFormTest, FontCharsetReachesEveryOwnedComponent)
{
    TTestEdit* outer = NewEdit(mainForm, "Outer");
    auto* inner = new TTestEdit(outer);
    inner->SetParent(outer);
    // An empty font name changes only the charset, on the form, on outer and on inner, which outer
    // owns. The font's name stays as it was.
    client::ApplyFontCharset(mainForm, "", 128);
    EXPECT_EQ(mainForm->GetFont()->GetCharset(), 128);
    EXPECT_EQ(outer->GetFont()->GetCharset(), 128);
    EXPECT_EQ(inner->GetFont()->GetCharset(), 128);
    EXPECT_EQ(inner->GetFont()->GetName(), "MS Sans Serif"); // no name given: kept
}

TEST_F(ClientFormTest, AsianCharsetsOpenTheInputMethodOfPlainEditsAndTypedCombosOnly)
{
    auto* plain = new e3::Te3Edit(mainForm);
    auto* masked = new e3::Te3Edit(mainForm);
    masked->SetEditMask("00:00;1;_");
    auto* engineEdit = new e3::Te3_Edit(mainForm);
    TTestEdit* other = NewEdit(mainForm, "Other");
    auto* typedCombo = new e3::Te3_ComboBox(mainForm);
    auto* listCombo = new e3::Te3_ComboBox(mainForm);
    listCombo->SetStyle(e3::csDropDownList);
    struct Case {
        int32_t charset;
        fw::TImeMode plain, masked, engineEdit, other, typedCombo, listCombo;
    };
    // With charset 128 or 134, only the edit without a mask and the combo that takes typed text
    // get imOpen. The masked edit, Te3_Edit, the test edit and the drop-down list combo get
    // imDisable. With 0, all six get imDisable.
    const Case cases[] = {
        {128, fw::imOpen, fw::imDisable, fw::imDisable, fw::imDisable, fw::imOpen, fw::imDisable},
        {134, fw::imOpen, fw::imDisable, fw::imDisable, fw::imDisable, fw::imOpen, fw::imDisable},
        {0, fw::imDisable, fw::imDisable, fw::imDisable, fw::imDisable, fw::imDisable, fw::imDisable},
    };
    for (const Case& c : cases) {
        // Each control is reset to imDontCare, so the check shows the mode ApplyFontCharset set in
        // this round, not in an earlier one.
        for (fw::TWinControl* w :
             std::vector<fw::TWinControl*> {plain, masked, engineEdit, other, typedCombo, listCombo})
            w->SetImeMode(fw::imDontCare);
        client::ApplyFontCharset(mainForm, "Arial", c.charset);
        EXPECT_EQ(plain->GetImeMode(), c.plain) << c.charset;
        EXPECT_EQ(masked->GetImeMode(), c.masked) << c.charset;
        EXPECT_EQ(engineEdit->GetImeMode(), c.engineEdit) << c.charset;
        EXPECT_EQ(other->GetImeMode(), c.other) << c.charset;
        EXPECT_EQ(typedCombo->GetImeMode(), c.typedCombo) << c.charset;
        EXPECT_EQ(listCombo->GetImeMode(), c.listCombo) << c.charset;
        // The font name given is applied alongside the charset.
        EXPECT_EQ(plain->GetFont()->GetName(), "Arial");
        EXPECT_EQ(plain->GetFont()->GetCharset(), c.charset);
    }
}

TEST_F(ClientFormTest, ActiveAndFloatingTellTheFormsState)
{
    auto read = [](fw::TObject& o, const char* name) {
        // Reads a Boolean property through the table. Any nonzero value is true.
        return std::get<int64_t>(o.ClassType().FindProperty(name)->get(o)) != 0;
    };
    // A form without a parent floats, and it is not Active before it has been shown.
    EXPECT_TRUE(read(*mainForm, "Floating"));
    EXPECT_FALSE(read(*mainForm, "Active"));
    mainForm->Show();
    QApplication::setActiveWindow(mainForm->Widget());
    // Waits up to 30 seconds for the window system to activate the window before Active is read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainForm->Widget(), 30000));
    EXPECT_TRUE(read(*mainForm, "Active"));

    Te3_ClientForm* docked = NewForm("Docked");
    auto* site = NewEdit(mainForm, "Site");
    // Placing the form inside a control ends Floating. The form is taken out again afterwards.
    docked->SetParent(site);
    EXPECT_FALSE(read(*docked, "Floating"));
    docked->SetParent(nullptr);
}

// Menu names the main menu shown as the menu bar; another menu written there
// takes its place, and none gives the bar's height back to the client area.
TEST_F(ClientFormTest, MenuPropertyShowsTheChosenMainMenu)
{
    const fw::TPropInfo* menuProp = mainForm->ClassType().FindProperty("Menu");
    ASSERT_NE(menuProp, nullptr);
    // Reads the Menu property afresh on each call.
    const auto shown = [&] { return std::get<fw::TObject*>(menuProp->get(*mainForm)); };
    EXPECT_EQ(shown(), nullptr);
    auto* first = new e3::Te3_MainMenu(mainForm);
    auto* second = new e3::Te3_MainMenu(mainForm);
    // Creating main menus owned by the form makes the first one its menu bar. The second does not
    // replace it.
    EXPECT_EQ(shown(), first) << "the first main menu of a form becomes its menu bar";
    // The client height while a bar is shown, kept for the later comparisons.
    const int32_t withBar = mainForm->ClientHeight();

    // Writing the second menu moves the bar widget onto the form and takes the first one's off. A
    // bar is still shown, so the client height is unchanged.
    Write(*mainForm, "Menu", static_cast<fw::TObject*>(second));
    EXPECT_EQ(shown(), second);
    EXPECT_EQ(second->MenuBar()->parentWidget(), mainForm->Widget());
    EXPECT_NE(first->MenuBar()->parentWidget(), mainForm->Widget());
    EXPECT_EQ(mainForm->ClientHeight(), withBar);

    // With no menu there is no bar, and the client area grows by the bar's height.
    Write(*mainForm, "Menu", static_cast<fw::TObject*>(nullptr));
    EXPECT_EQ(shown(), nullptr);
    EXPECT_GT(mainForm->ClientHeight(), withBar);
    Write(*mainForm, "Menu", static_cast<fw::TObject*>(first));
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(mainForm->ClientHeight(), withBar);
    // Deleting the menu that is shown clears the Menu property.
    delete first;
    EXPECT_EQ(shown(), nullptr) << "a freed menu is no longer shown";

    // These forms hold no child windows.
    EXPECT_EQ(std::get<fw::TObject*>(mainForm->ClassType().FindProperty("ActiveMDIChild")->get(*mainForm)), nullptr);
    for (const char* name : {"ClientHandle", "MDIChildCount"})
        EXPECT_EQ(std::get<int64_t>(mainForm->ClassType().FindProperty(name)->get(*mainForm)), 0) << name;
    // TileMode 1 reads back as tbVertical.
    Write(*mainForm, "TileMode", int64_t {1});
    EXPECT_EQ(mainForm->GetTileMode(), client::tbVertical);
    // The frame class publishes OnGetSiteInfo.
    EXPECT_NE(Te3_ClientFrame::StaticClass().FindProperty("OnGetSiteInfo"), nullptr);
}

// The window members a form description may set and what each does: the
// opacity, the item for embedded objects (disabled, none are embedded here)
// and the snapping to the edges of the screen's work area.
TEST_F(ClientFormTest, OpacityObjectMenuItemAndScreenSnapTakeEffect)
{
    // The value waits until AlphaBlend is on. Then 51 gives 51/255 = 0.2. Turning AlphaBlend off
    // gives full opacity back.
    Write(*mainForm, "AlphaBlendValue", int64_t {51});
    EXPECT_DOUBLE_EQ(mainForm->Widget()->windowOpacity(), 1.0) << "the value waits for AlphaBlend";
    Write(*mainForm, "AlphaBlend", int64_t {1});
    EXPECT_NEAR(mainForm->Widget()->windowOpacity(), 0.2, 0.01);
    Write(*mainForm, "AlphaBlend", int64_t {0});
    EXPECT_DOUBLE_EQ(mainForm->Widget()->windowOpacity(), 1.0);

    auto* menu = new e3::Te3_MainMenu(mainForm);
    auto* item = new e3::Te3MenuItem(mainForm);
    menu->Items()->Add(item);
    ASSERT_TRUE(item->GetEnabled());
    // Naming an item as ObjectMenuItem disables it, and the property reads back the same item.
    Write(*mainForm, "ObjectMenuItem", static_cast<fw::TObject*>(item));
    EXPECT_FALSE(item->GetEnabled());
    EXPECT_EQ(std::get<fw::TObject*>(mainForm->ClassType().FindProperty("ObjectMenuItem")->get(*mainForm)), item);

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // QRect's right() and bottom() are the last pixels inside the area, so right()+1 and
    // bottom()+1 used below are the first pixels past it.
    const QRect area = screen->availableGeometry();
    const struct {
        bool snap;
        int buffer, left, top, wantLeft, wantTop;
    } cases[] = {
        {false, 10, area.left() + 6, area.top() + 6, area.left() + 6, area.top() + 6},
        {true, 10, area.left() + 6, area.top() + 6, area.left(), area.top()},
        {true, 10, area.right() + 1 - 300 - 9, area.bottom() + 1 - 200 + 4, area.right() + 1 - 300,
         area.bottom() + 1 - 200},
        {true, 10, area.left() + 11, area.top() + 40, area.left() + 11, area.top() + 40},
        {true, 3, area.left() + 6, area.top() + 6, area.left() + 6, area.top() + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.snap << " " << c.buffer << " at " << c.left << "," << c.top);
        Write(*mainForm, "ScreenSnap", int64_t {c.snap});
        Write(*mainForm, "SnapBuffer", int64_t {c.buffer});
        // Snapping is applied when the bounds are set.
        mainForm->SetBounds(c.left, c.top, 300, 200);
        EXPECT_EQ(mainForm->GetLeft(), c.wantLeft);
        EXPECT_EQ(mainForm->GetTop(), c.wantTop);
    }
}

TEST_F(ClientFormTest, EditMenuVisibilityFollowsTheValue)
{
    Write(*mainForm, "_MenuEditVisible", std::string("1"));
    EXPECT_TRUE(mainForm->EditMenuVisible());
    // The later _OverrideMenuEdit write is expected to leave the Edit menu hidden, even after
    // _MenuEditVisible has shown it.
    Write(*mainForm, "_OverrideMenuEdit", std::string("true"));
    EXPECT_FALSE(mainForm->EditMenuVisible());
}

} // namespace

// A form with a main menu whose Edit menu holds the seven command items and
// two edits to focus.
class EditMenuTest : public ClientFormTest {
protected:
    void SetUp() override
    {
        ClientFormTest::SetUp();
        menu = new e3::Te3_MainMenu(mainForm);
        // The Edit submenu's own OnClick records each opening. The tests check that it still runs
        // once the form hooks the menu.
        editMenu = Item(menu->Items(), "mniEdit");
        editMenu->OnClick = [this](fw::TObject*) { log.push_back("menu opened"); };
        // The commands are added in a fixed order, Undo, Redo, Cut, Copy, Paste, Delete and
        // Select, and Items and Choose index them in that order.
        for (const char* name : {"mniUndo", "mniRedo", "mniCut", "mniCopy", "mniPaste", "mniDelete", "mniSelect"})
            commands.push_back(Item(editMenu, name));
        // Copy has a handler of its own, so tests can tell whether a choice reached the focused
        // edit or this handler.
        commands[3]->OnClick = [this](fw::TObject*) { log.push_back("own copy"); };
        edit = new e3::Te3_Edit(mainForm);
        edit->SetName("Edit1");
        edit->SetText("");
        edit->SetParent(mainForm);
        memo = new e3::Te3_Memo(mainForm);
        memo->SetName("Memo1");
        memo->SetParent(mainForm);
        memo->SetTop(40);
        other = NewEdit(mainForm, "Other");
        other->SetTop(120);
        mainForm->Show();
        QApplication::setActiveWindow(mainForm->Widget());
        // The clipboard starts empty, so Paste begins unavailable.
        QApplication::clipboard()->clear();
    }

    e3::Te3MenuItem* Item(e3::Te3MenuItem* parent, const std::string& name)
    {
        auto* item = new e3::Te3MenuItem(mainForm);
        item->SetName(name);
        // The caption drops the three-letter prefix, so "mniUndo" becomes "Undo".
        item->SetCaption(name.substr(3));
        parent->Add(item);
        return item;
    }

    void Focus(fw::TWinControl* control)
    {
        // Focus reaches the control only once events are processed. The assertion then ends only
        // this helper.
        control->Widget()->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(client::FocusedControl(mainForm), control);
    }

    // Opens the Edit menu as a user does, from the menu bar.
    void OpenEditMenu()
    {
        QMenuBar* bar = menu->MenuBar();
        // Clicking the centre of the Edit action in the bar opens the submenu as a user would,
        // which runs its OnClick and the form's update of the items.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(editMenu->Action()).center());
        QCoreApplication::processEvents();
        // The submenu is hidden again so no open pop-up stays up across the next steps.
        editMenu->SubMenu()->hide();
    }

    // "+" for an enabled item, "-" for a disabled one, "." for a hidden one.
    std::string Items() const
    {
        std::string s;
        for (e3::Te3MenuItem* item : commands)
            s += !item->GetVisible() ? '.' : item->GetEnabled() ? '+' : '-';
        return s;
    }

    void Choose(int index)
    {
        // The action is triggered directly, and events are processed so any queued work runs
        // before the next check.
        commands[static_cast<size_t>(index)]->Action()->trigger();
        QCoreApplication::processEvents();
    }

    e3::Te3_MainMenu* menu = nullptr;
    e3::Te3MenuItem* editMenu = nullptr;
    std::vector<e3::Te3MenuItem*> commands;
    e3::Te3_Edit* edit = nullptr;
    e3::Te3_Memo* memo = nullptr;
    TTestEdit* other = nullptr;
    std::vector<std::string> log;
};

TEST_F(EditMenuTest, ItemsFollowTheFocusedEdit)
{
    Write(*mainForm, "_OverrideMenuEdit", std::string("0"));
    // Even with the value "0", the form is hooked, since it has a menu holding an Edit item.
    ASSERT_TRUE(mainForm->EditMenuHooked());

    auto* ownMenu = new e3::Te3_PopupMenu(mainForm);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* items; // Undo Redo Cut Copy Paste Delete Select
    };
    // For example, a read-only edit with a selection and text on the clipboard offers only Copy
    // and Select, giving "---+--+". Typed text with nothing selected offers Undo and Select,
    // giving "+-----+". A memo with a part selected offers Cut, Copy, Delete and Select but no
    // Paste, because the clipboard was cleared. With no edit focused, or with an edit that has its
    // own pop-up menu, every command is hidden.
    const Case cases[] = {
        {"read-only edit, part selected",
         [&] {
             Focus(edit);
             edit->SetText("hello");
             edit->SetReadOnly(true);
             edit->LineEdit()->setSelection(1, 2);
             QApplication::clipboard()->setText("clip");
         },
         "---+--+"},
        {"typed text, nothing selected",
         [&] {
             Focus(edit);
             QTest::keyClicks(edit->LineEdit(), "abc");
         },
         "+-----+"},
        {"whole text selected, clipboard text",
         [&] {
             Focus(edit);
             edit->SetText("hello");
             edit->SelectAll();
             QApplication::clipboard()->setText("clip");
         },
         "--++++-"},
        {"empty edit", [&] { Focus(edit); }, "-------"},
        {"memo, part selected",
         [&] {
             Focus(memo);
             memo->SetText("one\r\ntwo");
             memo->SetSelStart(0);
             memo->SetSelLength(3);
         },
         "--++-++"},
        {"memo, all selected",
         [&] {
             Focus(memo);
             memo->SetText("one\r\ntwo");
             memo->SelectAll();
         },
         "--++-+-"},
        {"no edit focused", [&] { Focus(other); }, "......."},
        {"edit with a pop-up menu of its own",
         [&] {
             edit->SetPopupMenu(ownMenu);
             Focus(edit);
             edit->SetText("hello");
             edit->SelectAll();
         },
         "......."},
    };
    for (const Case& c : cases) {
        // The edits and the clipboard are reset so each case starts from the same state.
        edit->SetPopupMenu(nullptr);
        edit->SetReadOnly(false);
        edit->SetText("");
        memo->SetText("");
        QApplication::clipboard()->clear();
        c.prepare();
        log.clear();
        OpenEditMenu();
        EXPECT_EQ(Items(), c.items) << c.what;
        // The submenu's own OnClick still runs, once per opening.
        EXPECT_EQ(log, std::vector<std::string> {"menu opened"}) << c.what;
    }
}

TEST_F(EditMenuTest, CommandsReachTheEditAndOwnHandlersComeBack)
{
    Write(*mainForm, "_OverrideMenuEdit", std::string("1"));
    Focus(edit);
    QTest::keyClicks(edit->LineEdit(), "abc");
    ASSERT_TRUE(edit->GetModified());

    // Undo and Redo take the typing back and forth; the modified flag tells which.
    OpenEditMenu();
    // Undo removes the typing and clears the modified flag. After that only Redo is offered.
    Choose(0);
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_FALSE(edit->GetModified());
    OpenEditMenu();
    EXPECT_EQ(Items(), "-+-----");
    Choose(1);
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_TRUE(edit->GetModified());

    edit->LineEdit()->setSelection(0, 2);
    OpenEditMenu();
    Choose(2); // cut
    EXPECT_EQ(edit->GetText(), "c");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    OpenEditMenu();
    Choose(4); // paste
    EXPECT_EQ(edit->GetText(), "abc");
    OpenEditMenu();
    Choose(6); // select all
    EXPECT_EQ(edit->GetSelLength(), 3);
    OpenEditMenu();
    Choose(5); // delete
    EXPECT_EQ(edit->GetText(), "");
    // Delete leaves the clipboard as the cut left it.
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");

    // The memo takes the same commands.
    Focus(memo);
    memo->SetText("line");
    memo->SelectAll();
    OpenEditMenu();
    Choose(3);
    EXPECT_EQ(QApplication::clipboard()->text(), "line");
    // Copy on the memo went to the memo, not to the item's own handler.
    EXPECT_EQ(std::count(log.begin(), log.end(), "own copy"), 0);

    // Away from the edits the items get their own handlers back.
    Focus(other);
    OpenEditMenu();
    // With the value "1", the commands stay visible but disabled away from the edits, whereas the
    // value "0" earlier hid them.
    EXPECT_EQ(Items(), "-------");
    log.clear();
    // Enabling Copy by hand and choosing it runs the item's own handler again.
    commands[3]->SetEnabled(true);
    Choose(3);
    EXPECT_EQ(log, std::vector<std::string> {"own copy"});
}

TEST_F(EditMenuTest, TheUnicodeEditIsATargetLikeTheEdit)
{
    Write(*mainForm, "_OverrideMenuEdit", std::string("1"));
    auto* unicode = new e3::Te3_UnicodeEdit(mainForm);
    unicode->SetParent(mainForm);
    unicode->SetTop(80);
    unicode->SetText("");
    unicode->SetAutoSelect(false); // the focus comes back from the menu bar
    Focus(unicode);
    OpenEditMenu();
    // An empty edit offers nothing.
    EXPECT_EQ(Items(), "-------");
    QTest::keyClicks(unicode->LineEdit(), "abc");
    OpenEditMenu();
    EXPECT_EQ(Items(), "+-----+");
    Choose(0); // undo
    EXPECT_EQ(unicode->GetText(), "");
    OpenEditMenu();
    EXPECT_EQ(Items(), "-+-----");
    Choose(1); // redo
    EXPECT_EQ(unicode->GetText(), "abc");

    unicode->LineEdit()->setSelection(0, 2);
    OpenEditMenu();
    // A selection in typed text offers Undo, Cut, Copy, Delete and Select. Paste is missing
    // because the clipboard is still empty.
    EXPECT_EQ(Items(), "+-++-++");
    Choose(2); // cut
    EXPECT_EQ(unicode->GetText(), "c");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    OpenEditMenu();
    Choose(4); // paste
    EXPECT_EQ(unicode->GetText(), "abc");
    OpenEditMenu();
    Choose(6); // select all
    EXPECT_EQ(unicode->GetSelLength(), 3);
    OpenEditMenu();
    Choose(3); // copy
    OpenEditMenu();
    Choose(5); // delete
    EXPECT_EQ(unicode->GetText(), "");
    // Delete does not touch the clipboard, which still holds the "abc" copied just before.
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");

    // Read-only: copying only.
    unicode->SetText("locked");
    unicode->SetReadOnly(true);
    unicode->SetSelStart(0);
    unicode->SetSelLength(3);
    OpenEditMenu();
    // Read-only text with a selection offers only Copy and Select.
    EXPECT_EQ(Items(), "---+--+");
    EXPECT_EQ(std::count(log.begin(), log.end(), "own copy"), 0);
}

TEST_F(EditMenuTest, AComboBoxIsATargetThroughItsEditPart)
{
    Write(*mainForm, "_OverrideMenuEdit", std::string("1"));
    auto* box = new e3::Te3_ComboBox(mainForm);
    box->SetParent(mainForm);
    box->SetTop(80);
    Focus(box);
    // The combo's line edit is where the typing and the selection go.
    QLineEdit* line = box->Combo()->lineEdit();
    QTest::keyClicks(line, "abc");
    line->setSelection(0, 2);
    OpenEditMenu();
    EXPECT_EQ(Items().substr(0, 4), "+-++") << "undo, no redo, cut, copy";
    Choose(2); // cut
    EXPECT_EQ(box->GetText(), "c");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    OpenEditMenu();
    Choose(0); // undo
    EXPECT_EQ(box->GetText(), "abc");
}

TEST_F(EditMenuTest, ATreeViewIsATargetWhileItEditsANodeEvenWithItsOwnPopupMenu)
{
    Write(*mainForm, "_OverrideMenuEdit", std::string("1"));
    auto* tree = new e3::Te3_TreeView(mainForm);
    tree->SetParent(mainForm);
    tree->SetBounds(0, 80, 200, 100);
    // The tree has a pop-up menu of its own. While a node is being edited it is still a target,
    // unlike an edit with its own menu.
    tree->SetPopupMenu(new e3::Te3_PopupMenu(mainForm));
    tree->AddNode(nullptr, 7, "node text", -1);
    std::vector<std::string> edited;
    tree->OnEditedNode = [&](fw::TObject*, int32_t id, std::string& text) {
        edited.push_back(std::to_string(id) + " " + text);
    };
    Focus(tree);
    OpenEditMenu();
    // While no node is edited, Copy stays disabled. Enabled by hand, it runs the item's own
    // handler once.
    EXPECT_EQ(Items(), "-------"); // no node is being edited
    commands[3]->SetEnabled(true);
    Choose(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "own copy"), 1);

    // Starts editing the node with id 7.
    tree->ActEditText("7");
    QCoreApplication::processEvents();
    ASSERT_TRUE(tree->IsEditing());
    ASSERT_EQ(client::FocusedControl(mainForm), tree);
    OpenEditMenu();
    ASSERT_TRUE(tree->IsEditing());
    // The whole text is selected as editing starts; Select all stays offered.
    EXPECT_EQ(Items(), "--++-++");
    Choose(2); // cut
    EXPECT_EQ(QApplication::clipboard()->text(), "node text");
    EXPECT_EQ(tree->NodeLineEditor()->text(), "");
    OpenEditMenu();
    // After the cut, Undo, Paste with "node text" on the clipboard, and Select are offered.
    EXPECT_EQ(Items(), "+---+-+");
    Choose(0); // undo
    EXPECT_EQ(tree->NodeLineEditor()->text(), "node text");
    OpenEditMenu();
    EXPECT_EQ(Items().substr(0, 2), "-+"); // the undo is taken back by Redo
    Choose(6);                             // select all
    EXPECT_EQ(tree->NodeLineEditor()->selectedText(), "node text");
    // Selects the four characters "text" starting at position 5.
    tree->NodeLineEditor()->setSelection(5, 4);
    OpenEditMenu();
    Choose(5); // delete
    EXPECT_EQ(tree->NodeLineEditor()->text(), "node ");
    OpenEditMenu();
    Choose(4); // paste
    // Paste inserts the clipboard text at the cursor after "node ".
    EXPECT_EQ(tree->NodeLineEditor()->text(), "node node text");
    tree->NodeLineEditor()->setSelection(0, 4);
    OpenEditMenu();
    Choose(3); // copy
    EXPECT_EQ(QApplication::clipboard()->text(), "node");
    // None of these copies reached the item's own handler, so the count is still the single choice
    // made before editing.
    EXPECT_EQ(std::count(log.begin(), log.end(), "own copy"), 1);

    // Return ends the editing, and OnEditedNode gets id 7 with the final text.
    QTest::keyClick(tree->NodeLineEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(edited, std::vector<std::string> {"7 node node text"});
    OpenEditMenu();
    EXPECT_EQ(Items(), "-------");
}

TEST_F(EditMenuTest, HookingWaitsForAMenuWithAnEditItem)
{
    Te3_ClientForm* bare = NewForm("Bare");
    Write(*bare, "_OverrideMenuEdit", std::string("1"));
    // A form without a menu is not hooked, yet its Edit menu still counts as visible.
    EXPECT_FALSE(bare->EditMenuHooked());
    EXPECT_TRUE(bare->EditMenuVisible());

    auto* late = new e3::Te3_MainMenu(bare);
    // A main menu without an Edit item is not enough to hook.
    Write(*bare, "_OverrideMenuEdit", std::string("1"));
    EXPECT_FALSE(bare->EditMenuHooked());
    auto* item = new e3::Te3MenuItem(bare);
    // The Edit item's name is matched without regard to case.
    item->SetName("MNIEDIT");
    late->Items()->Add(item);
    // Each write tries to hook again, so the hook takes once the item is there.
    Write(*bare, "_OverrideMenuEdit", std::string("1"));
    EXPECT_TRUE(bare->EditMenuHooked());

    // _MenuEditVisible alone hooks nothing.
    Write(*mainForm, "_MenuEditVisible", std::string("1"));
    EXPECT_FALSE(mainForm->EditMenuHooked());
}
