// Each real mouse and key action on an engine control of every family and
// the engine events it sends, in order, each once. One table: per family the
// steps a user takes, one after the other on the same form, and what each
// step sends.
#include "RealInputForm.h"

#include "e3/combos/ComboBox.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/lists/ListBox.h"
#include "e3/pages/PageControl.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>

#include <functional>
#include <map>

using namespace e3test;

namespace {

class ActionsX11 : public RealInputForm {};

enum class Act { Click, Double, Right, CtrlClick, ShiftClick, WheelUp, WheelDown, Key };

using Where = std::function<QPoint(fw::TControl*)>;

struct Step {
    Act act;
    QPoint at; // in the control's widget; unused by keys
    std::string chord;
    std::vector<std::string> sent;
    Where where {}; // a point found on the control, instead of at
};

struct Family {
    std::string cls;
    std::string extra; // properties of the control in the description
    std::function<void(fw::TControl*)> prepare;
    std::vector<Step> steps;
    std::string children {}; // components inside the control, in the description
    std::string bindings {}; // further event bindings of the description
    std::string reply {};    // a reply the engine gives once the form shows
};

// One engine event as "Name entry=value ...": the event list's name without
// its "Main." prefix, the sender only when it is not the control under test,
// and the point as "@" when it is the step's own point.
// The entries of an engine event's request, name and value, in order.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& body)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < body.size();) {
        size_t end = body.find("\r\n", start);
        if (end == std::string::npos)
            end = body.size();
        lines.push_back(body.substr(start, end - start));
        start = end + 2;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 2; i + 1 < lines.size(); i += 3)
        entries.emplace_back(lines[i], lines[i + 1]);
    return entries;
}

std::string Compact(const std::string& event, const std::string& body, QPoint at)
{
    std::string out = event.starts_with("Main.") ? event.substr(5) : event;
    std::string x;
    for (const auto& [name, value] : Entries(body)) {
        if (name == "Sender") {
            if (value != "Other")
                out = "[" + value + "] " + out;
        } else if (name == "X") {
            x = value;
        } else if (name == "Y") {
            out += x == std::to_string(at.x()) && value == std::to_string(at.y()) ? " @" : " " + x + "," + value;
        } else {
            out += " " + name + "=" + value;
        }
    }
    return out;
}

std::string Down(int button, int shift)
{
    return "MouseDown Button=" + std::to_string(button) + " Shift=" + std::to_string(shift) + " @";
}

std::string Up(int button, int shift)
{
    return "MouseUp Button=" + std::to_string(button) + " Shift=" + std::to_string(shift) + " @";
}

std::string KeyDown(int key, int shift = 0)
{
    return "KeyDown ShortCut=snil Key=" + std::to_string(key) + " Shift=" + std::to_string(shift);
}

std::string KeyUp(int key, int shift = 0)
{
    return "KeyUp ShortCut=snil Key=" + std::to_string(key) + " Shift=" + std::to_string(shift);
}

std::string KeyPress(const std::string& ch)
{
    return "KeyPress Key=" + ch;
}

using Sent = std::vector<std::string>;

Sent operator+(Sent a, const Sent& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Shift states: Shift 1, Ctrl 4, left button 8, right 16, double click 64.
const Sent kClick {Down(0, 8), "Click", Up(0, 0)};
const Sent kRight {Down(1, 16), Up(1, 0)};
const Sent kCtrlClick {Down(0, 12), "Click", Up(0, 4)};
const Sent kShiftClick {Down(0, 9), "Click", Up(0, 1)};
const Sent kSecondPress {"DblClick", Down(0, 72), Up(0, 0)};
// A click with Ctrl or Shift held on the control that has the focus: the
// modifier's own key comes first and last.
const Sent kFocusedCtrlClick = Sent {KeyDown(17, 4)} + kCtrlClick + Sent {KeyUp(17)};
const Sent kFocusedShiftClick = Sent {KeyDown(16, 1)} + kShiftClick + Sent {KeyUp(16)};
const Sent kKeyA {KeyDown(65), KeyPress("a"), KeyUp(65)};
const Sent kTypedA {KeyDown(65), KeyPress("a"), "Change", KeyUp(65)};

void Items(fw::TControl* c)
{
    if (auto* list = dynamic_cast<e3::Te3CustomListBox*>(c))
        list->SetItems({"one", "two", "three", "four"});
    if (auto* combo = dynamic_cast<e3::Te3CustomComboBox*>(c))
        combo->SetItemsString("one\r\ntwo\r\nthree");
}

// A page shows (with the screen's size) and the one before hides; the
// change asked first and told after.
Sent PageTurn(const std::string& to, const std::string& from)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {"Changing AllowChange=1",
            "[" + to + "] Show Resolution=" + std::to_string(screen.width()) + "x" + std::to_string(screen.height()),
            "[" + from + "] Hide", "Change"};
}

