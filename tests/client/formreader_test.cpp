/*
 * Tests the form reader, which turns a pipe-separated description into a live component tree.
 * Bracketed sections build components and set their properties, an event block binds events to
 * engine handlers, and a parameter block lists what each handler sends. The FormReaderTest fixture
 * loads descriptions through LoadLines and keeps each returned root, even a null one, so TearDown
 * can free them before ClientFixture's own teardown. Other tests call the lower-level helpers
 * directly (ReadAndSetProperty, SetPropertyByPath, GetPropertyText, MapEngineClassName,
 * CreateComponentByClassName) and check engine calls, client errors and the SOAP log.
 */
#include "ClientFixture.h"

#include "client/forms/FormReader.h"
#include "support/LogCapture.h"
#include "e3/combos/ComboBox.h"
#include "e3/display/Label.h"
#include "e3/menus/Menus.h"
#include "e3/edits/Edit.h"
#include "e3/lists/ListBox.h"
#include "e3/edits/Memo.h"
#include "e3/containers/RadioGroup.h"
#include "e3/grids/DBGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <gmock/gmock.h>

#include <regex>

using namespace e3test;
using client::Te3_ClientForm;
using client::Te3_ClientFrame;
using e3::Te3_Edit;

namespace {

// The smallest description of a form with one edit, its change event and the
// path sent with it.
const char* const ExampleForm =
    "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | CAPTION | Orders | ] | "
    "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | TEXT | snil | ] | "
    "} | x | { | Edit1.OnChange | Main.EditChanged | x | } | "
    "x | { | Main.EditChanged | [ | Edit1.Text | ] | }";

// The lines of a description around the given sections, events and parameters.
std::string Description(const std::string& sections, const std::string& events = "", const std::string& params = "")
{
    // Empty events or parameters leave their block empty, so Description("S") gives "desc | S | }
    // | x | { | } | x | { | }".
    return "desc | " + sections + " | } | x | { | " + (events.empty() ? "" : events + " | ") + "} | x | { | " +
        (params.empty() ? "" : params + " | ") + "}";
}

// Collects the roots a test loads or builds by hand, so each one is freed at the end of the test.
class FormReaderTest : public ClientFixture {
protected:
    // The roots are freed before ClientFixture's teardown, so their components go while the client
    // the fixture set up still exists.
    void TearDown() override
    {
        for (auto& root : roots)
            delete root.get();
        ClientFixture::TearDown();
    }

    // Loads a description; the root is freed with the test.
    fw::TComponent* Load(const std::string& lines)
    {
        fw::TComponent* root = LoadLines(lines);
        // A null root from a failed load is stored as well; the failing-load tests depend on Load
        // returning it unchanged.
        roots.emplace_back(root);
        return root;
    }

    Te3_Edit* Edit(fw::TComponent* root, const char* name)
    {
        // The cast yields null for a missing component and for one that is not an edit, so a
        // single ASSERT_NE covers both cases.
        return dynamic_cast<Te3_Edit*>(root ? root->FindComponent(name) : nullptr);
    }

