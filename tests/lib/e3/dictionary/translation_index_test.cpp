// Translation keeps its own flat index of each column; these tests hold it
// against a translation worked out through the items themselves while the
// dictionary is edited in every way that moves words, owners or columns.
#include "e3/dictionary/DictCodePage.h"
#include "e3/dictionary/ItemSession.h"

#include <gtest/gtest.h>

#include <random>

using namespace e3;

namespace {

// The new column takes the given name as both Name and Caption, and its first two characters as
// Prefix. A negative `at` appends the column; any other value inserts it at that position.
void AddColumn(TItemSession& s, const std::string& name, int at = -1)
{
    auto lang = std::make_unique<TLanguage>();
    lang->Name = lang->Caption = name;
    lang->Prefix = name.substr(0, 2);
    if (at < 0)
        s.AddLanguage(lang);
    else
        s.InsertLanguage(at, lang);
}

// The first position of the word in the source list, its owner, and the
// owner's word in the target column.
void ThroughItems(const TItemSession& s, const std::string& word, const TLanguage* from, const TLanguage* to,
                  TStatusTranslate& status, std::string& result)
{
    // The defaults come first, so a word that is missing or has no owner comes back unchanged with
    // stNo.
    status = TStatusTranslate::stNo;
    result = word;
    const TOneLangList& list = s.GetWordList(from);
    // IndexOf gives the first position, so when a column holds repeats, the owner of the earliest
    // entry decides. The word goes through Utf8ToCodePage first, which is why "Straße" needs the
    // code page.
    const int position = list.IndexOf(Utf8ToCodePage(word));
    const TLanguageItem* item = position < 0 ? nullptr : list.GetObject(position);
    if (!item)
        return;
    const std::string target = item->GetWord(to);
    // An empty target cell counts as untranslated: status stays stNo and the result stays the
    // source word.
    if (!target.empty()) {
        status = TStatusTranslate::stOk;
        result = target;
    }
}

// Every pair of distinct columns, every word of the vocabulary.
void ExpectSameAsThroughItems(TItemSession& s, const std::vector<std::string>& vocabulary, const std::string& when)
{
    // Checks ordered pairs only, skipping a column against itself. With four columns that is 12
    // pairs, each over all eight words. ASSERT stops at the first mismatch, and the message
    // carries the step label.
    const TLanguageList& langs = s.GetLanguages();
    for (int a = 0; a < langs.Count(); ++a)
        for (int b = 0; b < langs.Count(); ++b) {
            if (a == b)
                continue;
            for (const std::string& word : vocabulary) {
                TStatusTranslate expectedStatus, status;
                std::string expected, result;
                ThroughItems(s, word, langs[a], langs[b], expectedStatus, expected);
                s.TranslateWord(nullptr, nullptr, word, status, langs[a], langs[b], result);
                ASSERT_EQ(status, expectedStatus) << when << ": " << word << " " << a << "->" << b;
                ASSERT_EQ(result, expected) << when << ": " << word << " " << a << "->" << b;
            }
        }
}

} // namespace