// The middle of a page control's tab, or a little to its right: two clicks
// at one spot can make a double click.
Where Tab(int index, int right = 0)
{
    return [index, right](fw::TControl* c) {
        auto* pages = dynamic_cast<e3::Te3CustomPageControl*>(c);
        return pages->TabBar()->mapTo(c->Widget(), pages->TabRect(index).center() + QPoint(right, 0));
    };
}

// The middle of a grid's cell.
Where Cell(int col, int row)
{
    return [col, row](fw::TControl* c) {
        auto* grid = dynamic_cast<e3::Te3CustomDLDrawGrid*>(c);
        return grid->Viewport()->mapTo(c->Widget(), grid->CellRect(col, row).center());
    };
}

// The grid's rows are all on view: fetched once, before the first step.
void FetchRows(fw::TControl* c)
{
    dynamic_cast<e3::Te3CustomDLDrawGrid*>(c)->FetchVisibleRows();
}

// The engine's side of a data list: the rows asked for, a sort accepted.
std::string DataListReply(const EngineCall& call)
{
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : Entries(call.args.at(4)))
        values[name] = value;
    if (call.args.at(3) == "Main.Sort")
        return Lines("{ | ; | Sort | 1 | ; | }");
    if (call.args.at(3) != "Main.GetRows")
        return {};
    std::string rows;
    const int begin = std::stoi(values["BeginRow"]);
    for (int r = begin; r < begin + std::stoi(values["Count"]); ++r)
        for (int c = 0; c < std::stoi(values["Col"]); ++c)
            rows += "r" + std::to_string(r) + "c" + std::to_string(c) + ">|<";
    return Lines("{ | ; | List1.TempData | " + rows + " | ; | }");
}

void Act(const Step& s, QPoint global)
{
    switch (s.act) {
    case Act::Click: real::Click(global); break;
    case Act::Double: real::DoubleClick(global); break;
    case Act::Right: real::Click(global, 3); break;
    case Act::CtrlClick: real::Click(global, 1, {"ctrl"}); break;
    case Act::ShiftClick: real::Click(global, 1, {"shift"}); break;
    case Act::WheelUp: real::Wheel(global, 1); break;
    case Act::WheelDown: real::Wheel(global, -1); break;
    case Act::Key: real::Key(s.chord); break;
    }
}

