/*
 * Tests for TMLForm, which rewrites a form's captions and hints as the form is created. Each test
 * form builds a small tree of controls in its constructor, and TMLForm::Create returns the form
 * with its texts already replaced. A text's dictionary key is built from the parent chain: form
 * name, then each parent's name, then the control's name, then the property. The owner chain plays
 * no part in the key. The fixture writes a local dictionary of key rows and calls
 * SetUpLocalTranslation before each form is created.
 */
#include "multilang/MLForm.h"

#include "e3/display/Label.h"
#include "u3/LanguageTable.h"
#include "e3/containers/Panel.h"
#include "e3/menus/Menus.h"
#include "multilang/ClientTranslation.h"
#include "support/TempDir.h"
#include "u3/Files.h"

#include <gtest/gtest.h>

using namespace multilang;

namespace {

// A form laid out like the server-address dialog: the OK button sits two
// panels deep, and one container does not translate itself.
class TestIPForm : public TMLForm {
public:
    // Every control here is owned by the form, because Make passes this, but each hangs under a
    // different parent. The dictionary keys tested below therefore differ from the owner chain.
    // spbOk sits two panels deep and has an empty hint. Plain is a bare fw::TWinControl that does
    // not translate its own texts, yet its label lInner still does.
    explicit TestIPForm(fw::TComponent* owner) : TMLForm(owner)
    {
        SetName("FormIP");
        SetCaption("Server address information");
        statusPanel = Make<e3::Te3Panel>("StatusPanel", this, "");
        panelRight = Make<e3::Te3Panel>("PanelRight", statusPanel, "");
        ok = Make<e3::Te3Panel>("spbOk", panelRight, "Ok");
        ok->SetHint("");
        panelMain = Make<e3::Te3Panel>("PanelMain", this, "");
        address = Make<e3::Te3Label>("lIPAddress", panelMain, "IP Address");
        address->SetHint("Where the server listens");
        plain = Make<fw::TWinControl>("Plain", this, "");
        plain->SetHint("not mine");
        inner = Make<e3::Te3Label>("lInner", plain, "Inner");
    }

    // Creates a control of type C owned by the form, names it, places it under parent and gives it
    // its starting text. The name is set before the parent, so the control already carries its key
    // segment when it joins the tree.
    template <class C>
    C* Make(const std::string& name, fw::TWinControl* parent, const std::string& caption)
    {
        auto* c = new C(this); // owned by the form, placed by its parent
        c->SetName(name);
        c->SetParent(parent);
        c->SetText(caption); // as its resource gives it, not the name
        return c;
    }

    // Kept so the tests can read each control's text after translation without looking it up by
    // name.
    e3::Te3Panel *statusPanel, *panelRight, *ok, *panelMain;
    e3::Te3Label *address, *inner;
    fw::TWinControl* plain;
};

// A second form placed inside the first starts its own keys.
class TestInnerForm : public TMLForm {
public:
    // Its caption key is expected to be "Inner.Caption", with no part of the outer form's path.
    explicit TestInnerForm(fw::TComponent* owner) : TMLForm(owner)
    {
        SetName("Inner");
        SetCaption("Nested");
    }
};

class TestOuterForm : public TestIPForm {
public:
    explicit TestOuterForm(fw::TComponent* owner) : TestIPForm(owner)
    {
        // The nested form is owned by the outer form but parented into PanelMain.
        // KeysFollowTheParentChain expects its key to restart at the nested form's own name. It
        // must not become "FormIP.PanelMain.Inner.Caption".
        nested = new TestInnerForm(this);
        nested->SetParent(panelMain);
    }
    TestInnerForm* nested;
};

// A menu item class of the form's own, derived from the library's.
class DerivedItem : public e3::Te3MenuItem {
    FW_CLASS()
public:
    using Te3MenuItem::Te3MenuItem;
};
// The class info names the class TMyItem and gives Te3MenuItem's class info as its parent. The
// IsTranslatable table expects true for this item, so the menu item check reaches the library
// class through the parent chain, not through the class's own name.
const fw::TClassInfo& DerivedItem::StaticClass()
{
    static const fw::TClassInfo info {"TMyItem", &e3::Te3MenuItem::StaticClass(), {}};
    return info;
}
// Letter case counts in the class name rule.
class WrongCaseItem : public fw::TComponent {
    FW_CLASS()
public:
    using TComponent::TComponent;
};
// The name differs from the menu item class only in letter case, and its parent is plain
// TComponent. The IsTranslatable table expects false for it.
const fw::TClassInfo& WrongCaseItem::StaticClass()
{
    static const fw::TClassInfo info {"TMENUITEM", &fw::TComponent::StaticClass(), {}};
    return info;
}

class MLFormTest : public ::testing::Test {
protected:
    // DoneMultiLanguage runs first so that a translation switched on by an earlier test does not
    // carry into this one. The exe name is pointed into the test's temporary directory, so the
    // dictionary written by WriteLocalDictionary goes there.
    void SetUp() override
    {
        StartLanguageTable();
        DoneMultiLanguage();
        u3::SetExeNameOverride((dir.path() / "client").string());
    }
    // Undoes SetUp in reverse order and switches translation off before the language table it
    // relies on is stopped.
    void TearDown() override
    {
        DoneMultiLanguage();
        u3::SetExeNameOverride("");
        StopLanguageTable();
    }
    // Writes a dictionary with three language columns and one row per entry. In each row, the
    // first word is the key and the third is the text the tests expect to see, e.g.
    // {"FormIP.Caption", "", "Server address"}.
    void WriteLocalDictionary(const std::vector<std::vector<std::string>>& rows)
    {
        e3::TItemSession dictionary;
        // The column captions match LanguageNames[0] and LanguageNames[1], followed by an English
        // column.
        for (const std::string caption : {"Unilang:", "Unitext:", "English:"}) {
            auto lang = std::make_unique<e3::TLanguage>();
            lang->Name = lang->Caption = caption;
            lang->Prefix = "-" + caption;
            dictionary.AddLanguage(lang);
        }
        for (const auto& words : rows) {
            e3::TLanguageWord row;
            row.Words = words;
            dictionary.AddItem(row);
        }
        // ASSERT_TRUE only returns from this helper on failure, and the calling test then goes on
        // with a missing or partial dictionary.
        ASSERT_TRUE(dictionary.SaveToFile(LocalDictionaryFileName()));
    }

