/*
 * Exercises the multi-language dictionary from several sides: the in-memory model of language
 * columns, items and per-column sorted word lists; word translation on one session and through
 * TMultiLanguage with its fallbacks, reference chains and events; the debug trace log; and the
 * binary MLstream file format with its narrow, wide and column-selecting readers and writers.
 * Small helpers build languages and rows, render a session as text so two can be compared by
 * content, and check that every word position links back to the item holding it. File tests
 * round-trip through streams and files and feed truncated and randomly damaged bytes. When Free
 * Pascal is installed, an independent reader and writer is built and compared with ours in both
 * directions.
 */
#include "e3/dictionary/DictCodePage.h"
#include "e3/dictionary/ItemSession.h"
#include "e3/translation/LanguageImage.h"
#include "e3/translation/MultiLanguage.h"

#include "multilang/LanguageTable.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "u3/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

// Handed to posix_spawnp so the spawned program inherits this test's environment.
extern char** environ;

using namespace e3;

namespace {

// Tail of the message every rejected load throws after "File " and the path; tests compare whole
// strings, so it must match the thrown text byte for byte.
const std::string NotDictionary = " is not MultiLanguage dictinary.";

// Builds a standalone language whose caption equals its name; the caller passes it on to the
// session by unique pointer.
std::unique_ptr<TLanguage> MakeLanguage(const std::string& name, const std::string& prefix = "", bool remark = false)
{
    auto lang = std::make_unique<TLanguage>();
    lang->Name = name;
    lang->Caption = name;
    // An empty prefix takes the name's first two bytes, so "Unilang:" gets "Un" and "German:" gets
    // "Ge", the tags the trace log writes.
    lang->Prefix = prefix.empty() ? name.substr(0, 2) : prefix;
    lang->IsRemark = remark;
    return lang;
}

// Adds each named language in order; the result of AddLanguage is not checked, so a clashing name
// is silently skipped.
void AddLanguages(TItemSession& s, const std::vector<std::string>& names)
{
    for (const auto& n : names) {
        auto lang = MakeLanguage(n);
        s.AddLanguage(lang);
    }
}

// One word per language column, in column order; an empty string means the item has no word in
// that column.
TLanguageWord Row(std::vector<std::string> words)
{
    TLanguageWord row;
    row.Words = std::move(words);
    return row;
}

// Short lookup of a registered column by name; tests pass the result straight on as the column to
// read or translate.
const TLanguage* L(const TItemSession& s, const std::string& name)
{
    return s.GetLanguages().FindLanguage(name);
}

// Each column's words, and each item's words, as text; compares two
// dictionaries by what they hold rather than how.
std::string Describe(const TItemSession& s)
{
    std::string out;
    for (int c = 0; c < s.GetLanguages().Count(); ++c) {
        const TLanguage* lang = s.GetLanguages()[c];
        // Index is part of the text, so a reader that numbers columns differently shows up as a
        // difference.
        out += "L " + lang->Name + "|" + lang->Caption + "|" + lang->Prefix + "|" + std::to_string(lang->Index) +
            (lang->IsRemark ? " remark" : "") + "\n";
        // Words come from each column's own sorted list, not item order, so the sort is compared
        // too.
        for (int i = 0; i < s.GetWordCount(lang); ++i)
            out += "  " + s.GetWord(i, lang) + "\n";
    }
    for (int i = 0; i < s.GetItemCount(); ++i) {
        out += "I";
        // Item rows follow item order, with empty text wherever an item has no word in a column.
        for (int c = 0; c < s.GetLanguages().Count(); ++c)
            out += "|" + s.GetItem(i)->GetWord(s.GetLanguages()[c]);
        out += "\n";
    }
    return out;
}

// Unilang:, Unitext:, English:, German: and a remark column, three items.
void FillSample(TItemSession& s)
{
    AddLanguages(s, {"Unilang:", "Unitext:", "English:", "German:"});
    auto notes = MakeLanguage("Notes:", "RM", true);
    s.AddLanguage(notes);
    s.AddItem(Row({"save", "Save", "Save", "Speichern", "menu"}));
    s.AddItem(Row({"open", "Open", "", "Öffnen", ""}));
    s.AddItem(Row({"size", "Size", "Size", "Größe", ""}));
}

// Checks the two-way link between each column's sorted word list and the items: every word
// position must map to an item whose recorded index for that column is that same position. Inserts
// and deletes shift positions, so a stale index shows up here. ASSERT_NE only returns from this
// helper, so the calling test carries on.
void CheckLinks(const TItemSession& s)
{
    for (int c = 0; c < s.GetLanguages().Count(); ++c) {
        const TLanguage* lang = s.GetLanguages()[c];
        for (int i = 0; i < s.GetWordCount(lang); ++i) {
            const TLanguageItem* item = s.GetItemByWordIndex(i, lang);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetWordIndex(lang), i) << lang->Name << " word " << i;
        }
    }
}

// A byte string from a literal, embedded zero bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N])
{
    // N counts the literal's terminating zero, so N - 1 keeps every byte before it, embedded zero
    // bytes included, which a const char* constructor would stop at.
    return std::string(literal, N - 1);
}