TEST_F(ActionsX11, EachActionOnEachFamilySendsItsEventsOnceInOrder)
{
    const QPoint p {6, 5};
    // List rows: the first item's middle, then one row further down each.
    const auto row = [](int i) { return QPoint(30, 8 + 16 * i); };
    const Family families[] = {
        {"Te3_Panel",
         "HEIGHT | 60 | ",
         {},
         {{Act::Click, p, {}, kClick},
          {Act::Right, p, {}, kRight},
          {Act::Double, p, {}, kClick + kSecondPress},
          {Act::CtrlClick, p, {}, kCtrlClick},
          {Act::ShiftClick, p, {}, kShiftClick},
          {Act::WheelDown, p, {}, {}}}},
        {"Te3_Edit",
         "",
         {},
         {{Act::Click, p, {}, kClick},
          {Act::Right, p, {}, kRight},
          // Its own menu took the right button; Escape closes it.
          {Act::Key, {}, "Escape", {}},
          {Act::Double, p, {}, kClick + kSecondPress},
          {Act::ShiftClick, p, {}, kFocusedShiftClick},
          {Act::Key, {}, "a", kTypedA},
          {Act::WheelUp, p, {}, {}}}},
        {"Te3_Memo",
         "HEIGHT | 60 | ",
         {},
         {{Act::Click, p, {}, kClick},
          {Act::Double, p, {}, kClick + kSecondPress},
          {Act::CtrlClick, p, {}, kFocusedCtrlClick},
          {Act::Key, {}, "a", kTypedA},
          {Act::WheelDown, p, {}, {}}}},
        // A check box takes no double clicks: the second press is a press.
        {"Te3_CheckBox",
         "CAPTION | Tick | ",
         {},
         {{Act::Click, p, {}, {Down(0, 8), "Click", "Change", Up(0, 0)}},
          {Act::Double, p, {}, {Down(0, 8), "Click", "Change", Up(0, 0), Down(0, 8), "Click", "Change", Up(0, 0)}},
          {Act::Right, p, {}, kRight},
          {Act::Key, {}, "space", {KeyDown(32), KeyPress(" "), KeyUp(32), "Click", "Change"}}}},
        {"Te3_RadioButton",
         "CAPTION | Pick | ",
         {},
         {{Act::Double, p, {}, Sent {Down(0, 8), "Click", "Change", Up(0, 0)} + kSecondPress},
          // Checked already: a click changes nothing.
          {Act::Click, p, {}, {Down(0, 8), Up(0, 0)}},
          {Act::Right, p, {}, kRight},
          {Act::Key, {}, "a", kKeyA}}},
        {"Te3_SpeedButton",
         "CAPTION | &Go | ",
         {},
         {{Act::Click, p, {}, kClick},
          // The accelerator of its caption clicks it.
          {Act::Key, {}, "alt+g", {"Click"}},
          // Only a button that is down takes double clicks.
          {Act::Double, p, {}, kClick + Sent {Down(0, 72), Up(0, 0)}},
          {Act::Right, p, {}, kRight},
          // It publishes no key events.
          {Act::CtrlClick, p, {}, kCtrlClick}}},
        {"Te3_SpeedButton",
         "CAPTION | Go | GROUPINDEX | 1 | ",
         {},
         {{Act::Click, p, {}, kClick}, {Act::Double, p, {}, kClick + kSecondPress}}},
        {"Te3_ListBox",
         "HEIGHT | 80 | ",
         Items,
         {{Act::Click, row(0), {}, kClick},
          {Act::Double, row(1), {}, kClick + kSecondPress},
          {Act::CtrlClick, row(2), {}, kFocusedCtrlClick},
          {Act::ShiftClick, row(3), {}, kFocusedShiftClick},
          {Act::Right, row(0), {}, kRight},
          {Act::Key, {}, "Up", {KeyDown(38), "Click", KeyUp(38)}},
          {Act::WheelDown, row(0), {}, {}}}},
        {"Te3_CheckListBox",
         "HEIGHT | 80 | ",
         Items,
         {{Act::Click, row(0), {}, kClick},
          {Act::Double, row(1), {}, kClick + kSecondPress},
          {Act::Right, row(0), {}, kRight},
          {Act::Key, {}, "Down", {KeyDown(40), "Click", KeyUp(40)}}}},
        // The combo boxes publish no mouse events, and their click is a choice
        // of an item: opening the list sends nothing.
        {"Te3_ComboBox",
         "STYLE | csDropDown | ",
         Items,
         {{Act::Click, p, {}, {}},
          {Act::Key, {}, "a", kTypedA},
          // The wheel over the focused box chooses the next item.
          {Act::WheelDown, p, {}, {"Click", "Change"}}}},
        // Tab in: the key's release is the new control's; Tab out: its press.
        {"Te3_ComboBox",
         "STYLE | csDropDownList | ",
         Items,
         {{Act::Key, {}, "Tab", {KeyUp(9)}},
          {Act::Key, {}, "Down", {KeyDown(40), "Click", "Change", KeyUp(40)}},
          {Act::Key, {}, "Tab", {KeyDown(9), KeyPress("\t")}}}},
        {"Te3_DateEdit",
         "",
         {},
         {{Act::Click, p, {}, kClick},
          {Act::Double, p, {}, kClick + kSecondPress},
          {Act::Right, p, {}, kRight},
          {Act::Key, {}, "Escape", {}},
          {Act::Key, {}, "1", {KeyDown(49), KeyPress("1"), "Change", KeyUp(49)}}}},
        // Of the mouse events the registration-number edit publishes only the
        // press and the release.
        {"Te3_RegNoEdit",
         "",
         {},
         {{Act::Click, p, {}, {Down(0, 8), Up(0, 0)}}, {Act::Right, p, {}, kRight}, {Act::Key, {}, "Escape", {}}}},
        {"Te3_TreeView",
         "HEIGHT | 80 | _ADDCHILD | 0<|>1<|>One<|> | _ADDCHILD | 0<|>2<|>Two<|> | ",
         {},
         {{Act::Click, row(0), {}, {Down(0, 8), "Change ID=1", "Click", Up(0, 0)}},
          {Act::Double, row(1), {}, Sent {Down(0, 8), "Change ID=2", "Click", Up(0, 0)} + kSecondPress},
          {Act::Right, row(0), {}, kRight},
          {Act::Key, {}, "Up", {KeyDown(38), "Change ID=1", KeyUp(38)}},
          // The description added two nodes, each once: End goes to the
          // second, and the rows below it are empty.
          {Act::Key, {}, "End", {KeyDown(35), "Change ID=2", KeyUp(35)}},
          {Act::Click, row(2), {}, {Down(0, 8), "Click", Up(0, 0)}},
          {Act::Click, row(3), {}, {Down(0, 8), "Click", Up(0, 0)}}}},
        // A masked edit: the mask takes the keys, a key that does not fit
        // changes nothing, Escape puts back the text it had when entered.
        {"Te3_Edit",
         "EDITMASK | 99.99.9999;1;_ | ",
         {},
         {{Act::Click, p, {}, {"Enter", Down(0, 8), "Click", Up(0, 0)}},
          {Act::Key, {}, "1", {KeyDown(49), "Change", KeyUp(49)}},
          {Act::Key, {}, "a", {KeyDown(65), KeyUp(65)}},
          {Act::Key, {}, "Up", {KeyDown(38), KeyUp(38)}},
          {Act::Key, {}, "BackSpace", {KeyDown(8), "Change", KeyUp(8)}},
          {Act::Key, {}, "2", {KeyDown(50), "Change", KeyUp(50)}},
          {Act::Key, {}, "Escape", {KeyDown(27), "Change", KeyUp(27)}},
          {Act::Right, p, {}, kRight},
          {Act::Key, {}, "Escape", {}},
          {Act::Double, p, {}, kClick + kSecondPress},
          // The mask takes every character, the Tab's too.
          {Act::Key, {}, "Tab", {KeyDown(9), "Exit"}}},
         {},
         "Other.OnEnter | Main.Enter | x | Other.OnExit | Main.Exit | x | "},
        // The tabs: a click on another tab, Ctrl+Tab and the arrows change the
        // page, asking first; the wheel and a click on the open tab do not.
        {"Te3_PageControl",
         "HEIGHT | 120 | ",
         {},
         {{Act::Click, {}, {}, Sent {"Enter", Down(0, 8)} + PageTurn("Sheet2", "Sheet1") + Sent {Up(0, 0)}, Tab(1)},
          {Act::Click, {}, {}, {Down(0, 8), Up(0, 0)}, Tab(1, 8)},
          {Act::Key, {}, "ctrl+Tab", PageTurn("Sheet1", "Sheet2")},
          {Act::Key, {}, "ctrl+shift+Tab", PageTurn("Sheet2", "Sheet1")},
          {Act::Key, {}, "Left", PageTurn("Sheet1", "Sheet2")},
          {Act::WheelDown, {}, {}, {}, Tab(0)},
          // The right button chooses no tab.
          {Act::Right, {}, {}, kRight, Tab(1)},
          {Act::Double,
           {},
           {},
           Sent {Down(0, 8)} + PageTurn("Sheet2", "Sheet1") + Sent {Up(0, 0), Down(0, 72), Up(0, 0)},
           Tab(1)},
          {Act::Key, {}, "Tab", {"Exit"}},
          {Act::Key, {}, "Tab", {"Enter"}}},
         "[ | 2 | Te3_TabSheet | Parent | Other | NAME | Sheet1 | CAPTION | One | ] | "
         "[ | 2 | Te3_TabSheet | Parent | Other | NAME | Sheet2 | CAPTION | Two | ] | ",
         "Other.OnEnter | Main.Enter | x | Other.OnExit | Main.Exit | x | Other.OnChanging | Main.Changing | x | "
         "Sheet1.OnShow | Main.Show | x | Sheet1.OnHide | Main.Hide | x | "
         "Sheet2.OnShow | Main.Show | x | Sheet2.OnHide | Main.Hide | x | "},
        // The data-list grid with a title row and four rows, selecting rows.
        {"Te3_DLDrawGrid",
         "HEIGHT | 120 | SCALECOL | 0 | COLCOUNT | 2 | FIXEDCOLS | 0 | TITLEVISIBLE | 1 | ROWSELECT | 1 | "
         "_ROWCOUNT | 4 | ",
         FetchRows,
         {{Act::Click, {}, {}, {"Enter", Down(0, 8), "Click", "DLClick MouseCol=0 Row=0", Up(0, 0)}, Cell(0, 1)},
          {Act::Click,
           {},
           {},
           {"[List1] Sort Col=1 SortType=A", Down(0, 8), "Click", "DLClick MouseCol=0 Row=0", Up(0, 0)},
           Cell(1, 0)},
          {Act::Click, {}, {}, {Down(0, 8), "Click", "DLClick MouseCol=1 Row=1", Up(0, 0)}, Cell(1, 2)},
          {Act::Click,
           {},
           {},
           {"[List1] Sort Col=1 SortType=D", Down(0, 8), "Click", "DLClick MouseCol=1 Row=1", Up(0, 0)},
           Cell(1, 0)},
          {Act::Double,
           {},
           {},
           {Down(0, 8), "Click", "DLClick MouseCol=0 Row=2", Up(0, 0), "[List1] DLDblClick Col=0 Row=2", Down(0, 72),
            Up(0, 0)},
           Cell(0, 3)},
          {Act::CtrlClick,
           {},
           {},
           Sent {KeyDown(17, 4), Down(0, 12), "Click", "DLClick MouseCol=1 Row=0", Up(0, 4), KeyUp(17)},
           Cell(1, 1)},
          {Act::ShiftClick,
           {},
           {},
           Sent {KeyDown(16, 1), Down(0, 9), "Click", "DLClick MouseCol=0 Row=3", Up(0, 1), KeyUp(16)},
           Cell(0, 4)},
          {Act::Right, {}, {}, kRight, Cell(1, 2)},
          {Act::WheelDown, {}, {}, {}, Cell(1, 2)},
          {Act::Key, {}, "Up", {KeyDown(38), KeyUp(38)}},
          // Shift with an arrow selects and tells the engine the row.
          {Act::Key,
           {},
           "shift+Down",
           {KeyDown(16, 1), KeyDown(40, 1), "DLClick MouseCol=1 Row=1", KeyUp(16), KeyUp(40)}},
          {Act::Key, {}, "Tab", {KeyDown(9), KeyPress("\t"), "Exit"}},
          {Act::Key, {}, "Tab", {"Enter", KeyUp(9)}}},
         {},
         "Other.OnEnter | Main.Enter | x | Other.OnExit | Main.Exit | x | Other.OnDLClick | Main.DLClick | x | ",
         "{ | ; | Client._Create | TDGDataListClient<|>NIL<|>List1 | ; | List1.OnGetData | Main.GetRows | ; | "
         "List1.OnSort | Main.Sort | ; | List1.OnDLDblClick | Main.DLDblClick | ; | FormA.Other.DataList | List1 | ; | "
         "}"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.cls + " " + f.extra);
        engine->onExecuteEvent = DataListReply;
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormA | LEFT | 20 | TOP | 20 | WIDTH | 420 | "
             "HEIGHT | 300 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormA | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | " +
             f.cls + " | Parent | FormA | NAME | Other | LEFT | 10 | TOP | 60 | WIDTH | 200 | " + f.extra + "] | " +
             f.children + "} | x | { | " + f.bindings +
             "Other.OnMouseDown | Main.MouseDown | x | Other.OnMouseUp | Main.MouseUp | x | "
             "Other.OnClick | Main.Click | x | Other.OnDblClick | Main.DblClick | x | "
             "Other.OnKeyDown | Main.KeyDown | x | Other.OnKeyPress | Main.KeyPress | x | "
             "Other.OnKeyUp | Main.KeyUp | x | Other.OnChange | Main.Change | x | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* other = Find<fw::TControl>("Other");
        ASSERT_NE(other, nullptr);
        if (!f.reply.empty())
            ApplyLines(f.reply);
        if (f.prepare || !f.reply.empty()) {
            if (f.prepare)
                f.prepare(other);
            ASSERT_TRUE(real::Settle());
            TakeSent();
        }
        int n = 0;
        for (const Step& s : f.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            const QPoint at = s.where ? s.where(other) : s.at;
            Act(s, At(other, at.x(), at.y()));
            EXPECT_TRUE(WaitFor([&] { return engine->CallsOf("ExecuteEvent").size() >= seen + s.sent.size(); }))
                << "fewer engine events than expected arrived";
            EXPECT_TRUE(real::Settle()) << "the input never all arrived";
            const auto calls = engine->CallsOf("ExecuteEvent");
            Sent sent;
            for (size_t i = seen; i < calls.size(); ++i)
                sent.push_back(Compact(calls[i].args.at(3), calls[i].args.at(4), at));
            seen = calls.size();
            EXPECT_EQ(sent, s.sent);
        }
        // What the engine created without an owner is its to free.
        delete theClient->CreatedComponents().Find("List1");
        TearDown();
        SetUp();
    }
}

} // namespace
