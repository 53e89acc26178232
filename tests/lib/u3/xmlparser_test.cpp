/*
 * Tests the u3 XML reader, writer, text escaping and document model by parsing strings with
 * TXMLParser and checking the resulting TXMLSimpleDocument tree, its error messages and the exact
 * text SaveToString produces. The three helpers wrap the parser: Parse returns the document,
 * ParseError turns an EXMLSimpleException into its message, and Element casts a child node to an
 * element. Reading tests feed literal input and inspect values, attributes and child counts.
 * Writing tests build a document with CreateRoot and AddChild, compare the saved text, and often
 * parse it again to check that stored values survive the round trip. One writer test also passes
 * the output to xmllint on standard input.
 */
#include "u3/XMLParser.h"

#include "ProgramOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

namespace {

using u3::EXMLSimpleException;
using u3::TXMLParser;
using u3::TXMLSimpleDocument;
using u3::TXMLTag;

// Builds a parser over the text and returns the document it produced; a malformed input throws
// EXMLSimpleException out of here.
std::unique_ptr<TXMLSimpleDocument> Parse(const std::string& text)
{
    return TXMLParser(text).Parse();
}

// An input that parses without error yields the sentinel "(no error)", so a case that was expected
// to fail shows up as a plain string mismatch.
std::string ParseError(const std::string& text)
{
    try {
        Parse(text);
    } catch (const EXMLSimpleException& e) {
        return e.what();
    }
    return "(no error)";
}

// The static_cast assumes that the child at this index is an element; callers use it only where
// the child is known to be a TXMLTag.
TXMLTag& Element(TXMLTag& parent, int index)
{
    return static_cast<TXMLTag&>(parent.Child(index));
}

// ---- reading ------------------------------------------------------------------

TEST(XMLReader, ReadsAttributesInEitherQuoteAndTheText)
{
    auto doc = Parse("<a x='1' y=\"2\">word</a>");
    TXMLTag& a = *doc->Root();
    EXPECT_EQ(a.AttributeCount(), 2);
    EXPECT_EQ(a.GetAttribute("x", "-"), "1");
    // The lookup for "Y" finds attribute "y" because attribute names are matched without regard to
    // case; "-" is the default returned when nothing matches.
    EXPECT_EQ(a.GetAttribute("Y", "-"), "2");
    EXPECT_EQ(a.GetValue(), "word");
    // The writer puts every attribute value in double quotes whichever quote was read, and a
    // childless element keeps its value on the same line.
    EXPECT_EQ(doc->SaveToString(), "<a x=\"1\" y=\"2\">word</a>");
}

TEST(XMLReader, TheFirstNonEmptyTextRunIsTheValue)
{
    // Each case gives the input, the stored value before decoding (RawValue) and the number of
    // child nodes expected.
    struct Case {
        const char* input;
        const char* value;
        int children;
    };
    // A later run holding only blanks and line ends is dropped, as in the third case, where " \r\n
    // " after "x" is lost; a run of blanks is kept when it is the only run.
    const Case cases[] = {
        {"<a>  </a>", "  ", 0},
        {"<a><b/>word</a>", "word", 1},
        {"<a>x<b/> \r\n <c/></a>", "x", 2},
        {"<a>\n<b/></a>", "\r\n", 1},
        {"<a/>", "", 0},
        // Raw line ends of every kind are read as CR LF.
        {"<a>x\ny\r\nz\rw</a>", "x\r\ny\r\nz\r\nw", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto doc = Parse(c.input);
        // RawValue is compared so that line-end conversion can be seen apart from entity decoding.
        EXPECT_EQ(doc->Root()->RawValue(), c.value);
        EXPECT_EQ(doc->Root()->ChildCount(), c.children);
    }
}

// A writer that escapes CR but writes LF raw sends one CR LF as "&#xD;" and a
// line feed: that raw line end is the LF of the pair, not a line end of its own.
TEST(XMLReader, ARawLineEndAfterAnEscapedCRIsItsLineFeed)
{
    struct Case {
        const char* input;
        const char* value;
    };
    // An escaped CR, in hex or decimal, in either case and with leading zeros, followed by a raw
    // LF, CR LF or CR gives a single CR LF; if anything stands between them, even "&#xA;" or a
    // blank, the raw line end becomes a CR LF of its own.
    const Case cases[] = {
        {"<a>x&#xD;\ny&#xD;\nz</a>", "x\r\ny\r\nz"},
        {"<a>x&#13;\ny</a>", "x\r\ny"},
        {"<a>x&#xd;\r\ny</a>", "x\r\ny"},
        {"<a>x&#x0D;\ry</a>", "x\r\ny"},
        // Only a CR escaped directly before the line end counts.
        {"<a>x&#xD;&#xA;\ny</a>", "x\r\n\r\ny"},
        {"<a>x&#xD; \ny</a>", "x\r \r\ny"},
        {"<a>x&amp;#xD;\ny</a>", "x&#xD;\r\ny"},
        {"<a>x&#14;\ny</a>", "x\x0e\r\ny"},
        {"<a>\n&#xD;\n\n</a>", "\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Parse(c.input)->Root()->GetValue(), c.value);
    }
}

TEST(XMLReader, RefusesWithTheLineColumnAndWordWhereReadingStopped)
{
    struct Case {
        const char* input;
        const char* message;
    };
    // Lines count from zero, and the column lies past the word named rather than at its start:
    // "<a></b>" reports column 7, the end of the seven-character input. The messages without a
    // position come from duplicate attributes, an unclosed comment, or input that ends before a
    // root element is complete.
    const Case cases[] = {
        // The second text run: its word is taken for an attribute name, so the
        // "<" after it is the word named.
        {"<a>one<b/>two</a>", "Parser error! Line 0 column 15 word <"},
        {"<a></b>", "Parser error! Line 0 column 7 word b"},
        {"<a>\n<b>\n</c>\n</a>", "Parser error! Line 2 column 4 word c"},
        {"hello<a/>", "Parser error! Line 0 column 6 word hello"},
        {"<a><?pi x?>text</a>", "Parser error! Line 0 column 16 word text"},
        {"<a><!DOCTYPE x></a>", "Parser error! Line 0 column 13 word DOCTYPE"},
        {"<!DOCTYPE a [ ]><a/>", "Parser error! Line 0 column 14 word ["},
        {"<!DOCTYPE a SYSTEM b><a/>", "Parser error! Line 0 column 21 word b"},
        {"<a x=1/>", "Parser error! Line 0 column 7 word 1"},
        {"<?xml version='1.0' 'x'?><a/>", "Parser error! Line 0 column 24 word x"},
        {"<?pi a = 'b'?><a/>", "Parser error! Line 0 column 9 word ="},
        // A colon with no prefix before it would not be written back: ":"
        // names nothing, and "::x" would come back as ":x", then as "x".
        {"<a :='1'/>", "Parser error! Line 0 column 5 word :"},
        {"<:/>", "Parser error! Line 0 column 3 word :"},
        {"<a><: x='1'/></a>", "Parser error! Line 0 column 6 word :"},
        {"<a><::x/></a>", "Parser error! Line 0 column 8 word ::x"},
        {"<a x='1' ::x='2'/>", "Parser error! Line 0 column 13 word ::x"},
        {"<:x/>", "Parser error! Line 0 column 4 word :x"},
        {"<!DOCTYPE : SYSTEM 'a.dtd'><a/>", "Parser error! Line 0 column 12 word :"},
        {"<a x='1' X='2'/>", "The attribute with name X already exists!"},
        {"<a p:x='1' q:x='2'/>", "The attribute with name q:x already exists!"},
        {"<a><!-- open</a>", "There is't end of the comment!"},
        {"", "XML - Parser error!"},
        {"<?xml version='1.0'?>", "XML - Parser error!"},
        {"<a><b>text</b>", "XML - Parser error!"},
        {"<a x='open/>", "XML - Parser error!"},
        {"<a><?never closed</a>", "XML - Parser error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ParseError(c.input), c.message);
    }
}

TEST(XMLReader, EndTagNameIsComparedWithoutRegardToCase)
{
    // The prefix "p" is split off the element name, the end tags "P:ITEM" and "p:body" still close
    // their elements, and ChildValue finds "item" by its local name in another case.
    auto doc = Parse("<p:Body><p:item>1</P:ITEM></p:body>");
    EXPECT_EQ(doc->Root()->Prefix(), "p");
    EXPECT_EQ(doc->Root()->Name(), "Body");
    EXPECT_EQ(doc->Root()->ChildValue("ITEM", "-"), "1");
}

TEST(XMLReader, ReadsOnlyTheFirstRootAndNothingAfterIt)
{
    // A second root element and anything after it are neither an error nor kept as epilog.
    auto doc = Parse("<a/><b/><!-- after -->");
    EXPECT_EQ(doc->Root()->Name(), "a");
    EXPECT_EQ(doc->Root()->ChildCount(), 0);
    EXPECT_EQ(doc->EpilogCount(), 0);
}

TEST(XMLReader, ReadsThePrologAndSwitchesToUtf8OnlyForTheExactName)
{
    // The prolog keeps the declaration, the comment and the doctype in document order; the
    // instruction that follows the doctype is not among the three items.
    auto doc = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- made by us -->\n"
                     "<!DOCTYPE r PUBLIC \"-//X//Y\" \"r.dtd\">\n<?ignored at all?>\n<r/>");
    EXPECT_TRUE(doc->IsUTF8());
    ASSERT_EQ(doc->PrologCount(), 3);
    EXPECT_EQ(doc->PrologItem(0).GetTagType(), u3::TXMLBaseTag::kDescription);
    EXPECT_EQ(static_cast<u3::TXMLCommentTag&>(doc->PrologItem(1)).Text(), " made by us ");
    auto& doctype = static_cast<u3::TXMLDoctypeTag&>(doc->PrologItem(2));
    EXPECT_EQ(doctype.Name(), "r");
    EXPECT_EQ(doctype.Form(), u3::TXMLDoctypeTag::kPublic);
    EXPECT_EQ(doctype.PublicId(), "-//X//Y");
    EXPECT_EQ(doctype.SystemId(), "r.dtd");

    // IsUTF8 turns on only for the exact spelling "UTF-8"; lower case "utf-8" or a missing
    // declaration leaves it off.
    EXPECT_FALSE(Parse("<?xml version='1.0' encoding='utf-8'?><a/>")->IsUTF8());
    EXPECT_FALSE(Parse("<a/>")->IsUTF8());
    // An instruction before any declaration is dropped, and so is a second declaration.
    auto dropped = Parse("<?pi a 'b'?><?xml version='1.0'?><?xml version='2'?><a/>");
    ASSERT_EQ(dropped->PrologCount(), 1);
    // The item kept is the first declaration, so its version is "1.0" and not "2".
    EXPECT_EQ(static_cast<u3::TXMLDescriptionTag&>(dropped->PrologItem(0)).AttributeValue("version"), "1.0");
}

TEST(XMLReader, CommentsKeepExactlyTheirInnerText)
{
    struct Case {
        const char* input;
        const char* text;
    };
    // Each case gives the comment as written and the text expected between "<!--" and "-->".
    const Case cases[] = {
        {"<a><!--x--></a>", "x"},
        {"<a><!-- x --></a>", " x "},
        // The word that opens the comment must not be glued to the rest with a second blank.
        {"<a><!--two words--></a>", "two words"},
        {"<a><!--line\nbreak--></a>", "line\r\nbreak"},
        {"<a><!----></a>", ""},
        {"<a><!--x>y--></a>", "x>y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto doc = Parse(c.input);
        ASSERT_EQ(doc->Root()->ChildCount(), 1);
        // The comment is the root's only child, so index 0 holds it.
        EXPECT_EQ(static_cast<u3::TXMLCommentTag&>(doc->Root()->Child(0)).Text(), c.text);
    }
}

TEST(XMLReader, KeepsInstructionsInsideElements)
{
    // The instruction's target and data are kept as one text joined by a blank, and "v" stays the
    // element's value rather than becoming a child, so the two children are the instruction and
    // "b".
    auto doc = Parse("<a>v<?target data?><b/></a>");
    ASSERT_EQ(doc->Root()->ChildCount(), 2);
    EXPECT_EQ(static_cast<u3::TXMLInstructionTag&>(doc->Root()->Child(0)).Text(), "target data");
    EXPECT_EQ(doc->Root()->GetValue(), "v");
}

TEST(XMLReader, QuotedValuesKeepDoubledQuotesAndContinueOnTheNextLine)
{
    // A doubled apostrophe is kept as two characters, and a line end inside a quoted value,
    // together with the indentation after it, reads as a single blank: "one\n    two" becomes "one
    // two".
    auto doc = Parse("<a x='it''s' y=\"one\n    two\"/>");
    EXPECT_EQ(doc->Root()->AttributeValue("x"), "it''s");
    EXPECT_EQ(doc->Root()->AttributeValue("y"), "one two");
}

TEST(XMLReader, ADoubleQuoteInsideApostrophesIsStoredEscapedSoTheWriterStaysWellFormed)
{
    // AttributeValue returns the decoded quotes, while the writer, which always uses double
    // quotes, writes them back as "&quot;"; a childless element is written with an end tag rather
    // than "/>".
    auto doc = Parse("<a x='say \"hi\"'/>");
    EXPECT_EQ(doc->Root()->AttributeValue("x"), "say \"hi\"");
    EXPECT_EQ(doc->SaveToString(), "<a x=\"say &quot;hi&quot;\"></a>");
}

TEST(XMLReader, HundredThousandNestedElementsNeedNoStack)
{
    // With this depth, one call frame per level would be at risk of exhausting the stack, so
    // reading, copying and freeing must each handle the depth without recursion.
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<e>";
    text += "deep";
    for (int i = 0; i < kDepth; ++i)
        text += "</e>";
    auto doc = Parse(text);
    TXMLTag* tag = doc->Root();
    int depth = 1;
    // Walks down through single children, counting levels; the innermost element holds only "deep"
    // and no children, so the loop stops there.
    while (tag->ChildCount() == 1) {
        tag = &Element(*tag, 0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(tag->GetValue(), "deep");

    // Copying and freeing walk the same depth.
    TXMLSimpleDocument copy;
    // AssignTo copies the whole chain into the new root, then reset frees the original chain, so
    // both copying and destruction go through every level.
    doc->Root()->AssignTo(copy.CreateRoot("e"));
    doc.reset();
    EXPECT_EQ(copy.Root()->ChildCount(), 1);
}

// ---- values ---------------------------------------------------------------------

TEST(XMLValues, SetValueStoresTheEscapedFormAndGetValueReadsItBack)
{
    TXMLSimpleDocument doc;
    TXMLTag& root = doc.CreateRoot("r");
    // SetValue stores the escaped form, with "&quot;" for the double quote, and GetValue decodes
    // it again.
    root.SetValue("a<b & \"c\"");
    EXPECT_EQ(root.RawValue(), "a&lt;b &amp; &quot;c&quot;");
    EXPECT_EQ(root.GetValue(), "a<b & \"c\"");
    // CR and LF are stored as hex references, so a line end in a value survives writing without
    // being changed by the reader's CR LF conversion.
    root.SetValue("'>\r\n");
    EXPECT_EQ(root.RawValue(), "&apos;&gt;&#xD;&#xA;");
    EXPECT_EQ(root.GetValue(), "'>\r\n");
}

TEST(XMLValues, DecodesEscapesAndCharacterReferencesInOnePass)
{
    struct Case {
        const char* stored;
        const char* decoded;
    };
    // Decimal and hex references, with either "x" or "X", become UTF-8: 1046 gives two bytes and
    // 0x1F600 gives four. A reference naming zero, a surrogate, a value above 0x10FFFF, no digits,
    // a wrong digit or no semicolon is left as written.
    const Case cases[] = {
        {"&#65;", "A"},
        {"&#x41;&#X42;", "AB"},
        {"&#1046;", "\xD0\x96"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        // What "&amp;" yields is text, never the start of another reference.
        {"&amp;#65;", "&#65;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;lt;", "&lt;"},
        // Escaped line ends are not turned into CR LF.
        {"a&#xA;b", "a\nb"},
        {"a&#xD;b", "a\rb"},
        {"a&#10;b", "a\nb"},
        {"&lt;&gt;&apos;&quot;", "<>'\""},
        // Other entities and references that name no character stay as written.
        {"&nbsp;", "&nbsp;"},
        {"&#0;", "&#0;"},
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&#;&#x;&#65", "&#;&#x;&#65"},
        {"&#6a;", "&#6a;"},
        {"a & b&", "a & b&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(u3::UnescapeXMLText(c.stored), c.decoded);
    }
    // The same decoding applies to element text and attribute values read by the parser, and the
    // "&#65;" produced from "&amp;#65;" is not decoded a second time.
    auto doc = Parse("<a b='&amp;#65;'>&amp;#65;&#65;</a>");
    EXPECT_EQ(doc->Root()->GetValue(), "&#65;A");
    EXPECT_EQ(doc->Root()->AttributeValue("b"), "&#65;");
}

// Every reserved character at the start, inside and at the end of plain runs
// of many lengths (the scanner takes sixteen bytes a step, so the lengths
// straddle its blocks), against the table of escapes applied one character at
// a time; and the decoding, also done in the text's own storage, brings the
// text back.
TEST(XMLValues, EscapesEveryReservedCharacterWhereverItStandsInALongRun)
{
    // Reference model: each character is looked up on its own in XMLReservedSymbols and replaced
    // by that row's Escape, or else copied unchanged.
    auto expectedEscape = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            const auto* row = std::find_if(std::begin(u3::XMLReservedSymbols), std::end(u3::XMLReservedSymbols),
                                           [c](const auto& r) { return r.Character == c; });
            if (row == std::end(u3::XMLReservedSymbols))
                out += c;
            else
                out += row->Escape;
        }
        return out;
    };
    // The high bytes 0x80 and 0xFF are in the alphabet to show that non-ASCII bytes pass through
    // escaping unchanged.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\x80\xFF";
    for (const auto& row : u3::XMLReservedSymbols) {
        // The lengths sit on either side of multiples of sixteen, plus zero and one long run, so a
        // reserved character lands at the start, inside and at the end of the scanner's blocks.
        for (const std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 47, 1000}) {
            std::string run(length, ' ');
            for (std::size_t i = 0; i < length; ++i)
                run[i] = alphabet[(i * 7) % alphabet.size()];
            const char c = row.Character;
            // The reserved character at the start, at the end, in the middle, and in several
            // copies, two of them side by side between runs.
            const std::string texts[] = {
                std::string(1, c) + run,
                run + std::string(1, c),
                run.substr(0, length / 2) + c + run.substr(length / 2),
                std::string(1, c) + run + c + c + run + c,
            };
            for (const std::string& text : texts) {
                SCOPED_TRACE(testing::Message() << "character " << int(c) << ", run " << length);
                const std::string escaped = u3::EscapeXMLText(text);
                EXPECT_EQ(escaped, expectedEscape(text));
                // EscapedXMLTextSize must predict the exact length of the escaped output.
                EXPECT_EQ(u3::EscapedXMLTextSize(text), escaped.size());
                // AppendEscapedXMLText appends only the escaped text; the "<" already in the
                // string is left as it is.
                std::string appended = "kept<";
                u3::AppendEscapedXMLText(appended, text);
                EXPECT_EQ(appended, "kept<" + escaped);
                // Both decoders must reverse the escaping exactly, including the one that works in
                // the string's own storage.
                EXPECT_EQ(u3::UnescapeXMLText(escaped), text);
                std::string inPlace = escaped;
                u3::UnescapeXMLTextInPlace(inPlace);
                EXPECT_EQ(inPlace, text);
            }
        }
    }
    // '=' is not escaped, so a long run of unreserved text comes back identical and its predicted
    // size equals its own length.
    const std::string plain = std::string(100000, 'Q') + "==";
    EXPECT_EQ(u3::EscapeXMLText(plain), plain);
    EXPECT_EQ(u3::EscapedXMLTextSize(plain), plain.size());
}

// Plain text is ASCII with nothing to escape, whichever byte breaks it and
// wherever that byte stands: at the start, the end or inside a long block of
// the scanner, or in the short rest after its last block.
TEST(XMLValues, PlainTextIsAsciiWithNothingToEscapeWhereverTheOtherByteStands)
{
    // Tab and blank are in the alphabet, so IsPlainXMLText accepts them as plain.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\t ";
    for (const std::size_t length : {1, 31, 64, 65, 100, 4099}) {
        std::string plain(length, ' ');
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = alphabet[(i * 7) % alphabet.size()];
        ASSERT_TRUE(u3::IsPlainXMLText(plain)) << length;
        for (const std::size_t at : {std::size_t(0), std::size_t(15), std::size_t(31), std::size_t(32), std::size_t(63),
                                     std::size_t(64), length / 2, length - 1}) {
            // Positions past the end of short texts are skipped; for length 1 only position 0 is
            // tried.
            if (at >= length)
                continue;
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = plain;
                text[at] = static_cast<char>(byte);
                const bool reserved =
                    std::any_of(std::begin(u3::XMLReservedSymbols), std::end(u3::XMLReservedSymbols),
                                [&](const auto& row) { return static_cast<unsigned char>(row.Character) == byte; });
                // Text stays plain only while the changed byte is below 0x80 and is not one of the
                // reserved characters.
                EXPECT_EQ(u3::IsPlainXMLText(text), !reserved && byte < 0x80)
                    << "byte " << byte << " at " << at << " of " << length;
            }
        }
    }
}

// A text of several MB is checked in parts at once: a byte that breaks it
// counts wherever it stands, on either side of where the parts meet.
TEST(XMLValues, LongTextIsPlainOnlyWhenEveryPartIs)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr std::size_t kMB = std::size_t(1) << 20;
    for (const std::size_t length : {20 * kMB, 20 * kMB + 37}) {
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = alphabet[(i * 2654435761u >> 7) % alphabet.size()];
        ASSERT_TRUE(u3::IsPlainXMLText(text)) << length;
        const std::size_t middle = length / 2;
        // Positions at the start, on both sides of the first megabyte boundary, around the middle,
        // one megabyte past the middle, and near the end.
        for (const std::size_t at :
             {std::size_t(0), kMB - 1, kMB, middle - 1, middle, middle + 1, middle + kMB, length - 33, length - 1}) {
            for (const char byte : {'<', '\n', '\x80'}) {
                const char kept = text[at];
                text[at] = byte;
                EXPECT_FALSE(u3::IsPlainXMLText(text)) << int(byte) << " at " << at << " of " << length;
                text[at] = kept;
            }
        }
        EXPECT_TRUE(u3::IsPlainXMLText(text)) << length;
    }
}

TEST(XMLValues, DecodingInPlaceMatchesDecodingIntoACopy)
{
    // Runs between references of every length decode alike whether the text
    // shrinks in its own storage or is written anew.
    const char* const references[] = {"&amp;", "&#65;", "&#x1F600;", "&#1046;", "&nbsp;", "&#0;", "&", "&#x41"};
    for (const char* reference : references) {
        for (const std::size_t gap : {0, 1, 5, 40}) {
            std::string text;
            for (int i = 0; i < 4; ++i)
                text += std::string(gap, char('a' + i)) + reference;
            SCOPED_TRACE(text);
            std::string inPlace = text;
            u3::UnescapeXMLTextInPlace(inPlace);
            EXPECT_EQ(inPlace, u3::UnescapeXMLText(text));
        }
    }
}

TEST(XMLValues, TakeValueDecodesAndLeavesTheNodeEmpty)
{
    // The 5000-character value of "w" makes sure TakeValue also works on a long value.
    auto doc = Parse("<r a='x&amp;y'><v>1 &lt; 2&#xA;</v><w>" + std::string(5000, 'B') + "</w></r>");
    TXMLTag& v = Element(*doc->Root(), 0);
    // TakeValue returns the decoded value and leaves the stored value empty, so later reads give
    // "".
    EXPECT_EQ(v.TakeValue(), "1 < 2\n");
    EXPECT_EQ(v.RawValue(), "");
    EXPECT_EQ(v.GetValue(), "");
    EXPECT_EQ(Element(*doc->Root(), 1).TakeValue(), std::string(5000, 'B'));
    // An attribute's TakeValue works the same way and leaves its value empty.
    EXPECT_EQ(doc->Root()->FindAttribute("a")->TakeValue(), "x&y");
    EXPECT_EQ(doc->Root()->AttributeValue("a"), "");
}

// ---- writing --------------------------------------------------------------------

TEST(XMLWriter, IndentsChildrenFourBlanksPerLevel)
{
    // Each child goes on its own line ending in CR LF, four blanks deeper per level; SaveToString
    // adds no line break after the root's end tag.
    TXMLSimpleDocument doc;
    TXMLTag& root = doc.CreateRoot("r");
    root.AddChild("a", "1");
    TXMLTag& b = root.AddChild("b");
    b.AddChild("c", "2");
    b.AddComment("note");
    EXPECT_EQ(doc.SaveToString(),
              "<r>\r\n"
              "    <a>1</a>\r\n"
              "    <b>\r\n"
              "        <c>2</c>\r\n"
              "        <!--note-->\r\n"
              "    </b>\r\n"
              "</r>");
}

TEST(XMLWriter, WritesTheValueOfAChildlessElementExactlyAsStored)
{
    struct Case {
        const char* value;
        const char* written;
    };
    // A childless element's value is written exactly as stored, leading and trailing blanks
    // included, with CR and LF as references, and it reads back unchanged.
    const Case cases[] = {
        {"  x", "<v>  x</v>"}, {"   ", "<v>   </v>"},         {"", "<v></v>"},
        {"x  ", "<v>x  </v>"}, {"\r\n", "<v>&#xD;&#xA;</v>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TXMLSimpleDocument doc;
        doc.CreateRoot("v", c.value);
        const std::string text = doc.SaveToString();
        EXPECT_EQ(text, c.written);
        EXPECT_EQ(Parse(text)->Root()->GetValue(), c.value);
    }
}

TEST(XMLWriter, PutsTheValueOfAnElementWithChildrenOnItsOwnLine)
{
    TXMLSimpleDocument doc;
    // Once an element has children, its value goes on its own indented line; a value made only of
    // blanks is not written at all.
    TXMLTag& root = doc.CreateRoot("r", "text");
    root.AddChild("a");
    EXPECT_EQ(doc.SaveToString(), "<r>\r\n    text\r\n    <a></a>\r\n</r>");
    root.SetValue("   ");
    EXPECT_EQ(doc.SaveToString(), "<r>\r\n    <a></a>\r\n</r>");
}

TEST(XMLWriter, WritesPrologRootAndEpilog)
{
    TXMLSimpleDocument doc;
    // SetUTF8(true) puts the declaration first in the prolog, ahead of the doctype added before
    // it. AddComment with true adds to the prolog and with false to the epilog, and the epilog
    // line also ends in CR LF.
    doc.SetUTF8(true);
    auto& doctype = doc.AddDoctype("p:req");
    doctype.SetSystemId("req.dtd");
    doc.AddComment("first", true);
    TXMLTag& root = doc.CreateRoot("p:req");
    root.AddAttribute("xmlns:p", "urn:x");
    root.AddAttribute("id", "7");
    root.AddChild("p:item", "\xC3\xA9").AddInstruction("pi here");
    doc.AddComment("last", false);
    EXPECT_EQ(doc.SaveToString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<!DOCTYPE p:req SYSTEM \"req.dtd\">\r\n"
              "<!--first-->\r\n"
              "<p:req xmlns:p=\"urn:x\" id=\"7\">\r\n"
              "    <p:item>\r\n"
              "        \xC3\xA9\r\n"
              "        <?pi here?>\r\n"
              "    </p:item>\r\n"
              "</p:req>\r\n"
              "<!--last-->\r\n");
    // In the public form, the public identifier is written before the system identifier.
    doctype.SetForm(u3::TXMLDoctypeTag::kPublic);
    doctype.SetPublicId("-//P//Q");
    EXPECT_NE(doc.SaveToString().find("<!DOCTYPE p:req PUBLIC \"-//P//Q\" \"req.dtd\">\r\n"), std::string::npos);
    // An identifier holding a double quote goes between apostrophes.
    doctype.SetPublicId("say \"x\"");
    EXPECT_NE(doc.SaveToString().find("<!DOCTYPE p:req PUBLIC 'say \"x\"' \"req.dtd\">\r\n"), std::string::npos);
}

TEST(XMLWriter, DoctypeIdentifiersReadBackAsTheyWereRead)
{
    // Identifiers have no escapes, and the reader keeps a doubled quote as two
    // characters, so one quote character or the other must hold each of them.
    const char* const cases[] = {
        R"("a.dtd")", R"('say "x"')", R"("it's")", R"("x""'")", R"("'""""'")", R"('x"''')", R"('''"')",
    };
    for (const char* id : cases) {
        SCOPED_TRACE(id);
        auto doc = Parse(std::string("<!DOCTYPE a PUBLIC ") + id + " " + id + "><a/>");
        const auto& read = static_cast<const u3::TXMLDoctypeTag&>(doc->PrologItem(0));
        // The doctype is written and read again, and each identifier must come back unchanged.
        auto back = Parse(doc->SaveToString());
        ASSERT_EQ(back->PrologCount(), 1);
        const auto& reread = static_cast<const u3::TXMLDoctypeTag&>(back->PrologItem(0));
        EXPECT_EQ(reread.PublicId(), read.PublicId());
        EXPECT_EQ(reread.SystemId(), read.SystemId());
    }
}

TEST(XMLWriter, OutputIsWellFormedForAnOutsideParser)
{
    TXMLSimpleDocument doc;
    doc.SetUTF8(true);
    doc.AddComment(" envelope ", true);
    TXMLTag& root = doc.CreateRoot("SOAP-ENV:Envelope");
    root.AddAttribute("xmlns:SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/");
    root.AddAttribute("note", "a<b & \"c\" 'd'\r\n");
    TXMLTag& body = root.AddChild("SOAP-ENV:Body");
    body.AddChild("text", "  <lead> & \"blanks\"\r\n\xD0\x96");
    body.AddChild("blank", "   ");
    body.AddChild("empty");
    body.AddComment("c");
    body.AddInstruction("pi x");
    const std::string text = doc.SaveToString();
    // xmllint reads the saved text from standard input ("-") and checks it without printing it
    // (--noout).
    e3test::RunProgram({"xmllint", "--noout", "-"}, text);
    // Read back by our own reader, every value is what was stored.
    auto back = Parse(text);
    // "body" finds "SOAP-ENV:Body" because child lookup uses the local name without regard to
    // case.
    TXMLTag* readBody = back->Root()->FindChild("body");
    ASSERT_NE(readBody, nullptr);
    EXPECT_EQ(readBody->ChildValue("text", "-"), "  <lead> & \"blanks\"\r\n\xD0\x96");
    EXPECT_EQ(readBody->ChildValue("blank", "-"), "   ");
    EXPECT_EQ(back->Root()->AttributeValue("note"), "a<b & \"c\" 'd'\r\n");
}

TEST(XMLWriter, SaveToFileAddsOneLineBreak)
{
    e3test::TempDir dir;
    TXMLSimpleDocument doc;
    doc.CreateRoot("r", "x");
    const std::string path = dir.str() + "/out.xml";
    doc.SaveToFile(path);
    // SaveToFile writes the same text as SaveToString plus one final CR LF; a target folder that
    // does not exist makes it throw EXMLSimpleException.
    EXPECT_EQ(e3test::ReadWholeFile(path), "<r>x</r>\r\n");
    EXPECT_THROW(doc.SaveToFile(dir.str() + "/missing/out.xml"), EXMLSimpleException);
}

// ---- 8-bit documents ------------------------------------------------------------

TEST(XMLEncoding, ReadsDeclared8BitTextAndWritesItBackInTheSameEncoding)
{
    // 0x80 is the euro sign; 0x81 has no character in Windows-1252 and must survive.
    const std::string cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a b=\"\xE9\">\x80\x81</a>";
    // Text read from a declared 8-bit encoding is held as UTF-8 and converted back when saved, so
    // the saved text matches the input byte for byte.
    auto doc = Parse(cp1252);
    EXPECT_FALSE(doc->IsUTF8());
    EXPECT_EQ(doc->Root()->AttributeValue("b"), "\xC3\xA9");
    EXPECT_EQ(doc->Root()->GetValue(), "\xE2\x82\xAC\xC2\x81");
    EXPECT_EQ(doc->SaveToString(), cp1252);
    // A character the code page lacks is written as a reference.
    doc->Root()->SetValue("\xD0\x96");
    EXPECT_EQ(Parse(doc->SaveToString())->Root()->GetValue(), "\xD0\x96");

    auto koi8 = Parse("<?xml version='1.0' encoding='KOI8-R'?><a>\xF6</a>");
    EXPECT_EQ(koi8->Root()->GetValue(), "\xD0\x96");
    EXPECT_EQ(koi8->SaveToString(), "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\r\n<a>\xF6</a>");

    // Without a declaration, and once switched to UTF-8, bytes are UTF-8.
    EXPECT_EQ(Parse("<a>\xC3\xA9</a>")->Root()->GetValue(), "\xC3\xA9");
    // After switching to UTF-8, the declaration names UTF-8 and values are written as their own
    // UTF-8 bytes, including the character that needed a reference before.
    doc->SetUTF8(true);
    EXPECT_EQ(doc->SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a b=\"\xC3\xA9\">\xD0\x96</a>");
}

// ---- the model ------------------------------------------------------------------

TEST(XMLModel, ChildLookupIgnoresCaseAndPrefix)
{
    // FindChild matches the local name without regard to case and ignores the prefix, so a
    // qualified name such as "x:Item" matches nothing. ChildCount includes the comment, and Child
    // throws EListError past the last index.
    auto doc = Parse("<r><x:Item>1</x:Item><item>2</item><!--c--></r>");
    TXMLTag& r = *doc->Root();
    ASSERT_NE(r.FindChild("ITEM"), nullptr);
    EXPECT_EQ(r.FindChild("ITEM")->GetValue(), "1");
    EXPECT_EQ(r.FindChild("x:Item"), nullptr);
    EXPECT_EQ(r.ChildValue("missing", "def"), "def");
    EXPECT_EQ(r.ChildCount(), 3);
    EXPECT_THROW(r.Child(3), u3::EListError);
}

TEST(XMLModel, PendingInnerXMLIsReadOnFirstChildAccess)
{
    TXMLSimpleDocument doc;
    TXMLTag& root = doc.CreateRoot("r");
    root.AddChild("old");
    // With true, the text is kept unparsed and replaces the element's content, so "old" is gone.
    // Saving writes the pending text followed by a line break, and the first child access parses
    // it.
    root.SetInnerXML("<a x='1'><b>2</b></a><c/>", true);
    EXPECT_TRUE(root.HasContent());
    EXPECT_EQ(root.GetInnerXML(), "<a x='1'><b>2</b></a><c/>");
    // Pending text is written as it stands.
    EXPECT_EQ(doc.SaveToString(), "<r><a x='1'><b>2</b></a><c/>\r\n</r>");
    // Only the first element is read; what follows it is not.
    ASSERT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(Element(root, 0).ChildValue("b", "-"), "2");
    EXPECT_EQ(root.GetInnerXML(), "<a x=\"1\">\r\n    <b>2</b>\r\n</a>");

    root.SetInnerXML("<!--lead--><d/>", false);
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.Child(1).GetTagType(), u3::TXMLBaseTag::kComment);

    // Text that cannot be read leaves the element as it was and fails again.
    root.SetInnerXML("text<e><f/>", true);
    EXPECT_THROW(root.ChildCount(), EXMLSimpleException);
    EXPECT_THROW(root.ChildCount(), EXMLSimpleException);
    EXPECT_EQ(root.RawValue(), "");
    EXPECT_EQ(root.GetInnerXML(), "text<e><f/>");
    root.SetInnerXML("<g/>", true);
    EXPECT_EQ(root.ChildCount(), 1);

    u3::TXMLCommentTag& comment = root.AddComment("x");
    // ParseTags into a comment node instead of an element throws.
    EXPECT_THROW(TXMLParser("<a/>").ParseTags(comment), EXMLSimpleException);
}

TEST(XMLModel, AttributesByLocalNameWithoutRegardToCase)
{
    TXMLSimpleDocument doc;
    TXMLTag& root = doc.CreateRoot("r");
    root.AddAttribute("Id", "1");
    try {
        // A name that differs only in case is a duplicate; the message names the attribute as it
        // was passed in.
        root.AddAttribute("ID", "2");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EXMLSimpleException& e) {
        EXPECT_STREQ(e.what(), "The attribute with name ID already exists!");
    }
    try {
        // With true, FindAttribute throws when the name is missing instead of returning nothing.
        root.FindAttribute("none", true);
        ADD_FAILURE() << "missing attribute found";
    } catch (const EXMLSimpleException& e) {
        EXPECT_STREQ(e.what(), "Attribute with name none not found");
    }
    // SetAttribute replaces the value of the existing "Id", matched without regard to case.
    root.SetAttribute("id", "3");
    EXPECT_EQ(root.AttributeValue("iD"), "3");
    // A prefixed name never matches a local name, so it always appends.
    root.SetAttribute("xmlns:p", "u");
    root.SetAttribute("xmlns:p", "v");
    EXPECT_EQ(root.AttributeCount(), 3);
    EXPECT_EQ(root.GetAttribute("p", "-"), "u");
    // DeleteAttribute removes the first attribute whose local name is "p", so the second
    // "xmlns:p", now at index 1 after "Id", is found next.
    root.DeleteAttribute("p");
    EXPECT_EQ(root.GetAttribute("p", "-"), "v");
    EXPECT_EQ(root.Attribute(1).GetQualifiedName(), "xmlns:p");
    // A document holds one root; a second CreateRoot throws.
    EXPECT_THROW(doc.CreateRoot("again"), EXMLSimpleException);
}

TEST(XMLModel, ManyAttributesStillRefuseDuplicatesAfterDeletion)
{
    TXMLSimpleDocument doc;
    TXMLTag& root = doc.CreateRoot("r");
    // Even with 200 attributes, duplicates are still found without regard to case, and a deleted
    // name can be added again only once.
    for (int i = 0; i < 200; ++i)
        root.AddAttribute("a" + std::to_string(i), "v");
    EXPECT_THROW(root.AddAttribute("A150", "x"), EXMLSimpleException);
    root.DeleteAttribute("a150");
    root.AddAttribute("A150", "x");
    EXPECT_EQ(root.AttributeValue("a150"), "x");
    EXPECT_THROW(root.AddAttribute("a150", "y"), EXMLSimpleException);

    std::string text = "<r";
    for (int i = 0; i < 100; ++i)
        text += " n" + std::to_string(i) + "='1'";
    // The reader checks duplicates by local name without regard to case, so "p:N99" clashes with
    // "n99", the last of the hundred attributes.
    EXPECT_EQ(ParseError(text + " p:N99='2'/>"), "The attribute with name p:N99 already exists!");
}

TEST(XMLModel, SwitchingUtf8MaintainsTheDeclaration)
{
    TXMLSimpleDocument doc;
    doc.CreateRoot("r");
    // SetUTF8(false) on a document without a declaration adds none. Once a declaration exists,
    // false keeps it but drops the encoding, and true again reuses it, so the prolog still holds
    // one item.
    doc.SetUTF8(false);
    EXPECT_EQ(doc.PrologCount(), 0);
    doc.SetUTF8(true);
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r></r>");
    doc.SetUTF8(false);
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\"?>\r\n<r></r>");
    doc.SetUTF8(true);
    EXPECT_EQ(doc.PrologCount(), 1);
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r></r>");
}

TEST(XMLModel, AssignToCopiesValueAttributesCommentsAndElements)
{
    // AssignTo overwrites the value of an attribute with the same name ("a" goes from "old" to
    // "1"), keeps "keep", and copies the value, the elements and the comment; the instruction at
    // the root's level does not appear in the copy.
    auto doc = Parse("<r a='1'>v<x b='2'>w<!--c--><y/></x><?pi?></r>");
    TXMLSimpleDocument target;
    TXMLTag& t = target.CreateRoot("t");
    t.AddAttribute("a", "old");
    t.AddAttribute("keep", "k");
    doc->Root()->AssignTo(t);
    EXPECT_EQ(target.SaveToString(),
              "<t a=\"1\" keep=\"k\">\r\n"
              "    v\r\n"
              "    <x b=\"2\">\r\n"
              "        w\r\n"
              "        <!--c-->\r\n"
              "        <y></y>\r\n"
              "    </x>\r\n"
              "</t>");
    // Into its own child: the copy holds what was there before.
    TXMLTag& x = Element(*doc->Root(), 0);
    // x keeps its own two children and gains a copy of the root's single element (x as it was
    // before), so it ends with three children and the copy has two.
    doc->Root()->AssignTo(x);
    EXPECT_EQ(x.ChildCount(), 3);
    EXPECT_EQ(Element(x, 2).Name(), "x");
    EXPECT_EQ(Element(x, 2).ChildCount(), 2);
}

} // namespace
