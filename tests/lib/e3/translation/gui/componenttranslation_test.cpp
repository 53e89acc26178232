/*
 * Checks how a TMultiLanguage translates the texts of components: which registered class a
 * component is matched to, how text and list properties change between columns, how missing words
 * are logged, and how the debug dialog lets a translator add a word. The fixture opens an
 * in-memory session in the language table with three columns and two rows, then loads those
 * columns into a component that has debugging switched off. Each test turns on only what it needs,
 * and TearDown undoes SetUp in reverse order, closing the session before the table stops.
 */
#include "e3/translation/ComponentTranslation.h"
#include "e3/translation/DebugWordDialog.h"
#include "e3/edits/Edit.h"
#include "e3/edits/Memo.h"
#include "e3/combos/ComboBox.h"
#include "e3/containers/RadioGroup.h"
#include "e3/lists/ListBox.h"
#include "u3/LanguageTable.h"
#include "e3/translation/MultiLanguage.h"
#include "e3/containers/Panel.h"
#include "support/TempDir.h"
#include "u3/Files.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace e3;

namespace {

// Gives the index of a class in the registry by its upper-case name, or -1 when it is absent. The
// tests compare indexes because a component is matched to the earliest entry that fits it.
int Position(const std::string& upperName)
{
    const auto& registry = RegisteredClasses();
    for (size_t i = 0; i < registry.size(); ++i)
        if (registry[i].first == upperName)
            return static_cast<int>(i);
    return -1;
}

class ComponentTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        multilang::StartLanguageTable();
        // LogPath looks for the debug log in this same directory, so pointing the executable name
        // here keeps the log inside the temporary directory.
        u3::SetExeNameOverride((dir.path() / "client").string());
        LangSession().OpenSession(fileName);
        // The session can only be reached through the table after OpenSession; the pointer is used
        // until TearDown closes it.
        dictionary = LangSession().Find(fileName);
        for (const std::string name : {"English:", "Unitext:", "German:"}) {
            auto lang = std::make_unique<TLanguage>();
            lang->Name = lang->Caption = name;
            // Each column writes its Prefix before the words it logs, so a missing word appears in
            // the log as "-English:>Absent".
            lang->Prefix = "-" + name;
            dictionary->AddLanguage(lang);
        }
        AddRow({"Save", "Save (text)", "Speichern"});
        // German is left empty so a found row that lacks the target word can be tested; the direct
        // path then takes the Unitext word.
        AddRow({"Open", "Open (text)", ""});
        ml.FileName = fileName;
        // Both are off, so lookups in most tests neither write the log nor open a modal dialog.
        ml.DebugMode = false;
        ml.DebugDialog = false;
        ml.LoadDictionaryLanguages(fileName, 0, {});
    }
    void TearDown() override
    {
        // Closing before StopLanguageTable mirrors SetUp, and resetting the override keeps later
        // tests away from a deleted directory.
        LangSession().CloseSession(fileName);
        u3::SetExeNameOverride("");
        multilang::StopLanguageTable();
    }
    // Words go in the order the columns were added: English, Unitext, German.
    void AddRow(std::vector<std::string> words)
    {
        TLanguageWord row;
        row.Words = std::move(words);
        dictionary->AddItem(row);
    }
    std::string LogPath() const { return (dir.path() / DebugLogFileName).string(); }

    e3test::TempDir dir;
    const std::string fileName = "components.lgf";
    TItemSession* dictionary = nullptr;
    TMultiLanguage ml;
};

} // namespace

TEST(RegisteredClasses, DerivedClassesComeBeforeTheirAncestors)
{
    EXPECT_LT(Position("TBITBTN"), Position("TBUTTON"));
    // TCONTROL is the catch-all and has to stay last, or it would match before any more specific
    // class.
    EXPECT_EQ(Position("TCONTROL"), static_cast<int>(RegisteredClasses().size()) - 1);

    const int button = Position("TBUTTON");
    // Registering a class that is already listed keeps its place and replaces its property list.
    RegisterTranslatableProperties(std::vector<std::string> {"TButton"}, {"Hint"});
    EXPECT_EQ(Position("TBUTTON"), button);
    EXPECT_EQ(RegisteredClasses()[static_cast<size_t>(button)].second.properties, std::vector<std::string> {"Hint"});

    // A new class given together with known ancestors is placed directly before the first of them,
    // here one slot ahead of TLABEL.
    RegisterTranslatableProperties(std::vector<std::string> {"TMyLabel", "TLabel", "TControl"}, {"Caption"});
    EXPECT_EQ(Position("TMYLABEL") + 1, Position("TLABEL"));

    // Our panel is none of the registered framework classes: it is a TControl.
    Te3Panel panel(nullptr);
    EXPECT_EQ(FindRegisteredClass(panel), Position("TCONTROL"));
    // After this the panel matches the new entry instead of TCONTROL, since that entry comes
    // earlier.
    RegisterTranslatableProperties(Te3CustomPanel::StaticClass(), {"Hint"});
    EXPECT_EQ(FindRegisteredClass(panel), Position("TE3CUSTOMPANEL"));
    EXPECT_LT(Position("TE3CUSTOMPANEL"), Position("TCONTROL"));
}

