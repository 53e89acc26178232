// What the user sees of the keyboard focus under real input: a focused list
// box frames its current item (the first one while none is chosen), a radio
// button frames its caption; and which radio buttons Tab stops at, in engine
// forms and in the server address dialog.
#include "RealInputForm.h"

#include "client/forms/FrmIP.h"
#include "e3/buttons/RadioButton.h"
#include "e3/edits/Edit.h"
#include "e3/lists/ListBox.h"
#include "support/ProcessHooksGuard.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"
#include "u3/Files.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

using namespace e3test;

namespace {

std::string Entered(const std::string& name)
{
    return "Main.Enter: { ; Sender " + name + " ; }";
}

// Whether two pictures of one widget differ inside area.
bool DifferIn(const QImage& a, const QImage& b, const QRect& area)
{
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}

QImage Picture(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class FocusFrameX11 : public RealInputForm {
protected:
    std::string Focused()
    {
        fw::TWinControl* c = form ? form->GetActiveControl() : nullptr;
        return c && QApplication::focusWidget() ? c->GetName() : "(none)";
    }
};

// A list box the user tabs into shows where the keyboard works: a frame on
// its current item, on the first item while none is chosen. Entering sends
// OnEnter alone and chooses nothing.
TEST_F(FocusFrameX11, ATabbedListBoxFramesItsCurrentItemOrItsFirstWhileNoneIsChosen)
{
    const struct {
        const char* itemIndex;
        int framedRow;
    } cases[] = {{"-1", 0}, {"2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ItemIndex ") + c.itemIndex);
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormL | LEFT | 20 | TOP | 20 | WIDTH | 360 | "
             "HEIGHT | 260 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormL | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | Te3_ListBox | Parent | FormL | NAME | List1 | LEFT | 10 | TOP | 50 | WIDTH | 200 | "
             "HEIGHT | 120 | ITEMS.TEXT | Alpha||Beta||Gamma||Delta | ITEMINDEX | " +
             std::string(c.itemIndex) +
             " | ] | "
             "} | x | { | Edit1.OnEnter | Main.Enter | x | List1.OnEnter | Main.Enter | x | "
             "List1.OnClick | Main.Click | x | } | x | { | }");
        ASSERT_NE(form, nullptr);
        auto* list = Find<e3::Te3_ListBox>("List1");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Focused() == "Edit1"; }));
        QWidget* viewport = list->List()->viewport();
        const QImage without = Picture(viewport);

        real::Key("Tab");
        EXPECT_EQ(SentAfter(1), std::vector<std::string> {Entered("List1")});
        ASSERT_EQ(Focused(), "List1");
        EXPECT_EQ(list->GetItemIndex(), std::stoi(c.itemIndex)) << "entering chose an item";
        const QImage with = Picture(viewport);
        for (int row = 0; row < 4; ++row) {
            const QRect r = list->List()->visualItemRect(list->List()->item(row));
            EXPECT_EQ(DifferIn(without, with, r), row == c.framedRow) << "row " << row;
        }
        TearDown();
        SetUp();
    }
}

// The server address dialog, shown as the program shows it, as the user meets
// it: the checked radio button has the focus and shows it; Tab stops at the
// checked radio button only, the arrows move the check to the other one.
class AddressDialogX11 : public FocusFrameX11 {
protected:
    void SetUp() override
    {
        FocusFrameX11::SetUp();
        if (IsSkipped())
            return;
        u3::SetExeNameOverride(dir.str() + "/front");
        dialog = multilang::TMLForm::Create<client::TFormIP>(nullptr);
        dialog->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->Widget(), 30000));
        ASSERT_TRUE(WaitFor([&] { return dialog->Widget()->isActiveWindow(); }));
    }
    void TearDown() override
    {
        delete dialog;
        dialog = nullptr;
        FocusFrameX11::TearDown();
    }

    std::string DialogFocus()
    {
        fw::TWinControl* c = dialog->GetActiveControl();
        return c && QApplication::focusWidget() ? c->GetName() : "(none)";
    }

    const ProcessHooksGuard hooks;
    TempDir dir;
    client::TFormIP* dialog = nullptr;
};

TEST_F(AddressDialogX11, TheFocusedRadioButtonShowsItsFocus)
{
    QRadioButton* corba = dialog->rbtnCorba->RadioButton();
    ASSERT_TRUE(WaitFor([&] { return corba->hasFocus(); }));
    ASSERT_TRUE(real::Settle());
    const QImage focused = Picture(corba);
    dialog->edtIPAddress->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !corba->hasFocus(); }));
    EXPECT_TRUE(DifferIn(focused, Picture(corba), corba->rect())) << "the focus is not to be seen";
    // Back by Tab, the way the keyboard goes.
    for (int i = 0; i < 8 && !corba->hasFocus(); ++i) {
        real::Key("shift+Tab");
        ASSERT_TRUE(real::Settle());
    }
    ASSERT_TRUE(corba->hasFocus());
    EXPECT_EQ(Picture(corba), focused);
}