std::string Slurp(const std::string& path)
{
    return e3test::ReadWholeFile(path);
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line reads it.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// ---- the model ----------------------------------------------------------------------

TEST(DictionaryModel, SortedInsertMovesLaterWordsAndTheirItems)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "German:"});
    // Items go in out of order; each column's list keeps sorted order regardless.
    s.AddItem(Row({"c", "C"}));
    s.AddItem(Row({"a", "A"}));
    TLanguageItem* b = s.AddItem(Row({"b", ""}));
    const TLanguage* key = L(s, "Unilang:");
    // Key column reads "a", "b", "c" although the items were added "c", "a", "b".
    EXPECT_EQ(s.GetWord(0, key), "a");
    EXPECT_EQ(s.GetWord(1, key), "b");
    EXPECT_EQ(s.GetWord(2, key), "c");
    EXPECT_EQ(b->GetWordIndex(key), 1);
    // Item 0 is still "c" in item order, yet its word index moved from 0 to 2 as "a" and "b"
    // sorted in ahead of it.
    EXPECT_EQ(s.GetItem(0)->GetWordIndex(key), 2);
    // An empty word gets no entry in the German list, and the item records -1 for that column.
    EXPECT_EQ(b->GetWordIndex(L(s, "German:")), -1);
    CheckLinks(s);
    // Adding items marks the session modified; SaveToFile clears the flag, as a later test checks.
    EXPECT_TRUE(s.Modified);
}

TEST(DictionaryModel, RowsThatDoNotFit)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "German:"});
    // A row with no non-empty word is not stored: AddItem returns nullptr and the count stays 0.
    EXPECT_EQ(s.AddItem(Row({"", ""})), nullptr);
    EXPECT_EQ(s.GetItemCount(), 0);
    try {
        // A row shorter than the column count throws instead of padding the missing columns.
        s.AddItem(Row({"x"}));
        FAIL();
    } catch (const ELangException& e) {
        EXPECT_STREQ(e.what(), "Word not found. Operation aborted.");
    }
    try {
        // Position 3 is past the end of the German list, so it throws with the index quoted in the
        // message.
        s.GetWordList(L(s, "German:")).GetWord(3);
        FAIL();
    } catch (const ELangException& e) {
        EXPECT_STREQ(e.what(), "Element with index \"3\" not found.");
    }
    // A language never added to this session is rejected with an exception, not treated as an
    // empty column.
    TLanguage stranger;
    stranger.Name = "Klingon:";
    EXPECT_THROW(s.GetWordCount(&stranger), ELangException);
}

TEST(DictionaryModel, LookupGivesFirstPositionThroughInsertsAndDeletes)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "German:"});
    const TLanguage* key = L(s, "Unilang:");
    s.AddItem(Row({"m", "1"}));
    s.AddItem(Row({"z", "2"}));
    // IndexOfWord is a position in the sorted key column, so it changes as words are inserted
    // before it.
    EXPECT_EQ(s.IndexOfWord("z", key), 1);
    s.AddItem(Row({"a", "3"})); // moves "z" to 2
    EXPECT_EQ(s.IndexOfWord("z", key), 2);
    s.AddItem(Row({"m", "4"})); // equal words: the new one goes first
    EXPECT_EQ(s.IndexOfWord("m", key), 1);
    // FindItem gives the item at that first position, which is the newest "m", German "4".
    EXPECT_EQ(s.FindItem("m", key)->GetWord(L(s, "German:")), "4");
    // Order is a, m(4), m(1), z; deleting position 1 removes the newest "m", the older one slides
    // to 1 and "z" goes from 3 back to 2.
    s.DeleteItemByWordIndex(1, key);
    EXPECT_EQ(s.FindItem("m", key)->GetWord(L(s, "German:")), "1");
    EXPECT_EQ(s.IndexOfWord("z", key), 2);
    // Removes every item keyed "m", here the one left, so "z" moves up to 1.
    s.DeleteItemsByWord("m", key);
    EXPECT_EQ(s.IndexOfWord("m", key), -1);
    EXPECT_EQ(s.IndexOfWord("z", key), 1);
    CheckLinks(s);
}

TEST(DictionaryModel, SortOrderIsCodePageBytes)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:"});
    // In CP1252 "Ä" is 0xC4 and "é" 0xE9, both above every ASCII letter.
    for (const char* w : {"é", "b", "Ä", "a"})
        s.AddItem(Row({w}));
    const TLanguage* key = L(s, "Unilang:");
    std::vector<std::string> order;
    for (int i = 0; i < s.GetWordCount(key); ++i)
        order.push_back(s.GetWord(i, key));
    // Order follows the code-page bytes, not Unicode collation: "Ä" comes before "é" and both
    // after the ASCII letters.
    EXPECT_EQ(order, (std::vector<std::string> {"a", "b", "Ä", "é"}));
}

TEST(DictionaryModel, DeletingALanguageDropsItemsLeftWithoutWords)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "German:"});
    s.AddItem(Row({"k", "K"}));
    // This item's only word is German, so removing that column leaves it with none.
    s.AddItem(Row({"", "only German"}));
    // Dropping the column also drops items left without any word, and the surviving column must
    // still be numbered 0.
    s.DeleteLanguage(L(s, "German:"));
    EXPECT_EQ(s.GetLanguageCount(), 1);
    ASSERT_EQ(s.GetItemCount(), 1);
    EXPECT_EQ(s.GetItemWord(0, L(s, "Unilang:")), "k");
    EXPECT_EQ(s.GetLanguages()[0]->Index, 0);
}