    std::vector<fw::Guard<fw::TComponent>> roots;
};

TEST_F(FormReaderTest, TheExampleBuildsTheFormItsMapsAndTheBinding)
{
    auto* form = dynamic_cast<Te3_ClientForm*>(Load(ExampleForm));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetName(), "FormMain");
    EXPECT_EQ(form->GetCaption(), "Orders");
    Te3_Edit* edit = Edit(form, "Edit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Parent(), form);
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_EQ(form->EventMap.Count(), 1);
    // "Edit1.OnChange" does not begin with the root's name, so the reader stores it as
    // "FormMain.Edit1.OnChange".
    EXPECT_EQ(form->EventMap.At(0).name, "FormMain.Edit1.OnChange");
    EXPECT_EQ(form->EventMap.At(0).value, "Main.EditChanged");
    EXPECT_EQ(form->EventParams.Count(), 1);
    EXPECT_EQ(form->EventParams.At(0).name, "Main.EditChanged");
    EXPECT_EQ(form->EventParams.At(0).value, "Edit1.Text");
    EXPECT_EQ(theClient->CurrentForm(), nullptr); // the current form is restored
    EXPECT_TRUE(ClientErrors().empty());

    // The binding: a change in the edit sends the event with the edit's text.
    ASSERT_TRUE(edit->OnChange);
    theClient->SetCurrentForm(form);
    edit->SetText("Smith");
    ASSERT_EQ(engine->CallsOf("ExecuteEvent").size(), 1u);
    // Arguments in order: an empty first value, the sender's name, "TForm", the handler from
    // EventMap, and a block built from EventParams. That block holds the Sender pair, then
    // "Edit1.Text" paired with the edit's new text, "Smith".
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args,
              (std::vector<std::string> {"", "Edit1", "TForm", "Main.EditChanged",
                                         Lines("{ | ; | Sender | Edit1 | ; | Edit1.Text | Smith | ; | }")}));
}

TEST_F(FormReaderTest, AFrameRootIsReturnedAndTheCurrentFormStays)
{
    auto* current = new Te3_ClientForm(nullptr);
    roots.emplace_back(current);
    current->SetName("Current");
    theClient->SetCurrentForm(current);

    fw::TComponent* root = Load(Description("[ | 0 | Te3_ClientFrame | Parent | NIL | NAME | Frame1 | ] | "
                                            "[ | 1 | Te3_Edit | Parent | Frame1 | NAME | Inner | ]",
                                            "Inner.OnChange | Frame.Changed | x"));
    auto* frame = dynamic_cast<Te3_ClientFrame*>(root);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetName(), "Frame1");
    ASSERT_NE(Edit(frame, "Inner"), nullptr);
    EXPECT_EQ(Edit(frame, "Inner")->Parent(), frame);
    EXPECT_EQ(frame->EventMap.Value("Frame1.Inner.OnChange"), "Frame.Changed");
    // Loading a frame leaves the form that was current before it in place, and no creation owner
    // remains set afterwards.
    EXPECT_EQ(theClient->CurrentForm(), current);
    EXPECT_EQ(theClient->CreationOwner(), nullptr);
    EXPECT_TRUE(ClientErrors().empty());
}

