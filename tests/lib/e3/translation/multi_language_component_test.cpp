/*
 * Tests the dictionary's word index, its statistics column and the TMultiLanguage component
 * without any visual form. The word index is checked against a plain vector under random edits,
 * and the statistics against counts written back to disk. The component is checked through its
 * settings, its cache of owned components, its designer link, its language switching and its
 * published properties. The fixture starts the language table and points the executable name into
 * a temporary directory, where client.ini is then looked for. Tests open sessions by name in the
 * table, and TearDown closes both names that may have been used before stopping the table.
 */
#include "e3/translation/ComponentTranslation.h"
#include "e3/dictionary/ItemSession.h"
#include "e3/translation/MultiLanguage.h"

#include "framework/Rtti.h"
#include "multilang/LanguageTable.h"
#include "support/TempDir.h"
#include "u3/Exceptions.h"
#include "u3/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace e3;

namespace {

// One row of words, one per column, in the order the columns were added.
TLanguageWord Row(std::vector<std::string> words)
{
    TLanguageWord row;
    row.Words = std::move(words);
    return row;
}

void AddLanguages(TItemSession& s, const std::vector<std::string>& names)
{
    for (const auto& n : names) {
        auto lang = std::make_unique<TLanguage>();
        lang->Name = lang->Caption = n;
        // The Prefix is the first two letters of the name, "En" for English:.
        lang->Prefix = n.substr(0, 2);
        s.AddLanguage(lang);
    }
}

// A component with one translatable text, registered under its own class.
class TCacheProbe : public fw::TComponent {
    FW_CLASS()
public:
    // Passing the owner makes the owner list this probe, and the name lets PackListComponents and
    // the cache find it.
    TCacheProbe(fw::TComponent* owner, const std::string& name, const std::string& caption)
        : TComponent(owner)
        , caption_(caption)
    {
        SetName(name);
    }
    std::string GetCaption() const { return caption_; }
    void SetCaption(const std::string& value) { caption_ = value; }

private:
    std::string caption_;
};

// Class info built once, on the first call: the name TCacheProbe, TComponent as the parent, and
// one string property Caption bound to the getter and setter. This is how the translation code
// reads and writes the caption by name.
const fw::TClassInfo& TCacheProbe::StaticClass()
{
    static const fw::TClassInfo info {
        "TCacheProbe",
        &fw::TComponent::StaticClass(),
        fw::TRows<TCacheProbe> {fw::prop::String("Caption", &TCacheProbe::GetCaption, &TCacheProbe::SetCaption)},
    };
    return info;
}

class RecordingDesigner : public TCustomDesignerML {
public:
    using TCustomDesignerML::TCustomDesignerML;
    // Records each index the component reports, so tests can check how often the designer was told
    // and which position it got.
    void LanguageChanged(int index) override { seen.push_back(index); }
    std::vector<int> seen;
};

} // namespace

// The word index against a plain scan through a random mix of appends,
// sorted adds, inserts and deletes with many repeated words.
TEST(WordListIndex, AlwaysGivesTheFirstPositionOfAWord)
{
    // A fixed seed keeps the run repeatable, and only forty distinct words make repeats common.
    std::mt19937 random(7);
    TOneLangList list;
    std::vector<std::string> reference;
    auto word = [&] { return "w" + std::to_string(random() % 40); };
    for (int step = 0; step < 3000; ++step) {
        // Roughly 40% appends, 20% sorted adds, 10% inserts and 20% deletes. A clear happens only
        // when op is 9 on steps 9, 509, 1009 and so on.
        const unsigned op = random() % 10;
        if (op < 4) {
            const std::string w = word();
            list.Append(w, nullptr);
            reference.push_back(w);
        } else if (op < 6) {
            const std::string w = word();
            // Add puts the word at its sorted place and returns that position, which the reference
            // then mirrors.
            const int at = list.Add(w);
            reference.insert(reference.begin() + at, w);
        } else if (op < 7 && !reference.empty()) {
            const int at = static_cast<int>(random() % reference.size());
            const std::string w = word();
            list.Insert(at, w, nullptr);
            reference.insert(reference.begin() + at, w);
        } else if (op < 9 && !reference.empty()) {
            const int at = static_cast<int>(random() % reference.size());
            list.Delete(at);
            reference.erase(reference.begin() + at);
        } else if (op == 9 && step % 500 == 9) {
            list.Clear();
            reference.clear();
        }
        // Two random words, a word that is never generated, and the empty string, each compared
        // with the first match a linear search finds.
        for (const std::string& w : {word(), word(), std::string("missing"), std::string()}) {
            const auto it = std::find(reference.begin(), reference.end(), w);
            const int expected = it == reference.end() ? -1 : static_cast<int>(it - reference.begin());
            ASSERT_EQ(list.IndexOf(w), expected) << "step " << step << " word " << w;
        }
    }
}

