/*
 * Tests how a dictionary session is exchanged with text files, workbooks and its own file format,
 * then how the multi-language object switches languages. Helpers build a session with five
 * languages and two items and flatten it to strings, so one check compares a whole dictionary. A
 * recording of the user-message dialogs collects errors and questions and supplies the answer to
 * questions, so error boxes and the duplicate prompt are checked without a window. Workbook tests
 * read and write through a spawned Python with openpyxl and skip when it is missing. The last
 * fixture saves a file beside the test program and closes it in the shared language session
 * afterwards.
 */
#include "e3/dictionary/ItemSession.h"
#include "e3/translation/MultiLanguage.h"
#include "e3/dictionary/WorkbookReader.h"

#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "u3/Files.h"
#include "u3/StrLib.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

using namespace e3;

namespace {

using RecordingDialogs = e3test::RecordingUserMessages;

void AddLanguage(TItemSession& s, const std::string& name, const std::string& prefix)
{
    auto lang = std::make_unique<TLanguage>();
    lang->Name = name;
    lang->Caption = name + " caption";
    lang->Prefix = prefix;
    // A failed ASSERT here returns only from this helper, and the calling test goes on with one
    // language fewer.
    ASSERT_TRUE(s.AddLanguage(lang));
}

TLanguageWord Row(const std::vector<std::string>& words)
{
    TLanguageWord row;
    row.Words = words;
    return row;
}

// Every item as "word|word|..." in item order, for whole-dictionary comparisons.
std::vector<std::string> Items(const TItemSession& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.GetItemCount(); ++i) {
        std::string line;
        for (int c = 0; c < s.GetLanguageCount(); ++c)
            line += (c ? "|" : "") + s.GetItem(i)->GetWordByIndex(c);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> Names(const TItemSession& s)
{
    std::vector<std::string> out;
    for (int c = 0; c < s.GetLanguageCount(); ++c)
        out.push_back(s.GetLanguages()[c]->Name + " " + s.GetLanguages()[c]->Prefix);
    return out;
}

// Five languages, words in some of them.
void Fill(TItemSession& s)
{
    AddLanguage(s, "Unilang:", "-Unilang:");
    AddLanguage(s, "English:", "-English:");
    AddLanguage(s, "German:", "-German:");
    AddLanguage(s, "French:", "-French:");
    AddLanguage(s, "Remark:", "-Remark:");
    // The first item has words only in the first and third columns, and the second has a word in
    // all five, which leaves empty words for the exports to skip or write.
    s.AddItem(Row({"size", "",
                   "Gr\xc3\xb6\xc3\x9f"
                   "e",
                   "", ""}));
    s.AddItem(Row({"open", "Open",
                   "\xc3\x96"
                   "ffnen",
                   "Ouvrir", "verb"}));
}

} // namespace

// ---- text -------------------------------------------------------------------------------

TEST(DictionaryText, ExportWritesOneLinePerWordInTheCodePageAndKeepsABackup)
{
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    const std::string file = dir.write("dict.txt", "old contents");
    TItemSession s;
    Fill(s);
    s.ExportToText(file);
    EXPECT_TRUE(dialogs.errors.empty());
    // Each word becomes a "prefix>word" line ending in CR LF, empty words are left out, and a
    // blank line closes each item. The German words are expected as different bytes from those
    // stored in the items, because the text is written in the code page.
    EXPECT_EQ(e3test::ReadWholeFile(file),
              "-Unilang:>size\r\n-German:>Gr\xf6\xdf"
              "e\r\n\r\n"
              "-Unilang:>open\r\n-English:>Open\r\n-German:>\xd6"
              "ffnen\r\n-French:>Ouvrir\r\n-Remark:>verb\r\n\r\n");
    // The earlier contents survive under the same name with a tilde before the extension.
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/dict.~txt"), "old contents");

    // Back in, into an empty dictionary, the same items come out under
    // languages named after their prefixes.
    TItemSession back;
    back.ImportFromText(file);
    // Each name is the prefix without its first character and final colon. Languages are created
    // in the order their lines first appear, so German comes before English because the first
    // block has no English line.
    EXPECT_EQ(Names(back),
              (std::vector<std::string> {
                  "Unilang -Unilang:", "German -German:", "English -English:", "French -French:", "Remark -Remark:"}));
    // Columns follow that new order, so "open" now reads Unilang, German, English, French, Remark.
    EXPECT_EQ(Items(back),
              (std::vector<std::string> {"size|Gr\xc3\xb6\xc3\x9f"
                                         "e|||",
                                         "open|\xc3\x96"
                                         "ffnen|Open|Ouvrir|verb"}));
}

TEST(DictionaryText, LanguageExportWritesEveryLanguageInWordOrder)
{
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    TItemSession s;
    Fill(s);
    s.AddItem(Row({"close", "", "", "", ""})); // no German word: not written
    const std::string file = dir.str() + "/de.txt";
    // Only items with a German word are written, and each of them gets one line per language, with
    // empty words included.
    s.ExportLanguageToText(file, s.GetLanguages().FindLanguage("German:"));
    EXPECT_EQ(e3test::ReadWholeFile(file),
              "-Unilang:>size\r\n-English:>\r\n-German:>Gr\xf6\xdf"
              "e\r\n-French:>\r\n-Remark:>\r\n\r\n"
              "-Unilang:>open\r\n-English:>Open\r\n-German:>\xd6"
              "ffnen\r\n-French:>Ouvrir\r\n-Remark:>verb\r\n\r\n");

    TLanguage stranger;
    stranger.Name = "Klingon:";
    stranger.Caption = "Klingon caption";
    // stranger was never added to s, so the export shows an error naming its caption and creates
    // no file.
    s.ExportLanguageToText(dir.str() + "/x.txt", &stranger);
    EXPECT_EQ(dialogs.errors, std::vector<std::string> {"Language \"Klingon caption\" is not registered."});
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/x.txt"));
}

TEST(DictionaryText, ImportReadsBlocksAndCreatesLanguagesFromLines)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {"blocks split by runs of blank lines, LF or CR LF",
         "-Unilang:>a\r\n-German:>A\r\n\r\n  \r\n\r\n-Unilang:>b\n\n-German:>C",
         {"Unilang -Unilang:", "German -German:"},
         {"a|A", "b|", "|C"}},
        {"lines without a language and without '>' add nothing",
         "-Unilang:>a\r\n\r\nnothing here\r\n  also nothing\r\n\r\n-Unilang:>b\r\n",
         {"Unilang -Unilang:"},
         {"a", "b"}},
        {"an empty word leaves the entry empty; an ignored line inside a block",
         "-Unilang:>a\r\n-German:>\r\njunk\r\n",
         {"Unilang -Unilang:", "German -German:"},
         {"a|"}},
        {"the prefix may sit inside the line; the first column matching wins",
         "x -Unilang:>a>b\r\n",
         {" -Unilang x -Unilang:"},
         {"a>b"}},
        {"a name that exists under another prefix is skipped, not read forever",
         "-Unilang:>a\r\n+Unilang:>b\r\n-Uni:>c\r\n",
         {"Unilang -Unilang:", "Uni -Uni:"},
         {"a|c"}},
        {"lines whose name would be empty are skipped", "a>b\r\nab>c\r\n-Unilang:>a\r\n", {"Unilang -Unilang:"}, {"a"}},
        {"a language is found by its prefix alone; its word follows the next '>'",
         "-Unilang:>a\r\n-German:>b\r\n\r\n-Unilang:>c\r\n-German:  >Hof\r\n-Unilang:\r\n",
         {"Unilang -Unilang:", "German -German:"},
         {"a|b", "c|Hof"}},
        {"prefixes ending in '>' (from a workbook import) are found again",
         "-German:>>Haus\r\n-German:>>>Hof\r\n",
         {"German: -German:>"},
         {">Hof"}},
    };
    // In the case "x -Unilang:>a>b" the line splits at the first '>' into the prefix "x
    // -Unilang:", giving the name " -Unilang", and the word "a>b". "+Unilang:" would give the
    // existing name Unilang under another prefix, so it is skipped. "a>b" and "ab>c" give empty
    // names. In the last case both lines match the prefix "-German:>", and the later word ">Hof"
    // replaces "Haus" in the same block.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialogs dialogs;
        e3test::TempDir dir;
        TItemSession s;
        // Only the workbook case needs a language registered beforehand, with a prefix ending in
        // '>'.
        if (std::string(c.name).find("workbook") != std::string::npos)
            AddLanguage(s, "German:", "-German:>");
        s.ImportFromText(dir.write("in.txt", c.text));
        EXPECT_TRUE(dialogs.errors.empty());
        EXPECT_EQ(Names(s), c.names);
        EXPECT_EQ(Items(s), c.items);
    }
}

