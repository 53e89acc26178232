// Engine forms under a window manager, driven by real input and read back from
// the X server: a modal form stays above the form it blocks and keeps the
// keyboard while it is open, a form's frame stands where Left, Top and
// Position put it, and aligned and anchored controls follow a window the user
// sizes, within its constraints.
#include "RealInputForm.h"

#include "client/commands/Client.h"
#include "client/forms/ClientForm.h"
#include "e3/edits/Edit.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace e3test;

namespace {

class WindowsX11 : public ManagedRealInputForm {
protected:
    void TearDown() override
    {
        for (fw::TComponent* f : others)
            delete f;
        others.clear();
        ManagedRealInputForm::TearDown();
    }

    // A second form from its description, not shown.
    client::Te3_ClientForm* Load(const std::string& description)
    {
        auto* f = dynamic_cast<client::Te3_ClientForm*>(LoadLines(description));
        EXPECT_NE(f, nullptr);
        if (f)
            others.push_back(f);
        return f;
    }

    static bool Exposed(const fw::TControl* f)
    {
        return f->Widget()->isVisible() && f->Widget()->windowHandle() && f->Widget()->windowHandle()->isExposed();
    }

    std::vector<fw::TComponent*> others;
};

std::string FormText(const std::string& name, const std::string& place)
{
    return "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | " + name + " | " + place + "] | ";
}

const std::string kNoEvents = "} | x | { | } | x | { | }";

TEST_F(WindowsX11, AModalFormStaysAboveTheFormItBlocksWhateverTheUserClicksThere)
{
    Show(FormText("FormMain", "LEFT | 40 | TOP | 40 | WIDTH | 600 | HEIGHT | 420 | ") +
         "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | " + kNoEvents);
    ASSERT_NE(form, nullptr);
    client::Te3_ClientForm* modal =
        Load(FormText("FormModal", "LEFT | 140 | TOP | 120 | WIDTH | 300 | HEIGHT | 200 | ") + kNoEvents);
    ASSERT_NE(modal, nullptr);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitFor([&] { return Exposed(modal) && modal->Widget()->isActiveWindow(); }));
        EXPECT_EQ(x::TransientFor(modal->Widget()), x::WindowOf(form->Widget()));
        // Well off the modal form, on the blocked one: a click, then a double
        // click as on a button the user clicks twice.
        const QPoint off = At(form, 540, 330);
        real::Click(off);
        EXPECT_TRUE(real::Settle());
        EXPECT_TRUE(x::Above(modal->Widget(), form->Widget())) << "after a click";
        real::DoubleClick(off);
        EXPECT_TRUE(real::Settle());
        EXPECT_TRUE(x::Above(modal->Widget(), form->Widget())) << "after a double click";
        checked = true;
        modal->SetModalResult(fw::mrOk);
    });
    EXPECT_EQ(modal->ShowModal(), fw::mrOk);
    EXPECT_TRUE(checked);
}

std::string FormWithEdit(const std::string& name, const std::string& place)
{
    return FormText(name, place) + "[ | 1 | Te3_Edit | Parent | " + name + " | NAME | Edit" + name +
        " | LEFT | 10 | TOP | 10 | ] | " + kNoEvents;
}