TEST_F(FormReaderTest, AFramesNamesAreItsOwnWhileAFormIsCurrent)
{
    auto* form =
        dynamic_cast<Te3_ClientForm*>(Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormA | ] | "
                                                       "[ | 1 | Te3_Panel | Parent | FormA | NAME | Panel1 | ] | "
                                                       "[ | 2 | Te3_Edit | Parent | Panel1 | NAME | Edit1 | ]")));
    ASSERT_NE(form, nullptr);
    theClient->SetCurrentForm(form);
    // The frame reuses the names Panel1 and Edit1, which also exist on the current form FormA. Its
    // parents and the label's FOCUSCONTROL must therefore resolve inside the frame, not on the
    // form.
    auto* frame = dynamic_cast<Te3_ClientFrame*>(
        Load(Description("[ | 0 | Te3_ClientFrame | Parent | NIL | NAME | Frame1 | ] | "
                         "[ | 1 | Te3_Panel | Parent | Frame1 | NAME | Panel1 | ] | "
                         "[ | 2 | Te3_Edit | Parent | Panel1 | NAME | Edit1 | ] | "
                         "[ | 3 | Te3_Label | Parent | Panel1 | NAME | Label1 | FOCUSCONTROL | Edit1 | ]")));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(theClient->CurrentForm(), form);
    auto* framePanel = dynamic_cast<fw::TWinControl*>(frame->FindComponent("Panel1"));
    auto* formPanel = dynamic_cast<fw::TWinControl*>(form->FindComponent("Panel1"));
    ASSERT_NE(framePanel, nullptr);
    ASSERT_NE(formPanel, nullptr);
    ASSERT_NE(Edit(frame, "Edit1"), nullptr);
    EXPECT_EQ(Edit(frame, "Edit1")->Parent(), framePanel);
    EXPECT_EQ(formPanel->ChildControls().size(), 1u) << "the form's panel keeps its own edit only";
    auto* label = dynamic_cast<e3::Te3_Label*>(frame->FindComponent("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), framePanel);
    // FOCUSCONTROL is a reference by name and resolves to the frame's own Edit1.
    EXPECT_EQ(label->GetFocusControl(), Edit(frame, "Edit1"));
    EXPECT_TRUE(ClientErrors().empty());
}

TEST_F(FormReaderTest, ReadValuesThatReadBackDifferentlyAreAppliedAgainAtTheEnd)
{
    auto* edit = new Te3_Edit(nullptr);
    roots.emplace_back(edit);
    edit->SetName("Edit1");
    struct Case {
        const char* path;
        const char* value;
        const char* deferred; // nullptr: not deferred
    };
    // A value is deferred when it reads back differently from how it was written. For example,
    // READONLY "1" reads back "true", MAXLENGTH "012" reads back "12", and ALIGNMENT "1" reads
    // back as a name. The deferred entry is "PATH=value" paired with the object.
    const Case cases[] = {
        {"READONLY", "1", "READONLY=1"}, // reads back as "true"
        {"READONLY", "true", nullptr},
        {"AUTOSELECT", "0", "AUTOSELECT=0"},
        {"TEXT", "Smith", nullptr},
        {"MAXLENGTH", "12", nullptr},
        {"MAXLENGTH", "012", "MAXLENGTH=012"},
        {"ALIGNMENT", "1", "ALIGNMENT=1"}, // reads back by name
        {"ALIGNMENT", "taCenter", nullptr},
        {"TABORDER", "3", nullptr}, // goes to the tab orders instead
    };
    for (const Case& c : cases) {
        // Both lists are fresh for each case, so the size checks see only the entries from one
        // call.
        client::TabOrderList tabOrders;
        client::DeferredList deferred;
        // The stream holds just the value line that ReadAndSetProperty reads for the path.
        client::TMemoryTextStream stream(Lines(c.value));
        client::ReadAndSetProperty("Te3_Edit", c.path, edit, &tabOrders, &deferred, true, stream);
        if (c.deferred) {
            ASSERT_EQ(deferred.size(), 1u) << c.path << " " << c.value;
            EXPECT_EQ(deferred[0].first, c.deferred);
            EXPECT_EQ(deferred[0].second.get(), edit);
        } else {
            EXPECT_TRUE(deferred.empty()) << c.path << " " << c.value;
        }
        // TABORDER is collected into the tab-order list instead of being deferred, and no other
        // path adds to that list.
        EXPECT_EQ(tabOrders.size(), std::string(c.path) == "TABORDER" ? 1u : 0u);
    }
    EXPECT_TRUE(edit->GetReadOnly());
    EXPECT_EQ(edit->GetText(), "Smith");
}

TEST_F(FormReaderTest, TabOrdersAreAppliedInOrderAtTheEnd)
{
    // The orders are given out of sequence (A 2, B 0, C 1). Each must still read back as written
    // once the load's closing step applies them.
    fw::TComponent* form = Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | ] | "
                                            "[ | 1 | Te3_Edit | Parent | F | NAME | A | TABORDER | 2 | ] | "
                                            "[ | 2 | Te3_Edit | Parent | F | NAME | B | TABORDER | 0 | ] | "
                                            "[ | 3 | Te3_Edit | Parent | F | NAME | C | TABORDER | 1 | ]"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(client::GetPropertyText("Te3_Edit", "TABORDER", Edit(form, "A")), "2");
    EXPECT_EQ(client::GetPropertyText("Te3_Edit", "TABORDER", Edit(form, "B")), "0");
    EXPECT_EQ(client::GetPropertyText("Te3_Edit", "TABORDER", Edit(form, "C")), "1");
}

