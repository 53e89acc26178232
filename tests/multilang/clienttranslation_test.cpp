/*
 * Tests the client translation layer: how MarkUntranslated marks texts, what TranslateSrc and
 * TranslateKey return before InitMultiLanguage, after it and after DoneMultiLanguage, how the
 * local dictionary loads, and the "ML" trace file. Dictionaries are written with e3::TItemSession,
 * one language column per caption. The fixture works on global state: SetUp restarts the language
 * table, ends any translation left over, and sets the program name inside a temporary folder so
 * the local dictionary ("client.lgf") is looked up there. TearDown ends translation, clears that
 * name and restarts the table. Tests set the globals CurrentLanguage and program arguments
 * directly, so the order of the Init, Load and Done calls matters.
 */
#include "multilang/ClientTranslation.h"

#include "u3/LanguageTable.h"
#include "support/TempDir.h"
#include "u3/Files.h"
#include "u3/StrLib.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace multilang;

namespace {

// The key used in most tests; its marked fallback is the default with each blank turned into an
// underscore.
const std::string LostKey = "Client.ServerNotFound";
const std::string LostDefault = "Connection to server lost. Please close and retry.";

// Writes a dictionary with our own writer: one column per caption, one row per item.
std::string WriteDictionary(const std::string& path, const std::vector<std::string>& captions,
                            const std::vector<std::vector<std::string>>& rows)
{
    e3::TItemSession dictionary;
    for (const auto& caption : captions) {
        // Each caption becomes a language with that caption as its name and caption and "-" plus
        // the caption as its prefix; each row's words fill the columns in caption order.
        auto lang = std::make_unique<e3::TLanguage>();
        lang->Name = caption;
        lang->Caption = caption;
        lang->Prefix = "-" + caption;
        dictionary.AddLanguage(lang);
    }
    for (const auto& words : rows) {
        e3::TLanguageWord row;
        row.Words = words;
        dictionary.AddItem(row);
    }
    EXPECT_TRUE(dictionary.SaveToFile(path));
    return path;
}

class ClientTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartLanguageTable();
        DoneMultiLanguage();
        u3::SetExeNameOverride((dir.path() / "client").string());
    }
    void TearDown() override
    {
        DoneMultiLanguage();
        u3::SetExeNameOverride("");
        // The table exists from the program's start; later tests of this
        // program rely on that.
        StartLanguageTable();
    }
    std::string WriteLocalDictionary()
    {
        // The columns are key, text, English and German. TranslateSrc("OnlyText") finds
        // "SRC.OnlyText", so keys are looked up with "SRC." in front; the "-" row is shown as it
        // stands.
        return WriteDictionary(LocalDictionaryFileName(), {"Unilang:", "Unitext:", "English:", "German:"},
                               {{"SRC." + LostKey, "Connection lost (text)", "Server gone.", "Server weg."},
                                {"SRC.OnlyText", "Plain text", "", ""},
                                {"SRC.Dash", "", "-", "-"}});
    }

    e3test::TempDir dir;
};

} // namespace

TEST(MarkUntranslated, OneWordGetsAMarkSeveralWordsGetUnderscores)
{
    // A single word gains a leading underscore unless it already starts with one; with several
    // words each blank becomes an underscore and no mark is added. A leading blank becomes the
    // underscore, and "-" is marked while "" is not.
    const std::pair<std::string, std::string> cases[] = {{"Connect", "_Connect"},
                                                         {"Server address", "Server_address"},
                                                         {"_x", "_x"},
                                                         {"", ""},
                                                         {"-", "_-"},
                                                         {" lead", "_lead"},
                                                         {"a  b", "a__b"},
                                                         {"_a b", "_a_b"}};
    for (const auto& [text, marked] : cases)
        EXPECT_EQ(MarkUntranslated(text), marked) << text;
}

TEST_F(ClientTranslation, TextsAreDefaultsUntilSetUpAndMarkedWithoutDictionary)
{
    // Before InitMultiLanguage there is no translation object and every default comes back
    // unchanged.
    EXPECT_EQ(MultiLanguage(), nullptr);
    EXPECT_EQ(TranslateSrc(LostKey, LostDefault), LostDefault);
    EXPECT_EQ(TranslateKey("Form.Button.Caption", "Ok"), "Ok");

    InitMultiLanguage();
    ASSERT_NE(MultiLanguage(), nullptr);
    // The load fails, but the object stays, so texts are marked from then on.
    EXPECT_THROW(LoadDictionary(LocalDictionaryFileName()), e3::ELangException); // no file there
    EXPECT_EQ(TranslateSrc(LostKey, LostDefault), "Connection_to_server_lost._Please_close_and_retry.");
    const std::pair<std::string, std::string> cases[] = {{"Ok", "_Ok"}, {"_Ok", "_Ok"}, {"-", "-"}, {"", ""}};
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(TranslateKey("F.C.Caption", text), shown) << text;

    // DoneMultiLanguage puts CurrentLanguage back to English and MainLanguage to the key language,
    // whatever they held, and LoadDictionary then returns nullptr.
    CurrentLanguage = 3;
    DoneMultiLanguage();
    EXPECT_EQ(MultiLanguage(), nullptr);
    EXPECT_EQ(CurrentLanguage, EnglishNumber);
    EXPECT_EQ(MainLanguage, UnilangNumber);
    EXPECT_EQ(TranslateSrc(LostKey, LostDefault), LostDefault);
    EXPECT_EQ(LoadDictionary(LocalDictionaryFileName()), nullptr);
}