TEST_F(ComponentTranslation, TextsMissingEverywhereBecomeThePropertyName)
{
    fw::TWinControl form(nullptr);
    form.SetName("Form1");
    auto* save = new Te3Edit(&form);
    auto* open = new Te3Edit(&form);
    auto* unknown = new Te3Edit(&form);
    save->SetHint("Save");
    open->SetHint("Open");
    unknown->SetHint("Nowhere");
    // Three outcomes for one property: a full row gives the German word, a row with an empty
    // German word gives the Unitext word, and a word found in no row gives the name of the
    // property itself.
    ml.ChangeComponentLanguage(&form, "English:", "German:");
    EXPECT_EQ(save->GetHint(), "Speichern");
    EXPECT_EQ(open->GetHint(), "Open (text)");
    EXPECT_EQ(unknown->GetHint(), "Hint");
    // The property name used while translating is cleared once the change ends.
    EXPECT_EQ(CurrentPropertyName, "");
    try {
        // A target name that no column bears is refused with ELangException; FAIL only runs if no
        // exception came.
        ml.ChangeComponentLanguage(&form, "English:", "Klingon:");
        FAIL();
    } catch (const ELangException& e) {
        EXPECT_STREQ(e.what(), "Language \"Klingon:\" is not registered.");
    }
}

// A memo's Lines and the Items of a list box, a combo box and a radio group
// are translated line by line, directly and through the component cache.
TEST_F(ComponentTranslation, ListPropertiesAreTranslatedLineByLine)
{
    fw::TWinControl form(nullptr);
    form.SetName("Form1");
    auto* memo = new Te3Memo(&form);
    auto* list = new Te3ListBox(&form);
    auto* combo = new Te3ComboBox(&form);
    auto* radio = new Te3RadioGroup(&form);
    const std::vector<std::pair<const char*, fw::TComponent*>> controls = {
        {"memo", memo}, {"list", list}, {"combo", combo}, {"radio", radio}};
    for (const auto& [name, control] : controls)
        control->SetName(name);
    const auto shown = [&] {
        return std::vector<std::vector<std::string>> {memo->GetLines()->Lines(), list->Items(),
                                                      combo->GetItemStrings()->Lines(), radio->Items()};
    };
    // Builds the expectation for all four controls from one list of lines, in the order shown()
    // returns them.
    const auto all = [](std::vector<std::string> lines) { return std::vector<std::vector<std::string>>(4, lines); };
    const auto fill = [&](const std::vector<std::string>& lines) {
        memo->GetLines()->SetLines(lines);
        list->SetItems(lines);
        combo->GetItemStrings()->SetLines(lines);
        radio->SetItems(lines);
    };

    // A line no column translates becomes empty.
    fill({"Save", "Nowhere", "Open"});
    // Unlike a Hint, a line found in no row becomes empty rather than the property name.
    ml.ChangeComponentLanguage(&form, "English:", "German:");
    EXPECT_EQ(shown(), all({"Speichern", "", "Open (text)"}));

    // Owned by the form, the component translates the listed controls from
    // the items it cached on the first change.
    fill({"Save", "Open"});
    // The form owns and deletes this component; only the controls named in SetListComponents are
    // cached.
    auto* owned = new TMultiLanguage(&form);
    owned->DebugMode = owned->DebugDialog = false;
    owned->SetListComponents({"memo", "list", "combo", "radio"});
    owned->LoadDictionaryLanguages(fileName, 0, {});
    owned->ChangeLanguageByName("German:");
    // Through the cache, the German-less "Open" keeps its text instead of taking the Unitext word
    // as the direct path did above.
    EXPECT_EQ(shown(), all({"Speichern", "Open"}));
    owned->ChangeLanguageByName("Unitext:");
    EXPECT_EQ(shown(), all({"Save (text)", "Open (text)"}));
    owned->ChangeLanguageByName("English:");
    // Switching back to the first column restores the cached originals.
    EXPECT_EQ(shown(), all({"Save", "Open"}));
}