TEST(DictionaryModel, LanguagesByNameWithoutCase)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "German:"});
    auto again = MakeLanguage("GERMAN:");
    // Names compare without case, so "GERMAN:" clashes with "German:" and is refused with nullptr.
    EXPECT_EQ(s.AddLanguage(again), nullptr);
    EXPECT_NE(again, nullptr); // still the caller's
    auto inserted = MakeLanguage("English:");
    // Inserting at position 1 shifts German: to position 2 and its Index must follow.
    s.InsertLanguage(1, inserted);
    EXPECT_EQ(s.GetLanguages()[1]->Name, "English:");
    EXPECT_EQ(s.GetLanguages()[2]->Index, 2);
    // Lookup by name is case-insensitive as well.
    EXPECT_EQ(s.GetLanguages().FindLanguage("german:"), s.GetLanguages()[2]);
}

// ---- translation on one dictionary --------------------------------------------------

TEST(WordTranslation, OneDictionary)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "Unitext:", "German:"});
    s.AddItem(Row({"save", "Save", "Speichern"}));
    s.AddItem(Row({"open", "Open", ""}));
    s.AddItem(Row({"12a", "", "zwölf"}));
    s.AddItem(Row({"42", "", "zweiundvierzig"}));
    const TLanguage* key = L(s, "Unilang:");
    const TLanguage* german = L(s, "German:");
    // Each case gives the word looked up in the key column, the column to translate to, and the
    // expected status and result.
    struct Case {
        std::string word;
        const TLanguage* target;
        TStatusTranslate status;
        std::string result;
    };
    // On a miss the result is the input word and the status stNo; an empty word counts as
    // translated to empty, and translating into the key column returns the word with stOk.
    const std::vector<Case> cases = {
        {"save", german, TStatusTranslate::stOk, "Speichern"},
        {"open", german, TStatusTranslate::stNo, "open"}, // item without a German word
        {"missing", german, TStatusTranslate::stNo, "missing"},
        {"Save", german, TStatusTranslate::stNo, "Save"}, // case matters
        {"", german, TStatusTranslate::stOk, ""},
        {"save", key, TStatusTranslate::stOk, "save"},
        {"12a", german, TStatusTranslate::stOk, "zwölf"},
        // numbers are never looked up, even when the dictionary has them
        {"42", german, TStatusTranslate::stNo, "42"},
        {" 42", german, TStatusTranslate::stNo, " 42"},
        {"-7", german, TStatusTranslate::stNo, "-7"},
        {"$1F", german, TStatusTranslate::stNo, "$1F"},
        {"0x1f", german, TStatusTranslate::stNo, "0x1f"},
    };
    for (const auto& c : cases) {
        // Status and result start as stOther and "unset", so a call that leaves either unwritten
        // fails the case.
        TStatusTranslate status = TStatusTranslate::stOther;
        std::string result = "unset";
        // nullptr is accepted for the object and property arguments; the trace test shows them
        // then logged as Unknown or Nil.
        s.TranslateWord(nullptr, nullptr, c.word, status, key, c.target, result);
        EXPECT_EQ(status, c.status) << c.word;
        EXPECT_EQ(result, c.result) << c.word;
    }
    TLanguage stranger;
    stranger.Name = "Klingon:";
    TStatusTranslate status;
    std::string result;
    try {
        // An unregistered target throws with its name quoted instead of falling back to the word.
        s.TranslateWord(nullptr, nullptr, "save", status, key, &stranger, result);
        FAIL();
    } catch (const ELangException& e) {
        EXPECT_STREQ(e.what(), "Language \"Klingon:\" is not registered.");
    }
}

// ---- translation through the multi-language object ----------------------------------

class MultiLanguageTranslation : public ::testing::Test {
protected:
    // Each test starts a fresh language table and opens "first.lgf" in it; sessions found by name
    // through LangSession() are shared state, so TearDown closes them and stops the table.
    void SetUp() override
    {
        multilang::StartLanguageTable();
        LangSession().OpenSession("first.lgf");
        first = LangSession().Find("first.lgf");
        AddLanguages(*first, {"Unilang:", "Unitext:", "German:"});
        first->AddItem(Row({"save", "Save", "Speichern"}));
        first->AddItem(Row({"open", "Open", ""}));
        first->AddItem(Row({"gone", "", ""}));
        // A word wrapped in backslashes is a reference: German "\save\" is looked up again as a
        // key, which gives "Sichern". The following rows form a self-loop and a two-way cycle.
        first->AddItem(Row({"ref", "Ref", "\\save\\"}));
        first->AddItem(Row({"\\save\\", "", "Sichern"}));
        first->AddItem(Row({"loop", "", "\\loop\\"}));
        first->AddItem(Row({"\\loop\\", "", "\\loop\\"}));
        first->AddItem(Row({"\\a\\", "", "\\b\\"}));
        first->AddItem(Row({"\\b\\", "", "\\a\\"}));
        first->AddItem(Row({"pingpong", "", "\\a\\"}));
        // TranslateByNames finds its dictionary by this file name among open sessions; TearDown
        // closes "second.lgf" too even in tests that never open it.
        ml.FileName = "first.lgf";
    }
    void TearDown() override
    {
        LangSession().CloseSession("first.lgf");
        LangSession().CloseSession("second.lgf");
        multilang::StopLanguageTable();
    }
    // Translates from Unilang: with "Default" as the fallback text; the status starts at stOther
    // so an untouched status is visible.
    std::pair<TStatusTranslate, std::string> Translate(const std::string& word, const std::string& target)
    {
        TStatusTranslate status = TStatusTranslate::stOther;
        std::string result;
        ml.TranslateByNames(nullptr, nullptr, word, "Default", status, "Unilang:", target, result);
        return {status, result};
    }