TEST(WordListIndex, GrowsWhileAppendingAndComparesWholeWords)
{
    // Words that share a long prefix and differ in length or in their last bytes;
    // the index is asked between appends, so it grows as the list does.
    auto word = [](int i) {
        // word(i) adds i % 7 letters x and then i % 2500, so all 5000 words differ: word(3) is
        // "common-prefix-xxx3", while word(2503), with 2503 % 7 = 4, is "common-prefix-xxxx3".
        return "common-prefix-" + std::string(static_cast<size_t>(i % 7), 'x') + std::to_string(i % 2500);
    };
    TOneLangList list;
    for (int i = 0; i < 5000; ++i) {
        list.Append(word(i), nullptr);
        // Asking every 97 appends makes the index answer while the list is still growing.
        if (i % 97 == 0) {
            ASSERT_EQ(list.IndexOf(word(i)), i);
        }
    }
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(list.IndexOf(word(i)), i);
    // Prefixes of stored words do not count as matches.
    EXPECT_EQ(list.IndexOf("common-prefix-"), -1);
    EXPECT_EQ(list.IndexOf("common-prefix-x"), -1);
    // This is word(0) plus a trailing zero byte, 16 bytes against 15, so the whole length is
    // compared and not just the text before a zero.
    EXPECT_EQ(list.IndexOf(std::string("common-prefix-0\0", 16)), -1);
    list.Append(word(3), nullptr); // a repeat keeps the first position
    EXPECT_EQ(list.IndexOf(word(3)), 3);
}

TEST(Statistics, CountsUsesInTheStatisticsColumn)
{
    TItemSession s;
    // The column named Statistics holds the counts; the later test spells it STATISTICS and is
    // read the same way.
    AddLanguages(s, {"Unilang:", "German:", "Statistics"});
    s.AddItem(Row({"save", "Speichern", ""}));
    s.AddItem(Row({"open", "Oeffnen", "9"}));
    s.AddItem(Row({"close", "Schliessen", "10"}));
    const TLanguage* key = s.GetLanguages()[0];
    const TLanguage* stats = s.GetLanguages()[2];
    auto count = [&](const std::string& word) { return s.FindItem(word, key)->GetWord(stats); };

    // IncStatistics takes either an item index or an item. "save" goes from empty to 1, and "open"
    // goes from 9 to 10.
    s.IncStatistics(s.IndexOfItem(s.FindItem("save", key)));
    EXPECT_EQ(count("save"), "1");
    s.IncStatistics(s.FindItem("open", key));
    s.IncStatistics(s.FindItem("save", key));
    EXPECT_EQ(count("save"), "2");
    EXPECT_EQ(count("open"), "10");
    EXPECT_EQ(count("close"), "10");
    // The column stays sorted and every item still finds its own count.
    const TOneLangList& list = s.GetWordList(stats);
    for (int i = 0; i + 1 < list.Count(); ++i)
        EXPECT_LE(list.GetWord(i), list.GetWord(i + 1));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.GetObject(i)->GetWordIndex(stats), i);
    // Two items hold "10", and the first of them is at 0.
    EXPECT_EQ(s.IndexOfWord("10", stats), 0);

    s.IncStatistics(-1); // past the ends: nothing
    s.IncStatistics(99);
    // A count that is not a number throws EConvertError and stays as it was.
    s.AddItem(Row({"bad", "Schlecht", "many"}));
    EXPECT_THROW(s.IncStatistics(s.FindItem("bad", key)), u3::EConvertError);
    EXPECT_EQ(count("bad"), "many");

    // Without a statistics column, an increment adds no column and changes no word.
    TItemSession plain;
    AddLanguages(plain, {"Unilang:", "German:"});
    plain.AddItem(Row({"save", "Speichern"}));
    plain.IncStatistics(0);
    EXPECT_EQ(plain.GetLanguageCount(), 2);
    EXPECT_EQ(plain.GetItemWord(0, plain.GetLanguages()[1]), "Speichern");
}

class MultiLanguageComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        multilang::StartLanguageTable();
        u3::SetExeNameOverride((dir.path() / "client").string());
    }
    void TearDown() override
    {
        // Both names are closed, since a test may have opened either one.
        LangSession().CloseSession(path);
        LangSession().CloseSession(fileName);
        u3::SetExeNameOverride("");
        multilang::StopLanguageTable();
    }
    // An open dictionary built in memory.
    TItemSession* OpenInMemory()
    {
        LangSession().OpenSession(fileName);
        TItemSession* s = LangSession().Find(fileName);
        AddLanguages(*s, {"English:", "German:", "French:"});
        s->AddItem(Row({"Save", "Speichern", "Enregistrer"}));
        s->AddItem(Row({"Open", "Oeffnen", ""}));
        return s;
    }

    e3test::TempDir dir;
    const std::string path = (dir.path() / "stats.lgf").string();
    const std::string fileName = "component.lgf";
};

TEST_F(MultiLanguageComponent, StatisticsReadEveryColumnAndReachTheFileAtTheEnd)
{
    {
        // Written to disk with a remark column after the statistics column, so a read that leaves
        // out remarks loses a column.
        TItemSession s;
        AddLanguages(s, {"Unilang:", "German:", "STATISTICS"});
        auto remark = std::make_unique<TLanguage>();
        remark->Name = remark->Caption = "Remark";
        remark->Prefix = "Re";
        remark->IsRemark = true;
        s.AddLanguage(remark);
        s.AddItem(Row({"save", "Speichern", "", "a note"}));
        s.AddItem(Row({"open", "Oeffnen", "", ""}));
        ASSERT_TRUE(s.SaveToFile(path));
    }
    {
        // Without Statistics, the remark column is not read: three of the four columns.
        TMultiLanguage off;
        off.SetFileName(path);
        EXPECT_EQ(off.StatisticsColumn(), 2);
        EXPECT_EQ(LangSession().Find(path)->GetLanguageCount(), 3); // the remark column was left out
        LangSession().CloseSession(path);
    }
    {
        // With Statistics, every column is read, so the remark survives when the counts are saved.
        TMultiLanguage ml;
        ml.Statistics = true;
        ml.SetFileName(path);
        TItemSession* s = LangSession().Find(path);
        ASSERT_EQ(s->GetLanguageCount(), 4);
        const TLanguage* german = s->GetLanguages().FindLanguage("German:");
        TStatusTranslate status;
        std::string result;
        for (int i = 0; i < 3; ++i)
            ml.TranslateFromMain(nullptr, nullptr, "save", "", status, german, result);
        EXPECT_EQ(result, "Speichern");
        ml.TranslateFromMain(nullptr, nullptr, "unknown", "", status, german, result);
    }
    // The counts reach the file when the session is closed here, at the end.
    LangSession().CloseSession(path);
    TItemSession saved;
    ASSERT_TRUE(saved.LoadFromFileFull(path));
    const TLanguage* key = saved.GetLanguages()[0];
    const TLanguage* stats = saved.GetLanguages().FindLanguage("STATISTICS");
    EXPECT_EQ(saved.FindItem("save", key)->GetWord(stats), "3");
    EXPECT_EQ(saved.FindItem("open", key)->GetWord(stats), "");
    EXPECT_EQ(saved.FindItem("save", key)->GetWord(saved.GetLanguages().FindLanguage("Remark")), "a note");
}

