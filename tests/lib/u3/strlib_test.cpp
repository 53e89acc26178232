/*
 * Tests the string helpers of u3 against tables of expected results: splitting fields by a
 * separator, text between marks, case-insensitive comparison, searching from the end, replacing,
 * trimming blanks, repairing line breaks, number conversion under changeable separators, file-name
 * parts, the SOAP log and UTF-8 repair. The conversion tests derive from LocaleTest, which saves
 * the global format settings before each test and restores them afterwards, so a test can switch
 * separators freely. The SOAP log tests point the program name into a temporary folder with
 * SetExeNameOverride and set it back to empty at the end, so later tests see the real name again.
 */
#include "u3/FormatSettings.h"
#include "u3/StrLib.h"

#include "support/TempDir.h"
#include "u3/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using testing::ElementsAreArray;

namespace u3 {
namespace {

// One text and its separator, with the fields that all three readers must produce.
struct FieldCase {
    std::string text;
    std::string separator;
    std::vector<std::string> fields;
};

// Every way of reading fields must agree: SplitTokens, TokenCount and TokenAt.
TEST(FieldScan, SplitCountAndTokenAtAgree)
{
    // An empty text has no fields, but a lone separator gives two empty ones, and a trailing
    // separator adds an empty last field. An empty separator leaves the text whole. In "a|||b"
    // with "||", the match starts at the first bar, so the leftover bar begins the second field.
    // In "x<a<|>y" the partial match fails at 'a', the next '<' starts a fresh match, and the text
    // splits there.
    const std::vector<FieldCase> cases = {
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {"a;b;", ";", {"a", "b", ""}},
        {";", ";", {"", ""}},
        {"abc", "", {"abc"}},
        {"a<|>b<|>c", "<|>", {"a", "b", "c"}},
        {"<|>b", "<|>", {"", "b"}},
        {"a<|><|>b", "<|>", {"a", "", "b"}},
        {"a<|>", "<|>", {"a", ""}},
        {"<|>", "<|>", {"", ""}},
        {"a|||b", "||", {"a", "|b"}},
        {"a||||b", "||", {"a", "", "b"}},
        // A partial match swallows the mismatching character too.
        {"x<<|>y", "<|>", {"x<<|>y"}},
        {"x<|<|>y", "<|>", {"x<|<|>y"}},
        {"x<<|>y<|>z", "<|>", {"x<<|>y", "z"}},
        {"x<a<|>y", "<|>", {"x<a", "y"}},
        // A text ending inside a partial match keeps it in its last field.
        {"ab<", "<|>", {"ab<"}},
        {"ab<|", "<|>", {"ab<|"}},
        {"a|", "||", {"a|"}},
        {"a<|>b<|", "<|>", {"a", "b<|"}},
        {"separator-longer", "separator-longer-still", {"separator-longer"}},
        {"\xC3\xA4<|>\xE2\x82\xAC", "<|>", {"\xC3\xA4", "\xE2\x82\xAC"}},
        {"1.2.2024", ".", {"1", "2", "2024"}},
        {"APPL=x||GUIEngine=E||", "||", {"APPL=x", "GUIEngine=E", ""}},
    };
    for (const auto& c : cases) {
        // Labels every failure inside the loop with the case's text and separator.
        SCOPED_TRACE("text '" + c.text + "' separator '" + c.separator + "'");
        EXPECT_THAT(SplitTokens(c.text, c.separator), ElementsAreArray(c.fields));
        // ASSERT ends the test on a count mismatch, because the index loop below trusts the count.
        ASSERT_EQ(TokenCount(c.text, c.separator), static_cast<int>(c.fields.size()));
        for (int i = 0; i < static_cast<int>(c.fields.size()); ++i)
            EXPECT_EQ(TokenAt(c.text, i, c.separator), c.fields[static_cast<std::size_t>(i)]) << "index " << i;
        // An index below zero or past the last field gives an empty string rather than an error.
        EXPECT_EQ(TokenAt(c.text, -1, c.separator), "");
        EXPECT_EQ(TokenAt(c.text, static_cast<int>(c.fields.size()), c.separator), "");
    }
}

TEST(FieldScan, ValueFieldDefFallsBackOnlyForMissingFields)
{
    // ValueFieldDef splits on "<|>". Field 2 of a two-field text does not exist, so the default
    // "5" comes back. An empty text has no field 0, so it falls back too. Field 0 of "<|>20"
    // exists but is empty, and that empty field is returned as it is.
    EXPECT_EQ(ValueFieldDef("10<|>20", 2, "5"), "5");
    EXPECT_EQ(ValueFieldDef("10<|>20", 1, "5"), "20");
    EXPECT_EQ(ValueFieldDef("", 0, "5"), "5");
    EXPECT_EQ(ValueFieldDef("<|>20", 0, "5"), "");
}

TEST(LaunchString, TextBetweenDef)
{
    // A launch string of key=value pairs joined by "||"; the last pair has no trailing separator
    // and is still found.
    const std::string launch = "APPL=x||GUIEngine=Eng2||SERVICE=y";
    EXPECT_EQ(TextBetweenDef("GUIEngine=", "||", launch, "GUIEngine"), "Eng2");
    EXPECT_EQ(TextBetweenDef("SERVICE=", "||", launch, "d"), "y");
    // The default is returned both when the mark is missing and when nothing follows it.
    EXPECT_EQ(TextBetweenDef("GUIEngine=", "||", "APPL=x||SERVICE=y", "GUIEngine"), "GUIEngine");
    EXPECT_EQ(TextBetweenDef("GUIEngine=", "||", "APPL=x||GUIEngine=", "GUIEngine"), "GUIEngine");
    // TextBetween has no default and gives "" when the mark is not found; an empty start mark also
    // gives "".
    EXPECT_EQ(TextBetween("guiengine=", "||", launch), "") << "marks are case-sensitive";
    EXPECT_EQ(TextBetween("", "||", launch), "");
}

TEST(Lists, IndexLookups)
{
    const std::vector<std::string> values = {"Alpha", "beta", "BETA"};
    // With false, the comparison ignores case and finds "beta" at 1 first; with true, only the
    // exact "BETA" at 2 matches.
    EXPECT_EQ(IndexInArray("BETA", values, false), 1);
    EXPECT_EQ(IndexInArray("BETA", values, true), 2);
    EXPECT_EQ(IndexInArray("gamma", values, false), -1);
    // The index is zero-based, with -1 when the character is absent.
    EXPECT_EQ(IndexOfChar('c', "abc"), 2);
    EXPECT_EQ(IndexOfChar('x', "abc"), -1);
}

TEST(Compare, SameTextFoldsAsciiLettersOnly)
{
    struct Case {
        std::string_view a, b;
        bool same;
    };
    // Each punctuation pair differs by the same bit that separates an upper-case ASCII letter from
    // its lower-case form, so folding by that bit alone would wrongly call them equal. The last
    // case has an embedded NUL and a length of 3, so the comparison must run over the full length
    // rather than stop at the zero.
    const Case cases[] = {
        {"Client.OnClientDone", "CLIENT.onclientdone", true},
        {"", "", true},
        {"snil", "sni", false},
        // Neighbours of the letters that a bit trick would fold as well.
        {"[", "{", false},
        {"@", "`", false},
        {"^", "~", false},
        // Bytes above ASCII are compared as they are (UTF-8 umlauts differ).
        {"\xC3\x84", "\xC3\xA4", false},
        {"\xC4", "\xE4", false},
        {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
    };
    for (const Case& c : cases) {
        // Each pair is checked in both orders, so the comparison must be symmetric.
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(Lists, ParamPresentIgnoresCase)
{
    // SetProgramArguments replaces the arguments that ParamPresent consults. The match covers the
    // whole argument and ignores case, so "-settings2" is not found. The empty list at the end
    // leaves no arguments behind for later tests.
    SetProgramArguments({"-Settings", "host:1"});
    EXPECT_TRUE(ParamPresent("-settings"));
    EXPECT_FALSE(ParamPresent("-settings2"));
    SetProgramArguments({});
    EXPECT_FALSE(ParamPresent("-settings"));
}

TEST(Search, LastPositions)
{
    // Positions are one-based, with 0 meaning no match: "ab" occurs at 2 and 5 in "xabyab", so the
    // last match is 5. An empty needle also gives 0.
    EXPECT_EQ(LastPos("ab", "xabyab"), 5u);
    EXPECT_EQ(LastPos("zz", "xabyab"), 0u);
    EXPECT_EQ(LastPos("", "xab"), 0u);
    // LastPosEx finds the last match starting at or before the given position. From 5 it finds 5,
    // from 4 it finds 2, and from 1 or 0 it finds nothing; a start past the end acts like the end.
    EXPECT_EQ(LastPosEx("ab", "xabyab", 5), 5u);
    EXPECT_EQ(LastPosEx("ab", "xabyab", 4), 2u);
    EXPECT_EQ(LastPosEx("ab", "xabyab", 1), 0u);
    EXPECT_EQ(LastPosEx("ab", "xabyab", 0), 0u);
    EXPECT_EQ(LastPosEx("ab", "xabyab", 100), 5u);
}

TEST(Replace, AllThreeGiveTheSameResult)
{
    struct Case {
        std::string s, oldText, newText, expected;
    };
    // "aaa" with "aa" gives "ba", so matches are taken left to right without overlap. "xx" from
    // "x" gives "xxxx", so inserted text is not searched again. An empty old text changes nothing,
    // and the 100-character case checks a result that grows to twice the length.
    const std::vector<Case> cases = {
        {"a||b||c", "||", "\r\n", "a\r\nb\r\nc"},
        {"a\r\nb", "\r\n", "||", "a||b"},
        {"aaa", "aa", "b", "ba"},
        {"aaaa", "aa", "xy", "xyxy"},
        {"abc", "", "x", "abc"},
        {"abc", "zz", "x", "abc"},
        {"abcabc", "abc", "", ""},
        {"xx", "x", "xx", "xxxx"},
        {"", "a", "b", ""},
        {std::string(100, 'a'), "a", "bc",
         [] {
             std::string r;
             for (int i = 0; i < 100; ++i)
                 r += "bc";
             return r;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s + " / " + c.oldText + " / " + c.newText);
        // All three replace functions must agree on every case.
        EXPECT_EQ(ReplaceEvery(c.s, c.oldText, c.newText), c.expected);
        EXPECT_EQ(FastReplace(c.s, c.oldText, c.newText), c.expected);
        EXPECT_EQ(ReplacePair(c.s, c.oldText, c.newText), c.expected);
    }
}

TEST(Blanks, TrimCollapseAndLineBreaks)
{
    // Blanks, tabs and line breaks at both ends go, and runs of spaces inside shrink to one; tabs
    // inside are kept.
    EXPECT_EQ(TrimCollapseBlanks(" \t a   b  c \r\n"), "a b c");
    EXPECT_EQ(TrimCollapseBlanks("a\t\tb"), "a\t\tb") << "only blanks collapse inside";
    EXPECT_EQ(TrimCollapseBlanks("   "), "");

    std::string s = "a\nb\r\nc";
    // Repairs in place: a lone LF becomes CR LF, an existing CR LF stays single, and a lone CR is
    // left as it is.
    FixLineBreaks(s);
    EXPECT_EQ(s, "a\r\nb\r\nc");
    s = "\n\n";
    FixLineBreaks(s);
    EXPECT_EQ(s, "\r\n\r\n");
    s = "a\r\nb\r";
    FixLineBreaks(s);
    EXPECT_EQ(s, "a\r\nb\r");
}

TEST(Conversions, TextForms)
{
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(VariantToText(Variant {}), "");
    EXPECT_EQ(VariantToText(Variant {false}), "false");
    EXPECT_EQ(VariantToText(Variant {int64_t {-42}}), "-42");
    EXPECT_EQ(VariantToText(Variant {2.5}), "2.5");
    EXPECT_EQ(VariantToText(Variant {std::string("x y")}), "x y");
    // Pads on the left up to eight characters; a longer text is kept whole rather than cut.
    EXPECT_EQ(PadZeros8("12"), "00000012");
    EXPECT_EQ(PadZeros8("123456789"), "123456789");
    EXPECT_EQ(PadZeros8(""), "00000000");
}

// Fixture that snapshots the global FormatSettings in SetUp and puts the snapshot back in
// TearDown; Use changes only the two separators, starting from a default-constructed
// FormatSettings.
class LocaleTest : public testing::Test {
protected:
    void SetUp() override { saved_ = GetFormatSettings(); }
    void TearDown() override { SetFormatSettings(saved_); }
    static void Use(std::string decimal, std::string thousand)
    {
        FormatSettings s;
        s.DecimalSeparator = std::move(decimal);
        s.ThousandSeparator = std::move(thousand);
        SetFormatSettings(s);
    }

private:
    FormatSettings saved_;
};

TEST_F(LocaleTest, TextToFloatUnderBothSeparators)
{
    struct Case {
        std::string decimal, thousand, text;
        double expected;
    };
    // When a text holds only one of '.' and ',', either one is read as the decimal point under
    // both settings. A thousand separator between digits is dropped, whether it is a space or a
    // multi-byte one. An empty text reads as 0, and surrounding blanks, a plus sign and an
    // exponent are accepted.
    const std::vector<Case> good = {
        {",", ".", "1.5", 1.5},
        {",", ".", "1,5", 1.5},
        {",", ".", "-0,25", -0.25},
        {",", ".", "", 0},
        {".", ",", "1.5", 1.5},
        {".", ",", "1,5", 1.5},
        {".", ",", " +2.5e3 ", 2500},
        {".", "", "1.5", 1.5},
        {",", "\xE2\x80\xAF",
         "1\xE2\x80\xAF"
         "234,5",
         1234.5},
        {",", " ", "1 234,5", 1234.5},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.decimal + " / " + c.thousand + " / " + c.text);
        Use(c.decimal, c.thousand);
        EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.expected);
    }
    // Each of these must throw ConvertError: both separators in one text, trailing letters, the
    // words for infinity and NaN, a doubled sign, a blank-only text, and 1e999, which overflows a
    // double.
    const std::vector<Case> bad = {
        {",", ".", "1.234,5", 0}, {".", ",", "1,234.5", 0}, {".", ",", "abc", 0},
        {".", ",", "1.5x", 0},    {".", ",", "inf", 0},     {".", ",", "nan", 0},
        {".", ",", "--1", 0},     {".", ",", " ", 0},       {".", ",", "1e999", 0},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        Use(c.decimal, c.thousand);
        EXPECT_THROW(TextToFloat(c.text), ConvertError);
    }
    Use(".", ",");
    // The message quotes the offending text in single quotes.
    try {
        TextToFloat("12a");
        FAIL() << "no exception";
    } catch (const u3::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid floating point value");
    }
}

TEST_F(LocaleTest, NormalizeDecimalText)
{
    Use(",", ".");
    // With ',' as the decimal separator and '.' for thousands, every '.' becomes ','. With an
    // apostrophe for thousands, the apostrophe is removed and ',' becomes '.'.
    EXPECT_EQ(NormalizeDecimalText("1.234.5"), "1,234,5") << "a '.' thousands separator is never dropped";
    Use(".", "'");
    EXPECT_EQ(NormalizeDecimalText("1'234,5"), "1234.5");
}

TEST_F(LocaleTest, FloatToDotTextIgnoresTheLocale)
{
    Use(",", ".");
    // The output always uses '.', whatever the current settings. 0.1 + 0.2 written with 15
    // significant digits rounds to 0.3.
    EXPECT_EQ(FloatToDotText(0.5), "0.5");
    EXPECT_EQ(FloatToDotText(1234567.25), "1234567.25");
    EXPECT_EQ(FloatToDotText(0.1 + 0.2), "0.3") << "15 significant digits";
    EXPECT_EQ(FloatToDotText(-3), "-3");
    EXPECT_EQ(GetDotFormatSettings().DecimalSeparator, ".");
    EXPECT_EQ(GetDotFormatSettings().ThousandSeparator, "");
}

TEST_F(LocaleTest, FloatToDotTextSwitchesToScientificOutsideTheFixedRange)
{
    Use(".", ",");
    // Fixed notation runs from 1e-5 up to just below 1e15; outside that range the output is
    // scientific, with an upper-case E, no plus sign and no leading zeros in the exponent.
    // 999999999999999.9 rounds to 15 digits first, which gives 1E15, so the switch is decided
    // after rounding. Negative zero prints as "0".
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.00005, "0.00005"},
        {0.00001, "0.00001"},
        {-0.000012345, "-0.000012345"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-1.5e-7, "-1.5E-7"},
        {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {1e20, "1E20"},
        {-2.5e100, "-2.5E100"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {12.5, "12.5"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FloatToDotText(value), text) << value;
    // What it writes reads back as the same number, 15 significant digits apart.
    for (const double value : {0.00005, 1e15, 1.5e-7, -4.25e-12, 6.02214076e23})
        EXPECT_DOUBLE_EQ(TextToFloat(FloatToDotText(value)), value) << value;
}

TEST(FileNames, Parts)
{
    struct Case {
        std::string path, noExt, name, folder;
    };
    // Both '\' and '/' separate folders, and a drive colon ends the folder too. Only the last part
    // loses its extension, so "/a.b/c" keeps its dot and "c.tar.gz" keeps ".tar". A trailing
    // separator gives an empty name.
    const std::vector<Case> cases = {
        {"C:\\dir\\file.txt", "C:\\dir\\file", "file.txt", "C:\\dir\\"},
        {"/a.b/c", "/a.b/c", "c", "/a.b/"},
        {"/a/c.tar.gz", "/a/c.tar", "c.tar.gz", "/a/"},
        {"C:file.x", "C:file", "file.x", "C:"},
        {"plain", "plain", "plain", ""},
        {"dir/", "dir/", "", "dir/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RemoveFileExt(c.path), c.noExt);
        EXPECT_EQ(ExtractFileNameAny(c.path), c.name);
        EXPECT_EQ(ExtractFilePathAny(c.path), c.folder);
    }
}

TEST(SoapLog, AppendsEntriesBesideTheProgram)
{
    e3test::TempDir dir;
    // The log file is named after the overridden program name: "client.bin" leads to
    // "client_SOAP.log" beside it, so the extension is dropped and the second argument is added to
    // the name as a suffix.
    SetExeNameOverride(dir.str() + "/client.bin");
    AppendSoapLog("first", "");
    AppendSoapLog("second\r\nline", "");
    AppendSoapLog("tagged", "_In");
    SetExeNameOverride("");
    // Each entry is preceded by two CR LF pairs, so the file starts with them; the entry text is
    // written unchanged.
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/client_SOAP.log"), "\r\n\r\nfirst\r\n\r\nsecond\r\nline");
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/client_SOAP_In.log"), "\r\n\r\ntagged");
}

TEST(SoapLog, EntriesFromThreadsDoNotInterleave)
{
    e3test::TempDir dir;
    SetExeNameOverride(dir.str() + "/client");
    const std::string a(5000, 'a');
    const std::string b(5000, 'b');
    // Two threads each append 50 entries of 5000 equal characters. Splitting on the entry
    // separator must give an empty piece before the first entry, then 100 entries, each made
    // wholly of one letter.
    std::thread t1([&] {
        for (int i = 0; i < 50; ++i)
            AppendSoapLog(a, "");
    });
    std::thread t2([&] {
        for (int i = 0; i < 50; ++i)
            AppendSoapLog(b, "");
    });
    t1.join();
    t2.join();
    SetExeNameOverride("");
    const std::string log = e3test::ReadWholeFile(dir.str() + "/client_SOAP.log");
    const auto entries = SplitTokens(log, "\r\n\r\n");
    ASSERT_EQ(entries.size(), 101u);
    EXPECT_EQ(entries[0], "");
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_TRUE(entries[i] == a || entries[i] == b) << "entry " << i << " is mixed";
}

TEST(SoapLog, UnwritableLogIsSwallowed)
{
    e3test::TempDir dir;
    // The log's name is taken by a folder: the open fails, nothing is thrown.
    std::filesystem::create_directories(dir.path() / "client_SOAP.log");
    SetExeNameOverride(dir.str() + "/client");
    EXPECT_NO_THROW(AppendSoapLog("lost", ""));
    SetExeNameOverride("");
}

} // namespace
} // namespace u3

// MakeValidUtf8 repairs in place and returns whether it changed anything, replacing each maximal
// ill-formed part with one U+FFFD, held here in r. A sequence cut short is one part and gets one
// r. A byte that cannot start a sequence, or that is refused where it stands, is a part by itself,
// so the overlong three-byte form gives three.
TEST(Utf8, BrokenSequencesBecomeOneReplacementPerMaximalPart)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain \x01\x08\x1B\x7F", "plain \x01\x08\x1B\x7F"},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"\xFF\xFE", r + r},
        {"\xC0\xAF", r + r},                 // never a lead byte
        {"\xE0\x80\xAF", r + r + r},         // overlong: refused at its second byte
        {"\xED\xA0\x80", r + r + r},         // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // past U+10FFFF
        {"\xE2\x82", r},                     // cut off: one for the whole part
        {"\xF0\x9F\x98"
         "a",
         r + "a"},
        {"\x80\xBF", r + r},               // continuation bytes alone
        {"a\xE9t\xE9", "a" + r + "t" + r}, // Windows-1252
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // Every repaired text must be valid, and an input counts as valid exactly when repair
        // leaves it unchanged.
        EXPECT_EQ(u3::MakeValidUtf8(text), c.in != c.out) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
        EXPECT_TRUE(u3::IsValidUtf8(text)) << c.in;
        EXPECT_EQ(u3::IsValidUtf8(c.in), c.in == c.out) << c.in;
    }
}