    e3test::TempDir dir;
};

} // namespace

TEST_F(MLFormTest, WithoutMultiLanguageTextsStayAsBuilt)
{
    // InitMultiLanguage was never called, so Create leaves every text exactly as the constructor
    // set it.
    std::unique_ptr<TestIPForm> form(TMLForm::Create<TestIPForm>(nullptr));
    EXPECT_EQ(form->GetCaption(), "Server address information");
    EXPECT_EQ(form->ok->GetText(), "Ok");
}

TEST_F(MLFormTest, WithoutDictionaryEveryTextIsMarked)
{
    // With translation on but no dictionary, every text is marked instead. The expected values
    // show spaces turned into underscores and a one-word text gaining a leading underscore. An
    // empty hint stays empty.
    InitMultiLanguage();
    std::unique_ptr<TestIPForm> form(TMLForm::Create<TestIPForm>(nullptr));
    EXPECT_EQ(form->GetCaption(), "Server_address_information");
    EXPECT_EQ(form->ok->GetText(), "_Ok");
    EXPECT_EQ(form->ok->GetHint(), "");
    EXPECT_EQ(form->address->GetText(), "IP_Address");
    EXPECT_EQ(form->address->GetHint(), "Where_the_server_listens");
    // A container that does not translate keeps its texts; its children do not.
    EXPECT_EQ(form->plain->GetHint(), "not mine");
    EXPECT_EQ(form->inner->GetText(), "_Inner");
}

TEST_F(MLFormTest, KeysFollowTheParentChain)
{
    // The first six rows are the keys the form should use. The last two are what an owner-chain
    // walk would produce, so picking one of them would show up as "wrong".
    WriteLocalDictionary({
        {"FormIP.Caption", "", "Server address"},
        {"FormIP.StatusPanel.PanelRight.spbOk.Caption", "", "OK"},
        {"FormIP.PanelMain.lIPAddress.Caption", "", "IP address:"},
        {"FormIP.PanelMain.lIPAddress.Hint", "", "Host name or address"},
        {"FormIP.Plain.lInner.Caption", "", "Inside"},
        {"Inner.Caption", "", "Nested form"},
        // Keys along the owner chain must not be used.
        {"FormIP.spbOk.Caption", "", "wrong"},
        {"FormIP.PanelMain.Inner.Caption", "", "wrong"},
    });
    // Translation is set up before Create, and the checks read the texts straight after creation.
    // The form is therefore translated while it is being created.
    SetUpLocalTranslation();
    std::unique_ptr<TestOuterForm> form(TMLForm::Create<TestOuterForm>(nullptr));
    EXPECT_EQ(form->GetCaption(), "Server address");
    EXPECT_EQ(form->ok->GetText(), "OK");
    EXPECT_EQ(form->address->GetText(), "IP address:");
    EXPECT_EQ(form->address->GetHint(), "Host name or address");
    EXPECT_EQ(form->inner->GetText(), "Inside");
    EXPECT_EQ(form->nested->GetCaption(), "Nested form");
    // Not in the dictionary: the panels' empty captions stay empty.
    EXPECT_EQ(form->statusPanel->GetText(), "");
}

