// Dictionary words are bytes of the code page (Windows-1252 unless set); UTF-8
// and UTF-16 meet them only at the dictionary's edges.
#include "e3/dictionary/DictCodePage.h"

#include <gtest/gtest.h>

using namespace e3;

TEST(DictCodePage, EveryByteSurvivesTheWayThroughUnicode)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(byte)), byte) << b;
        EXPECT_EQ(Utf16ToCodePage(CodePageToUtf16(byte)), byte) << b;
    }
    // The bytes glibc's CP1252 leaves out stand for the C1 controls of their value.
    for (unsigned char gap : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(CodePageToUtf16(std::string(1, static_cast<char>(gap))), std::u16string(1, char16_t(gap)));
    EXPECT_EQ(CodePageToUtf8("\x80\xdf"), "€ß");
}

TEST(DictCodePage, Utf8ThatIsNotWellFormedBecomesQuestionMarks)
{
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"Gr\xc3\xb6\xc3\x9f"
         "e",
         "Gr\xf6\xdf"
         "e"},
        {"\xe2\x82\xac", "\x80"},
        {"\xd0\x97", "?"}, // a letter the code page lacks
        {"a\xc3", "a?"},   // cut short at the end
        {"\xc3"
         "a",
         "?a"}, // cut short before a plain byte
        {"\x80"
         "b",
         "?b"},                    // a continuation byte alone
        {"\xc0\xaf", "?"},         // "/" in two bytes
        {"\xc1\x81", "?"},         // "A" in two bytes
        {"\xe0\x80\x80", "?"},     // a zero byte in three
        {"\xe0\x81\x81", "?"},     // "A" in three
        {"\xf0\x80\x80\xa0", "?"}, // a blank in four
        {"\xed\xa0\x80", "?"},     // a surrogate
        {"\xf4\x90\x80\x80", "?"}, // beyond U+10FFFF
        {"\xf0\x9f\x98\x80", "?"}, // well formed, not in the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCodePage(c.utf8), c.bytes) << testing::PrintToString(c.utf8);
}