TEST(DictionaryText, FailuresAreShownInAnErrorBox)
{
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    TItemSession s;
    Fill(s);
    // Neither the missing input nor the missing output folder throws; each gives one error box
    // naming its file, and the two items of s stay as they were.
    s.ImportFromText(dir.str() + "/missing.txt");
    s.ExportToText(dir.str() + "/no-such-folder/out.txt");
    ASSERT_EQ(dialogs.errors.size(), 2u);
    EXPECT_NE(dialogs.errors[0].find("missing.txt"), std::string::npos);
    EXPECT_NE(dialogs.errors[1].find("out.txt"), std::string::npos);
    EXPECT_EQ(s.GetItemCount(), 2);
}

TEST(DictionaryText, FormatsChooseTheForm)
{
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    TItemSession s;
    Fill(s);
    // The export formats here are 1 for text, 2 for a workbook and 3 for the session's own file,
    // which LoadFromFileFull reads back whole.
    s.ExportToFile(dir.str() + "/a.txt", 1);
    s.ExportToFile(dir.str() + "/b.xlsx", 2);
    s.ExportToFile(dir.str() + "/c.lgf", 3);
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/a.txt").substr(0, 10), "-Unilang:>");
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/b.xlsx").substr(0, 2), "PK");
    // Row 1 holds the language names, so row 3 is the second item and column 4 is its French word.
    EXPECT_EQ(ReadFirstWorksheetFromFile(dir.str() + "/b.xlsx").Cell(3, 4), "Ouvrir");
    TItemSession wide;
    ASSERT_TRUE(wide.LoadFromFileFull(dir.str() + "/c.lgf"));
    EXPECT_EQ(Items(wide), Items(s));

    for (int format : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(format);
        TItemSession in;
        // Import numbers its formats differently: 1 and 2 read the text file, 3 reads the
        // workbook, and 0 and 4 read nothing and show no error box.
        in.ImportFromFile(dir.str() + (format == 3 ? "/b.xlsx" : "/a.txt"), format);
        EXPECT_EQ(in.GetItemCount(), format >= 1 && format <= 3 ? 2 : 0);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

// ---- workbook --------------------------------------------------------------------------------

namespace {

int RunProgram(const std::vector<std::string>& args, std::string* output)
{
    e3test::TempDir dir;
    const std::string outPath = dir.str() + "/out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to a file in a temporary folder, which is read back only
    // after the child has exited.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH, so a bare "python3" works. A result of -1 means the spawn failed
    // or, below, that the child did not exit normally.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = e3test::ReadWholeFile(outPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The system's Python, which the Debian package serves, before any other.
const std::string& Python()
{
    // The search runs once per process; an empty result makes every REQUIRE_OPENPYXL test skip.
    static const std::string chosen = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"})
            if (RunProgram({candidate, "-c", "import openpyxl"}, nullptr) == 0)
                return std::string(candidate);
        return std::string();
    }();
    return chosen;
}

// The macro has no braces, so it must stand as a whole statement, placed first in a test body.
#define REQUIRE_OPENPYXL()                                                                                             \
    if (Python().empty())                                                                                              \
    GTEST_SKIP() << "python3-openpyxl is not installed; the independent workbook reader and writer are missing"

// Prints every cell of the first sheet as "row,column=value", then the header
// fonts of row 1.
const char* DumpScript = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print(f"{c.row},{c.column}={c.value}")
for c in ws[1]:
    f = c.font
    print(f"font {c.column} b={f.b} i={f.i} u={f.u} color={f.color.rgb if f.color else None}")
)";

} // namespace

TEST(DictionaryWorkbook, ExportIsReadByAnIndependentReader)
{
    REQUIRE_OPENPYXL();
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    TItemSession s;
    Fill(s);
    const std::string file = dir.str() + "/out.xlsx";
    s.ExportToExcel(file);
    ASSERT_TRUE(dialogs.errors.empty());
    std::string dump;
    ASSERT_EQ(RunProgram({Python(), "-c", DumpScript, file}, &dump), 0);
    // Only cells with a value are printed, so the missing words of size have no lines. Row 1
    // carries the language names with bold, italic, underlined, coloured fonts.
    EXPECT_EQ(dump,
              "1,1=Unilang:\n1,2=English:\n1,3=German:\n1,4=French:\n1,5=Remark:\n"
              "2,1=size\n2,3=Gr\xc3\xb6\xc3\x9f"
              "e\n"
              "3,1=open\n3,2=Open\n3,3=\xc3\x96"
              "ffnen\n3,4=Ouvrir\n3,5=verb\n"
              "font 1 b=True i=True u=single color=FF000080\n"
              "font 2 b=True i=True u=single color=FF000080\n"
              "font 3 b=True i=True u=single color=FF000080\n"
              "font 4 b=True i=True u=single color=FF000080\n"
              "font 5 b=True i=True u=single color=FF000080\n");
}

TEST(DictionaryWorkbook, ImportOfAnIndependentWorkbookAsksAboutDuplicates)
{
    REQUIRE_OPENPYXL();
    e3test::TempDir dir;
    const std::string file = dir.str() + "/in.xlsx";
    // Shared strings, numbers, a row gap, a column without a name, a second
    // sheet that is not read.
    const char* script = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Words"
ws.append(["unilang:", "German:", "Neu:"])
ws.append(["open", "Offen", "neu1"])
ws.append(["size", "Gr\u00f6\u00dfe", 12])
ws.append([])
ws.append(["close", None, 0.1])
ws["E6"] = "orphan"
ws["A7"] = "tab\tx"
wb.create_sheet("Second")["A1"] = "never read"
wb.save(sys.argv[1])
)";
    // The script writes the header "unilang:", "German:", "Neu:". The numbers 12 and 0.1, an empty
    // row, "orphan" under no header and a second sheet then test what the import keeps.
    if (RunProgram({Python(), "-c", script, file}, nullptr) != 0)
        GTEST_SKIP() << "this openpyxl cannot write the test workbook";

    struct Case {
        u3::QuestionAnswer answer;
        std::vector<std::string> items;
    };
    const std::string size = "size|Gr\xc3\xb6\xc3\x9f"
                             "e||12";
    // The imported "open" and "close" share first words with existing items. Yes drops the
    // existing pair and appends the imported ones, so close loses "Schliessen" to the imported
    // empty German word. No keeps both copies, and Cancel drops only the imported duplicates.
    // Every answer appends size with 12 as text and "tab\tx", and skips the empty row and the
    // orphan cell.
    const std::vector<Case> cases = {
        {u3::QuestionAnswer::Yes, {"old|Alt||", "open|Offen||neu1", size, "close|||0.1", "tab\tx|||"}},
        {u3::QuestionAnswer::No,
         {"open|Auf||", "close|Schliessen||", "old|Alt||", "open|Offen||neu1", size, "close|||0.1", "tab\tx|||"}},
        {u3::QuestionAnswer::Cancel, {"open|Auf||", "close|Schliessen||", "old|Alt||", size, "tab\tx|||"}},
    };
    for (const auto& c : cases) {
        RecordingDialogs dialogs;
        dialogs.answer = c.answer;
        TItemSession s;
        // The header "unilang:" joins "UniLang:" despite the different case. "Neu:" is new, so it
        // is added last with the prefix "-Neu::>".
        AddLanguage(s, "UniLang:", "-UniLang:");
        AddLanguage(s, "German:", "-German:");
        AddLanguage(s, "English:", "-English:");
        s.AddItem(Row({"open", "Auf", ""}));
        s.AddItem(Row({"close", "Schliessen", ""}));
        s.AddItem(Row({"old", "Alt", ""}));
        s.ImportFromExcel(file);
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0],
                  "Question: Press \"Yes\" if you want to override translations of the existing records with the "
                  "same ones, press \"No\" if you want to add duplicate records or press \"Cancel\" to ignore "
                  "duplicate records.");
        EXPECT_EQ(Names(s),
                  (std::vector<std::string> {
                      "UniLang: -UniLang:", "German: -German:", "English: -English:", "Neu: -Neu::>"}));
        EXPECT_EQ(Items(s), c.items) << "answer " << static_cast<int>(c.answer);
    }

    // An empty dictionary asks nothing and takes every row.
    RecordingDialogs dialogs;
    TItemSession empty;
    empty.ImportFromExcel(file);
    EXPECT_TRUE(dialogs.questions.empty());
    // With no languages yet, every header becomes a language named as written, with the prefix "-"
    // + name + ":>".
    EXPECT_EQ(Names(empty), (std::vector<std::string> {"unilang: -unilang::>", "German: -German::>", "Neu: -Neu::>"}));
    EXPECT_EQ(Items(empty),
              (std::vector<std::string> {"open|Offen|neu1",
                                         "size|Gr\xc3\xb6\xc3\x9f"
                                         "e|12",
                                         "close||0.1", "tab\tx||"}));
}

