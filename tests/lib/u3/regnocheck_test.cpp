#include "u3/RegNoCheck.h"

#include "ProgramOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace u3;

namespace {

struct Case {
    TRegNoMode kind;
    const char* text;
    bool valid;
};

// Published numbers of each kind and the shapes around them.
const Case checkCases[] = {
    {rnmNone, "7992739871.3", true},
    {rnmNone, "7992739871.4", false},
    {rnmNone, "79927398713", false},   // no separator
    {rnmNone, ".3", false},            // separator first
    {rnmNone, "7992739871.", false},   // no check digit
    {rnmNone, "7992.739871.3", false}, // the first separator decides
    {rnmNone, "0.0", true},
    {rnmCDS, "123", true},
    {rnmCDS, "0", false},
    {rnmCDS, "-5", false},
    {rnmCDS, "12a", false},
    {rnmCDS, "7992739871.3", true},
    {rnmCDS, "7992739871.4", false},
    {rnmESAN, "030640615.2", true},
    {rnmESAN, "080442957.X", true}, // "X" stands for 10
    {rnmESAN, "080442957.x", false},
    {rnmESAN, "0306406152", false}, // length
    {rnmESAC, "1234.4", true},
    {rnmESAC, "1234.5", false},
    {rnmESDNI, "31415926-L", true},
    {rnmESDNI, "31415926-l", false}, // the letter is case-sensitive
    {rnmESDNI, "12345678-Z", true},
    {rnmESDNI, "1-R", true},          // shortest form
    {rnmESDNI, "123456789-L", false}, // 11 characters
    {rnmESDNI, "1234-5678Z", false},
    {rnmESPBC, "27182818223", true},
    {rnmESPBC, "27182818200", true}, // a check value of 0 is not computed
    {rnmESPBC, "27182818224", false},
    {rnmUKAN, "16180339.0", true},
    {rnmUKAN, "16180339.1", false},
    {rnmSEAN, "5772156-5", true},
    {rnmSEAN, "5772156-4", false},
    {rnmBRCPF, "11144477735", true},
    {rnmBRCPF, "11144477736", false},
    {rnmBRCPF, "11111111111", false}, // its digits add up, but one digit repeated is no CPF
    {rnmBRCPF, "111.444.777-35", false},
    {rnmBRCNPJ, "11222333000181", true},
    {rnmBRCNPJ, "11222333000182", false},
    {rnmBRVeskPI, "14142139", true},
    {rnmBRVeskPI, "14142138", false},
    {rnmBRVeskBR, "1732050807569", true},
    {rnmBRVeskBR, "1732050807568", false},
    {rnmBRVeskGRU, "2236067977499782", true},
    {rnmBRVeskGRU, "2236067977499783", false},
    {rnmBRVeskGRU, "22360679774997826", true}, // 17 digits
    {rnmBRVeskGRU, "223606797749978260", false},
    {rnmBRVeskGRU, "22360679774", false},
    {rnmOther, "0", true},
    {rnmOther, "42", true},
    {rnmOther, "-1", false},
    {rnmOther, "", false},
    {rnmOther, "4x", false},
    // Values past the 64-bit range are no integer, even those that wrap to a small one.
    {rnmOther, "9223372036854775807", true},
    {rnmOther, "9223372036854775808", false},
    {rnmOther, "18446744073709551616", false},
    {rnmOther, "18446744073709551617", false},
    {rnmCDS, "40250016227789601350", false},
    {rnmCDS, "9223372036854775807", true},
};

TEST(RegNoCheck, PublishedNumbersAndTheirNeighbours)
{
    for (const Case& c : checkCases)
        EXPECT_EQ(CheckRegNo(c.text, c.kind), c.valid) << RegNoModeName(c.kind) << " " << c.text;
}

TEST(RegNoCheck, Kind5RefusesTextThatIsNotOfItsForm)
{
    // Text that does not split used to pass as a valid number.
    for (const char* text : {"2718281820", "", "abcdefghijk", "2718281822x", "271828182233"})
        EXPECT_FALSE(CheckRegNo(text, rnmESPBC)) << text;
}

TEST(RegNoCheck, OnlyTheFirstTwentyCharactersAreSplit)
{
    TRegNoParts parts;
    SplitRegNo("12345678901234567890123.4", rnmNone, parts);
    EXPECT_EQ(parts.Length, 20);
    EXPECT_EQ(parts.Whole, "12345678901234567890");
    EXPECT_EQ(parts.SeparatorPos, 0);
    EXPECT_FALSE(parts.Ok);
    EXPECT_FALSE(CheckRegNo("22360679774997826"
                            "000",
                            rnmBRVeskGRU));
    // Characters, not bytes: twenty letters of two bytes each stay whole.
    SplitRegNo(std::string(60, 'x').replace(0, 4, "\xC3\xA9\xC3\xA9"), rnmOther, parts);
    EXPECT_EQ(parts.Length, 20);
    EXPECT_EQ(parts.Whole.substr(0, 4), "\xC3\xA9\xC3\xA9");
}

TEST(RegNoCheck, SplitGivesTheParts)
{
    struct Split {
        TRegNoMode kind;
        const char* text;
        const char* number;
        const char* check;
        int separatorPos;
        bool ok;
    } const cases[] = {
        {rnmNone, "7992739871.3", "7992739871", "3", 11, true},
        {rnmESDNI, "31415926-L", "31415926", "L", 9, true},
        {rnmESDNI, "31415926-1", "31415926", "1", 9, false},
        {rnmESAN, "030640615.X", "030640615", "X", 10, true},
        {rnmBRCNPJ, "11222333000181", "112223330001", "81", 0, true},
        {rnmBRCPF, "12345678", "12345678", "", 0, true}, // part beyond the end is empty
        {rnmBRVeskGRU, "22360679774997826", "223606797749978", "2", 0, true},
        {rnmBRVeskGRU, "2236067977499a826", "", "", 0, false},
        {rnmUKAN, "1618033.90", "", "", 8, false}, // separator not last but one
    };
    for (const auto& c : cases) {
        TRegNoParts parts;
        SplitRegNo(c.text, c.kind, parts);
        EXPECT_EQ(parts.Ok, c.ok) << c.text;
        EXPECT_EQ(parts.SeparatorPos, c.separatorPos) << c.text;
        if (c.ok) {
            EXPECT_EQ(parts.Number, c.number) << c.text;
            EXPECT_EQ(parts.CheckPart, c.check) << c.text;
        }
    }
}

TEST(RegNoCheck, SeparatorsAndZeroTexts)
{
    struct Row {
        TRegNoMode kind;
        char32_t separator;
        const char* check;
        const char* zero;
    } const rows[] = {
        {rnmNone, U'.', "0", "0.0"}, {rnmCDS, U'.', "0", "0.0"},   {rnmESAN, U'.', "0", "0.0"},
        {rnmESAC, U'.', "0", "0.0"}, {rnmESDNI, U'-', "T", "0-T"}, {rnmESPBC, 0, "0", "0"},
        {rnmUKAN, U'.', "0", "0.0"}, {rnmSEAN, U'-', "0", "0-0"},  {rnmBRCPF, 0, "", ""},
        {rnmBRCNPJ, 0, "", ""},      {rnmBRVeskPI, 0, "", ""},     {rnmBRVeskBR, 0, "0", "0"},
        {rnmBRVeskGRU, 0, "", ""},   {rnmEMAIL, 0, "", ""},        {rnmOther, 0, "0", "0"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(RegNoSeparator(r.kind), r.separator) << RegNoModeName(r.kind);
        EXPECT_EQ(RegNoDefaultCheckDigit(r.kind), r.check) << RegNoModeName(r.kind);
        EXPECT_EQ(RegNoZeroText(r.kind), r.zero) << RegNoModeName(r.kind);
    }
}

TEST(RegNoCheck, Mod11Digits)
{
    // Remainders 0 and 1 both give the digit 0.
    EXPECT_EQ(Mod11CheckDigit("111444777", 9), 3);
    EXPECT_EQ(Mod11CheckDigit("1114447773", 10), 5);
    EXPECT_EQ(Mod11CheckDigit("0", 1), 0);
    EXPECT_EQ(Mod11CheckDigit("6", 1), 0); // 12 mod 11 = 1: 11 - 1 = 10 gives 0
    EXPECT_EQ(Mod11CheckDigit("5", 1), 1); // 10 mod 11 = 10: 11 - 10 = 1
    EXPECT_EQ(Mod11CheckDigitCyclic("112223330001", 12), 8);
    EXPECT_EQ(Mod11CheckDigitCyclic("1122233300018", 13), 1);
    // Weights go back to 2 after 9: a 1 in ninth place from the right weighs 2.
    EXPECT_EQ(Mod11CheckDigitCyclic("100000000", 9), 9);
    EXPECT_EQ(Mod11CheckDigit("100000000", 9), 1);
    EXPECT_EQ(DniLetterIndex(U'T'), 0);
    EXPECT_EQ(DniLetterIndex(U'E'), 22);
    EXPECT_EQ(DniLetterIndex(U't'), -1);
    EXPECT_EQ(DniLetterIndex(U'U'), -1);
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12 3"));
}

TEST(RegNoCheck, EMailAddresses)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"tom@example.com", true},
        {"tom.smith@example.com", true},
        {"tom@company.com", true}, // a host beginning with "com"
        {"tom@com.br", true},
        {"tom-smith@mail-host.org", true},
        {"tom.@example.com", false},
        {"tom@.example.com", false},
        {"a.b@.c", false}, // a later dot beside "@"
        {"a_b_@c.de", false},
        {"tom-@example.com", false},
        {"tom@-example.com", false},
        {"@example.com", false},
        {"tom@example.com.", false},
        {"tom@ex@ample.com", false},
        {"tom smith@example.com", false},
        {"tom..smith@example.com", false},
        {".tom@example.com", false},
        {"_tom@example.com", false},
        {"tom@examplecom", false}, // no dot
        {"tomexample.com", false}, // no "@"
        {"tom!@example.com", false},
        {"to\xC3\xA7@example.com", false}, // c cedilla
        {"t\xC2\xB0m@example.com", false}, // degree sign
        {"t\xC3\xA9m@example.com", true},  // e acute is allowed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidEMail(c.text), c.valid) << c.text;
        EXPECT_EQ(CheckRegNo(c.text, rnmEMAIL), c.valid) << c.text;
    }
    // Only the first 255 characters count: a refused character beyond them
    // goes unseen.
    const std::string longName = std::string(250, 'a') + "@b.cd!";
    EXPECT_TRUE(IsValidEMail(longName.substr(0, 255) + "!"));
}