TEST_F(FormReaderTest, FontSizesOfAnUnscaledFormAreIgnored)
{
    struct Case {
        const char* scaled;
        int formSize;
        int editSize;
    };
    // The default is taken from a fresh font, so the test does not depend on a fixed number.
    const int defaultSize = fw::TFont().GetSize();
    // With SCALED 1, the form keeps 20 and the edit keeps 14. With SCALED 0, both read back as the
    // default, so the form's and its controls' sizes are dropped.
    for (const Case& c : {Case {"1", 20, 14}, Case {"0", defaultSize, defaultSize}}) {
        fw::TComponent* form =
            Load(Description(std::string("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | SCALED | ") + c.scaled +
                             " | FONT.SIZE | 20 | ] | [ | 1 | Te3_Edit | Parent | F | NAME | E | FONT.SIZE | 14 | ]"));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(client::GetPropertyText("", "FONT.SIZE", form), std::to_string(c.formSize)) << c.scaled;
        EXPECT_EQ(client::GetPropertyText("", "FONT.SIZE", Edit(form, "E")), std::to_string(c.editSize)) << c.scaled;
        // Each pass frees its form before the next load, so the two cases do not share components.
        delete form;
    }
}

TEST_F(FormReaderTest, AValueThePropertyCannotTakeIsLoggedAndChangesNothing)
{
    auto* edit = new Te3_Edit(nullptr);
    roots.emplace_back(edit);
    edit->SetName("Edit1");
    // These values are set first so that any change made by a bad value would show in the checks
    // after the loop.
    edit->SetMaxLength(5);
    edit->SetAlignment(e3::taCenter);
    edit->SetReadOnly(true);
    struct Case {
        const char* path;
        const char* value;
    };
    const Case cases[] = {
        {"MAXLENGTH", "X"},  {"MaxLength", "99999999999"}, {"ALIGNMENT", "3"}, // an ordinal the type does not have
        {"ALIGNMENT", "-1"}, {"ALIGNMENT", "taNowhere"},   {"READONLY", "maybe"},
    };
    for (const Case& c : cases) {
        // The log is removed before each case, so the search below can only match the line written
        // for this case.
        std::filesystem::remove(dir.str() + "/front_SOAP.log");
        client::SetPropertyByPath(edit, c.path, "Te3_Edit", c.value);
        // Each logged message is preceded by an empty line and a dd.mm.yyyy date. The path is
        // logged as given, so "MaxLength" appears in its own case.
        const std::regex line(std::string(R"(\r\n\r\n\d\d\.\d\d\.\d{4}: Cann't set value )") + c.value +
                              " of property " + c.path + " for object Edit1");
        EXPECT_TRUE(std::regex_search(SoapLog(), line)) << c.path << " " << c.value << ": " << SoapLog();
    }
    EXPECT_EQ(edit->GetMaxLength(), 5);
    EXPECT_EQ(edit->GetAlignment(), e3::taCenter);
    EXPECT_TRUE(edit->GetReadOnly());

    // In a description the section goes on after the bad pair.
    fw::TComponent* form = Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | ] | "
                                            "[ | 1 | Te3_Edit | Parent | F | NAME | E | MAXLENGTH | X | TEXT | t | ]"));
    ASSERT_NE(Edit(form, "E"), nullptr);
    EXPECT_EQ(Edit(form, "E")->GetText(), "t");
    // The bad MAXLENGTH leaves the default 0, and the TEXT pair after it in the same section is
    // still applied.
    EXPECT_EQ(Edit(form, "E")->GetMaxLength(), 0);
    EXPECT_THAT(SoapLog(), testing::HasSubstr(": Cann't set value X of property MAXLENGTH for object E"));
}

