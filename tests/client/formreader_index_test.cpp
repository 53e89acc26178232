// An index that a description or a reply gives before the items, pages or
// tabs it points at exist: the control shows that choice once they come.
#include "ClientFixture.h"

#include "client/forms/FormReader.h"

#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace e3test {
namespace {

// Each case is loaded twice by the description test, once with the index before the items and once
// after. The reply test writes the same index and items afterwards through property paths.
class IndexBeforeItems : public ClientFixture {};

struct IndexCase {
    const char* control; // the section's class and properties before the index
    const char* index;   // the index property and its value
    const char* items;   // what the index points into
    const char* property;
    const char* expected; // the index (or code) read back
    // The shown row is -1 for the lists, radio groups and scroll boxes, which skips the combo box
    // widget check; for the code combo box, code "D" is the second item, so row 1.
    int shown;            // the row a combo box shows
};

// clang-format off
const IndexCase kCases[] = {
    {"Te3_ComboBox",                          "ITEMINDEX | 2", "ITEMS.TEXT | Austria||Germany||Switzerland", "ItemIndex", "2", 2},
    {"Te3_ComboBox | STYLE | csDropDownList", "ITEMINDEX | 2", "ITEMS.TEXT | Austria||Germany||Switzerland", "ItemIndex", "2", 2},
    {"Te3_ComboBox",                          "ITEMINDEX | 1", "ITEMSSTRING | Austria||Germany",            "ItemIndex", "1", 1},
    {"Te3_CComboBox",                         "CODE | D",      "_ITEMS | A<|>Austria||D<|>Germany",         "Code",      "D", 1},
    {"Te3_ListBox",                           "ITEMINDEX | 1", "ITEMS.TEXT | Austria||Germany",             "ItemIndex", "1", -1},
    {"Te3_CheckListBox",                      "ITEMINDEX | 1", "ITEMS.TEXT | Austria||Germany",             "ItemIndex", "1", -1},
    {"Te3_RadioGroup",                        "ITEMINDEX | 1", "ITEMS.TEXT | Patent||Trademark",            "ItemIndex", "1", -1},
    {"Te3_CheckScrollBox",                    "ITEMINDEX | 1", "ITEMS.TEXT | Patent||Trademark",            "ItemIndex", "1", -1},
};
// clang-format on

std::string Description(const IndexCase& c, bool indexFirst)
{
    // Each fragment carries its own leading " | ", so the two can swap places. With indexFirst the
    // first case gives "... NAME | Chooser | ITEMINDEX | 2 | ITEMS.TEXT |
    // Austria||Germany||Switzerland | ] | ...", otherwise the items come first.
    const std::string index = std::string(" | ") + c.index;
    const std::string items = std::string(" | ") + c.items;
    return std::string("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormIndex | ] | ") + "[ | 1 | " +
        c.control + " | Parent | FormIndex | NAME | Chooser" + (indexFirst ? index + items : items + index) +
        " | ] | } | x | { | } | x | { | }";
}

TEST_F(IndexBeforeItems, ADescriptionShowsTheChoiceWhicheverComesFirst)
{
    for (const IndexCase& c : kCases) {
        for (const bool indexFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.control) + (indexFirst ? ", index first" : ", items first"));
            std::unique_ptr<fw::TComponent> root(LoadLines(Description(c, indexFirst)));
            ASSERT_NE(root, nullptr);
            fw::TComponent* chooser = root->FindComponent("Chooser");
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(client::GetPropertyText("", c.property, chooser), c.expected);
            // The widget is first searched for a child combo box and, failing that, cast as one
            // itself. This covers combos that wrap the box and combos that are the box. The text
            // check proves the visible row follows the index, not just the stored value.
            if (c.shown >= 0) {
                auto* combo = dynamic_cast<fw::TControl*>(chooser)->Widget()->findChild<QComboBox*>();
                if (!combo)
                    combo = qobject_cast<QComboBox*>(dynamic_cast<fw::TControl*>(chooser)->Widget());
                ASSERT_NE(combo, nullptr);
                EXPECT_EQ(combo->currentIndex(), c.shown);
                EXPECT_EQ(combo->currentText(), combo->itemText(c.shown));
            }
        }
    }
}

