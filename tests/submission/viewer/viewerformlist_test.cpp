// The viewer among the client's forms: the engine finds it by its name while
// it exists, and hears of its show as of any of the client's own forms.
#include "client/commands/Client.h"
#include "client/road/ClientSender.h"
#include "client/road/EventList.h"
#include "client/forms/FormReader.h"
#include "client/road/Globals.h"
#include "client/forms/OwnFormParts.h"
#include "client/submission/ViewerConnection.h"
#include "framework/Form.h"
#include "submission/viewer/FormPDFView.h"
#include "support/ProcessHooksGuard.h"
#include "support/ScriptedEngine.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

const char* const kName = "ClientFormPDFView";

class ViewerFormList : public ::testing::Test {
protected:
    void SetUp() override
    {
        client::ConnectDocumentViewer();
        theClient = std::make_unique<client::TClient>("Test");
        theClient->SetEngine(&engine);
        client::SetClient(theClient.get());
        client::SetEventListObject(&eventList);
    }
    void TearDown() override
    {
        viewer::ClosePDFView();
        // A closed viewer is deleted by the event loop; these tests run none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client::SetEventListObject(nullptr);
        theClient.reset();
        fw::TComponent::DeleteReleased();
    }

    // The events the engine received, without the texts the viewer asked for.
    std::vector<e3test::EngineCall> Events() const
    {
        std::vector<e3test::EngineCall> events;
        for (const auto& call : engine.CallsOf("ExecuteEvent"))
            if (call.args.at(3) != "Client.OnDictionaryWord")
                events.push_back(call);
        return events;
    }

    int Listed(const std::string& name) const
    {
        int n = 0;
        for (const auto& item : theClient->Forms().Items())
            n += fw::SameText(item.name, name);
        return n;
    }

    // What a client form of the viewer's name sends when it shows.
    e3test::EngineCall OwnFormShow()
    {
        const size_t before = engine.calls.size();
        {
            fw::TCustomForm form(nullptr);
            form.SetName(kName);
            theClient->AddForm(kName, &form);
            client::SendOwnFormEvent(&form, "OnShow");
        }
        EXPECT_EQ(Listed(kName), 0);
        EXPECT_EQ(engine.calls.size(), before + 1);
        e3test::EngineCall call = engine.calls.back();
        engine.calls.clear();
        return call;
    }

    e3test::TempDir dir;
    const e3test::ProcessHooksGuard hooks;
    e3test::ScriptedEngine engine;
    client::TEventList eventList {nullptr};
    std::unique_ptr<client::TClient> theClient;
};

TEST_F(ViewerFormList, ListedUnderItsNameWhileTheViewerExists)
{
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    fw::TCustomForm* entry = theClient->Forms().Find(kName);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), kName);
    // The engine's names ignore case.
    EXPECT_EQ(client::FindComponentByName(nullptr, "CLIENTFORMPDFVIEW", false), entry);

    // A new viewer takes the old one's place in the list, never a second one beside it.
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    EXPECT_EQ(Listed(kName), 1);

    viewer::ClosePDFView();
    EXPECT_EQ(Listed(kName), 0);
    EXPECT_EQ(client::FindComponentByName(nullptr, kName, false), nullptr);
}

// The engine may free the entry, and the client may end before the viewer;
// the viewer then closes without freeing the entry a second time.
TEST_F(ViewerFormList, EntryFreedByOthersLeavesTheViewerToCloseAlone)
{
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    client::FreeEngineComponent(theClient->Forms().Find(kName));
    EXPECT_EQ(Listed(kName), 0);
    fw::TComponent::DeleteReleased();
    viewer::ClosePDFView();

    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    theClient.reset();
    client::SetClient(nullptr);
    viewer::ClosePDFView();
    EXPECT_EQ(viewer::CurrentPDFView(), nullptr);
}