TEST_F(MultiLanguageComponent, CountsAreNeverSavedOverAFileThatWasReadInPart)
{
    // Dictionaries other components opened while counts are kept: each read
    // with a reader that leaves something of its file out, or not read at all.
    {
        TItemSession s;
        AddLanguages(s, {"Unilang:", "Unitext:", "English:", "German:", "STATISTICS"});
        auto remark = std::make_unique<TLanguage>();
        remark->Name = remark->Caption = "Remark";
        remark->Prefix = "Re";
        remark->IsRemark = true;
        s.AddLanguage(remark);
        s.AddItem(Row({"save", "Save", "Save", "Speichern", "", "a note"}));
        s.AddItem(Row({"open", "Open", "", "Oeffnen", "", ""}));
        ASSERT_TRUE(s.SaveToFile(path));
    }
    // The original bytes feed every case; the failing reader gets only the first half of them.
    const std::string original = e3test::ReadWholeFile(path);
    const std::string damaged = dir.write("damaged.lgf", original.substr(0, original.size() / 2));
    struct Case {
        const char* reader;
        std::function<void(TItemSession&, const std::string&)> read;
    };
    const Case cases[] = {
        {"chosen columns",
         [](TItemSession& d, const std::string& f) {
             d.LoadLanguagesFromFile(f, 3, {"German:", "Unitext:", "Unilang:"});
         }},
        {"chosen positions",
         [](TItemSession& d, const std::string& f) {
             d.LoadLanguageNumbersFromFile(f, 2, {0, 3});
         }},
        {"without remarks and flags", [](TItemSession& d, const std::string& f) { d.LoadFromFile(f); }},
        {"a read that failed",
         [](TItemSession& d, const std::string& f) { EXPECT_THROW(d.LoadFromFileFull(f), ELangException); }},
    };
    // Each case opens another dictionary with one partial reader, lets a counting component
    // translate once and be destroyed, and then checks that the other file's bytes did not change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        // Rewritten on each round, so every case starts from the same bytes.
        const std::string other = dir.write("other.lgf", original);
        const std::string file = std::string(c.reader) == "a read that failed" ? damaged : other;
        const std::string before = e3test::ReadWholeFile(file);
        LangSession().OpenSession(file);
        c.read(*LangSession().Find(file), file);
        {
            TMultiLanguage ml;
            ml.Statistics = true;
            ml.SetFileName(path);
            TStatusTranslate status;
            std::string result;
            // The translation goes through the component's own dictionary at path, which is read
            // whole.
            ml.TranslateFromMain(nullptr, nullptr, "save", "", status,
                                 LangSession().Find(path)->GetLanguages().FindLanguage("German:"), result);
        }
        // The partly read dictionary was not saved: its bytes are the same and no .~lgf file sits
        // beside it.
        EXPECT_EQ(e3test::ReadWholeFile(file), before);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / (file == damaged ? "damaged.~lgf" : "other.~lgf")));
        LangSession().CloseSession(file);
        LangSession().CloseSession(path);
        // The dictionary whose counts these are was read whole and got them.
        TItemSession saved;
        // The counted dictionary still loads whole with both of its items.
        ASSERT_TRUE(saved.LoadFromFileFull(path));
        EXPECT_EQ(saved.GetItemCount(), 2);
        ASSERT_TRUE(saved.SaveToFile(path)); // back to the file the next case starts from
    }
}

TEST_F(MultiLanguageComponent, ReadsTheNotTranslateSection)
{
    // client.ini sits beside the overridden executable name, which is where the component looks
    // for it.
    dir.write("client.ini",
              "[General]\nx=1\n[Not translate]\nfirst=OK\nsecond=a=b\n; note\nText=Save\n"
              "text = Cancel \n[Other]\ny=2\n");
    TMultiLanguage ml;
    // Every line, a key that stands twice as well.
    EXPECT_EQ(ml.NotTranslate(), (std::vector<std::string> {"OK", "a=b", "Save", "Cancel"}));
}

