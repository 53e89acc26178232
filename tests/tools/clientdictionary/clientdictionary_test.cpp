// The build tool that makes the client's local dictionary from its UTF-8 text
// source: what the client reads back from the file must be the texts of the
// source, letter for letter, stored as bytes of the dictionary code page.
#include "e3/dictionary/ItemSession.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace e3;

namespace {

const std::string kTool = std::string(E3_BUILD_DIR) + "/tools/clientdictionary/clientdictionary";

} // namespace

TEST(ClientDictionaryTool, TextsBeyondAsciiKeepEveryLetter)
{
    e3test::TempDir dir;
    struct Text {
        std::string key, unitext, english, german, windows1252; // the German text's bytes in the file
    };
    const Text texts[] = {
        {"SRC.Close", "Close", "Close", "Schließen",
         "Schlie\xdf"
         "en"},
        {"SRC.Size", "Size", "Size", "Größe",
         "Gr\xf6\xdf"
         "e"},
        {"SRC.Price", "Price in €", "Price in €", "Preis in €", "Preis in \x80"},
        {"SRC.Gap", "Gap", "Gap", "a\xc2\x81z", "a\x81z"}, // a byte glibc's CP1252 leaves out
    };
    std::string source = "Unilang:\tUnitext:\tEnglish:\tGerman:\n";
    for (const Text& t : texts)
        source += t.key + "\t" + t.unitext + "\t" + t.english + "\t" + t.german + "\n";
    const std::string tsv = dir.write("texts.tsv", source);
    const std::string lgf = dir.str() + "/client.lgf";
    ASSERT_EQ(e3test::RunProgram({kTool, tsv, lgf}).first, 0);

    const std::string bytes = e3test::ReadWholeFile(lgf);
    TItemSession dictionary;
    ASSERT_TRUE(dictionary.LoadLanguagesFromFile(lgf, 3, {"German:", "Unitext:", "Unilang:"}));
    const TLanguage* key = dictionary.GetLanguages().FindLanguage("Unilang:");
    const TLanguage* german = dictionary.GetLanguages().FindLanguage("German:");
    const TLanguage* unitext = dictionary.GetLanguages().FindLanguage("Unitext:");
    for (const Text& t : texts) {
        const std::string stored = std::string(1, '\x06') + static_cast<char>(t.windows1252.size()) + t.windows1252;
        EXPECT_NE(bytes.find(stored), std::string::npos) << t.key;
        TStatusTranslate status = TStatusTranslate::stNo;
        std::string result;
        dictionary.TranslateWord(nullptr, nullptr, t.key, status, key, german, result);
        EXPECT_EQ(status, TStatusTranslate::stOk) << t.key;
        EXPECT_EQ(result, t.german) << t.key;
        dictionary.TranslateWord(nullptr, nullptr, t.key, status, key, unitext, result);
        EXPECT_EQ(result, t.unitext) << t.key;
    }
}

TEST(ClientDictionaryTool, TextsTheCodePageCannotHoldStopTheBuild)
{
    e3test::TempDir dir;
    const std::string tsv = dir.write("texts.tsv",
                                      "Unilang:\tUnitext:\tEnglish:\tRussian:\n"
                                      "SRC.Close\tClose\tClose\tЗакрыть\n");
    const std::string lgf = dir.str() + "/client.lgf";
    EXPECT_NE(e3test::RunProgram({kTool, tsv, lgf}).first, 0);
    EXPECT_FALSE(std::filesystem::exists(lgf));
}