TEST(DictionaryWorkbook, ExportThenImportKeepsTheDictionary)
{
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    TItemSession s;
    Fill(s);
    // A control character and text that looks like a workbook escape must both survive the round
    // trip unchanged.
    s.AddItem(Row({"a\x01"
                   "b_x0041_",
                   "", "", "", ""}));
    const std::string file = dir.str() + "/round.xlsx";
    s.ExportToExcel(file);
    TItemSession back;
    back.ImportFromExcel(file);
    EXPECT_EQ(Items(back), Items(s));
    EXPECT_TRUE(dialogs.errors.empty());
}

// A file name without a folder stands beside the program for every export,
// import and save, whatever the current folder is.
TEST(DictionaryWorkbook, BareFileNamesStandBesideTheProgram)
{
    RecordingDialogs dialogs;
    e3test::TempDir dir;
    // The current folder is a scratch folder of its own, which must stay empty.
    e3test::TempDir current;
    const std::filesystem::path before = std::filesystem::current_path();
    // The override makes the program seem to live in dir, and the current folder is switched to an
    // empty one so the test can show nothing lands there.
    std::filesystem::current_path(current.path());
    u3::SetExeNameOverride(dir.str() + "/program");
    TItemSession s;
    Fill(s);
    s.ExportToText("bare.txt");
    s.ExportToExcel("bare.xlsx");
    EXPECT_TRUE(s.SaveToFile("bare.lgf"));
    TItemSession fromText;
    fromText.ImportFromText("bare.txt");
    TItemSession fromWorkbook;
    fromWorkbook.ImportFromExcel("bare.xlsx");
    // Both are restored before the checks, so later tests see the real program path and folder.
    u3::SetExeNameOverride("");
    std::filesystem::current_path(before);
    EXPECT_EQ(dialogs.errors, std::vector<std::string> {});
    for (const char* name : {"bare.txt", "bare.xlsx", "bare.lgf"})
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.str() + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_empty(current.path()));
    // Only the count is compared for text, because the text import orders languages by their first
    // line, which here puts German before English.
    EXPECT_EQ(fromText.GetItemCount(), s.GetItemCount());
    EXPECT_EQ(Items(fromWorkbook), Items(s));
}