TEST(IsTranslatable, ControlsAnswerForThemselvesMenuItemsByClassName)
{
    e3::Te3Panel panel(nullptr);
    fw::TWinControl plain(nullptr);
    e3::Te3MenuItem item(nullptr);
    DerivedItem derived(nullptr);
    WrongCaseItem wrongCase(nullptr);
    struct Case {
        const fw::TComponent* component;
        std::string prop;
        bool expected;
    };
    // Property names match without regard to case ("hint" and "CAP" count for a panel), while
    // "Tag" is never translatable. The bare fw::TWinControl refuses every property. Menu items are
    // judged by class name alone.
    const Case cases[] = {
        {&panel, "Caption", true},   {&panel, "hint", true},         {&panel, "Tag", false},
        {&panel, "CAP", true},       {&plain, "Caption", false},     {&plain, "Hint", false},
        {&item, "Hint", true},       {&item, "Caption", true},       {&item, "Tag", false},
        {&derived, "Caption", true}, {&wrongCase, "Caption", false},
    };
    // The streamed message names the class and property of a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(IsTranslatable(*c.component, c.prop), c.expected) << c.component->ClassName() << "." << c.prop;
}

TEST(JoinKeyPath, QuotesWhatWouldBreakTheKey)
{
    // A segment is quoted when it is the only and empty segment, or when it holds a space, dot,
    // quote or tab. Inner quotes are doubled, e.g. e"f becomes "e""f". An empty last segment after
    // others adds just the dot.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"FormIP", "PanelMain", "lIPAddress"}, "FormIP.PanelMain.lIPAddress"},
        {{""}, "\"\""},
        {{"Form", ""}, "Form."},
        {{"a b", "c.d", "e\"f"}, "\"a b\".\"c.d\".\"e\"\"f\""},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ(JoinKeyPath(path), key) << key;
}

namespace {

// The item is owned by owner, not by the menu. Adding it to a menu or item only sets where it
// hangs and so where its key comes from.
e3::Te3MenuItem* MenuItem(fw::TComponent* owner, const std::string& name, const std::string& caption,
                          const std::string& hint = "")
{
    auto* item = new e3::Te3MenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetHint(hint);
    return item;
}

// The dialog with a main menu (two levels) and a popup menu of its own, and a
// popup menu owned by a panel, which is not walked.
class TestMenuForm : public TestIPForm {
public:
    // Adds a two-level main menu and a popup, both owned by the form. It also adds a third popup
    // owned by PanelMain whose item is owned by the form; that popup's item keeps its caption in
    // the test below.
    explicit TestMenuForm(fw::TComponent* owner) : TestIPForm(owner)
    {
        mainMenu = new e3::Te3_MainMenu(this);
        mainMenu->SetName("MainMenu1");
        file = MenuItem(this, "mnFile", "File");
        open = MenuItem(this, "mnOpen", "Open", "Opens a file");
        mainMenu->Items()->Add(file);
        file->Add(open);
        popup = new e3::Te3_PopupMenu(this);
        popup->SetName("Popup1");
        copy = MenuItem(this, "mnCopy", "Copy");
        popup->Items()->Add(copy);
        // Owned by the panel rather than the form, so translation does not walk this menu even
        // though its item belongs to the form.
        auto* panelMenu = new e3::Te3_PopupMenu(panelMain);
        panelMenu->SetName("PanelPopup");
        notWalked = MenuItem(this, "mnPanel", "Panel item");
        panelMenu->Items()->Add(notWalked);
    }
    e3::Te3_MainMenu* mainMenu;
    e3::Te3_PopupMenu* popup;
    e3::Te3MenuItem *file, *open, *copy, *notWalked;
};

} // namespace

TEST_F(MLFormTest, MenusOfTheFormAreWalkedItemByItem)
{
    // Menu item keys run form, menu name, then each enclosing item, e.g. mnOpen under mnFile gives
    // "FormIP.MainMenu1.mnFile.mnOpen.Caption".
    WriteLocalDictionary({
        {"FormIP.MainMenu1.mnFile.Caption", "", "Datei"},
        {"FormIP.MainMenu1.mnFile.mnOpen.Caption", "", "Oeffnen"},
        {"FormIP.MainMenu1.mnFile.mnOpen.Hint", "", "Oeffnet eine Datei"},
        {"FormIP.Popup1.mnCopy.Caption", "", "Kopieren"},
        {"FormIP.PanelMain.PanelPopup.mnPanel.Caption", "", "wrong"},
    });
    SetUpLocalTranslation();
    std::unique_ptr<TestMenuForm> form(TMLForm::Create<TestMenuForm>(nullptr));
    EXPECT_EQ(form->file->GetCaption(), "Datei");
    EXPECT_EQ(form->open->GetCaption(), "Oeffnen");
    EXPECT_EQ(form->open->GetHint(), "Oeffnet eine Datei");
    EXPECT_EQ(form->copy->GetCaption(), "Kopieren");
    // The dictionary has a "wrong" entry for this item under PanelMain's popup, so keeping the
    // built caption shows that the panel's menu was skipped.
    EXPECT_EQ(form->notWalked->GetCaption(), "Panel item") << "only menus that the form owns are walked";
}
