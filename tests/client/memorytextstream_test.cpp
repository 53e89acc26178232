/*
 * Tests TMemoryTextStream, a stream of CR LF-ended lines in which each value takes one line. Line
 * breaks inside a string are written as "||" and an empty string as "snil". Reads and writes move
 * a line position that Seek sets, and reads raise past the end. The last test checks the busy
 * cursor's nesting count and the shapes sent to its handler.
 */
#include "client/road/BusyCursor.h"
#include "client/road/MemoryTextStream.h"
#include "support/ProcessHooksGuard.h"
#include "u3/Exceptions.h"

#include <gtest/gtest.h>

using client::TMemoryTextStream;

TEST(MemoryTextStream, WritesTheRequestExampleLineForLine)
{
    TMemoryTextStream s;
    // WriteBegin and WriteEnd give the "{" and "}" lines that frame a request.
    s.WriteBegin();
    for (const char* t : {";", "Sender", "FormMain", ";", "Memo1.Lines"})
        s.WriteString(t);
    s.WriteString("first\r\nsecond");
    s.WriteString(";");
    s.WriteString("Edit1.Text");
    s.WriteString("");
    s.WriteString(";");
    s.WriteEnd();
    EXPECT_EQ(s.Text(),
              "{\r\n;\r\nSender\r\nFormMain\r\n;\r\nMemo1.Lines\r\nfirst||second\r\n;\r\n"
              "Edit1.Text\r\nsnil\r\n;\r\n}\r\n");
}

TEST(MemoryTextStream, TextsSurviveTheRoundTripWithCrLfBreaks)
{
    struct Case {
        std::string written, line, readBack;
    };
    // Each case gives the text written, the single line it becomes and what reading it back
    // returns. The last three show texts that do not come back as written.
    const Case cases[] = {
        {"", "snil", ""},
        {"a\r\nb\nc\rd", "a||b||c||d", "a\r\nb\r\nc\r\nd"},
        {"\r\n\r\n", "||||", "\r\n\r\n"},
        {"\n\r", "||||", "\r\n\r\n"}, // LF then CR: two breaks, not one CR LF
        {"plain", "plain", "plain"},
        {"snil", "snil", ""},       // the one text that does not survive
        {"a||b", "a||b", "a\r\nb"}, // nor does a text holding the mark
        {"x|||y", "x|||y", "x\r\n|y"},
    };
    for (const auto& c : cases) {
        TMemoryTextStream s;
        s.WriteString(c.written);
        ASSERT_EQ(s.Lines().at(0), c.line) << c.written;
        TMemoryTextStream r(s.Text());
        EXPECT_EQ(r.ReadString(), c.readBack) << c.written;
        EXPECT_EQ(r.GetPosition(), 1);
    }
}

TEST(MemoryTextStream, ReceivedTextSplitsAtEveryKindOfBreak)
{
    // Received text splits at CR LF, a lone CR and a lone LF. A final break ends the last line
    // without adding an empty one after it.
    TMemoryTextStream s("a\r\nb\rc\nd");
    EXPECT_EQ(s.Lines(), (std::vector<std::string> {"a", "b", "c", "d"}));
    TMemoryTextStream trailing("a\r\n\r\n");
    EXPECT_EQ(trailing.Lines(), (std::vector<std::string> {"a", ""}));
}

TEST(MemoryTextStream, TokensTrimButStringsDoNot)
{
    // IsEnd and IsToken compare the trimmed line without moving the position, while ReadString
    // returns the line untrimmed.
    TMemoryTextStream s("  }  \r\n");
    EXPECT_TRUE(s.IsEnd());
    EXPECT_TRUE(s.IsToken("}"));
    EXPECT_FALSE(s.IsToken("  }  x"));
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.ReadString(), "  }  ");
}

TEST(MemoryTextStream, BooleansAreTrueOnlyForOne)
{
    // Only a line that trims to "1" reads as true, so "true", "TRUE" and "2" are all false.
    TMemoryTextStream s("1\r\n 1 \r\ntrue\r\nTRUE\r\n2\r\n0\r\n");
    const bool expected[] = {true, true, false, false, false, false};
    for (bool e : expected)
        EXPECT_EQ(s.ReadBoolean(), e);
    TMemoryTextStream w;
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    EXPECT_EQ(w.Text(), "1\r\n0\r\n");
}