TEST(DictionaryWorkbook, HostileArchivesAreRefused)
{
    // A zip holding only a workbook whose sheet relationship climbs out of the
    // archive, built with openpyxl's zip neighbour in the standard library.
    REQUIRE_OPENPYXL();
    e3test::TempDir dir;
    const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("xl/workbook.xml", '<workbook xmlns:r="urn:r"><sheets><sheet r:id="a"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="a" Target="../../../etc/passwd"/></Relationships>')
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<workbook xmlns:r="urn:r"><sheets><sheet r:id="a"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="a" Target="s.xml"/></Relationships>')
    z.writestr("xl/s.xml", '<worksheet><sheetData><row r="1"><c r="XFE1" t="inlineStr"><is><t>x</t></is></c></row></sheetData></worksheet>')
)";
    // climb.xlsx points its sheet at a target outside the archive, wide.xlsx has a cell one column
    // past XFD, the last column a workbook allows, and garbage.xlsx is not a valid archive.
    const std::string climbing = dir.str() + "/climb.xlsx", wide = dir.str() + "/wide.xlsx";
    ASSERT_EQ(RunProgram({Python(), "-c", script, climbing, wide}, nullptr), 0);
    const std::string garbage = dir.write("garbage.xlsx", "PK\x03\x04 not really");
    for (const std::string& file : {climbing, wide, garbage}) {
        SCOPED_TRACE(file);
        // The reader throws for each file, while the import ends without an exception and adds no
        // language.
        EXPECT_THROW(ReadFirstWorksheetFromFile(file), ELangException);
        TItemSession s;
        s.ImportFromExcel(file); // silently nothing
        EXPECT_EQ(s.GetLanguageCount(), 0);
    }
}