TEST(TranslationIndex, FollowsEveryKindOfEdit)
{
    // The fixed seed replays the same sequence of edits on every run, so a failing step can be
    // reproduced.
    std::mt19937 random(11);
    // Few words, so that columns hold repeats; one needs the code page.
    const std::vector<std::string> vocabulary = {"alpha", "beta", "gamma", "delta", "Straße", "eps", "zeta", "x"};
    auto pick = [&] { return vocabulary[random() % vocabulary.size()]; };

    TItemSession s;
    for (const char* name : {"Unilang:", "German:", "French:", "STATISTICS"})
        AddColumn(s, name);
    // The statistics column is looked up again on each call because columns move. Each cell is
    // filled with probability two in three: the statistics cell gets "0", "1" or "2", and any
    // other cell gets a vocabulary word.
    auto randomRow = [&] {
        TLanguageWord row;
        row.Init(s.GetLanguages().Count());
        const int statistics = s.GetLanguages().IndexOf("STATISTICS");
        for (int c = 0; c < row.Count(); ++c)
            if (random() % 3 != 0)
                row.Words[static_cast<size_t>(c)] = c == statistics ? std::to_string(random() % 3) : pick();
        return row;
    };
    // Returns -1 up to count - 1. With 3 items, random() % 4 gives 0..3, which becomes -1..2. So
    // delete, replace and IncStatistics also receive -1, and with no items only -1 is possible.
    auto randomItem = [&] { return static_cast<int>(random() % static_cast<unsigned>(s.GetItemCount() + 1)) - 1; };
    // Columns are dropped only while more than two remain, so the count never falls below two and
    // the modulo never divides by zero.
    auto randomColumn = [&] { return s.GetLanguages()[static_cast<int>(random() % s.GetLanguages().Count())]; };

    for (int step = 0; step < 600; ++step) {
        // Of the 20 outcomes, seven add and three count uses. When dropping is blocked, ops 15 and
        // 16 fall through to inserting. Op 17 with five columns does nothing.
        const unsigned op = random() % 20;
        std::string what;
        if (op < 7) {
            what = "add";
            s.AddItem(randomRow());
        } else if (op < 9) {
            what = "delete";
            s.DeleteItem(randomItem());
        } else if (op < 10) {
            what = "delete by word";
            s.DeleteItemsByWord(pick(), randomColumn());
        } else if (op < 12) {
            what = "replace";
            // Even with items present, randomItem can still hand ReplaceItem -1.
            if (s.GetItemCount() > 0)
                s.ReplaceItem(randomItem(), randomRow());
        } else if (op < 15) {
            what = "statistics";
            if (s.GetLanguages().Exists("STATISTICS"))
                s.IncStatistics(randomItem());
        } else if (op < 17 && s.GetLanguages().Count() > 2) {
            what = "drop column";
            s.DeleteLanguage(randomColumn());
        } else if (op < 18 && s.GetLanguages().Count() < 5) {
            what = "insert column";
            // A dropped STATISTICS column comes back under its own name. Otherwise the new column
            // gets the unique name "Extra" plus the step number, and it goes in at any position
            // from 0 to count.
            AddColumn(s, s.GetLanguages().Exists("STATISTICS") ? "Extra" + std::to_string(step) : "STATISTICS",
                      static_cast<int>(random() % static_cast<unsigned>(s.GetLanguages().Count() + 1)));
        } else if (op == 19 && step % 150 == 19) {
            what = "clear";
            s.ClearItems();
        } else {
            what = "nothing";
        }
        // The check runs after every step, including steps that change nothing.
        ExpectSameAsThroughItems(s, vocabulary, "step " + std::to_string(step) + " " + what);
    }

    // A saved and reloaded copy translates the same way.
    std::string bytes;
    // The session is saved to a string and loaded into a fresh session. The copy must agree with
    // its own items and with the original on the first two columns.
    s.SaveToStream(bytes);
    TItemSession copy;
    copy.LoadFromStream(bytes);
    ExpectSameAsThroughItems(copy, vocabulary, "reloaded");
    TStatusTranslate status;
    std::string result;
    for (const std::string& word : vocabulary) {
        TStatusTranslate other;
        std::string otherResult;
        s.TranslateWord(nullptr, nullptr, word, status, s.GetLanguages()[0], s.GetLanguages()[1], result);
        copy.TranslateWord(nullptr, nullptr, word, other, copy.GetLanguages()[0], copy.GetLanguages()[1], otherResult);
        EXPECT_EQ(other, status) << word;
        EXPECT_EQ(otherResult, result) << word;
    }
}