// A click on a form that a modal form blocks gives the window manager's focus
// to that blocked form; the modal form takes it back, or whatever the user
// types next would go nowhere until the modal form is clicked.
TEST_F(WindowsX11, TypingAfterAClickOnTheBlockedFormGoesToTheModalForm)
{
    Show(FormWithEdit("FormMain", "LEFT | 40 | TOP | 40 | WIDTH | 600 | HEIGHT | 420 | "));
    ASSERT_NE(form, nullptr);
    client::Te3_ClientForm* modal =
        Load(FormWithEdit("FormModal", "LEFT | 140 | TOP | 120 | WIDTH | 300 | HEIGHT | 160 | "));
    ASSERT_NE(modal, nullptr);
    auto* modalEdit = dynamic_cast<e3::Te3_Edit*>(modal->FindComponent("EditFormModal"));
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

// The control the user worked in before a modal form opened has the focus
// again once it closes, as the form's active control.
TEST_F(WindowsX11, TheBlockedFormsControlHasTheFocusAgainWhenTheModalFormCloses)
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

TEST_F(WindowsX11, TheFrameStandsWhereLeftAndTopOrPositionPutIt)
{
    // The main form the centred ones may be centred on.
    Show(FormText("FormMain", "LEFT | 20 | TOP | 30 | WIDTH | 600 | HEIGHT | 500 | ") + kNoEvents);
    ASSERT_NE(form, nullptr);
    fw::TCustomForm::SetMainForm(form);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* place;
        QPoint frame;
    } cases[] = {
        {"LEFT | 0 | TOP | 0 | ", {0, 0}},
        {"LEFT | 150 | TOP | 90 | ", {150, 90}},
        {"POSITION | poScreenCenter | ",
         {screen.x() + (screen.width() - 300) / 2, screen.y() + (screen.height() - 200) / 2}},
        {"POSITION | poMainFormCenter | ", {20 + (600 - 300) / 2, 30 + (500 - 200) / 2}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        client::Te3_ClientForm* other =
            Load(FormText("FormOther" + std::to_string(++n), std::string(c.place) + "WIDTH | 300 | HEIGHT | 200 | ") +
                 kNoEvents);
        ASSERT_NE(other, nullptr);
        other->Show();
        ASSERT_TRUE(WaitFor([&] { return Exposed(other); }));
        // The window manager framed it where it was asked.
        QRect frame;
        EXPECT_TRUE(WaitFor([&] { return (frame = x::FrameGeometry(other->Widget())).topLeft() == c.frame; }))
            << "the frame stands at " << frame.x() << "," << frame.y();
        EXPECT_GE(frame.top(), 0);
        EXPECT_EQ(QPoint(other->GetLeft(), other->GetTop()), c.frame);
        other->Hide();
    }
}

TEST_F(WindowsX11, AnOwnerCentredFormStandsOverItsOwnerAndADefaultOneWhereTheManagerPutsIt)
{
    Show(FormText("FormMain", "LEFT | 20 | TOP | 30 | WIDTH | 400 | HEIGHT | 300 | ") + kNoEvents);
    ASSERT_NE(form, nullptr);
    fw::TCustomForm::SetMainForm(form);
    client::Te3_ClientForm* owner =
        Load(FormText("FormOwner", "LEFT | 460 | TOP | 200 | WIDTH | 500 | HEIGHT | 400 | ") + kNoEvents);
    ASSERT_NE(owner, nullptr);
    owner->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(owner); }));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // Owned by a shown form, the form is centred on that one; owned by none
    // (as the engine's forms are), on the main form.
    const struct {
        fw::TComponent* owner;
        QPoint frame;
    } centred[] = {
        {owner, {460 + (500 - 300) / 2, 200 + (400 - 200) / 2}},
        {nullptr, {20 + (400 - 300) / 2, 30 + (300 - 200) / 2}},
    };
    for (const auto& c : centred) {
        SCOPED_TRACE(c.owner ? "owned by a form" : "owned by none");
        fw::TCustomForm centredForm(c.owner);
        centredForm.SetPosition(fw::poOwnerFormCenter);
        centredForm.SetBounds(0, 0, 300, 200);
        centredForm.Show();
        ASSERT_TRUE(WaitFor([&] { return Exposed(&centredForm); }));
        QRect frame;
        EXPECT_TRUE(WaitFor([&] { return (frame = x::FrameGeometry(centredForm.Widget())).topLeft() == c.frame; }))
            << "the frame stands at " << frame.x() << "," << frame.y();
        centredForm.Hide();
    }

    // Placed by default, the window manager chooses the place, whatever Left
    // and Top say: each frame lies on the screen with its title bar, and the
    // next one does not hide the first.
    std::vector<QRect> frames;
    int n = 0;
    for (const char* place : {"LEFT | -500 | TOP | -400 | ", "LEFT | 900 | TOP | 700 | "}) {
        SCOPED_TRACE(place);
        client::Te3_ClientForm* placed =
            Load(FormText("FormDefault" + std::to_string(++n),
                          std::string(place) + "POSITION | poDefault | WIDTH | 420 | HEIGHT | 260 | ") +
                 kNoEvents);
        ASSERT_NE(placed, nullptr);
        placed->Show();
        ASSERT_TRUE(WaitFor([&] { return Exposed(placed); }));
        QRect frame;
        EXPECT_TRUE(WaitFor([&] { return screen.contains(frame = x::FrameGeometry(placed->Widget())); }))
            << "the frame stands at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The form reads where it is.
        EXPECT_TRUE(WaitFor([&] { return QPoint(placed->GetLeft(), placed->GetTop()) == frame.topLeft(); }))
            << placed->GetLeft() << "," << placed->GetTop();
        frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[0].topLeft(), frames[1].topLeft());
}