TEST_F(ComponentTranslation, MissingWordsAreTracedOnceAndAFailingLogBreaksNothing)
{
    // Logging is on but the dialog is off, so FindItem writes the log and returns without waiting.
    ml.DebugMode = true;
    Te3Panel panel(nullptr);
    panel.SetName("pnlMain");
    EXPECT_EQ(ml.FindItem(nullptr, &panel, -1, "Caption", "Absent", fileName), nullptr);
    // The second lookup of the same word leaves the log as it was, so the log holds one entry.
    EXPECT_EQ(ml.FindItem(nullptr, &panel, -1, "Caption", "Absent", fileName), nullptr);
    // One entry has a line per column with the looked-up word, then the parent, class, property,
    // object name and list index, each ending in CRLF, and then a blank line; a null parent and
    // index -1 are logged as Unknown.
    EXPECT_EQ(e3test::ReadWholeFile(LogPath()),
              "-English:>Absent\r\n-Unitext:>Absent\r\n-German:>Absent\r\n-ParentObject:>Unknown\r\n"
              "-ClassObject:>Te3Panel\r\n-PropertyName:>Caption\r\n-ObjectName:>pnlMain\r\n-Items:>Unknown\r\n\r\n");
    // A found item that lacks a word is traced with the words it has.
    EXPECT_NE(ml.FindItem(nullptr, &panel, 3, "Items", "Open", fileName), nullptr);
    EXPECT_NE(e3test::ReadWholeFile(LogPath()).find("-German:>Open\r\n-ParentObject:>Unknown"), std::string::npos);
    EXPECT_NE(e3test::ReadWholeFile(LogPath()).find("-Items:>3\r\n"), std::string::npos);

    // The log cannot be written at all: the lookup still answers.
    std::filesystem::remove(LogPath());
    std::filesystem::create_directory(LogPath());
    EXPECT_NO_THROW(EXPECT_EQ(ml.FindItem(nullptr, &panel, -1, "Caption", "Elsewhere", fileName), nullptr));
    EXPECT_NE(ml.FindItem(nullptr, &panel, -1, "Caption", "Save", fileName), nullptr);
}

TEST_F(ComponentTranslation, DebugDialogAddsWhatTheTranslatorTypes)
{
    ml.DebugDialog = true;
    Te3Panel panel(nullptr);
    panel.SetName("pnlMain");
    bool seen = false;
    // A zero-delay timer runs once the modal dialog's event loop is going, while FindItem below
    // still waits on it. An ASSERT inside the lambda only leaves the lambda, so the flag is
    // checked afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmDebugWordML*>(fw::TCustomForm::AllForms().back());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        // The caption is "Debug:", then the class, the object name in brackets, and the property.
        EXPECT_EQ(dialog->GetCaption(), "Debug:Te3Panel(pnlMain).Caption");
        EXPECT_EQ(dialog->GetClientWidth(), 610);
        // The client height grows by 40 for each of the three columns.
        EXPECT_EQ(dialog->GetClientHeight(), 3 * 40 + 25 + 8);
        // The German edit starts out holding the word that was looked up.
        EXPECT_EQ(dialog->Edit(2)->GetText(), "Fehlt");
        EXPECT_FALSE(dialog->bbnOk->GetEnabled());
        dialog->Edit(0)->SetText("Fehlt"); // unchanged text: OK stays off
        EXPECT_FALSE(dialog->bbnOk->GetEnabled());
        // Called by hand because the test gives no focus; it sets which edit is current.
        dialog->Edit(2)->OnEnter(dialog->Edit(2)); // as the input bridge raises it
        EXPECT_EQ(dialog->CurrentNumber(), 2);
        dialog->Edit(2)->SetText("Fehlend");
        // Only a text that differs from what the edit started with enables OK.
        EXPECT_TRUE(dialog->bbnOk->GetEnabled());
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->bbnOk->Widget()), Qt::LeftButton);
    });
    // Blocks until the click above closes the dialog, then returns the item that holds the typed
    // word.
    TLanguageItem* item = ml.FindItem(nullptr, &panel, -1, "Caption", "Fehlt", fileName);
    ASSERT_TRUE(seen);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetWord(dictionary->GetLanguages().FindLanguage("German:")), "Fehlend");
    EXPECT_NE(e3test::ReadWholeFile(LogPath()).find("-German:>Fehlend\r\n"), std::string::npos);

    // Ignore all: no dialog for this object nor for any made later.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmDebugWordML*>(fw::TCustomForm::AllForms().back());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->bbnIgnoreAll->Widget()), Qt::LeftButton);
    });
    // Ignore All clears DebugDialog on this component and sets the DebugDialogIgnored flag, which
    // later components also see, so this lookup opens no second dialog.
    EXPECT_EQ(ml.FindItem(nullptr, &panel, -1, "Caption", "Other", fileName), nullptr);
    EXPECT_FALSE(ml.DebugDialog);
    EXPECT_TRUE(DebugDialogIgnored());
}