    TItemSession* first = nullptr;
    TMultiLanguage ml;
};

TEST_F(MultiLanguageTranslation, Fallbacks)
{
    using P = std::pair<TStatusTranslate, std::string>;
    EXPECT_EQ(Translate("save", "German:"), P(TStatusTranslate::stOk, "Speichern"));
    EXPECT_EQ(Translate("open", "German:"), P(TStatusTranslate::stNo, "Open")); // the default text
    // No German and no Unitext word: the caller's default text comes back.
    EXPECT_EQ(Translate("gone", "German:"), P(TStatusTranslate::stNo, "Default"));
    EXPECT_EQ(Translate("nowhere", "German:"), P(TStatusTranslate::stNo, "Default"));
    // An unknown word falls back to the default even when the Unitext column itself is the target.
    EXPECT_EQ(Translate("nowhere", "Unitext:"), P(TStatusTranslate::stNo, "Default"));
    // Targeting the key column counts as found and returns the word with stOk.
    EXPECT_EQ(Translate("nowhere", "Unilang:"), P(TStatusTranslate::stOk, "nowhere"));
    // Unlike TItemSession::TranslateWord, an unknown target here is not an exception; it gives the
    // default.
    EXPECT_EQ(Translate("save", "Klingon:"), P(TStatusTranslate::stNo, "Default"));
    // A file name with no open session also ends in the default.
    ml.FileName = "not-open.lgf";
    EXPECT_EQ(Translate("save", "German:"), P(TStatusTranslate::stNo, "Default"));
}

TEST_F(MultiLanguageTranslation, ReferencesAndTheirLoops)
{
    using P = std::pair<TStatusTranslate, std::string>;
    // "ref" leads to "\save\", which is looked up again and gives "Sichern" with stOk.
    EXPECT_EQ(Translate("ref", "German:"), P(TStatusTranslate::stOk, "Sichern"));
    // A self-reference stops with stNo and returns the reference text, not the default.
    EXPECT_EQ(Translate("loop", "German:"), P(TStatusTranslate::stNo, "\\loop\\"));
    // "\a\" and "\b\" point at each other; the cycle ends with stNo and "\a\" instead of looping.
    EXPECT_EQ(Translate("pingpong", "German:"), P(TStatusTranslate::stNo, "\\a\\"));
    // A long chain that does not loop is cut at its depth limit.
    for (int i = 0; i < 40; ++i)
        first->AddItem(Row({"\\c" + std::to_string(i) + "\\", "", "\\c" + std::to_string(i + 1) + "\\"}));
    // Forty links, each pointing to the next, reach past the depth limit before the chain ends.
    const auto [status, result] = Translate("\\c0\\", "German:");
    EXPECT_EQ(status, TStatusTranslate::stNo);
    // Only the prefix is checked, so the exact link at which the limit stops the chain is left
    // open.
    EXPECT_EQ(result.substr(0, 2), "\\c");
}

TEST_F(MultiLanguageTranslation, AllFindAndEvents)
{
    LangSession().OpenSession("second.lgf");
    TItemSession* second = LangSession().Find("second.lgf");
    AddLanguages(*second, {"Unilang:", "Unitext:", "German:"});
    second->AddItem(Row({"close", "Close", "Schließen"}));
    // With AllFind set, lookup reaches other open sessions: "close" is only in second.lgf yet is
    // found. Found words report stOther in this mode, not stOk.
    ml.AllFind = true;
    using P = std::pair<TStatusTranslate, std::string>;
    EXPECT_EQ(Translate("close", "German:"), P(TStatusTranslate::stOther, "Schließen"));
    EXPECT_EQ(Translate("save", "German:"), P(TStatusTranslate::stOther, "Speichern"));

    // A before-event that clears its flag cancels translation: the result is the word unchanged
    // and the status is never written.
    ml.OnWordTranslateBefore = [](const fw::TObject*, const TLanguage*, std::string&, bool& can) { can = false; };
    TStatusTranslate status = TStatusTranslate::stOther;
    std::string result;
    ml.TranslateWord(nullptr, nullptr, "save", "D", status, L(*first, "Unilang:"), L(*first, "German:"), result);
    EXPECT_EQ(result, "save");
    EXPECT_EQ(status, TStatusTranslate::stOther); // untouched

    // The before-event may swap the word (any input becomes "close") and the after-event may
    // change the result, here appending "!".
    ml.OnWordTranslateBefore = [](const fw::TObject*, const TLanguage*, std::string& w, bool&) { w = "close"; };
    ml.OnWordTranslateAfter = [](const fw::TObject*, const TLanguage*, std::string&, std::string& t,
                                 TStatusTranslate&) { t += "!"; };
    EXPECT_EQ(Translate("anything", "German:"), P(TStatusTranslate::stOther, "Schließen!"));
}