TEST_F(ViewerFormList, ShowSendsTheOnShowOfAClientFormOfItsName)
{
    const struct {
        const char* what;
        std::function<void(client::TClient&)> bind;
    } cases[] = {
        {"unbound", [](client::TClient&) {}},
        {"bound by the engine, with a property of the form as parameter",
         [](client::TClient& c) {
             c.PlainEventMap.SetValue("ClientFormPDFView.OnShow", "Review.Shown");
             c.PlainEventParams.SetValue("Review.Shown", "ClientFormPDFView.Name");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.bind(*theClient);
        const e3test::EngineCall expected = OwnFormShow();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_NE(expected.args.at(4).find("Resolution\r\n" + std::to_string(screen.width()) + "x" +
                                           std::to_string(screen.height())),
                  std::string::npos)
            << expected.args.at(4);

        ASSERT_TRUE(viewer::ViewFile(dir.write("letter.txt", "Dear Sir"), 10, 10, 600, 500));
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].args, expected.args);
        viewer::ClosePDFView();
        engine.calls.clear();
    }
}

TEST_F(ViewerFormList, OnShowGoesOutAlsoWhenTheFileCannotBeShown)
{
    const struct {
        const char* what;
        std::function<void()> view;
    } cases[] = {
        {"a file that is not there", [this] { viewer::ViewFile(dir.str() + "/missing.pdf", 10, 10, 600, 500); }},
        {"a PDF that cannot be read",
         [this] { viewer::ViewFile(dir.write("broken.pdf", "%PDF-1.4 torn"), 10, 10, 600, 500); }},
        {"a list entry the engine does not deliver",
         [] {
             auto refuse = [](const std::string&, std::string&) {
                 QTimer::singleShot(0, [] { viewer::CurrentPDFView()->CancelButton()->click(); });
                 return false;
             };
             EXPECT_EQ(viewer::ViewFileList("/server/claims.pdf", 10, 10, 600, 500, refuse), viewer::kResultCancel);
         }},
    };
    const e3test::EngineCall expected = OwnFormShow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.view();
        // Whatever the viewer does with the file, it does after the show.
        QApplication::processEvents();
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].args, expected.args);
        viewer::ClosePDFView();
        engine.calls.clear();
    }
}

// The entry stands for the viewer in the list only: nothing the engine can set
// on it brings up a window of its own.
TEST_F(ViewerFormList, TheEngineCannotShowTheEntry)
{
    engine.QueueReply("ClientFormPDFView_OnShow",
                      "{\r\n;\r\nClientFormPDFView.Visible\r\n1\r\n;\r\nClientFormPDFView._Show\r\n\r\n;\r\n"
                      "ClientFormPDFView.Width\r\n800\r\n;\r\n}\r\n");
    ASSERT_TRUE(viewer::ViewFile(dir.write("letter.txt", "Dear Sir"), 10, 10, 600, 500));
    QApplication::processEvents();
    ASSERT_EQ(Events().size(), 1u);
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.push_back(w);
    EXPECT_EQ(shown, std::vector<QWidget*> {viewer::CurrentPDFView()});
}

// The window system shows a minimised window again when it is restored; the
// viewer stayed open, so the engine hears of no second show and the user's
// choice in the list stays.
TEST_F(ViewerFormList, RestoringAMinimisedViewerIsNoNewShow)
{
    ASSERT_TRUE(viewer::CreatePDFView(10, 10, 600, 500));
    viewer::TFormPDFView* view = viewer::CurrentPDFView();
    view->SetList(viewer::ParseViewFileList(dir.write("a.txt", "a") + ">|<" + dir.write("b.txt", "b")), "Sign Now");
    viewer::ShowPDFView(10, 10, 600, 500, false);
    QApplication::processEvents();
    ASSERT_EQ(Events().size(), 1u);
    view->ListBox()->setCurrentRow(1);
    view->setWindowState(Qt::WindowMinimized);
    view->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(view->ListBox()->currentRow(), 1);
}

