// The engine's file and folder dialogs and the gauge form, made by "_Create":
// their answers reach the engine as callbacks of the current form, the
// attachment check repeats the open dialog, and the gauge's loop follows the
// engine's replies (a form that is no engine form sends its events as
// "Name_Event" when the client's plain event map has no entry).
#include "ClientFixture.h"

#include "client/forms/MessageDialog.h"
#include "client/road/EventList.h"
#include "e3/buttons/CheckBox.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "e3/dates/DateEdit.h"
#include "e3/dialogs/ProgressForms.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>

#include <deque>
#include <map>

#include <fcntl.h>
#include <unistd.h>

using namespace e3test;

namespace {

class Verdicts final : public client::MessageDialogSeam {
public:
    // Registered as the client's message dialog for as long as the object lives and unregistered
    // on destruction, so a test must keep it alive across every call whose messages it checks.
    Verdicts() { client::SetMessageDialogSeam(this); }
    ~Verdicts() override { client::SetMessageDialogSeam(nullptr); }
    // Records each message as "caption: text" and answers with the first button's click, so no
    // dialog ever waits for a person.
    void Run(client::TMessageForm& form) override
    {
        shown.push_back(form.GetCaption() + ": " + form.MessageLabel()->GetText());
        form.Buttons().at(0)->Click();
    }
    void Beep() override {}
    std::vector<std::string> shown;
};

// Sets up an event list and a form named "Main" as the client's current form, so dialog answers go
// out as callbacks of Main, as the expected "Sender Main" lines show.
class DialogsRoadTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        list = std::make_unique<client::TEventList>(nullptr);
        client::SetEventListObject(list.get());
        form = new client::Te3_ClientForm(nullptr);
        form->SetName("Main");
        theClient->AddForm("Main", form);
        theClient->SetCurrentForm(form);
    }
    void TearDown() override
    {
        // What "_Create" made without an owner is the test's to free.
        for (const fw::Guard<fw::TComponent>& made : created)
            delete made.get();
        delete form;
        ClientFixture::TearDown();
        // The event list is reset only after the client's own teardown, so anything that teardown
        // does still finds it.
        list.reset();
    }
    void Run(const std::string& command, const std::string& value)
    {
        const fw::TPropInfo* p = theClient->ClassType().FindProperty(command);
        ASSERT_NE(p, nullptr) << command;
        p->set(*theClient, value);
    }
    // The result may be null if "_Create" made nothing; the null guard is still kept and is
    // harmless in TearDown.
    fw::TComponent* Create(const std::string& className, const std::string& name)
    {
        Run("_Create", className + "<|>NIL<|>" + name);
        fw::TComponent* made = theClient->CreatedComponents().Find(name);
        created.emplace_back(made);
        return made;
    }
    // Each event sent as "engine event / request" on one line (not the
    // client's own questions for translated texts).
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& call : engine->CallsOf("ExecuteEvent")) {
            // Skips the client's "Client." questions so that the tests compare only the engine
            // traffic the dialogs cause.
            if (call.args.at(3).rfind("Client.", 0) == 0)
                continue;
            std::string body = call.args.at(4);
            // CRLF pairs become spaces so that "{\r\n;\r\nSender\r\nMain\r\n" reads "{ ; Sender
            // Main "; the body's final CRLF leaves the trailing space seen in every expected line.
            for (size_t at; (at = body.find("\r\n")) != std::string::npos;)
                body.replace(at, 2, " ");
            out.push_back(call.args.at(3) + " / " + body);
        }
        return out;
    }

    std::unique_ptr<client::TEventList> list;
    client::Te3_ClientForm* form = nullptr;
    std::vector<fw::Guard<fw::TComponent>> created;
};

// The error text of a date edit holding a day that cannot be comes as the
// program's message dialog, not as a box of its own (which the guard below
// would close, failing the test, rather than let it wait for a person).
TEST_F(DialogsRoadTest, TheDateChecksErrorIsTheProgramsMessageDialog)
{
    Verdicts verdicts;
    // Owned by the form, so TearDown's delete of the form frees it too.
    auto* date = new e3::Te3_DateEdit(form);
    date->SetParent(form);
    date->SetDefaultFormat("DD.MM.YYYY");
    date->SetErrMsg("Bitte ein echtes Datum eingeben");
    // February has no 31st, so CheckDate must fail and show the error text.
    date->LineEdit()->setText("31.02.2024");
    // While CheckDate runs its modal loop, this timer looks every 50 ms for a QMessageBox of its
    // own, fails the test and closes it so that the test cannot hang.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a box of its own: " << box->text().toStdString();
            box->done(0);
        }
    });
    guard.start(50);
    EXPECT_FALSE(date->CheckDate(true));
    EXPECT_EQ(verdicts.shown, std::vector<std::string>({"Error: Bitte ein echtes Datum eingeben"}));
}