TEST(RegNoCheck, MalformedUtf8IsNoDigit)
{
    for (int kind = 0; kind < RegNoModeCount; ++kind) {
        EXPECT_FALSE(CheckRegNo("\xFF\xFE", static_cast<TRegNoMode>(kind)));
        EXPECT_FALSE(CheckRegNo("12\xC3", static_cast<TRegNoMode>(kind)));
    }
}

// Random numbers checked by python-stdnum, compared with our verdict. The
// lines the generator marks "diff" are where the two rules are known to part:
// a CPF of one repeated digit, the CNPJ of zeros and lower-case check letters.
TEST(RegNoCheck, AgreesWithPythonStdnum)
{
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string script = std::string(E3_TEST_DATA_DIR) + "/regno_stdnum.py";
    const std::string output = e3test::RunProgram({python, script, "20261211", "400"});
    std::istringstream lines(output);
    std::string line;
    int compared = 0;
    int differences = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kindText, text, verdict;
        ASSERT_TRUE(std::getline(fields, kindText, '\t') && std::getline(fields, text, '\t') &&
                    std::getline(fields, verdict))
            << line;
        const bool known = kindText.rfind("diff", 0) == 0;
        const auto kind = static_cast<TRegNoMode>(std::stoi(known ? kindText.substr(4) : kindText));
        const bool theirs = verdict == "1";
        const bool ours = CheckRegNo(text, kind);
        if (known) {
            EXPECT_NE(ours, theirs) << "expected a difference on " << line;
            ++differences;
        } else {
            EXPECT_EQ(ours, theirs) << line;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 400 * 7);
    EXPECT_EQ(differences, 14);
}

} // namespace