TEST(DictionaryWorkbook, EscapedCharactersAreDecodedOnceInEveryKindOfTextCell)
{
    // A spreadsheet keeps a literal "_x0041_" as "_x005F_x0041_"; only a real
    // escape such as "_x0042_" stands for another character.
    if (RunProgram({"python3", "-c", "import zipfile"}, nullptr) != 0)
        GTEST_SKIP() << "python3 is not installed; the test workbook cannot be built";
    e3test::TempDir dir;
    const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("xl/workbook.xml", '<workbook xmlns:r="urn:r"><sheets><sheet r:id="a"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="a" Target="s.xml"/>'
               '<Relationship Id="b" Type="urn:x/sharedStrings" Target="ss.xml"/></Relationships>')
    z.writestr("xl/ss.xml", '<sst><si><t>_x005F_x0041_</t></si><si><t>_x0042_</t></si></sst>')
    z.writestr("xl/s.xml", '<worksheet><sheetData><row r="1">'
               '<c r="A1" t="inlineStr"><is><t>_x005F_x0041_</t></is></c>'
               '<c r="B1" t="inlineStr"><is><t>_x0042_</t></is></c>'
               '<c r="C1" t="s"><v>0</v></c>'
               '<c r="D1" t="s"><v>1</v></c>'
               '<c r="E1" t="str"><v>_x005F_x0041_</v></c>'
               '<c r="F1" t="str"><v>_x0042_</v></c>'
               '</row></sheetData></worksheet>')
)";
    const std::string file = dir.str() + "/escapes.xlsx";
    ASSERT_EQ(RunProgram({"python3", "-c", script, file}, nullptr), 0);
    const WorkbookSheet sheet = ReadFirstWorksheetFromFile(file);
    const char* kinds[] = {"inline", "shared", "formula"};
    // Each kind of cell fills the pair of columns 2k+1 and 2k+2, so for k = 1 the checks read C1
    // and D1, the two shared-string cells.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kinds[k]);
        EXPECT_EQ(sheet.Cell(1, 2 * k + 1), "_x0041_");
        EXPECT_EQ(sheet.Cell(1, 2 * k + 2), "B");
    }
}