TEST_F(MultiLanguageComponent, PackingKeepsNamesOfTheOwnersComponents)
{
    fw::TComponent form(nullptr);
    auto* ml = new TMultiLanguage(&form);
    new TCacheProbe(&form, "Btn1", "");
    new TCacheProbe(&form, "Btn2", "");
    const std::vector<std::string> names {"Btn1", "", "Gone", "Form1", "btn2", "MultiLanguage"};
    ml->SetListComponents(names);
    ml->PackListComponents(&form); // an owner without a name packs nothing
    EXPECT_EQ(ml->GetListComponents(), names);
    form.SetName("Form1");
    // Once the owner is named, only names of its components or of the owner itself stay. Matching
    // ignores case ("btn2" finds Btn2) and keeps the name as written, while "", "Gone" and
    // "MultiLanguage" are dropped.
    ml->PackListComponents(&form);
    EXPECT_EQ(ml->GetListComponents(), (std::vector<std::string> {"Btn1", "Form1", "btn2"}));
    ml->SetListComponents({});
    ml->PackListComponents(&form);
    EXPECT_TRUE(ml->GetListComponents().empty());
}

TEST_F(MultiLanguageComponent, CacheTranslatesListedComponentsFromTheirFirstTexts)
{
    // Registration lets the translation find Caption on the probes.
    RegisterTranslatableProperties(TCacheProbe::StaticClass(), {"Caption"});
    TItemSession* dictionary = OpenInMemory();
    fw::TComponent form(nullptr);
    form.SetName("Form1");
    auto* ml = new TMultiLanguage(&form);
    ml->DebugMode = ml->DebugDialog = false;
    auto* save = new TCacheProbe(&form, "Btn1", "Save");
    auto* open = new TCacheProbe(&form, "Btn2", "Open");
    auto* unlisted = new TCacheProbe(&form, "Btn3", "Save");
    // "Nothing" names no component and is not cached.
    ml->SetListComponents({"Btn1", "Btn2", "Nothing"});
    ml->LoadDictionaryLanguages(fileName, 0, {});
    // Loading leaves the cache empty; the first language change fills it.
    EXPECT_TRUE(ml->CachePending());

    ml->ChangeLanguageByName("German:");
    EXPECT_FALSE(ml->CachePending());
    EXPECT_EQ(save->GetCaption(), "Speichern");
    EXPECT_EQ(open->GetCaption(), "Oeffnen");
    // Btn3 is not listed, so it keeps its text.
    EXPECT_EQ(unlisted->GetCaption(), "Save");
    // The cached items answer, not the texts now shown; a missing word leaves the text.
    ml->ChangeLanguageByName("French:");
    EXPECT_EQ(save->GetCaption(), "Enregistrer");
    EXPECT_EQ(open->GetCaption(), "Oeffnen");

    // Items removed from the dictionary are not touched again.
    dictionary->DeleteItem(1);
    ml->ChangeLanguageByName("English:");
    EXPECT_EQ(save->GetCaption(), "Enregistrer");
    EXPECT_EQ(open->GetCaption(), "Oeffnen");

    // Nor are those of a dictionary that was closed.
    TLanguage german;
    // The copy is made before closing, so the language handed in below does not belong to the
    // closed session.
    german.Assign(*dictionary->GetLanguages().FindLanguage("German:"));
    LangSession().CloseSession(fileName);
    ml->ChangeLanguage(german);
    EXPECT_EQ(save->GetCaption(), "Enregistrer");
    // The change is still recorded by name, even though no caption moves.
    EXPECT_EQ(ml->CurrentName(), "German:");
}