// Translating while counting uses, as the component does with statistics on:
// each count changes its column between lookups, and the answers stay right.
TEST(TranslationIndex, StaysRightWhileUsesAreCounted)
{
    TItemSession s;
    for (const char* name : {"Unilang:", "German:", "STATISTICS"})
        AddColumn(s, name);
    const TLanguageList& langs = s.GetLanguages();
    // Each row gives one word per column, and the statistics cell starts empty.
    for (int i = 0; i < 50; ++i) {
        TLanguageWord row;
        row.Words = {"key" + std::to_string(i), "Wort" + std::to_string(i), ""};
        s.AddItem(row);
    }
    TStatusTranslate status;
    std::string result;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 50; ++i) {
            const std::string key = "key" + std::to_string(i);
            s.TranslateWord(nullptr, nullptr, key, status, langs[0], langs[1], result);
            ASSERT_EQ(status, TStatusTranslate::stOk);
            ASSERT_EQ(result, "Wort" + std::to_string(i));
            // The count is raised between two lookups. The statistics answer right after it must
            // already show the new value: round 0 reads "1", round 2 reads "3".
            s.IncStatistics(s.FindItem(key, langs[0]));
            s.TranslateWord(nullptr, nullptr, key, status, langs[0], langs[2], result);
            ASSERT_EQ(status, TStatusTranslate::stOk);
            ASSERT_EQ(result, std::to_string(round + 1)) << key;
        }
}

// An item's own entry decides the word it translates to, even when set by hand.
TEST(TranslationIndex, FollowsAWordIndexSetByHand)
{
    TItemSession s;
    for (const char* name : {"Unilang:", "German:"})
        AddColumn(s, name);
    const TLanguageList& langs = s.GetLanguages();
    TLanguageWord row;
    row.Words = {"open", "Oeffnen"};
    TLanguageItem* open = s.AddItem(row);
    row.Words = {"save", "Speichern"};
    s.AddItem(row);
    TStatusTranslate status;
    std::string result;
    s.TranslateWord(nullptr, nullptr, "open", status, langs[0], langs[1], result);
    EXPECT_EQ(result, "Oeffnen");
    // Points the entry of "open" at the position of "Speichern" in the German column. Translation
    // must follow the item's own entry, not the word that was added with it.
    open->SetWordIndex(langs[1], s.IndexOfWord("Speichern", langs[1]));
    s.TranslateWord(nullptr, nullptr, "open", status, langs[0], langs[1], result);
    EXPECT_EQ(status, TStatusTranslate::stOk);
    EXPECT_EQ(result, "Speichern");
    // -1 leaves the item with no German word, so translation falls back to stNo and the source
    // word.
    open->SetWordIndex(langs[1], -1);
    s.TranslateWord(nullptr, nullptr, "open", status, langs[0], langs[1], result);
    EXPECT_EQ(status, TStatusTranslate::stNo);
    EXPECT_EQ(result, "open");
}

// A word its item left by hand no longer names that item, so freeing the item
// later leaves no word pointing at it.
TEST(TranslationIndex, AWordLeftByItsItemForgetsIt)
{
    TItemSession s;
    for (const char* name : {"Unilang:", "German:"})
        AddColumn(s, name);
    const TLanguageList& langs = s.GetLanguages();
    TLanguageWord row;
    row.Words = {"open", "Oeffnen"};
    TLanguageItem* open = s.AddItem(row);
    row.Words = {"save", "Speichern"};
    s.AddItem(row);
    // The position is taken while "Oeffnen" still belongs to "open", so it can be checked after
    // the item lets it go.
    const int word = s.IndexOfWord("Oeffnen", langs[1]);
    open->SetWordIndex(langs[1], -1);
    EXPECT_EQ(s.GetItemByWordIndex(word, langs[1]), nullptr);
    // Item 0 is "open", the first one added. Its German word must not lead back to the freed item
    // through the index, FindItem or translation.
    s.DeleteItem(0);
    EXPECT_EQ(s.GetItemByWordIndex(s.IndexOfWord("Oeffnen", langs[1]), langs[1]), nullptr);
    EXPECT_EQ(s.FindItem("Oeffnen", langs[1]), nullptr);
    TStatusTranslate status;
    std::string result;
    s.TranslateWord(nullptr, nullptr, "Oeffnen", status, langs[1], langs[0], result);
    EXPECT_EQ(status, TStatusTranslate::stNo);
}