TEST_F(ClientTranslation, LocalDictionaryTranslatesAndMarksItsFallbacks)
{
    WriteLocalDictionary();
    EXPECT_EQ(SetUpLocalTranslation(), "Server gone.");
    // The text column's word is a fallback, shown marked; so is the default.
    EXPECT_EQ(TranslateSrc("OnlyText", "Default"), "Plain_text");
    EXPECT_EQ(TranslateSrc("Missing", "Default"), "_Default");
    EXPECT_EQ(TranslateSrc("Dash", "x"), "-");

    DoneMultiLanguage();
    CurrentLanguage = 3;
    // With German current, the loaded dictionary holds three columns: key, text and the current
    // language.
    EXPECT_EQ(SetUpLocalTranslation(), "Server weg.");
    EXPECT_EQ(e3::LangSession().Find(LocalDictionaryFileName())->GetLanguageCount(), 3);
}

TEST_F(ClientTranslation, KeyLanguageAsCurrentReadsOnlyKeyAndTextColumns)
{
    WriteLocalDictionary();
    CurrentLanguage = MainLanguage;
    InitMultiLanguage();
    LoadDictionary(LocalDictionaryFileName());
    const e3::TItemSession* dictionary = e3::LangSession().Find(LocalDictionaryFileName());
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->GetLanguageCount(), 2);
    EXPECT_EQ(dictionary->GetLanguages()[0]->Name, "Unilang:");
    EXPECT_EQ(dictionary->GetLanguages()[1]->Name, "Unitext:");
    // In the key language every key is its own text.
    EXPECT_EQ(TranslateSrc(LostKey, LostDefault), "SRC." + LostKey);
}

TEST_F(ClientTranslation, FailedLoadsLeaveTextsMarkedUntilTheNextChange)
{
    WriteLocalDictionary();
    // Loading throws when the file has no column for the current language, and texts stay marked.
    CurrentLanguage = 4; // a language the file has no column for
    InitMultiLanguage();
    try {
        LoadDictionary(LocalDictionaryFileName());
        FAIL() << "loading without the current column raised nothing";
    } catch (const e3::ELangException& e) {
        EXPECT_EQ(std::string(e.what()), "Language \"" + LanguageNames[4] + "\" is not registered.");
    }
    EXPECT_EQ(TranslateSrc(LostKey, LostDefault), "Connection_to_server_lost._Please_close_and_retry.");
    DoneMultiLanguage();

    CurrentLanguage = 4;
    // SetUpLocalTranslation does not throw on a failed load; it returns the marked fallback of the
    // lost-connection text.
    EXPECT_EQ(SetUpLocalTranslation(), "Connection_to_server_lost._Please_close_and_retry.");
    DoneMultiLanguage();

    // Not a dictionary at all: swallowed, the object stays, texts are marked.
    dir.write("client.lgf", "garbage");
    EXPECT_EQ(SetUpLocalTranslation(), "Connection_to_server_lost._Please_close_and_retry.");
    EXPECT_NE(MultiLanguage(), nullptr);
    DoneMultiLanguage();

    // A change back reads the file anew.
    WriteLocalDictionary();
    EXPECT_EQ(SetUpLocalTranslation(), "Server gone.");
}

// The single parameter "ML" (exactly so) makes an empty "lng.log" in the
// current folder, or empties one that is there; any other command line leaves
// the folder alone.
TEST_F(ClientTranslation, SingleParameterMLMakesOrEmptiesTheTraceFile)
{
    // The working directory is changed for the whole process; Restore's destructor puts it back
    // and clears the arguments even when an ASSERT ends the test early.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    struct Restore {
        std::filesystem::path folder;
        ~Restore()
        {
            u3::SetProgramArguments({});
            std::filesystem::current_path(folder);
        }
    } restore {previous};
    const std::filesystem::path trace = dir.path() / "lng.log";

    // Lower case "ml", "ML" together with another parameter, and no parameters at all must leave
    // no trace file.
    for (const std::vector<std::string>& others :
         {std::vector<std::string> {"ml"}, std::vector<std::string> {"ML", "-MLDEBUG"}, std::vector<std::string> {}}) {
        u3::SetProgramArguments(others);
        InitMultiLanguage();
        EXPECT_FALSE(std::filesystem::exists(trace)) << others.size() << " parameters";
        DoneMultiLanguage();
    }

    {
        // The old content is there to show that a start with "ML" empties the file.
        std::ofstream old(trace);
        old << "left over";
    }
    u3::SetProgramArguments({"ML"});
    InitMultiLanguage();
    ASSERT_NE(MultiLanguage(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(trace));
    EXPECT_EQ(std::filesystem::file_size(trace), 0u);
    DoneMultiLanguage();

    // The arguments are still {"ML"}, so a start without the file creates it again.
    std::filesystem::remove(trace);
    InitMultiLanguage();
    EXPECT_TRUE(std::filesystem::exists(trace));
    DoneMultiLanguage();
}