TEST_F(MultiLanguageComponent, DesignerHearsOfChangesUntilItIsFreed)
{
    OpenInMemory();
    fw::TComponent form(nullptr);
    auto* ml = new TMultiLanguage(&form);
    // The designer has no owner, so deleting it below is up to the test.
    auto* designer = new RecordingDesigner(nullptr);
    ml->SetDesignerML(designer);
    ml->LoadDictionaryLanguages(fileName, 0, {});
    std::vector<std::string> after;
    ml->OnLangChangeAfter = [&](TMultiLanguage*, const TLanguage* lng, const TLanguage* newLng) {
        after.push_back(lng->Name + ">" + newLng->Name);
    };
    ml->ChangeLanguageByName("French:");
    ml->ChangeLanguageByName("French:");       // already current: now the previous language too
    ml->ChangeLanguage(ml->CurrentLanguage()); // the current object itself: told again, nothing changed
    // Each time, the designer hears 2, which is French's position among the columns.
    EXPECT_EQ(designer->seen, (std::vector<int> {2, 2, 2}));
    // The first pair is English:>French:; after it, French is also the previous language.
    EXPECT_EQ(after, (std::vector<std::string> {"English:>French:", "French:>French:", "French:>French:"}));

    delete designer;
    // Freeing the designer clears the component's link, so later changes do not reach the freed
    // object.
    EXPECT_EQ(ml->GetDesignerML(), nullptr);
    ml->ChangeLanguageByName("German:");
    EXPECT_EQ(ml->CurrentName(), "German:");

    // Without an owner a change only records the languages.
    TMultiLanguage alone;
    RecordingDesigner kept(nullptr);
    alone.SetDesignerML(&kept);
    alone.LoadDictionaryLanguages(fileName, 0, {});
    alone.ChangeLanguageByName("German:");
    // For a component with no owner, the first change to German and its repeat by name do not
    // reach the designer; only handing in the current object does, with position 1.
    EXPECT_TRUE(kept.seen.empty());
    alone.ChangeLanguageByName("German:");
    EXPECT_TRUE(kept.seen.empty());
    alone.ChangeLanguage(alone.CurrentLanguage());
    EXPECT_EQ(kept.seen, std::vector<int> {1});
    // Unlinks the designer before the locals are destroyed.
    alone.SetDesignerML(nullptr);
}