// ---- the multi-language object ------------------------------------------------------------------

namespace {

class MultiLanguageChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A file beside the test program, since bare names are looked up there.
        fileName_ = "exchange-test-" + std::to_string(::getpid()) + ".lgf";
        path_ = u3::AppendPathDelimiter(u3::ExtractFilePathAny(u3::GetExeName())) + fileName_;
        TItemSession s;
        AddLanguage(s, "Unilang:", "-Unilang:");
        AddLanguage(s, "English:", "-English:");
        AddLanguage(s, "German:", "-German:");
        s.AddItem(Row({"save", "Save", "Speichern"}));
        ASSERT_TRUE(s.SaveToFile(path_));
    }
    void TearDown() override
    {
        // Closing drops the registered copy, so the next test loads the file fresh; the backup
        // name is removed as well.
        LangSession().CloseSession(path_);
        ::unlink(path_.c_str());
        ::unlink(BackupPath().c_str());
    }
    // For example "x.lgf" becomes "x.~lgf".
    std::string BackupPath() const { return path_.substr(0, path_.size() - 3) + "~lgf"; }

    std::string fileName_, path_;
};

} // namespace

TEST_F(MultiLanguageChanges, BareFileNameLoadsFromTheProgramFolderOnce)
{
    TMultiLanguage ml;
    ml.ChangeLanguageByName("German:"); // nothing open: nothing happens
    EXPECT_EQ(ml.CurrentLanguage().Name, "");

    // A bare name is expanded to the full path beside the program and registered in the shared
    // session, and the first language becomes both main and current.
    ml.SetFileName(fileName_);
    EXPECT_EQ(ml.FileName, path_);
    ASSERT_NE(LangSession().Find(path_), nullptr);
    EXPECT_EQ(ml.MainLanguage().Name, "Unilang:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "Unilang:");

    ml.ChangeLanguageByName("German:");
    ml.SetFileName(fileName_); // the same name again changes nothing
    EXPECT_EQ(ml.CurrentLanguage().Name, "German:");
    EXPECT_EQ(LangSession().Find(path_)->GetLanguageCount(), 3);
}

TEST_F(MultiLanguageChanges, MainLanguageByNameOrNumber)
{
    TMultiLanguage ml;
    ml.SetLangMainNumber(1);
    ml.SetLangMainName("German:");
    // Setting a main name clears the number to -1 and setting a number clears the name, so the
    // last setter wins: number 1 gives English.
    EXPECT_EQ(ml.LangMainNumber, -1);
    ml.SetLangMainNumber(1);
    EXPECT_EQ(ml.LangMainName, "");
    ml.SetFileName(fileName_);
    EXPECT_EQ(ml.MainLanguage().Name, "English:");

    // A missing main language raises after the file was registered.
    TMultiLanguage other;
    other.SetLangMainName("Klingon:");
    // The file is closed first so SetFileName loads it again; it is still registered after the
    // throw.
    LangSession().CloseSession(path_);
    EXPECT_THROW(
        {
            try {
                other.SetFileName(path_);
            } catch (const ELangException& e) {
                EXPECT_STREQ(e.what(), "Language \"Klingon:\" does not exist.");
                throw;
            }
        },
        ELangException);
    EXPECT_NE(LangSession().Find(path_), nullptr);
}

TEST_F(MultiLanguageChanges, ChangesRecordPreviousAndCurrentAndAskFirst)
{
    TMultiLanguage ml;
    ml.SetFileName(fileName_);
    std::vector<std::string> events;
    bool allow = true;
    ml.OnLangChangeBefore = [&](TMultiLanguage*, const TLanguage* lng, const TLanguage*& newLng, bool& canChange) {
        events.push_back("before " + lng->Name + " -> " + newLng->Name);
        canChange = allow;
    };
    ml.OnLangChangeAfter = [&](TMultiLanguage*, const TLanguage* lng, const TLanguage* newLng) {
        events.push_back("after " + lng->Name + " -> " + newLng->Name);
    };

    // "german:" finds "German:" despite the different case, at index 2 of three.
    ml.ChangeLanguageByName("german:");
    EXPECT_EQ(ml.PreviousLanguage().Name, "Unilang:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "German:");
    EXPECT_EQ(ml.CurrentName(), "German:");
    EXPECT_EQ(ml.CurrentIndex(), 2);

    ml.ChangeLanguageByIndex(1);
    EXPECT_EQ(ml.PreviousLanguage().Name, "German:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "English:");

    ml.ChangeLanguage(ml.CurrentLanguage()); // already current: only the events
    allow = false;
    ml.ChangeLanguageByName("Unilang:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "English:");
    // The list holds a before-event for each of the four calls, the refused one included, and only
    // one after-event.
    EXPECT_EQ(events,
              (std::vector<std::string> {
                  "before Unilang: -> German:", "before Unilang: -> English:", "before German: -> English:",
                  "after German: -> English:", "before German: -> Unilang:"}));

    struct Bad {
        std::function<void()> change;
        const char* message;
    };
    // Index 3 is past the last of three languages, and it is reported in the same message form as
    // a name.
    for (const Bad& bad :
         {Bad {[&] { ml.ChangeLanguageByName("Klingon:"); }, "Language \"Klingon:\" is not registered."},
          Bad {[&] { ml.ChangeLanguageByIndex(3); }, "Language \"3\" is not registered."}}) {
        try {
            bad.change();
            ADD_FAILURE() << "no exception for " << bad.message;
        } catch (const ELangException& e) {
            EXPECT_STREQ(e.what(), bad.message);
        }
    }
}

// After a second change to the language on screen, its texts translate to
// themselves: the previous language is that language too.
TEST_F(MultiLanguageChanges, AChangeToTheCurrentLanguageMakesItThePreviousOneToo)
{
    TMultiLanguage ml;
    ml.SetFileName(fileName_);
    ml.ChangeLanguageByName("English:");
    ml.ChangeLanguageByName("German:");
    ml.ChangeLanguageByName("German:");
    EXPECT_EQ(ml.PreviousLanguage().Name, "German:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "German:");
    TStatusTranslate status = TStatusTranslate::stNo;
    std::string result;
    // With previous and current both German, "Speichern" is found and returned unchanged with
    // stOk.
    ml.TranslateToCurrent(nullptr, nullptr, "Speichern", "-", status, result);
    EXPECT_EQ(status, TStatusTranslate::stOk);
    EXPECT_EQ(result, "Speichern");
}

TEST_F(MultiLanguageChanges, ChangeBackToThePreviousLanguageSwapsThem)
{
    TMultiLanguage ml;
    ml.SetFileName(fileName_);
    ml.ChangeLanguageByName("German:");
    ml.ChangeLanguage(ml.PreviousLanguage());
    EXPECT_EQ(ml.CurrentLanguage().Name, "Unilang:");
    EXPECT_EQ(ml.PreviousLanguage().Name, "German:");
    EXPECT_EQ(ml.CurrentIndex(), 0);

    TLanguage english;
    // Assign copies the session's second language; SetPreviousLanguage replaces only the previous
    // one, and changing to it swaps the two again.
    english.Assign(*LangSession().Find(path_)->GetLanguages()[1]);
    ml.SetPreviousLanguage(english);
    EXPECT_EQ(ml.PreviousLanguage().Name, "English:");
    EXPECT_EQ(ml.CurrentLanguage().Name, "Unilang:");
    ml.ChangeLanguage(ml.PreviousLanguage());
    EXPECT_EQ(ml.CurrentLanguage().Name, "English:");
    EXPECT_EQ(ml.PreviousLanguage().Name, "Unilang:");
}