TEST_F(DialogsRoadTest, OpenDialogAnswersUnderItsCallbackWithTheWholeFileSize)
{
    const std::string small = dir.write("files/small.pdf", std::string(1000, 'x'));
    const std::string big = (dir.path() / "files" / "big.bin").string();
    // Extending the file with ftruncate gives a size of 4 GiB plus 1000 bytes without writing any
    // data: 4294967296 + 1000 = 4294968296, a value past 32 bits that the answer must carry whole.
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (int64_t(4) << 30) + 1000), 0);
    ::close(fd);

    fw::TComponent* open = Create("Te3_OpenDialog", "Open1");
    ASSERT_NE(open, nullptr);
    ApplyLines("{ | ; | Open1.Filter | PDF|*.pdf|All|*.* | ; | Open1.InitialDir | " + (dir.path() / "files").string() +
               " | ; | }");
    // One script entry per dialog run, in order: the first picks small.pdf under the first filter
    // (FilterIndex 1), the second switches to "All" so that big.bin is listed (FilterIndex 2).
    DialogScript script({[](QFileDialog& d) { Choose(d, {"small.pdf"}); },
                         [](QFileDialog& d) {
                             d.selectNameFilter(d.nameFilters().at(1));
                             Choose(d, {"big.bin"});
                         }});
    ApplyLines("{ | ; | Open1._Execute | Main.Picked | ; | }");
    ApplyLines("{ | ; | Open1._Execute | Main.Picked | ; | }");
    // The callback name is bound in the current form's event map to itself, which is how the
    // answer reaches the engine as Main.Picked.
    EXPECT_EQ(form->EventMap.Value("Main.Picked"), "Main.Picked");
    const std::vector<std::string> expected = {
        "Main.Picked / { ; Sender Main ; ModalResult 1 ; Files " + small + " ; FilterIndex 1 ; FileSize 1000 ; } ",
        "Main.Picked / { ; Sender Main ; ModalResult 1 ; Files " + big + " ; FilterIndex 2 ; FileSize 4294968296 ; } ",
    };
    EXPECT_EQ(Sent(), expected);
}

// The dialog's own events, bound by the engine, reach it while the dialog
// runs; its answer to OnCanClose keeps the dialog open.
TEST_F(DialogsRoadTest, TheEngineHearsTheDialogsOwnEventsAndMayKeepItOpen)
{
    dir.write("files/a.pdf", "a");
    fw::TComponent* open = Create("Te3_OpenDialog", "Open1");
    ASSERT_NE(open, nullptr);
    ApplyLines("{ | ; | Open1.Filter | PDF|*.pdf|All|*.* | ; | Open1.InitialDir | " + (dir.path() / "files").string() +
               " | ; | Open1.OnCanClose | Main.CanClose | ; | Open1.OnTypeChange | Main.TypeChanged | ; | }");
    EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
    // Only one reply is queued: the first CanClose gets "CanClose 0" and keeps the dialog open,
    // while the second gets none and the dialog closes. Each request still sends "CanClose 1".
    engine->QueueReply("Main.CanClose", Lines("{ | ; | CanClose | 0 | ; | }"));
    bool stayedOpen = false;
    DialogScript script({[&](QFileDialog& d) {
        // The user picks the second file type.
        auto* types = d.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // Moving the type box down selects the second filter, which raises OnTypeChange and gives
        // FilterIndex 2 in the answer.
        QTest::keyClick(types, Qt::Key_Down);
        Choose(d, {"a.pdf"});
        stayedOpen = d.isVisible();
        Choose(d, {"a.pdf"});
    }});
    ApplyLines("{ | ; | Open1._Execute | Main.Picked | ; | }");
    EXPECT_TRUE(stayedOpen) << "the first choice was refused";
    const std::string a = (dir.path() / "files" / "a.pdf").string();
    const std::vector<std::string> expected = {
        "Main.TypeChanged / { ; Sender Open1 ; } ",
        "Main.CanClose / { ; Sender Open1 ; CanClose 1 ; } ",
        "Main.CanClose / { ; Sender Open1 ; CanClose 1 ; } ",
        "Main.Picked / { ; Sender Main ; ModalResult 1 ; Files " + a + " ; FilterIndex 2 ; FileSize 1 ; } ",
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
}

TEST_F(DialogsRoadTest, VerifiedOpenStaysOpenUntilTheFilePasses)
{
    const std::string folder = (dir.path() / "files").string();
    dir.write("files/bad.zip", "not a zip");
    // Four signature bytes plus "rest" make the 8 bytes reported as FileSize.
    const std::string good = dir.write("files/good.zip", std::string("PK\x03\x04", 4) + "rest");
    fw::TComponent* open = Create("Te3_OpenDialog", "Open1");
    ASSERT_NE(open, nullptr);
    ApplyLines("{ | ; | Open1.Filter | Archives|*.zip | ; | Open1.InitialDir | " + folder + " | ; | }");
    Verdicts verdicts;
    bool stayedOpen = false;
    DialogScript script({[&](QFileDialog& d) {
                             Choose(d, {"bad.zip"});
                             stayedOpen = d.isVisible();
                             Choose(d, {"good.zip"});
                         },
                         [](QFileDialog& d) { d.reject(); }});
    ApplyLines("{ | ; | Open1._ExecuteVerify | Main.Attach | ; | }");
    // The refused bad.zip does not start a second run: both choices happen inside one run of the
    // dialog.
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(verdicts.shown,
              std::vector<std::string> {"Error: Chosen " + folder +
                                        "/bad.zip file is not ZIP file. Please choose another file."});
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0],
              "Main.Attach / { ; Sender Main ; ModalResult 1 ; Files " + good + " ; FilterIndex 1 ; FileSize 8 ; } ");

    // Cancelled: no check, and the answer says so.
    ApplyLines("{ | ; | Open1._ExecuteVerify | Main.Attach | ; | }");
    EXPECT_EQ(script.Runs(), 2);
    EXPECT_EQ(verdicts.shown.size(), 1u);
    EXPECT_EQ(Sent().back(),
              "Main.Attach / { ; Sender Main ; ModalResult 0 ; Files " + good + " ; FilterIndex 1 ; FileSize 8 ; } ");
}