// The engine may close or replace the viewer from inside any call the viewer
// makes to it. The viewer leaves at once (no longer current, listed or
// shown, its modal run over) and is deleted once its own call has returned.
TEST_F(ViewerFormList, EngineClosingTheViewerFromItsOwnCallLeavesItAtOnceAndDeletesItLater)
{
    enum Action { Close, Replace, CloseFromPumpedEvent };
    const struct {
        const char* what;
        const char* at; // "OnShow", "fetch" or the dictionary key looked up
        Action action;
        bool list; // a modal list, else a single file
    } cases[] = {
        {"OnShow replaces a list viewer", "OnShow", Replace, true},
        {"OnShow closes a file viewer", "OnShow", Close, false},
        {"OnShow pumps an event that closes a list viewer", "OnShow", CloseFromPumpedEvent, true},
        {"OnShow pumps an event that closes a file viewer", "OnShow", CloseFromPumpedEvent, false},
        {"the caption's look-up replaces a file viewer", "FrmPDF.pas.Form.Caption", Replace, false},
        {"the caption's look-up closes a list viewer", "FrmPDF.pas.Form.Caption", CloseFromPumpedEvent, true},
        {"the OK button's look-up replaces a list viewer", "FrmPDF.pas.Message.5", Replace, true},
        {"the list file's fetch closes the viewer", "fetch", Close, true},
        {"the list file's fetch replaces the viewer", "fetch", Replace, true},
        {"the sign question's look-up closes the viewer", "FrmPDF.pas.Message.2", Close, true},
    };
    const std::string letter = dir.write("letter.txt", "Dear Sir");
    const std::string other = dir.write("other.txt", "Other");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case looks its texts up afresh.
        theClient->ClearLangTextLists();
        const std::string at = c.at;
        bool fired = false;
        QPointer<viewer::TFormPDFView> closed;
        auto act = [&] {
            fired = true;
            closed = viewer::CurrentPDFView();
            ASSERT_NE(closed, nullptr);
            if (c.action == Close) {
                viewer::ClosePDFView();
            } else if (c.action == Replace) {
                viewer::ViewFile(other, 10, 10, 600, 500);
            } else {
                // A reply's command that lets queued events run (as commands
                // draining the message queue do) while one of them closes the viewer.
                QTimer::singleShot(0, [] { viewer::ClosePDFView(); });
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
            }
            // Off at once, while its call to the engine still runs, and not deleted under it.
            EXPECT_NE(closed, nullptr) << "deleted inside its own call";
            EXPECT_NE(viewer::CurrentPDFView(), closed.data());
            EXPECT_EQ(Listed(kName), c.action == Replace ? 1 : 0);
        };
        engine.onExecuteEvent = [&](const e3test::EngineCall& call) {
            const bool dictionary = call.args.at(3) == "Client.OnDictionaryWord";
            if (!fired &&
                (dictionary ? call.args.at(4).find(at) != std::string::npos
                            : at == "OnShow" && call.args.at(3).find("OnShow") != std::string::npos))
                act();
            // The sign question comes from the close box once the list shows.
            if (!dictionary && at == "FrmPDF.pas.Message.2")
                QTimer::singleShot(0, [] {
                    if (viewer::CurrentPDFView())
                        viewer::CurrentPDFView()->close();
                });
            return std::string();
        };
        auto fetch = [&](const std::string& ref, std::string& local) {
            local = ref;
            if (!fired && at == "fetch")
                act();
            return true;
        };
        // A modal run that never ended would hang the test: end it as a failure.
        QObject watch;
        QTimer::singleShot(std::chrono::seconds(30), &watch, [] {
            ADD_FAILURE() << "the modal run did not end";
            QCoreApplication::exit();
        });
        if (c.list)
            EXPECT_EQ(viewer::ViewFileList(letter, 10, 10, 600, 500, fetch), 0);
        else
            EXPECT_TRUE(viewer::ViewFile(letter, 10, 10, 600, 500));
        QApplication::processEvents();
        ASSERT_TRUE(fired);
        viewer::TFormPDFView* current = viewer::CurrentPDFView();
        if (c.action == Replace) {
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->ShownFile(), other);
        } else {
            EXPECT_EQ(current, nullptr);
        }
        // On the screen there is the new viewer at most, never the closed one.
        std::vector<QWindow*> shown;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible())
                shown.push_back(w);
        EXPECT_EQ(shown, current ? std::vector<QWindow*> {current->windowHandle()} : std::vector<QWindow*> {});
        // Only a viewer still open tells the engine of its show.
        size_t shows = c.action == Replace ? 1 : 0;
        if (at == "OnShow" || at == "fetch" || at == "FrmPDF.pas.Message.2")
            ++shows;
        EXPECT_EQ(Events().size(), shows);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(closed, nullptr);
        viewer::ClosePDFView();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.onExecuteEvent = nullptr;
        engine.calls.clear();
    }
}

} // namespace