TEST(DictionaryTrace, MissingWordsAreWrittenOnceAndLogErrorsAreSwallowed)
{
    e3test::TempDir dir;
    // The trace log is written beside the program, so its name is pointed into the temp dir and
    // reset at the end for later tests.
    u3::SetExeNameOverride(dir.str() + "/prog");
    TItemSession s;
    // DebugMode makes each miss be appended to MLDebug.log.
    s.DebugMode = true;
    AddLanguages(s, {"Unilang:", "German:"});
    // The process id and a non-ASCII letter make the word unique to this run and show that the log
    // holds it in code-page bytes.
    const std::string unique = "trace-" + std::to_string(::getpid()) + "-ü";
    TStatusTranslate status;
    std::string result;
    // The same miss twice must produce one entry only.
    for (int i = 0; i < 2; ++i)
        s.TranslateWord(nullptr, nullptr, unique, status, L(s, "Unilang:"), L(s, "German:"), result);
    // A number is never looked up, so it adds no entry.
    s.TranslateWord(nullptr, nullptr, " 42", status, L(s, "Unilang:"), L(s, "German:"), result);
    const std::string log = Slurp(dir.str() + "/MLDebug.log");
    const std::string word = Utf8ToCodePage(unique);
    // One entry: a line per language tagged by its prefix and holding the word, then the object
    // fields, with CRLF line ends and a closing blank line.
    EXPECT_EQ(log,
              "Un>" + word + "\r\nGe>" + word +
                  "\r\n-ParentObject:>Unknown\r\n-ClassObject:>Nil\r\n-ObjectName:>Nil\r\n"
                  "-PropertyName:>Unknown\r\n-Items:>Unknown\r\n\r\n");

    // A log that cannot be opened leaves the translation alone.
    std::filesystem::remove(dir.str() + "/MLDebug.log");
    // A directory with the log's name makes opening the log fail.
    std::filesystem::create_directory(dir.str() + "/MLDebug.log");
    EXPECT_NO_THROW(s.TranslateWord(nullptr, nullptr, unique + "2", status, L(s, "Unilang:"), L(s, "German:"), result));
    // The miss still returns the word unchanged.
    EXPECT_EQ(result, unique + "2");
    // Clears the redirection so the program's real location is used again.
    u3::SetExeNameOverride("");
}

// ---- the dictionary file -----------------------------------------------------------------

TEST(DictionaryFile, SaveLoadSaveGivesTheSameBytes)
{
    TItemSession s;
    FillSample(s);
    std::string first;
    s.SaveToStream(first);
    TItemSession loaded;
    // The full reader keeps every column, the remark column included.
    loaded.LoadFromStreamFull(first);
    EXPECT_EQ(Describe(loaded), Describe(s));
    std::string second;
    loaded.SaveToStream(second);
    // Writing what was read gives identical bytes, so nothing is lost or reordered on the way.
    EXPECT_EQ(second, first);

    // The 8-bit reader leaves the remark column out.
    TItemSession plain;
    plain.LoadFromStream(first);
    EXPECT_EQ(plain.GetLanguageCount(), 4);
    EXPECT_EQ(plain.GetItemCount(), 3);
    // Four columns kept, so the remark column is gone while all three items remain linked.
    CheckLinks(plain);
}

TEST(DictionaryFile, LongWordsAndTheirLengthCodes)
{
    // header is the value code and length bytes expected right before the word's code-page bytes.
    struct Case {
        size_t length;
        std::string header; // code and length bytes
    };
    // At 255 the header is two bytes; at 256 and 300 it grows to five, so the longer length field
    // starts past 255.
    const std::vector<Case> cases = {
        {255, std::string("\x06\xff", 2)},
        {256, std::string("\x0c\x00\x01\x00\x00", 5)},
        {300, std::string("\x0c\x2c\x01\x00\x00", 5)},
    };
    for (const auto& c : cases) {
        TItemSession s;
        AddLanguages(s, {"Unilang:"});
        std::string word;
        // Alternating "x" and "é" makes UTF-8 longer than the character count, while in CP1252
        // each character is one byte, so the written length equals c.length.
        for (size_t i = 0; i < c.length; ++i)
            word += i % 2 ? "é" : "x";
        s.AddItem(Row({word}));
        std::string bytes;
        s.SaveToStream(bytes);
        EXPECT_NE(bytes.find(c.header + Utf8ToCodePage(word)), std::string::npos) << c.length;
        TItemSession loaded;
        loaded.LoadFromStream(bytes);
        // Both header forms load back to the same UTF-8 word.
        EXPECT_EQ(loaded.GetItemWord(0, L(loaded, "Unilang:")), word);
    }
}

TEST(DictionaryFile, WideWriterGivesTheSameDictionary)
{
    TItemSession s;
    FillSample(s);
    s.AddItem(Row({"gap", std::string("\xc2\x81", 2), "", "", ""})); // the CP1252 gap 0x81
    std::string narrow, wide;
    s.SaveToStream(narrow);
    s.SaveToStreamWide(wide);
    // The wide stream starts with fixed bytes in which each character of the title takes two
    // bytes.
    EXPECT_EQ(wide.substr(0, 15), Bytes("\x12\x08\x00\x00\x00M\0L\0s\0t\0r\0"));
    TItemSession a, b, c;
    a.LoadFromStreamFull(wide);
    EXPECT_EQ(Describe(a), Describe(s));
    // Given the wide stream, the 8-bit reader must see what it sees in the narrow one, remark
    // column left out in both.
    b.LoadFromStream(wide);
    c.LoadFromStream(narrow);
    EXPECT_EQ(Describe(b), Describe(c));
    std::string again;
    a.SaveToStream(again);
    // Reading wide and writing narrow gives the narrow writer's bytes, so both forms carry the
    // same content, gap character included.
    EXPECT_EQ(again, narrow);
}