TEST_F(FormReaderTest, FreeingIsNeverRepeatedAtTheEnd)
{
    auto* form = new Te3_ClientForm(nullptr);
    roots.emplace_back(form);
    form->SetName("F");
    auto* first = new Te3_Edit(form);
    first->SetName("Edit1");
    fw::Guard<Te3_Edit> firstGuard(first);
    client::DeferredList deferred;
    client::TMemoryTextStream stream(Lines("1"));
    // The path "EDIT1._FREE" on the form frees the child named Edit1 at once, even though the case
    // differs. Nothing is deferred, and a null tab-order list is accepted.
    client::ReadAndSetProperty("Te3_ClientForm", "EDIT1._FREE", form, nullptr, &deferred, true, stream);
    // The guard tests false once its component has been freed.
    EXPECT_FALSE(firstGuard);
    EXPECT_TRUE(deferred.empty());

    // Read from a description: a later component of the same name survives.
    fw::TComponent* frame = Load(Description("[ | 0 | Te3_ClientFrame | Parent | NIL | NAME | Frame1 | ] | "
                                             "[ | 1 | Te3_Edit | Parent | Frame1 | NAME | Edit1 | ] | "
                                             "[ | 2 | Te3_ClientFrame | Parent | Frame1 | NAME | Inner | "
                                             "EDIT1._FREE | 1 | ] | "
                                             "[ | 3 | Te3_Edit | Parent | Frame1 | NAME | Edit1 | TEXT | second | ]"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(Edit(frame, "Edit1"), nullptr);
    EXPECT_EQ(Edit(frame, "Edit1")->GetText(), "second");
    EXPECT_TRUE(Edit(frame, "Edit1")->IsAlive());
}

TEST_F(FormReaderTest, EventKeysArePrefixedUnlessTheyBeginWithTheRootsName)
{
    // "DomainEdit.OnChange" gets "Main." in front. "main.DomainEdit.OnClick" is kept as given,
    // because its start matches the root's name with case ignored.
    fw::TComponent* root = Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | Main | ] | "
                                            "[ | 1 | Te3_Edit | Parent | Main | NAME | DomainEdit | ]",
                                            "DomainEdit.OnChange | Main.Changed | x | "
                                            "main.DomainEdit.OnClick | Main.Clicked | x"));
    auto* form = dynamic_cast<Te3_ClientForm*>(root);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->EventMap.Count(), 2);
    EXPECT_EQ(form->EventMap.At(0).name, "Main.DomainEdit.OnChange");
    EXPECT_EQ(form->EventMap.At(1).name, "main.DomainEdit.OnClick");
    Te3_Edit* edit = Edit(form, "DomainEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->OnChange);
    EXPECT_TRUE(edit->OnClick);
}

TEST_F(FormReaderTest, AnEventTheListDoesNotPublishEndsTheLoad)
{
    // The fixture's event list publishes OnClick and OnChange only.
    fw::TComponent* root =
        Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | ] | "
                         "[ | 1 | Te3_Edit | Parent | F | NAME | E | READONLY | 1 | ]",
                         "E.OnExit | F.Left | x | E.OnChange | F.Changed | x", "F.Changed | [ | E.Text | ]"));
    auto* form = dynamic_cast<Te3_ClientForm*>(root);
    ASSERT_NE(form, nullptr);
    Te3_Edit* edit = Edit(form, "E");
    ASSERT_NE(edit, nullptr);
    // The sections were applied before the event block stopped at E.OnExit. READONLY therefore
    // holds, while OnChange (listed after E.OnExit) and the parameter block are not reached.
    EXPECT_TRUE(edit->GetReadOnly());
    EXPECT_FALSE(edit->OnExit);
    EXPECT_FALSE(edit->OnChange);
    EXPECT_FALSE(form->EventMap.Contains("F.E.OnChange"));
    EXPECT_EQ(form->EventParams.Count(), 0);
}