// The page control's index comes in its own section, before the sheets.
TEST_F(IndexBeforeItems, ThePageControlShowsThePageItsDescriptionChoseBeforeThePagesCame)
{
    // Either index property must lead to the second sheet, which is described after the index.
    // Both names then read back "1", so here they address one choice.
    for (const char* index : {"ACTIVEPAGEINDEX | 1", "TABINDEX | 1"}) {
        SCOPED_TRACE(index);
        std::unique_ptr<fw::TComponent> root(
            LoadLines(std::string("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormIndex | ] | "
                                  "[ | 1 | Te3_PageControl | Parent | FormIndex | NAME | Pages | ") +
                      index +
                      " | ] | [ | 2 | Te3_TabSheet | Parent | Pages | NAME | tsA | CAPTION | First | ] | "
                      "[ | 3 | Te3_TabSheet | Parent | Pages | NAME | tsB | CAPTION | Second | ] | "
                      "} | x | { | } | x | { | }"));
        ASSERT_NE(root, nullptr);
        fw::TComponent* pages = root->FindComponent("Pages");
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(client::GetPropertyText("", "ActivePageIndex", pages), "1");
        EXPECT_EQ(client::GetPropertyText("", "TabIndex", pages), "1");
    }
}

TEST_F(IndexBeforeItems, AReplyThatGivesTheIndexFirstShowsTheChoiceOnceTheItemsCome)
{
    // A reply has no deferred values: each control keeps the index until the
    // items it points at exist.
    for (const IndexCase& c : kCases) {
        SCOPED_TRACE(c.control);
        std::string control = c.control;
        // The class name is what precedes the first " | ", e.g. "Te3_ComboBox | STYLE |
        // csDropDownList" gives "Te3_ComboBox". With no bar, npos makes substr keep the whole
        // text.
        const size_t bar = control.find(" | ");
        const std::string className = control.substr(0, bar);
        // The control is described with its style but without index or items, so both arrive only
        // through the writes below, as a reply would send them.
        std::string section = "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormIndex | ] | [ | 1 | " +
            control + " | Parent | FormIndex | NAME | Chooser | ] | } | x | { | } | x | { | }";
        std::unique_ptr<fw::TComponent> root(LoadLines(section));
        ASSERT_NE(root, nullptr);
        theClient->SetCurrentForm(dynamic_cast<client::Te3_ClientForm*>(root.get()));
        fw::TComponent* chooser = root->FindComponent("Chooser");
        ASSERT_NE(chooser, nullptr);
        const std::string index = c.index, items = c.items;
        // Splits "ITEMINDEX | 2" into ("ITEMINDEX", "2"); sep + 3 skips the three-character
        // separator.
        const auto pair = [](const std::string& nameValue) {
            const size_t sep = nameValue.find(" | ");
            return std::make_pair(nameValue.substr(0, sep), nameValue.substr(sep + 3));
        };
        const auto [indexName, indexValue] = pair(index);
        const auto [itemsName, itemsValue] = pair(items);
        std::string lines = itemsValue;
        // Turns "Austria||Germany" into "Austria\r\nGermany", the line form a list property takes.
        // The search resumes at the replaced spot, and "\r\n" holds no '|', so the loop ends.
        for (size_t at = lines.find("||"); at != std::string::npos; at = lines.find("||", at))
            lines.replace(at, 2, "\r\n");
        // The index is written while the control still has no items; the read below checks that it
        // held once the items were set.
        client::SetPropertyByPath(chooser, indexName, className, indexValue);
        client::SetPropertyByPath(chooser, itemsName, className, lines);
        EXPECT_EQ(client::GetPropertyText("", c.property, chooser), c.expected);
        theClient->SetCurrentForm(nullptr);
    }
}

} // namespace
} // namespace e3test
