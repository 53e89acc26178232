// The client's own dialogs and small windows under a window manager: each one
// is transient for the engine form it stands over (the current form, else the
// main form) and stays above it whatever the user clicks there.
#include "RealInputForm.h"

#include "client/commands/Client.h"
#include "client/forms/ClientForm.h"
#include "client/forms/InfoForms.h"
#include "client/forms/MessageDialog.h"
#include "e3/dialogs/FileDialogs.h"
#include "e3/dialogs/ProgressForms.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

using namespace e3test;

namespace {

class DialogsX11 : public ManagedRealInputForm {
protected:
    void TearDown() override
    {
        delete current;
        current = nullptr;
        ManagedRealInputForm::TearDown();
    }

    // The main form fills most of the screen; the current form, in front of
    // it, too, so that every centred dialog stands over both.
    void ShowForms()
    {
        Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | LEFT | 0 | TOP | 0 | WIDTH | 1000 | "
             "HEIGHT | 740 | ] | } | x | { | } | x | { | }");
        ASSERT_NE(form, nullptr);
        fw::TCustomForm::SetMainForm(form);
        current = dynamic_cast<client::Te3_ClientForm*>(
            LoadLines("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormCurrent | LEFT | 10 | TOP | 10 | "
                      "WIDTH | 980 | HEIGHT | 720 | ] | } | x | { | } | x | { | }"));
        ASSERT_NE(current, nullptr);
        theClient->SetCurrentForm(current);
        current->Show();
        ASSERT_TRUE(WaitFor([&] { return current->Widget()->isActiveWindow(); }));
        ASSERT_TRUE(real::Settle());
    }

    // The user clicks, then double-clicks, the current form well off the
    // dialog: the dialog stays its transient and above it.
    void CheckStaysAbove(const QWidget* dialog)
    {
        ASSERT_NE(dialog, nullptr);
        const unsigned long owner = x::WindowOf(current->Widget());
        EXPECT_TRUE(WaitFor([&] { return dialog->isVisible() && x::TransientFor(dialog) == owner; }))
            << "transient for " << x::TransientFor(dialog) << ", not for the current form " << owner;
        EXPECT_TRUE(WaitFor([&] { return x::Above(dialog, current->Widget()); })) << "when it opened";
        const QPoint off = At(current, 20, 660);
        real::Click(off);
        EXPECT_TRUE(real::Settle());
        EXPECT_TRUE(x::Above(dialog, current->Widget())) << "after a click";
        real::DoubleClick(off);
        EXPECT_TRUE(real::Settle());
        EXPECT_TRUE(x::Above(dialog, current->Widget())) << "after a double click";
    }

    // The newest shown form other than the two engine forms.
    QWidget* NewestOwnForm() const
    {
        const auto& all = fw::TCustomForm::AllForms();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (*it != form && *it != current && (*it)->Widget() && (*it)->Widget()->isVisible())
                return (*it)->Widget();
        return nullptr;
    }

    // Opens each of the program's modal dialogs in turn, after before(), and
    // checks that it stands over the current form while it runs.
    void RunEachDialog(const std::function<void()>& before)
    {
        struct Case {
            const char* name;
            std::function<void()> run;       // returns once the dialog is closed
            std::function<QWidget*()> shown; // the dialog while it runs
            std::function<void(QWidget*)> close;
        };
        const auto ownForm = [this] { return NewestOwnForm(); };
        const auto closeForm = [](QWidget*) {
            for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
                if (f->IsModal())
                    f->SetModalResult(fw::mrCancel);
        };
        const auto qtDialog = [] { return QApplication::activeModalWidget(); };
        const auto reject = [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        };
        const Case cases[] = {
            {"message dialog", [] { client::MessageDialog("Submit", "The filing was submitted.", {"OK"}); }, ownForm,
             closeForm},
            {"gauge form",
             [] {
                 e3::TFormGauge gauge(nullptr);
                 gauge.ShowModal();
             },
             ownForm, closeForm},
            {"open dialog",
             [] {
                 e3::TOpenDialog dialog(nullptr);
                 dialog.Execute();
             },
             qtDialog, reject},
            {"folder dialog",
             [] {
                 e3::TBrowseDirectory dialog(nullptr);
                 dialog.Execute();
             },
             qtDialog, reject},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            before();
            if (HasFatalFailure())
                return;
            bool checked = false;
            QTimer::singleShot(0, [&] {
                QWidget* dialog = nullptr;
                EXPECT_TRUE(WaitFor([&] { return (dialog = c.shown()) != nullptr; })) << "no dialog showed";
                if (dialog) {
                    CheckStaysAbove(dialog);
                    c.close(dialog);
                }
                checked = true;
            });
            c.run();
            EXPECT_TRUE(checked);
            ASSERT_TRUE(real::Settle());
        }
    }

    client::Te3_ClientForm* current = nullptr;
};

TEST_F(DialogsX11, ModalDialogsStayAboveTheCurrentFormWhateverTheUserClicksThere)
{
    ShowForms();
    ASSERT_FALSE(HasFatalFailure());
    RunEachDialog([] {});
}

// While no form of the program is active (the window manager has not yet
// given the focus back after a dialog closed, or another program has it), a
// dialog still stands over the form the user worked in last, not over the
// main form or whatever window happens to be active.
TEST_F(DialogsX11, ADialogOpenedWhileNoFormIsActiveStandsOverTheFormActiveLast)
{
    ShowForms();
    ASSERT_FALSE(HasFatalFailure());
    QWidget other;
    other.setWindowTitle("Another window");
    other.setGeometry(600, 500, 200, 100);
    other.show();
    RunEachDialog([&] {
        other.activateWindow();
        real::Click(other.mapToGlobal(QPoint(100, 50)));
        ASSERT_TRUE(WaitFor([&] { return other.isActiveWindow(); })) << "the other window did not take the focus";
        ASSERT_TRUE(real::Settle());
    });
}

TEST_F(DialogsX11, InformationAndProgressWindowsStayAboveTheCurrentForm)
{
    ShowForms();
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("information");
        std::unique_ptr<client::TFormMessage> info(
            client::PrepareInfoMessage(nullptr, "Please wait", "The engine prepares the filing."));
        info->Show();
        CheckStaysAbove(info->Widget());
    }
    {
        SCOPED_TRACE("progress information");
        std::unique_ptr<client::TFormProgressInfo> info(
            client::PrepareProgressInfo(nullptr, "Please wait", "Sending", "Sending"));
        info->Show();
        CheckStaysAbove(info->Widget());
    }
    {
        SCOPED_TRACE("transfer progress");
        e3::TFormProgress* progress = e3::CreateFormProgress();
        progress->Show();
        CheckStaysAbove(progress->Widget());
        e3::FreeFormProgress();
    }
}

} // namespace