TEST_F(FormReaderTest, ARootThatIsNoWholeFormOrFrameIsFreed)
{
    // clang-format off
    const struct { const char* what; std::string lines; } cases[] = {
        {"an edit with a child",
         Description("[ | 0 | Te3_Edit | Parent | NIL | NAME | Lonely | TEXT | a | ] | "
                     "[ | 1 | Te3_Edit | Parent | Lonely | NAME | Child | ]")},
        {"a frame whose section breaks off",
         "desc | [ | 0 | Te3_ClientFrame | Parent | NIL | NAME | Cut | TOP"},
        {"a form whose section breaks off",
         "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | CutForm | CAPTION"},
        {"no root at all (a page without its book), then edits nobody owns",
         Description("[ | 0 | TPage | Parent | Book | x | Page1 | ] | "
                     "[ | 1 | Te3_Edit | Parent | Ghost | NAME | Stray | ] | "
                     "[ | 2 | Te3_Edit | Parent | Stray | NAME | Inner | ] | "
                     "[ | 3 | Te3_Edit | NAME | NoParent | ]")},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts are taken before the load, so any widget the failed load left alive would
        // raise them.
        const auto topLevels = QApplication::topLevelWidgets().size();
        const auto forms = fw::TCustomForm::AllForms().size();
        EXPECT_EQ(Load(c.lines), nullptr);
        // Widgets queued for deferred deletion are destroyed here, so the comparison counts only
        // widgets that are still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels);
        EXPECT_EQ(fw::TCustomForm::AllForms().size(), forms);
    }
}

TEST_F(FormReaderTest, SectionFaultsAreReported)
{
    // The Orphan's parent Ghost does not exist: it is built without a parent, keeps its text, and
    // is reported. The TPage under the missing Book is reported twice, once for its parent and
    // once for not being created. After these, the load still reaches After.
    fw::TComponent* root = Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | ] | "
                                            "[ | 1 | Te3_Edit | Parent | Ghost | NAME | Orphan | TEXT | o | ] | "
                                            "[ | 2 | TPage | Parent | Book | x | Page1 | CAPTION | p | ] | "
                                            "[ | 3 | Te3_Edit | Parent | F | NAME | After | ]"));
    ASSERT_NE(root, nullptr);
    Te3_Edit* orphan = Edit(root, "Orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->Parent(), nullptr);
    EXPECT_EQ(orphan->GetText(), "o");
    EXPECT_NE(Edit(root, "After"), nullptr);
    EXPECT_EQ(ClientErrors(),
              (std::vector<std::string> {"Parent Ghost not found.", "Parent Book not found.", "Not Create Control"}));

    // A class that is not registered ends the load; what was built stays, and
    // the engine and the main log are told which class it was.
    LogCapture log(dir.path());
    fw::TComponent* partial = Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | G | ] | "
                                               "[ | 1 | Te3_Edit | Parent | G | NAME | Before | ] | "
                                               "[ | 2 | TButton | Parent | G | NAME | B | ] | "
                                               "[ | 3 | Te3_Edit | Parent | G | NAME | Later | ]",
                                               "Before.OnChange | G.Changed | x"));
    ASSERT_NE(partial, nullptr);
    EXPECT_NE(Edit(partial, "Before"), nullptr);
    EXPECT_EQ(partial->FindComponent("Later"), nullptr);
    EXPECT_FALSE(Edit(partial, "Before")->OnChange) << "the event block is never reached";
    const std::vector<std::string> errors = ClientErrors();
    // The client's error list keeps the three errors from the first load, so the class error is
    // the fourth.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors.back(), "Class name TButton not found.");
    EXPECT_EQ(log.Entries(), (std::vector<std::string> {"L1 Class name TButton not found."}));
}

TEST(ClassNames, EngineNamesMapOntoTheRegistry)
{
    // A "Te3" prefix in any case without an underscore becomes "Te3_" with the rest unchanged, so
    // "TE3PANEL" maps to "Te3_PANEL". "TMenuItem" maps to "Te3MenuItem", while "Te3TabSheet" is
    // kept as written in every case.
    const std::pair<const char*, const char*> cases[] = {
        {"Te3Panel", "Te3_Panel"},        {"TE3PANEL", "Te3_PANEL"},      {"tE3Edit", "Te3_Edit"},
        {"Te3_Edit", "Te3_Edit"},         {"TMenuItem", "Te3MenuItem"},   {"tmenuitem", "Te3MenuItem"},
        {"Te3MenuItem", "Te3_MenuItem"},  {"Te3TabSheet", "Te3TabSheet"}, {"TE3TABSHEET", "TE3TABSHEET"},
        {"Te3_TabSheet", "Te3_TabSheet"}, {"TButton", "TButton"},
    };
    for (const auto& [engineName, mapped] : cases)
        EXPECT_EQ(client::MapEngineClassName(engineName), mapped) << engineName;
}