TEST_F(WindowsX11, AlignedAndAnchoredControlsFollowTheWindowTheUserSizesWithinItsConstraints)
{
    Show(FormText("FormA", "LEFT | 20 | TOP | 20 | WIDTH | 500 | HEIGHT | 400 | ") +
         "[ | 1 | Te3_Panel | Parent | FormA | NAME | Top | ALIGN | alTop | HEIGHT | 40 | ] | "
         "[ | 1 | Te3_Panel | Parent | FormA | NAME | Bottom | ALIGN | alBottom | HEIGHT | 44 | ] | "
         "[ | 1 | Te3_Panel | Parent | FormA | NAME | Client | ALIGN | alClient | ] | "
         "[ | 1 | Te3_Edit | Parent | Client | NAME | Corner | LEFT | 300 | TOP | 200 | WIDTH | 100 | ] | " +
         kNoEvents);
    ASSERT_NE(form, nullptr);
    auto* top = Find<fw::TControl>("Top");
    auto* bottom = Find<fw::TControl>("Bottom");
    auto* client = Find<fw::TControl>("Client");
    auto* corner = Find<fw::TControl>("Corner");
    ASSERT_TRUE(top && bottom && client && corner);
    corner->SetAnchors((1u << fw::akRight) | (1u << fw::akBottom));
    form->GetConstraints()->SetMaxWidth(700);
    form->GetConstraints()->SetMinHeight(300);
    const int rightGap = client->GetWidth() - corner->GetLeft();
    const int bottomGap = client->GetHeight() - corner->GetTop();

    // The user drags the frame's bottom right corner: wider and taller, then
    // far past the widest and below the lowest the form may be.
    const struct {
        int dx, dy;
    } drags[] = {{120, 90}, {400, -300}};
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.dx) + "," + std::to_string(d.dy));
        const QRect frame = x::FrameGeometry(form->Widget());
        const QPoint grip = frame.bottomRight() - QPoint(2, 2);
        const QSize before = form->Widget()->size();
        real::Press(grip);
        real::MoveTo(grip + QPoint(d.dx / 2, d.dy / 2));
        real::MoveTo(grip + QPoint(d.dx, d.dy));
        real::Release(grip + QPoint(d.dx, d.dy));
        ASSERT_TRUE(WaitFor([&] { return form->Widget()->size() != before; })) << "the window kept its size";
        ASSERT_TRUE(real::Settle());
        const QWidget* w = form->Widget();
        EXPECT_EQ(form->ClientWidth(), w->width());
        EXPECT_EQ(form->ClientHeight(), w->height());
        EXPECT_LE(form->GetWidth(), 700);
        EXPECT_GE(form->GetHeight(), 300);
        // The bands span the width, the bottom one sits at the bottom, the
        // client one fills what is between, the anchored edit keeps its
        // distances to the right and bottom edges.
        EXPECT_EQ(top->Widget()->geometry(), QRect(0, 0, w->width(), 40));
        EXPECT_EQ(bottom->Widget()->geometry(), QRect(0, w->height() - 44, w->width(), 44));
        EXPECT_EQ(client->Widget()->geometry(), QRect(0, 40, w->width(), w->height() - 84));
        EXPECT_EQ(client->GetWidth() - corner->GetLeft(), rightGap);
        EXPECT_EQ(client->GetHeight() - corner->GetTop(), bottomGap);
        EXPECT_EQ(corner->Widget()->geometry().topLeft(), QPoint(corner->GetLeft(), corner->GetTop()));
    }
}

} // namespace

