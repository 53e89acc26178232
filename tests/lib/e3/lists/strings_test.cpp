/*
 * Checks fw::TStrings, which converts between its lines and Text or CommaText and raises OnChange,
 * and the read-only Items and Lines lists that the list box, check list box, radio group and memo
 * expose. Those lists mirror the Qt widgets beneath them both ways. Edits made in the widget show
 * up in the list, and writes to the list rebuild the widget. ListOf fetches each list through the
 * property system and checks how the property is declared before the tests use the list. The last
 * tests cover an ItemIndex set before its item exists, and a handler that deletes its control in
 * the middle of a write.
 */
#include "../TestContainer.h"
#include "e3/lists/CheckListBox.h"
#include "e3/lists/ListBox.h"
#include "e3/edits/Memo.h"
#include "e3/containers/RadioGroup.h"
#include "framework/Strings.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using e3test::OrdinalByName;
using e3test::TextByName;
using e3test::WriteByName;

using Lines = std::vector<std::string>;

TEST(Strings, TextSplitsAtEveryKindOfBreakAndJoinsWithCrLf)
{
    struct Case {
        const char* text;
        Lines lines;
        const char* readBack;
    };
    // A trailing break adds no empty line, "\n" alone is one empty line, and "\n\r" is two breaks,
    // so "a\n\r" gives "a" and an empty line.
    const Case cases[] = {
        // Every line ends with CR LF when read, the last one included.
        {"", {}, ""},
        {"a", {"a"}, "a\r\n"},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\n", {"a"}, "a\r\n"},
        {"a\r\n\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"\n", {""}, "\r\n"},
        {"a\n\r", {"a", ""}, "a\r\n\r\n"},
    };
    for (const Case& c : cases) {
        fw::TStrings list;
        WriteByName(list, "Text", std::string(c.text));
        EXPECT_EQ(list.Lines(), c.lines) << c.text;
        EXPECT_EQ(TextByName(list, "Text"), c.readBack) << c.text;
        EXPECT_EQ(OrdinalByName(list, "Count"), static_cast<int64_t>(c.lines.size())) << c.text;
    }
    // Property lookup ignores case, so "COUNT" finds Count, which can only be read.
    EXPECT_FALSE(fw::TStrings::StaticClass().FindProperty("COUNT")->IsWritable());
}

TEST(Strings, CommaTextQuotesWhatWouldSplitAndReadsItBack)
{
    struct Case {
        Lines lines;
        const char* commaText;
    };
    // Items with blanks, commas, quotes or tabs are quoted with inner quotes doubled; an empty
    // item is left bare between commas, but as the only item it is written "" so it does not read
    // back as no lines.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c,d", "say \"hi\"", "", "e"}, "\"a b\",\"c,d\",\"say \"\"hi\"\"\",,e"},
        {{"x\ty"}, "\"x\ty\""},
    };
    for (const Case& c : cases) {
        fw::TStrings list;
        list.SetLines(c.lines);
        EXPECT_EQ(TextByName(list, "CommaText"), c.commaText);
        fw::TStrings back;
        WriteByName(back, "CommaText", std::string(c.commaText));
        EXPECT_EQ(back.Lines(), c.lines) << c.commaText;
    }
}

TEST(Strings, CommaTextSeparatesAtBlanksAndCommasOutsideQuotes)
{
    struct Case {
        const char* commaText;
        Lines lines;
    };
    // Outside quotes, blanks split like commas and leading or trailing blanks are dropped; a
    // trailing comma adds an empty item, an unclosed quote takes the rest, and text after a
    // closing quote starts a new item.
    const Case cases[] = {
        {"  a b ,c ", {"a", "b", "c"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}},
        {"\"open", {"open"}},           {"\"q\"x", {"q", "x"}},   {"\xC3\xA4,\xC3\xB6", {"\xC3\xA4", "\xC3\xB6"}},
    };
    for (const Case& c : cases) {
        fw::TStrings list;
        list.SetCommaText(c.commaText);
        EXPECT_EQ(list.Lines(), c.lines) << c.commaText;
    }
}

TEST(Strings, OnlyWritesThroughTheListRaiseOnChange)
{
    fw::TStrings list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    // Load fills the list without OnChange, while each of SetText and SetCommaText raises it
    // exactly once.
    list.Load({"a", "b"});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.GetCount(), 2);
    list.SetText("a\r\nb");
    list.SetCommaText("x");
    EXPECT_EQ(changes, 2);
}

fw::TStrings* ListOf(fw::TObject& control, const char* name)
{
    // Expects a read-only property of class kind typed as TStrings, then casts the object its
    // getter returns; a missing property fails softly and yields nullptr.
    const fw::TPropInfo* p = control.ClassType().FindProperty(name);
    EXPECT_NE(p, nullptr) << name;
    if (!p)
        return nullptr;
    EXPECT_EQ(p->kind, fw::TypeKind::Class);
    EXPECT_EQ(p->classType, &fw::TStrings::StaticClass());
    EXPECT_FALSE(p->IsWritable());
    return dynamic_cast<fw::TStrings*>(std::get<fw::TObject*>(p->get(control)));
}