TEST_F(AddressDialogX11, TabStopsAtTheCheckedRadioButtonOnly)
{
    ASSERT_TRUE(WaitFor([&] { return DialogFocus() == "rbtnCorba"; }));
    // The stops of one round of Tab from the focused control back to it.
    const auto round = [&] {
        const std::string start = DialogFocus();
        std::vector<std::string> stops;
        do {
            real::Key("Tab");
            EXPECT_TRUE(real::Settle());
            stops.push_back(DialogFocus());
        } while (stops.back() != start && stops.size() < 12);
        return stops;
    };
    const std::vector<std::string> first = round();
    EXPECT_EQ(std::count(first.begin(), first.end(), "rbtnSoap"), 0);
    EXPECT_EQ(std::count(first.begin(), first.end(), "rbtnCorba"), 1);
    ASSERT_EQ(DialogFocus(), "rbtnCorba");
    real::Key("Right");
    ASSERT_TRUE(WaitFor([&] { return DialogFocus() == "rbtnSoap"; }));
    EXPECT_TRUE(dialog->rbtnSoap->GetChecked());
    EXPECT_FALSE(dialog->rbtnCorba->GetChecked());
    const std::vector<std::string> second = round();
    EXPECT_EQ(std::count(second.begin(), second.end(), "rbtnCorba"), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), "rbtnSoap"), 1);
    EXPECT_EQ(first.size(), second.size());
}

// Radio buttons on a panel with none of the showing ones checked (a hidden
// one may be): the first showing one is the group's one Tab stop; the others
// and the hidden one are never stops, and tabbing in checks nothing.
TEST_F(FocusFrameX11, WithNoShowingRadioButtonCheckedTheFirstOfTheGroupIsItsOneTabStop)
{
    for (const bool hiddenChecked : {false, true}) {
        SCOPED_TRACE(hiddenChecked ? "the hidden one checked" : "none checked");
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormR | LEFT | 20 | TOP | 20 | WIDTH | 400 | "
             "HEIGHT | 260 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormR | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | Te3_Panel | Parent | FormR | NAME | Panel1 | LEFT | 10 | TOP | 40 | WIDTH | 200 | "
             "HEIGHT | 110 | ] | "
             "[ | 1 | Te3_RadioButton | Parent | Panel1 | NAME | Hidden | LEFT | 10 | TOP | 5 | CAPTION | Hidden | "
             "VISIBLE | 0 | CHECKED | " +
             std::string(hiddenChecked ? "1" : "0") +
             " | ] | "
             "[ | 1 | Te3_RadioButton | Parent | Panel1 | NAME | Radio1 | LEFT | 10 | TOP | 30 | CAPTION | One | ] | "
             "[ | 1 | Te3_RadioButton | Parent | Panel1 | NAME | Radio2 | LEFT | 10 | TOP | 55 | CAPTION | Two | ] | "
             "[ | 1 | Te3_Edit | Parent | FormR | NAME | Edit2 | LEFT | 10 | TOP | 170 | ] | "
             "} | x | { | Edit1.OnEnter | Main.Enter | x | Hidden.OnEnter | Main.Enter | x | "
             "Radio1.OnEnter | Main.Enter | x | Radio2.OnEnter | Main.Enter | x | Edit2.OnEnter | Main.Enter | x | "
             "Radio1.OnClick | Main.Click | x | Radio2.OnClick | Main.Click | x | } | x | { | }");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Focused() == "Edit1"; }));
        for (const char* name : {"Radio1", "Edit2", "Edit1"}) {
            SCOPED_TRACE(std::string("Tab to ") + name);
            real::Key("Tab");
            EXPECT_EQ(SentAfter(1), std::vector<std::string> {Entered(name)});
            EXPECT_EQ(Focused(), name);
        }
        real::Key("shift+Tab");
        EXPECT_EQ(SentAfter(1), std::vector<std::string> {Entered("Edit2")});
        real::Key("shift+Tab");
        EXPECT_EQ(SentAfter(1), std::vector<std::string> {Entered("Radio1")});
        for (const char* name : {"Hidden", "Radio1", "Radio2"})
            EXPECT_EQ(Find<e3::Te3_RadioButton>(name)->GetChecked(), hiddenChecked && std::string(name) == "Hidden")
                << name;
        TearDown();
        SetUp();
    }
}

} // namespace