// A modal form the engine hides and shows again, while it is modal or in a
// second modal run, is the user's window again: active, above the form it
// blocks, with the keyboard in the control that had it before.
TEST_F(WindowsX11, AModalFormShownAgainIsActiveWithTheFocusWhereItWas)
{
    Show(FormWithEdit("FormMain", "LEFT | 40 | TOP | 40 | WIDTH | 600 | HEIGHT | 420 | "));
    ASSERT_NE(form, nullptr);
    client::Te3_ClientForm* modal =
        Load(FormText("FormModal", "LEFT | 140 | TOP | 120 | WIDTH | 300 | HEIGHT | 160 | ") +
             "[ | 1 | Te3_Edit | Parent | FormModal | NAME | Edit1 | LEFT | 10 | TOP | 10 | ] | "
             "[ | 1 | Te3_Edit | Parent | FormModal | NAME | Edit2 | LEFT | 10 | TOP | 50 | ] | " +
             kNoEvents);
    ASSERT_NE(modal, nullptr);
    auto* first = dynamic_cast<e3::Te3_Edit*>(modal->FindComponent("Edit1"));
    auto* second = dynamic_cast<e3::Te3_Edit*>(modal->FindComponent("Edit2"));
    auto* mainEdit = Find<e3::Te3_Edit>("EditFormMain");
    ASSERT_TRUE(first && second && mainEdit);
    // The user works in the second edit; typing goes there.
    const auto typeInto = [&](const std::string& typed, const std::string& expected) {
        EXPECT_TRUE(WaitFor([&] { return modal->Widget()->isActiveWindow() && second->Widget()->hasFocus(); }))
            << "active: " << modal->Widget()->isActiveWindow();
        real::Type(typed);
        EXPECT_TRUE(WaitFor([&] { return second->GetText() == expected; }))
            << "typed into \"" << first->GetText() << "\" and \"" << second->GetText() << "\"";
        EXPECT_TRUE(x::Above(modal->Widget(), form->Widget()));
    };
    int runs = 0;
    const auto script = [&] {
        ++runs;
        if (runs == 1) {
            EXPECT_TRUE(WaitFor([&] { return Exposed(modal) && modal->Widget()->isActiveWindow(); }));
            real::Click(Centre(second));
            typeInto("a", "a");
            // Hidden and at once shown again while it is modal, as one batch
            // of the engine's would.
            modal->Hide();
            modal->Show();
            typeInto("b", "ab");
            // Hidden until the window manager has taken it off the screen,
            // and meanwhile the user clicks the form it blocks.
            modal->Hide();
            EXPECT_TRUE(WaitFor([&] { return !Exposed(modal) && !modal->Widget()->isActiveWindow(); }));
            real::Click(At(form, 540, 330));
            EXPECT_TRUE(real::Settle());
            modal->Show();
            typeInto("c", "abc");
        } else {
            typeInto("d", "abcd");
        }
        modal->SetModalResult(fw::mrOk);
    };
    // The second modal run follows the first at once, as the engine's answer
    // to the first's result would.
    for (int run = 0; run < 2; ++run) {
        QTimer::singleShot(0, script);
        EXPECT_EQ(modal->ShowModal(), fw::mrOk);
    }
    ASSERT_TRUE(WaitFor([&] { return form->Widget()->isActiveWindow(); }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(first->GetText(), "");
    EXPECT_EQ(mainEdit->GetText(), "");
}