TEST(DictionaryFile, ColumnsChosenByNameOrNumber)
{
    TItemSession s;
    AddLanguages(s, {"Unilang:", "Unitext:", "English:", "German:"});
    s.AddItem(Row({"k1", "T1", "E1", "G1"}));
    s.AddItem(Row({"k2", "T2", "", "G2"}));
    std::string bytes;
    s.SaveToStream(bytes);

    TItemSession byName;
    // Only the first three requested names count, so English: is skipped; the kept columns come in
    // file order, not request order.
    byName.LoadLanguagesFromStream(bytes, 3, {"German:", "Unitext:", "Unilang:", "English:"});
    ASSERT_EQ(byName.GetLanguageCount(), 3);
    EXPECT_EQ(byName.GetLanguages()[0]->Name, "Unilang:");
    EXPECT_EQ(byName.GetLanguages()[1]->Name, "Unitext:");
    EXPECT_EQ(byName.GetLanguages()[2]->Name, "German:");
    // Indexes are renumbered over the loaded columns, so German:, fourth in the file, becomes 2.
    EXPECT_EQ(byName.GetLanguages()[2]->Index, 2);
    EXPECT_EQ(byName.GetItemWord(1, L(byName, "German:")), "G2");
    CheckLinks(byName);

    TItemSession wrongCase;
    // Names here match with case, unlike FindLanguage, so "german:" selects nothing.
    wrongCase.LoadLanguagesFromStream(bytes, 1, {"german:"});
    EXPECT_EQ(wrongCase.GetLanguageCount(), 0);

    TItemSession byNumber;
    // Numbers are file positions counted from 0; {3, 2} loads English: then German:, again in file
    // order.
    byNumber.LoadLanguageNumbersFromStream(bytes, 2, {3, 2});
    ASSERT_EQ(byNumber.GetLanguageCount(), 2);
    EXPECT_EQ(byNumber.GetLanguages()[0]->Name, "English:");
    EXPECT_EQ(byNumber.GetLanguages()[1]->Name, "German:");
    EXPECT_EQ(byNumber.GetItemWord(0, L(byNumber, "English:")), "E1");
}

TEST(DictionaryFile, OtherValueCodesAreAccepted)
{
    // Hand-made stream: UTF-8 (20) and wide (18) strings, 2- and 4-byte integers,
    // a Boolean written as an odd code, a word no item claims, and a word two
    // items claim (the later one wins).
    std::string d;
    // Appends a short string value: code byte, one length byte, then the bytes, so names must stay
    // under 256 bytes.
    auto str = [&d](const std::string& s) {
        d += '\x06';
        d += static_cast<char>(s.size());
        d += s;
    };
    d += Bytes("\x06\x08MLstream\x01");
    for (const char* name : {"Unilang:", "German:"}) {
        d += '\x14';
        // The UTF-8 name: a four-byte length with the count in its first byte, then the name.
        d += std::string("\x00\x00\x00", 3).insert(0, 1, static_cast<char>(std::strlen(name)));
        d += name;
        str(name);
        str("P");
        d += std::string("\x04\x00\x00\x00\x00", 5); // index as 4 bytes
        d += '\x02';                                 // not code 9: reads as False
        d += '\x08';
        d += std::string("\x03\x8c\x00", 3);
        d += '\x08';
    }
    d += '\x00';
    d += Bytes("\x01"
               "\x01\x02\x00\x02\x00\x00"
               "\x01\x02\x01\x02\x01\x00"
               "\x01\x02\x01\x02\x01\x00"
               "\x00");
    d += Bytes("\x01\x06\x01"
               "a"
               "\x12\x02\x00\x00\x00"
               "b\0\xfc\0"
               "\x06\x01"
               "c"
               "\x00");
    d += Bytes("\x01\x06\x02"
               "Aa"
               "\x06\x02"
               "Bb"
               "\x00");
    TItemSession s;
    s.LoadFromStream(d);
    ASSERT_EQ(s.GetLanguageCount(), 2);
    EXPECT_EQ(s.GetLanguages()[1]->Name, "German:");
    // The odd Boolean code read as False leaves the first column hidden.
    EXPECT_FALSE(s.GetLanguages()[0]->Visible);
    EXPECT_EQ(s.GetLanguages()[0]->ReservedInt, 140);
    const TLanguage* key = L(s, "Unilang:");
    const TLanguage* german = L(s, "German:");
    // The wide-string key decodes to "bü" and sorts after "a".
    EXPECT_EQ(s.GetWord(1, key), "bü");
    TStatusTranslate status;
    std::string result;
    s.TranslateWord(nullptr, nullptr, "a", status, key, german, result);
    EXPECT_EQ(result, "Aa");
    s.TranslateWord(nullptr, nullptr, "bü", status, key, german, result);
    EXPECT_EQ(result, "Bb"); // the later claim of "Bb" wins
    // With the German word claimed by the other item, item 1 keeps no German index.
    EXPECT_EQ(s.GetItem(1)->GetWordIndex(german), -1);
    s.TranslateWord(nullptr, nullptr, "c", status, key, german, result);
    EXPECT_EQ(status, TStatusTranslate::stNo); // claimed by no item
}