TEST_F(DialogsRoadTest, FolderBrowserAnswersWithTheFolder)
{
    std::filesystem::create_directories(dir.path() / "out" / "sub");
    fw::TComponent* browse = Create("Te3_BrowseDirectory", "Browse1");
    ASSERT_NE(browse, nullptr);
    ApplyLines("{ | ; | Browse1.Directory | " + (dir.path() / "out").string() + " | ; | }");
    // Picking the subfolder inside the dialog is what the answer reports as Directory.
    DialogScript script({[](QFileDialog& d) { Choose(d, {"sub"}); }});
    ApplyLines("{ | ; | Browse1._Execute | Main.Folder | ; | }");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0],
              "Main.Folder / { ; Sender Main ; ModalResult 1 ; Directory " + (dir.path() / "out" / "sub").string() +
                  " ; } ");
}

TEST_F(DialogsRoadTest, GaugeLoopFollowsTheEngineAndStopsWhenTheEngineFreesIt)
{
    fw::TComponent* created = Create("TFormGauge", "Gauge1");
    auto* gauge = dynamic_cast<e3::TFormGauge*>(created);
    ASSERT_NE(gauge, nullptr);
    // The guard turns false once the gauge is freed, which the second half of the test checks.
    fw::Guard<e3::TFormGauge> guard(gauge);
    // Replies by engine event, in order; a loop that runs away is cancelled
    // so that the test ends.
    std::map<std::string, std::deque<std::string>> replies;
    int calls = 0;
    // Each engine event is answered from its own queue, with an empty reply once the queue runs
    // out. After 20 calls the gauge is cancelled, so a loop that never ends still stops.
    engine->onExecuteEvent = [&](const EngineCall& call) -> std::string {
        if (++calls > 20 && guard)
            guard->SetCancel(true);
        auto& queue = replies[call.args.at(3)];
        if (queue.empty())
            return {};
        std::string reply = queue.front();
        queue.pop_front();
        return reply;
    };
    // After 60 the loop asks for progress again. At 100 it stops asking and reports OnMaxValue,
    // which gives the four expected events.
    replies["Gauge1_OnProgress"] = {Lines("{ | ; | Gauge1.Progress | 60 | ; | }"),
                                    Lines("{ | ; | Gauge1.Progress | 100 | ; | }")};
    ApplyLines("{ | ; | Gauge1._Execute | 1 | ; | }");
    const std::vector<std::string> expected = {
        "Gauge1_OnMinValue / { ; Sender Gauge1 ; } ",
        "Gauge1_OnProgress / { ; Sender Gauge1 ; } ",
        "Gauge1_OnProgress / { ; Sender Gauge1 ; } ",
        "Gauge1_OnMaxValue / { ; Sender Gauge1 ; Cancel 0 ; } ",
    };
    EXPECT_EQ(Sent(), expected);

    // A reply that frees the form ends the loop there.
    engine->calls.clear();
    calls = 0;
    // Without this reset the gauge would still stand at 100 from the first run.
    ApplyLines("{ | ; | Gauge1.Progress | 0 | ; | }");
    // This time the first progress reply frees the gauge. Only OnMinValue and one OnProgress go
    // out, with no OnMaxValue, and the client's list loses Gauge1.
    replies["Gauge1_OnProgress"] = {Lines("{ | ; | Gauge1._FREE | 1 | ; | }")};
    ApplyLines("{ | ; | Gauge1._Execute | 1 | ; | }");
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], "Gauge1_OnProgress / { ; Sender Gauge1 ; } ");
    EXPECT_FALSE(guard);
    EXPECT_EQ(theClient->CreatedComponents().Find("Gauge1"), nullptr);
}

} // namespace
