// Actions given in a form description (adding a tree's node, a list's item, a
// bar's group, clearing a menu) run once each, in the order the description
// gives them: the values the load applies again at its end are only those
// that did not hold when written.
#include "ClientFixture.h"

#include "client/forms/ClientForm.h"
#include "client/forms/FormReader.h"
#include "e3/bars/NavigationBar.h"
#include "e3/grids/HeaderControl.h"
#include "e3/menus/Menus.h"
#include "e3/trees/TreeView.h"
#include "support/BarLines.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>

namespace e3test {
namespace {

class ActionsInADescription : public ClientFixture {};

// The texts of a list property ("A\r\nB\r\n") as "A,B".
std::string Joined(const std::string& lines)
{
    std::string out;
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find("\r\n", start);
        if (end == std::string::npos)
            end = lines.size();
        if (!out.empty())
            out += ',';
        out += lines.substr(start, end - start);
        start = end + 2;
    }
    return out;
}

void Append(std::string& out, const std::string& text)
{
    if (!out.empty())
        out += ',';
    out += text;
}

std::string TreeNodes(fw::TComponent* c)
{
    std::string out;
    auto* tree = dynamic_cast<e3::Te3CustomTreeView*>(c);
    if (!tree)
        return "(no tree)";
    for (QTreeWidgetItemIterator it(tree->Tree()); *it; ++it)
        Append(out, (*it)->text(0).toStdString());
    return out;
}

std::string ListItems(fw::TComponent* c)
{
    return Joined(client::GetPropertyText("", "ITEMS.TEXT", c));
}

// The texts of count items as "A,B"; "(none)" when the control is not of
// the family asked for.
template <class T>
std::string ItemTexts(fw::TComponent* c, int32_t (*count)(const T&), std::string (*text)(const T&, int32_t))
{
    auto* typed = dynamic_cast<T*>(c);
    if (!typed)
        return "(none)";
    std::string out;
    for (int32_t i = 0; i < count(*typed); ++i)
        Append(out, text(*typed, i));
    return out;
}

std::string BarGroups(fw::TComponent* c)
{
    return ItemTexts<e3::Te3CustomNavigationBar>(
        c, [](const auto& bar) { return bar.GroupCount(); },
        [](const auto& bar, int32_t i) {
            return client::GetPropertyText("", "Caption", bar.GetItem(i)->GetMainButton());
        });
}

std::string HeaderSections(fw::TComponent* c)
{
    return ItemTexts<e3::Te3CustomHeaderControl>(
        c, [](const auto& header) { return header.SectionCount(); },
        [](const auto& header, int32_t i) { return header.SectionText(i); });
}

std::string MenuItems(fw::TComponent* c)
{
    return ItemTexts<e3::Te3_MainMenu>(
        c, [](const auto& menu) { return menu.Items()->GetCount(); },
        [](const auto& menu, int32_t i) { return menu.Items()->Items(i)->GetCaption(); });
}

struct ActionCase {
    const char* name;
    const char* cls;
    const char* properties; // pairs of the control's section, each ending in " | "
    const char* children;   // further sections after the control's
    std::function<std::string(fw::TComponent*)> read;
    const char* expected;
};

// clang-format off
const ActionCase kCases[] = {
    {"tree nodes", "Te3_TreeView",
     "_ADDCHILD | 0<|>1<|>One<|> | _ADDCHILD | 0<|>2<|>Two<|> | _ADDCHILD | 1<|>3<|>Three<|> | ", "",
     TreeNodes, "One,Three,Two"},
    {"tree cleared between", "Te3_TreeView",
     "_ADDCHILD | 0<|>1<|>One<|> | _CLEAR | 1 | _ADDCHILD | 0<|>2<|>Two<|> | ", "", TreeNodes, "Two"},
    {"tree node deleted", "Te3_TreeView",
     "_ADDCHILD | 0<|>1<|>One<|> | _ADDCHILD | 0<|>2<|>Two<|> | _DELETE | 1 | _ADDCHILD | 0<|>1<|>Again<|> | ", "",
     TreeNodes, "Two,Again"},
    {"check list items", "Te3_CheckListBox",
     "_ADDSTRING | A | _ADDSTRINGID | 7<|>B | ", "", ListItems, "A,B"},
    {"check list cleared between", "Te3_CheckListBox",
     "_ADDSTRING | A | _CLEAR | 1 | _ADDSTRING | B | ", "", ListItems, "B"},
    {"combo box cleared before its items", "Te3_ComboBox",
     "_CLEAR | 1 | ITEMS.TEXT | A||B | ", "", ListItems, "A,B"},
    {"bar groups added and inserted", "Te3_NavigationBar",
     "_ADDBUTTON | First<|>0 | _INSERTBUTTON | 0<|>Zero<|>0 | ", "", BarGroups, "Zero,First"},
    {"bar cleared between", "Te3_NavigationBar",
     "_ADDBUTTON | First<|>0 | _CLEARBUTTONS | 1 | _ADDBUTTON | Second<|>0 | ", "", BarGroups, "Second"},
    {"header sections", "Te3_HeaderControl",
     "_SECTIONSADD | A | _SECTIONSADD | B | ", "", HeaderSections, "A,B"},
    {"header cleared between", "Te3_HeaderControl",
     "_SECTIONSADD | A | _SECTIONSCLEAR | 1 | _SECTIONSADD | B | ", "", HeaderSections, "B"},
    {"menu cleared before its items", "Te3_MainMenu", "_CLEAR | 1 | ",
     "[ | 2 | TMenuItem | Parent | Control | NAME | mnFile | CAPTION | File | ] | "
     "[ | 2 | TMenuItem | Parent | Control | NAME | mnEdit | CAPTION | Edit | ] | ",
     MenuItems, "File,Edit"},
};
// clang-format on

TEST_F(ActionsInADescription, EachActionRunsOnceInTheOrderGiven)
{
    for (const ActionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<fw::TComponent> root(
            LoadLines(std::string("x | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormActions | ] | [ | 1 | ") +
                      c.cls + " | Parent | FormActions | NAME | Control | " + c.properties + "] | " + c.children +
                      "} | x | { | } | x | { | }"));
        ASSERT_NE(root, nullptr);
        fw::TComponent* control = root->FindComponent("Control");
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(c.read(control), c.expected);
    }
}

// Which written values the load keeps for its end: a value that reads back
// otherwise, but no action and nothing that cannot be read, whether the path
// names the property itself or reaches it through a child.
TEST_F(ActionsInADescription, OnlyReadableValuesThatDidNotHoldAreKeptForTheEnd)
{
    std::unique_ptr<fw::TComponent> root(
        LoadLines("x | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormActions | ] | "
                  "[ | 1 | Te3_TreeView | Parent | FormActions | NAME | Tree | ] | "
                  "[ | 1 | Te3_DateEdit | Parent | FormActions | NAME | Date | ] | } | x | { | } | x | { | }"));
    ASSERT_NE(root, nullptr);
    theClient->SetCurrentForm(dynamic_cast<client::Te3_ClientForm*>(root.get()));
    struct Case {
        const char* object; // nullptr: the form
        const char* path;
        const char* value;
        bool kept;
    };
    const Case cases[] = {
        {"Tree", "_ADDCHILD", "0<|>1<|>One<|>", false},
        {nullptr, "TREE._ADDCHILD", "0<|>2<|>Two<|>", false},
        {"Tree", "_SETFOCUS", "1", false},
        {nullptr, "TREE._CLEAR", "1", false},
        {"Date", "_POPUPFONTSIZE", "12", false}, // written only
        {"Tree", "VISIBLE", "1", true},          // reads back "true"
        {nullptr, "TREE.VISIBLE", "1", true},
        {"Tree", "TAG", "7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "=" + c.value);
        fw::TComponent* object = c.object ? root->FindComponent(c.object) : root.get();
        ASSERT_NE(object, nullptr);
        client::DeferredList deferred;
        client::TMemoryTextStream stream(Lines(c.value));
        client::ReadAndSetProperty(object->ClassName(), c.path, object, nullptr, &deferred, true, stream);
        EXPECT_EQ(deferred.size(), c.kept ? 1u : 0u);
    }
    theClient->SetCurrentForm(nullptr);
}

} // namespace
} // namespace e3test