TEST(DictionaryFile, FilesThatAreNotDictionaries)
{
    e3test::TempDir dir;
    // An empty file, a wrong title, a title without its value code, and a valid header with
    // nothing after.
    const std::vector<std::string> contents = {"", Bytes("\x06\x08MLstreaX"), "MLstream",
                                               Bytes("\x06\x08MLstream\x01\x00\x01\x00")};
    for (size_t i = 0; i < contents.size(); ++i) {
        // dir.write creates the file and returns its full path.
        const std::string path = dir.write("bad" + std::to_string(i) + ".lgf", contents[i]);
        TItemSession s;
        if (i == 3) { // no columns and no items: an empty dictionary
            EXPECT_TRUE(s.LoadFromFile(path));
            continue;
        }
        try {
            s.LoadFromFile(path);
            FAIL() << i;
        } catch (const ELangException& e) {
            // Every rejected file gives the same message, naming the path.
            EXPECT_EQ(std::string(e.what()), "File " + path + NotDictionary);
        }
    }
    TItemSession s;
    // A missing file is reported by false, not by an exception.
    EXPECT_FALSE(s.LoadFromFile(dir.str() + "/missing.lgf"));
}

TEST(DictionaryFile, CorruptFilesGiveTheOneMessage)
{
    TItemSession sample;
    FillSample(sample);
    std::string good;
    sample.SaveToStream(good);
    e3test::TempDir dir;
    const std::string path = dir.str() + "/d.lgf";
    const std::string message = "File " + path + NotDictionary;
    // Writes the bytes and loads them with the full or the 8-bit reader; a load must either
    // succeed with consistent links or throw the single message and leave the session without
    // items. Any other exception fails the test.
    auto load = [&](const std::string& bytes, bool full) {
        WriteFile(path, bytes);
        TItemSession s;
        try {
            full ? s.LoadFromFileFull(path) : s.LoadFromFile(path);
            CheckLinks(s);
        } catch (const ELangException& e) {
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(s.GetItemCount(), 0);
        }
    };
    // Every prefix of a valid file, alternating the two readers by length parity.
    for (size_t cut = 0; cut < good.size(); ++cut)
        load(good.substr(0, cut), cut % 2 == 0);
    // A fixed seed keeps failures repeatable; each round overwrites one to four bytes.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        for (int flips = 1 + round % 4; flips > 0; --flips)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        load(bytes, round % 2 == 0);
    }
    // Lengths and positions that point far away.
    std::string huge = good;
    // Replaces the two-byte header of "Save" with a five-byte long-length header whose length
    // points far past the end of the data.
    huge.replace(huge.find(Bytes("\x06\x04Save")), 2, std::string("\x0c\xff\xff\xff\x7f", 5));
    load(huge, false);
    std::string negative = good;
    // The same with a different long length, which the reader must also reject.
    negative.replace(negative.find(Bytes("\x06\x04Save")), 2, std::string("\x0c\xfe\xff\xff\xff", 5));
    load(negative, false);
}

TEST(DictionaryFile, SavingKeepsTheFirstSaveAsBackup)
{
    e3test::TempDir dir;
    // messages.shown collects the user messages raised during the test.
    e3test::RecordingUserMessages messages;
    const std::string path = dir.str() + "/program.lgf";
    TItemSession s;
    FillSample(s);
    ASSERT_TRUE(s.SaveToFile(path));
    // A successful save clears Modified.
    EXPECT_FALSE(s.Modified);
    const std::string firstSave = Slurp(path);
    s.AddItem(Row({"new", "", "", "", ""}));
    ASSERT_TRUE(s.SaveToFile(path));
    // The second save keeps the first file's bytes under the same name with "~" before the
    // extension.
    EXPECT_EQ(Slurp(dir.str() + "/program.~lgf"), firstSave);
    std::string expected;
    s.SaveToStream(expected);
    EXPECT_EQ(Slurp(path), expected);
    TItemSession loaded;
    EXPECT_TRUE(loaded.LoadFromFile(path));
    // A freshly loaded session is not modified.
    EXPECT_FALSE(loaded.Modified);
    // Successful saves raise no message.
    EXPECT_TRUE(messages.shown.empty());

    // A folder that cannot take the new file: the old file stays as it was.
    if (::geteuid() != 0) {
        ::chmod(dir.str().c_str(), 0500);
        // Read-only folder, checked only when not running as root since root ignores the mode: the
        // save returns false, one "Cannot create file" message is shown, and the file keeps the
        // second save's bytes.
        EXPECT_FALSE(s.SaveToFile(path));
        ::chmod(dir.str().c_str(), 0700);
        EXPECT_EQ(Slurp(path), expected);
        ASSERT_EQ(messages.shown.size(), 1u);
        // rfind at position 0 checks that the message starts with that text.
        EXPECT_EQ(messages.shown[0].rfind("Cannot create file \"" + path + "\".", 0), 0u);
    }
}

// ---- an independent implementation of the stream format -----------------------------------------