TEST(MemoryTextStream, IntegersParseStrictlyAndKeepThePositionOnError)
{
    // "$1F" is read as hexadecimal 31. The bad "12a" raises and leaves the position at 2, so that
    // line can be read again.
    TMemoryTextStream s(" -42 \r\n$1F\r\n12a\r\n");
    EXPECT_EQ(s.ReadInteger(), -42);
    EXPECT_EQ(s.ReadInteger(), 31);
    EXPECT_THROW(s.ReadInteger(), u3::EConvertError);
    EXPECT_EQ(s.GetPosition(), 2);
    TMemoryTextStream w;
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    w.WriteInteger(-2147483647 - 1);
    EXPECT_EQ(w.Lines().at(0), "-2147483648");
}

TEST(MemoryTextStream, ReadingPastTheEndRaises)
{
    TMemoryTextStream s("{\r\n");
    s.ReadBegin();
    EXPECT_THROW(s.ReadString(), u3::EListError);
    EXPECT_THROW(s.IsToken("}"), u3::EListError);
    EXPECT_THROW(s.ReadBoolean(), u3::EListError);
    // An empty text has no line at all, so even IsEnd raises.
    TMemoryTextStream empty("");
    EXPECT_THROW(empty.IsEnd(), u3::EListError);
}

TEST(MemoryTextStream, ListsOfStrings)
{
    TMemoryTextStream s;
    // An empty list writes "snil" and a list holding one empty string writes an empty line. Both
    // read back as empty lists.
    s.WriteStrings({});
    s.WriteStrings({""});
    s.WriteStrings({"a", "b"});
    EXPECT_EQ(s.Text(), "snil\r\n\r\na||b\r\n");
    s.Seek(0, 0);
    EXPECT_TRUE(s.ReadStrings().empty());
    EXPECT_TRUE(s.ReadStrings().empty());
    EXPECT_EQ(s.ReadStrings(), (std::vector<std::string> {"a", "b"}));
}

TEST(MemoryTextStream, WriteLineOverwritesBeforeTheEndAndAppendsPastIt)
{
    TMemoryTextStream s("a\r\nb\r\n");
    s.WriteString("x");
    EXPECT_EQ(s.Text(), "x\r\nb\r\n");
    s.Seek(0, 2);
    s.WriteString("c");
    EXPECT_EQ(s.Text(), "x\r\nb\r\nc\r\n");
}

TEST(MemoryTextStream, SeekClampsByOrigin)
{
    TMemoryTextStream s("a\r\nb\r\nc\r\n");
    // Origin 0 counts from the start, 1 from the current line and 2 back from the end, clamped to
    // 0 through the line count. So 5 from the start gives 3, and 5 back from the end gives 0. The
    // unknown origin 7 gives the same result as origin 2.
    EXPECT_EQ(s.Seek(5, 0), 3);
    EXPECT_EQ(s.Seek(-2, 1), 1);
    EXPECT_EQ(s.Seek(5, 2), 0);
    EXPECT_EQ(s.Seek(1, 2), 2);
    EXPECT_EQ(s.Seek(1, 7), 2);
}

TEST(MemoryTextStream, CopyFromAppendsUnescapedAndKeepsThePosition)
{
    TMemoryTextStream source("a||b\r\nsnil\r\n");
    TMemoryTextStream target("x\r\n");
    // Two source lines are appended to the target with their marks undone, so "a||b" becomes a
    // two-line text and "snil" becomes empty. The target's position stays 0.
    EXPECT_EQ(target.CopyFrom(source, 2), 0);
    EXPECT_EQ(target.Lines(), (std::vector<std::string> {"x", "a\r\nb", ""}));
}

TEST(BusyCursor, NestsAndNeverGoesBelowZero)
{
    // The guard restores the process hooks afterwards. The third EndWaitCursor finds the count
    // already at 0, keeps it there and still sends false to the handler.
    const e3test::ProcessHooksGuard hooks;
    std::vector<bool> shapes;
    client::SetCursorShapeHandler([&](bool busy) { shapes.push_back(busy); });
    client::BusyCount = 0;
    client::BeginWaitCursor();
    client::BeginWaitCursor();
    client::EndWaitCursor();
    client::EndWaitCursor();
    client::EndWaitCursor();
    EXPECT_EQ(client::BusyCount, 0);
    EXPECT_EQ(shapes, (std::vector<bool> {true, true, false, false}));
}
