// Where the keyboard goes under real input: the first focus of a form that
// shows, a click on a control that takes no focus, and the order of the old
// control's OnExit and the new one's OnEnter, for every family a click
// focuses.
#include "RealInputForm.h"

#include "e3/edits/Edit.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QLineEdit>

using namespace e3test;

namespace {

// The form's record is left open here: each test appends optional form properties, such as
// ACTIVECONTROL, and then "] | " to close the record before listing the child controls.
const std::string kForm =
    "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormF | LEFT | 20 | TOP | 20 | WIDTH | 460 | "
    "HEIGHT | 340 | ";

class FocusX11 : public RealInputForm {};

// The control whose widget holds the keyboard focus, if any.
fw::TControl* FocusedControl(client::Te3_ClientForm* form)
{
    // A missing form gives nullptr instead of a dereference, and the failure messages then print
    // "nothing".
    return form ? form->GetActiveControl() : nullptr;
}

TEST_F(FocusX11, KeysTypedAsTheFormShowsReachItsFirstFieldOrItsActiveControl)
{
    // With an empty formExtra the tab order decides and Edit1 gets the keys; naming Edit2 as
    // ACTIVECONTROL must send them to Edit2 even though Edit1 comes first.
    const struct {
        const char* formExtra;
        const char* typedInto;
    } cases[] = {
        {"", "Edit1"},
        {"ACTIVECONTROL | Edit2 | ", "Edit2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typedInto);
        // The label comes first in the description and takes no focus; the
        // first edit in tab order does.
        Show(kForm + c.formExtra +
             "] | "
             "[ | 1 | Te3_Label | Parent | FormF | NAME | Label1 | CAPTION | Name | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormF | NAME | Edit1 | LEFT | 10 | TOP | 40 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormF | NAME | Edit2 | LEFT | 10 | TOP | 80 | ] | "
             "} | x | { | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* target = Find<e3::Te3_Edit>(c.typedInto);
        ASSERT_NE(target, nullptr);
        // Nothing is clicked or focused first, so the text arrives only if showing the form placed
        // the focus itself.
        real::Type("ab");
        // X events arrive asynchronously, so the test polls; on a timeout the message names
        // whichever control got the keys instead.
        ASSERT_TRUE(WaitFor([&] { return target->GetText() == "ab"; }))
            << "typed into " << (FocusedControl(form) ? FocusedControl(form)->GetName() : "nothing");
        EXPECT_EQ(FocusedControl(form), target);
        // Cases share one TEST_F, so a manual TearDown and SetUp give each case a fresh form; the
        // test framework's own TearDown undoes the last SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(FocusX11, AGridTakesTheFocusAsItsFormShowsWhenItIsFirstOrTheActiveControl)
{
    // With TABORDER 0 and no ACTIVECONTROL the grid comes first in tab order; with TABORDER 1 it
    // follows Edit1, so only ACTIVECONTROL can give it the first focus.
    const struct {
        const char* formExtra;
        const char* gridTabOrder;
    } cases[] = {
        {"", "0"},
        {"ACTIVECONTROL | Grid1 | ", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gridTabOrder);
        Show(kForm + c.formExtra +
             "] | "
             "[ | 1 | Te3_Edit | Parent | FormF | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | Te3_DLDrawGrid | Parent | FormF | NAME | Grid1 | LEFT | 10 | TOP | 50 | WIDTH | 300 | "
             "HEIGHT | 150 | TABORDER | " +
             c.gridTabOrder +
             " | ] | "
             "} | x | { | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* grid = Find<fw::TWinControl>("Grid1");
        ASSERT_NE(grid, nullptr);
        // EXPECT rather than ASSERT lets a failing case still reach TearDown and run the next
        // case.
        EXPECT_TRUE(WaitFor([&] { return grid->Widget()->hasFocus(); }))
            << "the focus is on " << (FocusedControl(form) ? FocusedControl(form)->GetName() : "nothing");
        TearDown();
        SetUp();
    }
}

TEST_F(FocusX11, AClickOnALabelLeavesTheFocusWhereItIs)
{
    // Label2 sits on Panel1, so the second pass clicks through a container; Edit1.OnExit is wired
    // so that any loss of focus would show up as an extra Main.Exit.
    Show(
        kForm +
        "] | "
        "[ | 1 | Te3_Edit | Parent | FormF | NAME | Edit1 | LEFT | 10 | TOP | 40 | ] | "
        "[ | 1 | Te3_Label | Parent | FormF | NAME | Label1 | CAPTION | A label | LEFT | 10 | TOP | 10 | ] | "
        "[ | 1 | Te3_Panel | Parent | FormF | NAME | Panel1 | LEFT | 200 | TOP | 10 | WIDTH | 200 | HEIGHT | 100 | ] | "
        "[ | 1 | Te3_Label | Parent | Panel1 | NAME | Label2 | CAPTION | On a panel | LEFT | 10 | TOP | 10 | ] | "
        "} | x | { | Edit1.OnExit | Main.Exit | x | Label1.OnClick | Main.Click | x | "
        "Label2.OnClick | Main.Click | x | } | x | { | }");
    ASSERT_NE(form, nullptr);
    auto* edit = Find<e3::Te3_Edit>("Edit1");
    // Edit1 is the only focusable control, so it must hold the first focus before the labels are
    // clicked.
    ASSERT_TRUE(edit && WaitFor([&] { return edit->LineEdit()->hasFocus(); }));
    for (const char* label : {"Label1", "Label2"}) {
        SCOPED_TRACE(label);
        // At(label, 3, 3) puts the click 3 pixels into the label, inside its caption.
        real::Click(At(Find<fw::TControl>(label), 3, 3));
        // Exactly one event may follow the click: the label's Click, with no Exit from Edit1.
        EXPECT_EQ(SentAfter(1), (std::vector<std::string> {std::string("Main.Click: { ; Sender ") + label + " ; }"}));
        EXPECT_TRUE(edit->LineEdit()->hasFocus());
        // The keys still go to the edit.
        real::Type("x");
        EXPECT_TRUE(WaitFor([&] { return edit->GetText().ends_with("x"); }));
        // Clearing the edit keeps each pass's typed text separate from the previous pass.
        edit->SetText("");
    }
}

// The old control's OnExit, then the new one's OnEnter, as the focus moves;
// each once.
TEST_F(FocusX11, AClickThatMovesTheFocusSendsTheOldExitThenTheNewEnter)
{
    const struct {
        const char* cls;
        const char* extra;
        int x; // where the click lands, from the left; 0: the middle
    } families[] = {
        {"Te3_Edit", "", 0},
        {"Te3_ComboBox", "STYLE | csDropDown | ", 5},
        {"Te3_ComboBox", "STYLE | csDropDownList | ", 5},
        {"Te3_Memo", "HEIGHT | 60 | ", 0},
        {"Te3_ListBox", "HEIGHT | 60 | ", 0},
        {"Te3_DateEdit", "", 5},
        {"Te3_RegNoEdit", "", 5},
        {"Te3_DLDrawGrid", "HEIGHT | 100 | ", 0},
        {"Te3_TreeView", "HEIGHT | 80 | ", 0},
        {"Te3_CheckListBox", "HEIGHT | 60 | ", 0},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(std::string(f.cls) + " " + f.extra);
        Show(kForm +
             "] | "
             "[ | 1 | Te3_Edit | Parent | FormF | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | " +
             std::string(f.cls) + " | Parent | FormF | NAME | Other | LEFT | 10 | TOP | 60 | WIDTH | 200 | " + f.extra +
             "] | "
             "} | x | { | Edit1.OnEnter | Main.Enter | x | Edit1.OnExit | Main.Exit | x | "
             "Other.OnEnter | Main.Enter | x | Other.OnExit | Main.Exit | x | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* edit = Find<e3::Te3_Edit>("Edit1");
        auto* other = Find<fw::TWinControl>("Other");
        ASSERT_TRUE(edit && other);
        ASSERT_TRUE(WaitFor([&] { return edit->LineEdit()->hasFocus(); }));
        // TakeSent drops the events from showing, such as Edit1's first OnEnter, so SentAfter(2)
        // sees only what the click caused.
        TakeSent();
        const QRect r = other->Widget()->rect();
        // y is always the middle; x is f.x when it is set, else the middle, e.g. 99 for a
        // 200-pixel-wide edit, since QRect's centre of 0..199 is 99.
        real::Click(At(other, f.x ? f.x : r.center().x(), f.x ? r.center().y() : r.center().y()));
        EXPECT_EQ(SentAfter(2),
                  (std::vector<std::string> {"Main.Exit: { ; Sender Edit1 ; }", "Main.Enter: { ; Sender Other ; }"}));
        // Escape closes anything the click opened, such as a drop-down list, before the form is
        // torn down.
        real::Key("Escape");
        TearDown();
        SetUp();
    }
}

} // namespace
