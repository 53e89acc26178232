// The client's own dialogs and small windows under a window manager: each one
// is transient for the engine form it stands over (the current form, else the
// main form) and stays above it whatever the user clicks there.
#include "RealInputForm.h"

#include "client/commands/Client.h"
#include "client/forms/ClientForm.h"
#include "client/forms/InfoForms.h"
#include "client/forms/MessageDialog.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/dialogs/FileDialogs.h"
#include "e3/display/Label.h"
#include "e3/dialogs/ProgressForms.h"
#include "support/BarLines.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <filesystem>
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
    // It stays on top, so that the click meant for it never lands on a form
    // the window manager raised when a dialog closed.
    QWidget other(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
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

// The attachment dialog as the user meets it: a file name that does not exist
// is refused with the engine's own text while the dialog stays open, and the
// next attachment dialog of the session opens in the folder the last
// attachment came from, whatever folder its description names.
TEST_F(DialogsX11, TheAttachmentDialogRefusesAMissingFileAndOpensWhereTheLastCameFrom)
{
    ShowForms();
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    const std::filesystem::path initial = dir.path() / "initial", picked = initial / "picked";
    std::filesystem::create_directories(picked);
    const std::string good = dir.write("initial/picked/good.zip", std::string("PK\x03\x04", 4) + "rest");
    // The engine's dictionary holds the user's language.
    engine->onExecuteEvent = [](const EngineCall& call) -> std::string {
        if (call.args.at(3) == "Client.OnDictionaryWord" &&
            call.args.at(4).find("g3Dialog.pas.Message.13\r\n") != std::string::npos)
            return Lines("{ | ; | LangText | Die Datei %s gibt es nicht. | ; | }");
        if (call.args.at(3) == "Client.OnDictionaryWord" &&
            call.args.at(4).find("g3Dialog.pas.Message.3\r\n") != std::string::npos)
            return Lines("{ | ; | LangText | Fehler | ; | }");
        return {};
    };
    // What "_Create" makes without an owner is the test's to free.
    struct Created {
        std::vector<fw::Guard<fw::TComponent>> made;
        ~Created()
        {
            for (const fw::Guard<fw::TComponent>& m : made)
                delete m.get();
        }
    } created;
    const auto create = [&](const std::string& name) {
        const fw::TPropInfo* p = theClient->ClassType().FindProperty("_Create");
        ASSERT_NE(p, nullptr);
        p->set(*theClient, "Te3_OpenDialog<|>NIL<|>" + name);
        created.made.emplace_back(theClient->CreatedComponents().Find(name));
        ApplyLines("{ | ; | " + name + ".Filter | Archives|*.zip | ; | " + name + ".InitialDir | " + initial.string() +
                   " | ; | }");
    };
    const auto fileDialog = [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); };
    // Waits for an entry of the dialog's list and double-clicks it.
    const auto doubleClickEntry = [](QFileDialog* dialog, const QString& name) {
        // The dialog shows its list or its details view.
        QAbstractItemView* view = nullptr;
        for (auto* v : dialog->findChildren<QAbstractItemView*>())
            if (v->isVisible() && (v->objectName() == "listView" || v->objectName() == "treeView"))
                view = v;
        ASSERT_NE(view, nullptr);
        QModelIndex index;
        ASSERT_TRUE(WaitFor([&] {
            index = {};
            for (int r = 0; view->model() && r < view->model()->rowCount(view->rootIndex()); ++r)
                if (view->model()->index(r, 0, view->rootIndex()).data().toString() == name)
                    index = view->model()->index(r, 0, view->rootIndex());
            return index.isValid() && !view->visualRect(index).isEmpty();
        })) << name.toStdString()
            << " was never listed";
        real::DoubleClick(view->viewport()->mapToGlobal(view->visualRect(index).center()));
    };

    create("Attach1");
    std::string opened, refusal;
    bool refused = false, chosen = false;
    QFileDialog* d = nullptr;
    // The user types a name that does not exist and presses Enter.
    WhenReady([&] { return (d = fileDialog()) && d->isActiveWindow(); },
              [&] {
                  opened = d->directory().absolutePath().toStdString();
                  auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                  ASSERT_NE(name, nullptr);
                  real::Click(name->mapToGlobal(name->rect().center()));
                  ASSERT_TRUE(WaitFor([&] { return name->hasFocus(); }));
                  real::Type("missing.zip");
                  ASSERT_TRUE(WaitFor([&] { return name->text() == "missing.zip"; }));
                  real::Key("Return");
              });
    // The refusal comes as the program's message box over the dialog.
    AnswerMessageBox(refusal, refused);
    // Back in the same dialog, the user goes into the folder and
    // double-clicks the file.
    WhenReady([&] { return refused && !ShownMessageBox() && fileDialog() == d && d->isVisible(); },
              [&] {
                  chosen = true;
                  doubleClickEntry(d, "picked");
                  ASSERT_TRUE(WaitFor([&] { return d->directory().absolutePath().toStdString() == picked.string(); }));
                  doubleClickEntry(d, "good.zip");
              });
    ApplyLines("{ | ; | Attach1._ExecuteVerify | FormMain.Attach | ; | }");
    EXPECT_EQ(opened, initial.string());
    EXPECT_EQ(refusal, "Fehler: Die Datei " + (initial / "missing.zip").string() + " gibt es nicht.");
    EXPECT_TRUE(chosen) << "the dialog did not stay open";
    std::vector<std::string> attached;
    for (const std::string& sent : TakeSent())
        if (sent.rfind("FormMain.Attach:", 0) == 0)
            attached.push_back(sent);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_NE(attached[0].find("ModalResult 1 ; Files " + good + " ;"), std::string::npos) << attached[0];

    // A new attachment dialog naming the first folder opens where the last
    // attachment came from; the user leaves it with Escape.
    create("Attach2");
    opened.clear();
    WhenReady([&] { return (d = fileDialog()) && d->isActiveWindow(); },
              [&] {
                  opened = d->directory().absolutePath().toStdString();
                  real::Key("Escape");
              });
    ApplyLines("{ | ; | Attach2._ExecuteVerify | FormMain.Attach | ; | }");
    EXPECT_EQ(opened, picked.string());
    const std::vector<std::string> sent = TakeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back().find("ModalResult 0"), std::string::npos) << sent.back();
}

} // namespace