namespace {

// Runs a program and gives its standard output; -1 exit code when it could not run.
int RunProgram(const std::vector<std::string>& args, std::string* output)
{
    e3test::TempDir dir;
    const std::string outPath = dir.str() + "/out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to a file in a temp dir, read back after it exits.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // argv points into args, which lives until the spawn returns; the list ends with nullptr as
    // exec requires.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0].
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = Slurp(outPath);
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks for an executable fpc in two common folders only.
bool HaveFpc()
{
    for (const char* dir : {"/usr/bin", "/usr/local/bin"})
        if (::access((std::string(dir) + "/fpc").c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string Hex(const std::string& bytes)
{
    // Uppercase hex, two digits per byte, high nibble first, so "A" gives "41".
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What the oracle's reader prints for a dictionary.
std::string OracleDump(const TItemSession& s)
{
    std::string out = "T|MLstream\n";
    const TLanguageList& langs = s.GetLanguages();
    for (int c = 0; c < langs.Count(); ++c) {
        const TLanguage& l = *langs[c];
        // Names print as hex of their code-page bytes, matching what the reader finds in the file.
        out += "L|" + Hex(Utf8ToCodePage(l.Name)) + "|" + Hex(Utf8ToCodePage(l.Caption)) + "|" +
            Hex(Utf8ToCodePage(l.Prefix)) + "|" + std::to_string(l.Index) + "|" + (l.Visible ? "1" : "0") + "|" +
            (l.IsRemark ? "1" : "0") + "|" + std::to_string(l.ReservedInt) + "|" + (l.ReservedFlag ? "1" : "0") + "\n";
    }
    for (int i = 0; i < s.GetItemCount(); ++i) {
        out += "I";
        // Indexes holds the item's word position for each column, -1 where it has none.
        for (int p : s.GetItem(i)->Indexes)
            out += "|" + std::to_string(p);
        out += "\n";
    }
    // Words print per column in sorted order, tagged with the column number.
    for (int c = 0; c < langs.Count(); ++c)
        for (int i = 0; i < s.GetWordCount(langs[c]); ++i)
            out += "W|" + std::to_string(c) + "|" + Hex(s.GetWordList(langs[c]).GetWord(i)) + "\n";
    // Remark columns print no picture and the others a TImage one, so the dump has one P line per
    // column.
    for (int c = 0; c < langs.Count(); ++c)
        out += langs[c]->IsRemark ? "P|N\n" : "P|Y|TImage\n";
    return out;
}

} // namespace

TEST(DictionaryFile, AgreesWithAnIndependentImplementation)
{
    if (!HaveFpc())
        GTEST_SKIP() << "fpc (Free Pascal) is not installed; the independent reader and writer cannot be built";
    // The oracle is compiled from Pascal source in the test data into the build dir, units
    // alongside; a failed compile prints fpc's output.
    const std::string build = std::string(E3_BUILD_DIR) + "/mlstream_oracle";
    std::filesystem::create_directories(build);
    const std::string oracle = build + "/mlstream_oracle";
    std::string log;
    ASSERT_EQ(
        RunProgram({"fpc", "-FU" + build, "-o" + oracle, std::string(E3_TEST_DATA_DIR) + "/mlstream_oracle.pas"}, &log),
        0)
        << log;

    e3test::TempDir dir;
    // Its files load in our readers and come back byte for byte from our writers.
    const std::string theirs = dir.str() + "/theirs.lgf";
    const std::string theirsWide = dir.str() + "/theirs-wide.lgf";
    // The oracle writes its own sample dictionary, once narrow and once wide.
    ASSERT_EQ(RunProgram({oracle, "write", theirs}, nullptr), 0);
    ASSERT_EQ(RunProgram({oracle, "writewide", theirsWide}, nullptr), 0);
    TItemSession full;
    ASSERT_TRUE(full.LoadFromFileFull(theirs));
    // Spot checks of its sample: a non-ASCII word, a 300-character word that needs the long
    // length, an empty German word and a remark.
    EXPECT_EQ(full.GetItemWord(2, L(full, "German:")), "Grün");
    std::string longWord;
    for (int i = 0; i < 300; ++i)
        longWord += "é";
    EXPECT_EQ(full.GetItemWord(3, L(full, "Unilang:")), longWord);
    EXPECT_EQ(full.GetItemWord(1, L(full, "German:")), "");
    EXPECT_EQ(full.GetItemWord(1, L(full, "Notes:")), "a remark");
    std::string ours, oursWide;
    full.SaveToStream(ours);
    full.SaveToStreamWide(oursWide);
    // Our writers must reproduce its files byte for byte.
    EXPECT_EQ(ours, Slurp(theirs));
    EXPECT_EQ(oursWide, Slurp(theirsWide));
    TItemSession fromWide;
    ASSERT_TRUE(fromWide.LoadFromFileFull(theirsWide));
    EXPECT_EQ(Describe(fromWide), Describe(full));

    TItemSession client;
    // The name-selecting reader works on its file: German: and Unilang: come in file order.
    ASSERT_TRUE(client.LoadLanguagesFromFile(theirs, 2, {"German:", "Unilang:"}));
    TStatusTranslate status;
    std::string result;
    client.TranslateWord(nullptr, nullptr, "alpha", status, L(client, "Unilang:"), L(client, "German:"), result);
    // The translation ends in U+0081, the CP1252 gap character, carried through intact.
    EXPECT_EQ(result, "Alpha\xc2\x81");

    // Our files parse in its reader.
    TItemSession mine;
    FillSample(mine);
    // A 300-byte key forces the long length code in our file.
    mine.AddItem(Row({std::string(300, 'L'), "", "", "", ""}));
    // A flag picture set here is a component stream its reader takes apart.
    TPicture flag;
    QImage flagImage(5, 3, QImage::Format_ARGB32);
    flagImage.fill(qRgba(10, 20, 30, 128));
    flag.SetImage(flagImage);
    SetImage(*mine.GetLanguages().FindLanguage("German:"), flag);
    const std::string ourFile = dir.str() + "/ours.lgf";
    ASSERT_TRUE(mine.SaveToFile(ourFile));
    std::string dump;
    ASSERT_EQ(RunProgram({oracle, "read", ourFile}, &dump), 0);
    // The oracle's dump of our file must equal OracleDump of the session in memory.
    EXPECT_EQ(dump, OracleDump(mine));
}