TEST(ClassNames, CreationByEngineName)
{
    // Each spelling maps to Te3_Edit, and creation finds it however its letters are cased.
    for (const char* name : {"Te3Edit", "TE3EDIT", "tE3Edit", "Te3_Edit", "te3_edit"}) {
        std::unique_ptr<fw::TComponent> c(client::CreateComponentByClassName(name, nullptr));
        EXPECT_NE(dynamic_cast<Te3_Edit*>(c.get()), nullptr) << name;
    }
    // The plain main menu becomes its form's menu bar.
    for (const char* name : {"TMainMenu", "tmainmenu"}) {
        Te3_ClientForm form(nullptr);
        // Created with a form as owner, the main menu is attached to that form and keeps the class
        // name TMainMenu.
        auto* menu = dynamic_cast<e3::Te3CustomMainMenu*>(client::CreateComponentByClassName(name, &form));
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(menu->ClassName(), "TMainMenu");
        EXPECT_EQ(menu->AttachedForm(), &form) << name;
    }
    // The message names the mapped class, so "Te3MenuItem" is reported as "Te3_MenuItem". An empty
    // name leaves two spaces in the message.
    const std::pair<const char*, const char*> failures[] = {
        {"Te3MenuItem", "Class name Te3_MenuItem not found."},
        {"Te3TabSheet", "Class name Te3TabSheet not found."},
        {"TButton", "Class name TButton not found."},
        {"", "Class name  not found."},
    };
    for (const auto& [name, message] : failures) {
        try {
            // The component is freed in case creation succeeds, and ADD_FAILURE then records that
            // it did.
            delete client::CreateComponentByClassName(name, nullptr);
            ADD_FAILURE() << name << " was created";
        } catch (const u3::Exception& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

} // namespace

namespace {

TEST_F(FormReaderTest, ListsAreWrittenAndReadThroughTheirSubObjectPath)
{
    auto* memo = new e3::Te3_Memo(nullptr);
    roots.emplace_back(memo);
    auto* list = new e3::Te3_ListBox(nullptr);
    roots.emplace_back(list);
    auto* group = new e3::Te3_RadioGroup(nullptr);
    roots.emplace_back(group);

    // A text with "\n" is stored with "\r\n" breaks, and reading TEXT back adds a "\r\n" after the
    // last line.
    client::SetPropertyByPath(memo, "LINES.TEXT", "Te3_Memo", "first\nsecond");
    EXPECT_EQ(memo->GetLinesString(), "first\r\nsecond");
    EXPECT_EQ(client::GetPropertyText("Te3_Memo", "Lines.Text", memo), "first\r\nsecond\r\n");
    EXPECT_EQ(client::GetPropertyText("Te3_Memo", "LINES.COUNT", memo), "2");

    client::SetPropertyByPath(list, "ITEMS.TEXT", "Te3_ListBox", "a\r\nb\r\nc");
    ASSERT_EQ(list->Items().size(), 3u);
    EXPECT_EQ(client::GetPropertyText("Te3_ListBox", "ITEMS.TEXT", list), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(client::GetPropertyText("Te3_ListBox", "ITEMS.COUNT", list), "3");
    // The bare list path reads back as an empty string, while its TEXT and COUNT sub-paths give
    // the contents.
    EXPECT_EQ(client::GetPropertyText("Te3_ListBox", "ITEMS", list), "");
    // COMMATEXT splits on commas and keeps a quoted item's space, giving "x" and "y z".
    client::SetPropertyByPath(list, "ITEMS.COMMATEXT", "Te3_ListBox", "x,\"y z\"");
    EXPECT_EQ(list->Items(), (std::vector<std::string> {"x", "y z"}));

    client::SetPropertyByPath(group, "ITEMS.TEXT", "Te3_RadioGroup", "Yes\r\nNo");
    EXPECT_EQ(group->GetItemsString(), "Yes\r\nNo");
    EXPECT_EQ(client::GetPropertyText("Te3_RadioGroup", "ITEMS.COUNT", group), "2");

    // The count is read-only and the list object itself cannot be replaced.
    EXPECT_NO_THROW(client::SetPropertyByPath(list, "ITEMS.COUNT", "Te3_ListBox", "7"));
    client::SetPropertyByPath(list, "ITEMS", "Te3_ListBox", "Other");
    EXPECT_EQ(client::GetPropertyText("Te3_ListBox", "ITEMS.COUNT", list), "2");
}

// A drop-down list takes a text only as one of its items; an editable combo
// box takes any text.
TEST_F(FormReaderTest, TextOfADropDownListSelectsTheItemOrChangesNothing)
{
    auto* box = new e3::Te3_ComboBox(nullptr);
    roots.emplace_back(box);
    client::SetPropertyByPath(box, "STYLE", "Te3_ComboBox", "csDropDownList");
    client::SetPropertyByPath(box, "ITEMS.TEXT", "Te3_ComboBox", "Alpha\r\nBeta");
    // "beta" matches the item "Beta" with case ignored, so index 1 is selected and the text reads
    // back as the item's own spelling.
    client::SetPropertyByPath(box, "TEXT", "Te3_ComboBox", "beta");
    EXPECT_EQ(box->GetItemIndex(), 1);
    EXPECT_EQ(client::GetPropertyText("Te3_ComboBox", "Text", box), "Beta");
    client::SetPropertyByPath(box, "TEXT", "Te3_ComboBox", "Gamma");
    EXPECT_EQ(box->GetItemIndex(), 1) << "a text that is no item changes nothing";

    // In the editable style, a text that matches no item is taken as it stands.
    client::SetPropertyByPath(box, "STYLE", "Te3_ComboBox", "csDropDown");
    client::SetPropertyByPath(box, "TEXT", "Te3_ComboBox", "Gamma");
    EXPECT_EQ(client::GetPropertyText("Te3_ComboBox", "Text", box), "Gamma");
}

} // namespace

namespace {

// A database grid's DataSource names a component as any reference does: found
// by name, or reported when there is none.
TEST_F(FormReaderTest, DatabaseGridDataSourceIsAComponentFoundByName)
{
    fw::TComponent* root =
        Load(Description("[ | 0 | Te3_ClientForm | Parent | NIL | NAME | F | ] | "
                         "[ | 1 | Te3_Edit | Parent | F | NAME | Source | ] | "
                         "[ | 2 | Te3_DBGrid | Parent | F | NAME | Found | DATASOURCE | Source | ] | "
                         "[ | 3 | Te3_DBGrid | Parent | F | NAME | Missing | DATASOURCE | Ghost | ]"));
    ASSERT_NE(root, nullptr);
    auto* found = dynamic_cast<e3::Te3_DBGrid*>(root->FindComponent("Found"));
    auto* missing = dynamic_cast<e3::Te3_DBGrid*>(root->FindComponent("Missing"));
    ASSERT_NE(found, nullptr);
    ASSERT_NE(missing, nullptr);
    // Found's DATASOURCE names an existing component and resolves to it. Missing names Ghost, so
    // its data source stays null.
    EXPECT_EQ(found->GetDataSource(), root->FindComponent("Source"));
    EXPECT_EQ(missing->GetDataSource(), nullptr);
    // Reported, once for each time the reader applies the value.
    EXPECT_THAT(
        ClientErrors(),
        testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(std::string("Parent Ghost not found."))));
    // A data source that goes is forgotten.
    delete root->FindComponent("Source");
    // Freeing the source clears the grid's reference instead of leaving it pointing at the freed
    // component.
    EXPECT_EQ(found->GetDataSource(), nullptr);
}

} // namespace