TEST_F(MultiLanguageComponent, SetLanguageReplacesTheMainLanguageOnlyWhileDesigned)
{
    TItemSession* dictionary = OpenInMemory();
    TMultiLanguage ml;
    ml.LoadDictionaryLanguages(fileName, 0, {});
    const TLanguage* french = dictionary->GetLanguages().FindLanguage("French:");
    // Outside design, SetLanguage moves only the current and previous languages.
    ml.SetLanguage(*french);
    EXPECT_EQ(ml.MainLanguage().Name, "English:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "French:");
    EXPECT_EQ(ml.PreviousLanguage().Name, "English:");
    ml.SetLanguage(ml.MainLanguage()); // the main language object itself: nothing
    EXPECT_EQ(ml.CurrentLanguage().Name, "French:");

    // While designed, SetLanguage sets the main, current and previous languages alike.
    ml.SetDesigning(true);
    ml.SetLanguage(*dictionary->GetLanguages().FindLanguage("German:"));
    for (const TLanguage* lang : {&ml.MainLanguage(), &ml.CurrentLanguage(), &ml.PreviousLanguage()})
        EXPECT_EQ(lang->Name, "German:");
}

TEST_F(MultiLanguageComponent, PublishesItsSettings)
{
    OpenInMemory();
    TMultiLanguage ml;
    const fw::TClassInfo& info = ml.ClassType();
    // Settings are written through the class info by their published names.
    info.FindProperty("AllFind")->set(ml, true);
    EXPECT_TRUE(ml.AllFind);
    info.FindProperty("LangMainNumber")->set(ml, int32_t {1});
    // Setting LangMainName after LangMainNumber resets the number to -1, so the name wins.
    info.FindProperty("LangMainName")->set(ml, std::string("French:"));
    EXPECT_EQ(ml.LangMainNumber, -1);
    info.FindProperty("TranslateForm")->set(ml, false);
    EXPECT_FALSE(ml.TranslateForm);
    EXPECT_EQ(std::get<std::string>(info.FindProperty("LangMainName")->get(ml)), "French:");

    // The cached components' names, read and written as a list of lines.
    auto* names = dynamic_cast<fw::TStrings*>(std::get<fw::TObject*>(info.FindProperty("listcomponents")->get(ml)));
    ASSERT_NE(names, nullptr);
    // The list is published as a TStrings under the lower-case name "listcomponents". It reflects
    // SetListComponents, and SetText on it writes back.
    ml.SetListComponents({"Btn1", "Btn2"});
    EXPECT_EQ(names->GetCommaText(), "Btn1,Btn2");
    names->SetText("Edit1\r\nForm1\r\n");
    EXPECT_EQ(ml.GetListComponents(), (std::vector<std::string> {"Edit1", "Form1"}));

    // The four events are bound through their published names.
    std::vector<std::string> heard;
    // Each event is stored as a std::any holding the component's own handler type.
    info.FindProperty("OnLangChangeBefore")
        ->set(ml,
              std::any(TMultiLanguage::TLangEventBefore(
                  [&](TMultiLanguage*, const TLanguage*, const TLanguage*&, bool&) { heard.push_back("before"); })));
    info.FindProperty("OnLangChangeAfter")
        ->set(ml, std::any(TMultiLanguage::TLangEventAfter([&](TMultiLanguage*, const TLanguage*, const TLanguage*) {
                  heard.push_back("after");
              })));
    info.FindProperty("OnWordTranslateBefore")
        ->set(ml,
              std::any(TMultiLanguage::TWordEventBefore(
                  [&](const fw::TObject*, const TLanguage*, std::string&, bool&) { heard.push_back("word"); })));
    info.FindProperty("OnWordTranslateAfter")
        ->set(ml,
              std::any(
                  TMultiLanguage::TWordEventAfter([&](const fw::TObject*, const TLanguage*, std::string&, std::string&,
                                                      TStatusTranslate&) { heard.push_back("translated"); })));
    for (const char* name :
         {"OnLangChangeBefore", "OnLangChangeAfter", "OnWordTranslateBefore", "OnWordTranslateAfter"})
        EXPECT_EQ(info.FindProperty(name)->kind, fw::TypeKind::Method) << name;
    // Handing in the current language object still raises both the before and the after event.
    ml.ChangeLanguage(ml.CurrentLanguage());
    TStatusTranslate status = TStatusTranslate::stNo;
    std::string result;
    ml.TranslateToCurrent(nullptr, nullptr, "Save", "", status, result);
    // The single TranslateToCurrent call raised the word pair twice here.
    EXPECT_EQ(heard, (std::vector<std::string> {"before", "after", "word", "translated", "word", "translated"}));

    // While designed, a file name is recorded without being read.
    ml.SetDesigning(true);
    // While designed, the file name is stored and no session is opened under it.
    info.FindProperty("FileName")->set(ml, path);
    EXPECT_EQ(ml.FileName, path);
    EXPECT_EQ(LangSession().Find(path), nullptr);
}

TEST_F(MultiLanguageComponent, ComponentLanguageChangeTellsTheDesignerTheNewPosition)
{
    OpenInMemory();
    TMultiLanguage ml;
    RecordingDesigner designer(nullptr);
    ml.SetDesignerML(&designer);
    // Assigned as a field, so nothing is loaded here.
    ml.FileName = fileName;
    std::vector<std::string> order;
    ml.OnLangChangeAfter = [&](TMultiLanguage*, const TLanguage*, const TLanguage* newLng) {
        order.push_back("after " + newLng->Name + " seen " + std::to_string(designer.seen.size()));
    };
    fw::TComponent form(nullptr);
    ml.ChangeComponentLanguage(&form, "English:", "French:");
    // Language names are matched regardless of case.
    ml.ChangeComponentLanguage(&form, "french:", "GERMAN:");
    EXPECT_EQ(designer.seen, (std::vector<int> {2, 1}));
    // The designer hears the new position, 2 and then 1, before OnLangChangeAfter runs.
    EXPECT_EQ(order, (std::vector<std::string> {"after French: seen 1", "after German: seen 2"}));

    // A refused change tells nobody.
    ml.OnLangChangeBefore = [](TMultiLanguage*, const TLanguage*, const TLanguage*&, bool& canChange) {
        // Setting canChange to false vetoes the switch.
        canChange = false;
    };
    ml.ChangeComponentLanguage(&form, "English:", "German:");
    // A vetoed change does not reach the designer, so its count stays at 2.
    EXPECT_EQ(designer.seen.size(), 2u);
    ml.SetDesignerML(nullptr);
}