TEST(ListItems, TheListBoxItemsFollowTheWidgetBothWays)
{
    e3test::TestContainer root(nullptr);
    auto* box = new e3::Te3_ListBox(&root);
    box->SetParent(&root);
    int clicks = 0;
    box->OnClick = [&](fw::TObject*) { ++clicks; };
    fw::TStrings* items = ListOf(*box, "Items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items, ListOf(*box, "ITEMS")); // one object for the control's life

    // Writing Items fills the QListWidget but does not count as a user click.
    items->SetText("pear\r\napple\r\nfig");
    ASSERT_EQ(box->List()->count(), 3);
    EXPECT_EQ(box->List()->item(1)->text(), "apple");
    EXPECT_EQ(clicks, 0);

    // An item added straight to the widget is seen through Items, so the list reads the widget
    // rather than a copy.
    box->List()->addItem("plum");
    EXPECT_EQ(items->GetCount(), 4);
    EXPECT_EQ(items->GetText(), "pear\r\napple\r\nfig\r\nplum\r\n");

    // Sorted reorders the rows, and later writes through Items are sorted too, so "b,a" reads back
    // as a then b.
    WriteByName(*box, "Sorted", int64_t {1});
    EXPECT_EQ(items->GetCommaText(), "apple,fig,pear,plum");
    items->SetCommaText("b,a");
    EXPECT_EQ(items->GetText(), "a\r\nb\r\n"); // a sorted box keeps its order
}

TEST(ListItems, TheRadioGroupItemsAndItemsStringAreOneList)
{
    e3test::TestContainer root(nullptr);
    auto* group = new e3::Te3_RadioGroup(&root);
    group->SetParent(&root);
    fw::TStrings* items = ListOf(*group, "Items");
    ASSERT_NE(items, nullptr);

    // One radio button per line; ItemsString joins the same lines with CR LF but without the
    // trailing break that Text adds.
    items->SetText("Mr\r\nMrs\r\nMs");
    ASSERT_NE(group->Button(2), nullptr);
    EXPECT_EQ(group->Button(2)->text(), "Ms");
    EXPECT_EQ(TextByName(*group, "ItemsString"), "Mr\r\nMrs\r\nMs");

    WriteByName(*group, "ItemIndex", int64_t {2});
    // Two new items leave index 2 out of range, and the test expects ItemIndex 1 afterwards.
    WriteByName(*group, "ItemsString", std::string("Yes\nNo"));
    EXPECT_EQ(items->GetCount(), 2);
    EXPECT_EQ(items->GetCommaText(), "Yes,No");
    EXPECT_EQ(OrdinalByName(*group, "ItemIndex"), 1);
}

TEST(ListItems, AnIndexGivenBeforeItsItemIsAppliedWhenTheItemsCome)
{
    // A description or the engine may set ItemIndex before the items; the
    // list box (and the check list box on it) and the radio group take it
    // once the item exists. An index set by the user or set again in range
    // wins over one still waiting.
    e3test::TestContainer root(nullptr);
    std::vector<fw::TComponent*> controls {new e3::Te3_ListBox(&root), new e3::Te3_CheckListBox(&root),
                                           new e3::Te3_RadioGroup(&root)};
    for (fw::TComponent* c : controls) {
        SCOPED_TRACE(c->ClassName());
        fw::TStrings* items = ListOf(*c, "Items");
        ASSERT_NE(items, nullptr);
        // Index 2 waits while there is no item 2: it reads -1 after two items and applies once a
        // third one arrives.
        WriteByName(*c, "ItemIndex", int64_t {2});
        EXPECT_EQ(OrdinalByName(*c, "ItemIndex"), -1) << "no item yet";
        items->SetText("a\r\nb");
        EXPECT_EQ(OrdinalByName(*c, "ItemIndex"), -1) << "item 2 is still missing";
        items->SetText("a\r\nb\r\nc");
        EXPECT_EQ(OrdinalByName(*c, "ItemIndex"), 2);

        // Given in range, the index waits for nothing.
        WriteByName(*c, "ItemIndex", int64_t {5});
        WriteByName(*c, "ItemIndex", int64_t {0});
        items->SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf");
        EXPECT_NE(OrdinalByName(*c, "ItemIndex"), 5);
    }
}

TEST(ListItems, TheMemoLinesFollowTypingAndReplaceTheText)
{
    e3test::TestContainer root(nullptr);
    auto* memo = new e3::Te3_Memo(&root);
    memo->SetParent(&root);
    int changes = 0;
    memo->OnChange = [&](fw::TObject*) { ++changes; };
    fw::TStrings* lines = ListOf(*memo, "Lines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetCount(), 0);

    root.Widget()->show();
    memo->TextEdit()->setFocus();
    // Typing updates Lines at once: Return ends "ab" and "c" starts the second line.
    QTest::keyClicks(memo->TextEdit(), "ab");
    QTest::keyClick(memo->TextEdit(), Qt::Key_Return);
    QTest::keyClicks(memo->TextEdit(), "c");
    EXPECT_EQ(lines->GetText(), "ab\r\nc\r\n");
    EXPECT_EQ(lines->GetCount(), 2);

    changes = 0;
    // A Lines write raises one OnChange, rebuilds the document with three blocks and puts the
    // cursor at the start.
    lines->SetText("one\ntwo\r\nthree");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(memo->TextEdit()->document()->blockCount(), 3);
    EXPECT_EQ(memo->TextEdit()->textCursor().position(), 0);
    EXPECT_EQ(TextByName(*memo, "LinesString"), "one\r\ntwo\r\nthree");

    // A quoted line holding a break becomes two lines of the memo.
    lines->SetCommaText("\"x\ny\",z");
    EXPECT_EQ(lines->GetCount(), 3);

    // A handler that frees the memo frees its list too; the write must end cleanly.
    fw::Guard<e3::Te3_Memo> alive(memo);
    memo->OnChange = [&](fw::TObject*) { delete memo; };
    lines->SetText("gone");
    EXPECT_FALSE(alive);
}

} // namespace
