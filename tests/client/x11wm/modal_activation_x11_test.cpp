// A click on a form that a modal form blocks gives the window manager's focus
// to that blocked form; the modal form has to take it back, or whatever the
// user types next goes nowhere until the modal form is clicked.
#include "RealInputForm.h"

#include "client/forms/ClientForm.h"
#include "e3/edits/Edit.h"
#include "support/WaitFor.h"

#include <QTimer>
#include <QWidget>

using namespace e3test;

namespace {

class ModalActivationX11 : public RealInputForm {
protected:
    void SetUp() override
    {
        if (const std::string why = StartWindowManager(); !why.empty())
            GTEST_SKIP() << "no window manager: " << why;
        RealInputForm::SetUp();
    }

    void TearDown() override
    {
        for (fw::TComponent* f : others)
            delete f;
        others.clear();
        RealInputForm::TearDown();
    }

    template <class T>
    T* FindIn(fw::TComponent* owner, const std::string& name)
    {
        return owner ? dynamic_cast<T*>(owner->FindComponent(name)) : nullptr;
    }

    client::Te3_ClientForm* Load(const std::string& description)
    {
        auto* f = dynamic_cast<client::Te3_ClientForm*>(LoadLines(description));
        EXPECT_NE(f, nullptr);
        if (f)
            others.push_back(f);
        return f;
    }

    std::vector<fw::TComponent*> others;
};

const std::string kNoEvents = "} | x | { | } | x | { | }";

std::string FormWithEdit(const std::string& name, const std::string& place)
{
    return "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | " + name + " | " + place + "] | " +
        "[ | 1 | Te3_Edit | Parent | " + name + " | NAME | Edit" + name + " | LEFT | 10 | TOP | 10 | ] | " + kNoEvents;
}

TEST_F(ModalActivationX11, TypingAfterAClickOnTheBlockedFormGoesToTheModalForm)
{
    Show(FormWithEdit("FormMain", "LEFT | 40 | TOP | 40 | WIDTH | 600 | HEIGHT | 420 | "));
    ASSERT_NE(form, nullptr);
    client::Te3_ClientForm* modal =
        Load(FormWithEdit("FormModal", "LEFT | 140 | TOP | 120 | WIDTH | 300 | HEIGHT | 160 | "));
    ASSERT_NE(modal, nullptr);
    auto* modalEdit = FindIn<e3::Te3_Edit>(modal, "EditFormModal");
    auto* mainEdit = Find<e3::Te3_Edit>("EditFormMain");
    ASSERT_TRUE(modalEdit && mainEdit);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitFor([&] { return modal->Widget()->isActiveWindow() && modalEdit->Widget()->hasFocus(); }));
        // Off the modal form, on the blocked one: a click, then a double click
        // as on a button clicked twice; each time the user then types.
        const QPoint off = At(form, 540, 330);
        const struct {
            const char* how;
            void (*click)(QPoint);
            const char* typed;
        } cases[] = {
            {"a click", [](QPoint p) { real::Click(p); }, "ab"},
            {"a double click", [](QPoint p) { real::DoubleClick(p); }, "cd"},
        };
        std::string expected;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.how);
            c.click(off);
            ASSERT_TRUE(real::Settle());
            EXPECT_TRUE(WaitFor([&] { return modal->Widget()->isActiveWindow(); }));
            real::Type(c.typed);
            expected += c.typed;
            EXPECT_TRUE(WaitFor([&] { return modalEdit->GetText() == expected; }))
                << "the modal edit reads \"" << modalEdit->GetText() << "\"";
            EXPECT_TRUE(x::Above(modal->Widget(), form->Widget()));
        }
        EXPECT_EQ(mainEdit->GetText(), "");
        checked = true;
        modal->SetModalResult(fw::mrOk);
    });
    EXPECT_EQ(modal->ShowModal(), fw::mrOk);
    EXPECT_TRUE(checked);
    // Once the modal form is gone the main form is the user's again.
    EXPECT_TRUE(WaitFor([&] { return form->Widget()->isActiveWindow(); }));
}

} // namespace

namespace {

// The control the user worked in before a modal form opened has the focus
// again once it closes, as the form's active control.
TEST_F(ModalActivationX11, TheBlockedFormsControlHasTheFocusAgainWhenTheModalFormCloses)
{
    Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | LEFT | 40 | TOP | 40 | WIDTH | 600 | "
         "HEIGHT | 420 | ] | "
         "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
         "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit2 | LEFT | 10 | TOP | 50 | ] | " +
         kNoEvents);
    ASSERT_NE(form, nullptr);
    auto* first = Find<e3::Te3_Edit>("Edit1");
    auto* second = Find<e3::Te3_Edit>("Edit2");
    ASSERT_TRUE(first && second);
    real::Click(Centre(second));
    ASSERT_TRUE(WaitFor([&] { return second->Widget()->hasFocus(); }));
    client::Te3_ClientForm* modal =
        Load(FormWithEdit("FormModal", "LEFT | 140 | TOP | 120 | WIDTH | 300 | HEIGHT | 160 | "));
    ASSERT_NE(modal, nullptr);
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitFor([&] { return modal->Widget()->isActiveWindow(); }));
        modal->SetModalResult(fw::mrOk);
    });
    EXPECT_EQ(modal->ShowModal(), fw::mrOk);
    ASSERT_TRUE(WaitFor([&] { return form->Widget()->isActiveWindow(); }));
    real::Type("x");
    EXPECT_TRUE(WaitFor([&] { return second->GetText() == "x"; }))
        << "typed into \"" << first->GetText() << "\" and \"" << second->GetText() << "\"";
    EXPECT_EQ(first->GetText(), "");
}

} // namespace
