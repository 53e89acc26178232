// Tab, Shift+Tab and the arrow keys under real input: the form's tab order,
// depth first through its containers, with only the checked radio button of a
// group as a stop, the arrows moving the check inside the group, and neither
// a control without TabStop nor an invisible one taking the focus.
#include "RealInputForm.h"

#include "e3/buttons/RadioButton.h"
#include "e3/containers/RadioGroup.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QRadioButton>

using namespace e3test;

namespace {

// Edit2 has no TabStop, Edit3 is invisible; the radio group's second item and
// the second of three radio buttons on a panel are checked.
const std::string kForm =
    "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormT | LEFT | 20 | TOP | 20 | WIDTH | 460 | "
    "HEIGHT | 380 | ] | "
    "[ | 1 | Te3_Edit | Parent | FormT | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
    "[ | 1 | Te3_RadioGroup | Parent | FormT | NAME | Group | LEFT | 10 | TOP | 40 | WIDTH | 160 | HEIGHT | 100 | "
    "ITEMS.TEXT | A||B||C | ITEMINDEX | 1 | ] | "
    "[ | 1 | Te3_Panel | Parent | FormT | NAME | Panel1 | LEFT | 200 | TOP | 40 | WIDTH | 200 | HEIGHT | 100 | ] | "
    "[ | 1 | Te3_RadioButton | Parent | Panel1 | NAME | Radio1 | LEFT | 10 | TOP | 10 | CAPTION | One | ] | "
    "[ | 1 | Te3_RadioButton | Parent | Panel1 | NAME | Radio2 | LEFT | 10 | TOP | 35 | CAPTION | Two | "
    "CHECKED | 1 | ] | "
    "[ | 1 | Te3_RadioButton | Parent | Panel1 | NAME | Radio3 | LEFT | 10 | TOP | 60 | CAPTION | Three | ] | "
    "[ | 1 | Te3_Edit | Parent | FormT | NAME | Edit2 | LEFT | 10 | TOP | 160 | TABSTOP | 0 | ] | "
    "[ | 1 | Te3_Edit | Parent | FormT | NAME | Edit3 | LEFT | 10 | TOP | 190 | VISIBLE | 0 | ] | "
    "[ | 1 | Te3_Edit | Parent | FormT | NAME | Edit4 | LEFT | 10 | TOP | 220 | ] | "
    "} | x | { | "
    "Edit1.OnEnter | Main.Enter | x | Group.OnEnter | Main.Enter | x | Radio1.OnEnter | Main.Enter | x | "
    "Radio2.OnEnter | Main.Enter | x | Radio3.OnEnter | Main.Enter | x | Edit2.OnEnter | Main.Enter | x | "
    "Edit3.OnEnter | Main.Enter | x | Edit4.OnEnter | Main.Enter | x | Group.OnClick | Main.Click | x | "
    "} | x | { | }";

std::string Entered(const std::string& name)
{
    return "Main.Enter: { ; Sender " + name + " ; }";
}

class TabOrderX11 : public RealInputForm {
protected:
    // The control of ours whose widget holds the keyboard focus.
    std::string Focused()
    {
        fw::TWinControl* c = form ? form->GetActiveControl() : nullptr;
        return c && QApplication::focusWidget() ? c->GetName() : "(none)";
    }

    // One key, then exactly one OnEnter: that of expected.
    void KeyEnters(const std::string& key, const std::string& expected)
    {
        SCOPED_TRACE(key + " to " + expected);
        real::Key(key);
        EXPECT_EQ(SentAfter(1), std::vector<std::string> {Entered(expected)});
        EXPECT_EQ(Focused(), expected);
    }
};

TEST_F(TabOrderX11, TabStopsAtEachStopOnceOnlyTheCheckedRadioOfAGroupAndNothingHiddenOrWithoutTabStop)
{
    Show(kForm);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Focused() == "Edit1"; }));
    auto* group = Find<e3::Te3_RadioGroup>("Group");
    ASSERT_NE(group, nullptr);
    const std::vector<std::string> forward {"Group", "Radio2", "Edit4", "Edit1"};
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : forward) {
            KeyEnters("Tab", name);
            if (name == "Group") {
                EXPECT_EQ(QApplication::focusWidget(), group->Button(1)) << "the checked item has the focus";
            }
        }
    }
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it)
        KeyEnters("shift+Tab", *it);
    KeyEnters("shift+Tab", "Edit1");
}

TEST_F(TabOrderX11, ArrowsMoveTheCheckRoundTheGroupAndTabThenReachesTheNewlyChecked)
{
    Show(kForm);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Focused() == "Edit1"; }));
    auto* group = Find<e3::Te3_RadioGroup>("Group");
    ASSERT_NE(group, nullptr);

    // The radio group: each arrow chooses the next item round, once.
    KeyEnters("Tab", "Group");
    const struct {
        const char* key;
        int index;
    } groupSteps[] = {{"Down", 2}, {"Down", 0}, {"Up", 2}, {"Left", 1}, {"Right", 2}};
    for (const auto& s : groupSteps) {
        SCOPED_TRACE(std::string(s.key) + " to item " + std::to_string(s.index));
        real::Key(s.key);
        EXPECT_EQ(SentAfter(1), std::vector<std::string> {"Main.Click: { ; Sender Group ; }"});
        EXPECT_EQ(group->GetItemIndex(), s.index);
        EXPECT_EQ(QApplication::focusWidget(), group->Button(s.index));
    }

    // The radio buttons: the focus goes to the next one round, which is then
    // the checked one and the group's only stop.
    KeyEnters("Tab", "Radio2");
    KeyEnters("Down", "Radio3");
    KeyEnters("Down", "Radio1");
    KeyEnters("Up", "Radio3");
    for (const char* name : {"Radio1", "Radio2", "Radio3"})
        EXPECT_EQ(Find<e3::Te3_RadioButton>(name)->GetChecked(), std::string(name) == "Radio3") << name;
    KeyEnters("Tab", "Edit4");
    KeyEnters("shift+Tab", "Radio3");
    KeyEnters("shift+Tab", "Group");
    EXPECT_EQ(QApplication::focusWidget(), group->Button(2));
}

} // namespace
