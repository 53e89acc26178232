// Whole sessions against the in-process engine: the engine opens a form, a
// person types, clicks and closes it, the engine answers and changes the form;
// messages and large files go back and forth the same way.
#include "client/commands/Client.h"
#include "client/forms/ClientForm.h"
#include "client/road/ClientSender.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "client/forms/MessageDialog.h"
#include "e3/buttons/CheckBox.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "e3/buttons/CheckBox.h"
#include "e3/edits/Edit.h"
#include "e3/edits/Memo.h"
#include "e3/buttons/SpeedButton.h"
#include "support/BarLines.h"
#include "support/ProcessHooksGuard.h"
#include "support/ScriptedEngine.h"
#include "support/TempDir.h"
#include "u3/Base64.h"
#include "u3/Files.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

using e3test::EngineCall;
using e3test::Lines;

namespace {

// CR LF text as lines joined with " | ".
std::string Joined(const std::string& text)
{
    // Splits on CR LF and joins the pieces with " | ", so "a\r\nb" gives "a | b". A last line
    // without CR LF is taken up to the end of the text, and a trailing CR LF adds no empty piece,
    // because start then lands exactly on the size and the loop stops.
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        out += (out.empty() ? "" : " | ") + text.substr(start, end - start);
        start = end + 2;
    }
    return out;
}

const char* const OrderForm =
    "desc | "
    "[ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | CAPTION | Orders | WIDTH | 400 | HEIGHT | 300 | ] | "
    "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | TEXT | snil | ] | "
    "[ | 1 | Te3_SpeedButton | Parent | FormMain | NAME | btnSave | CAPTION | Save | TOP | 40 | ] | "
    "[ | 1 | Te3_CheckBox | Parent | FormMain | NAME | chkUrgent | CAPTION | Urgent | TOP | 80 | ] | "
    "[ | 1 | Te3_Memo | Parent | FormMain | NAME | Memo1 | TOP | 120 | ] | "
    "} | x | { | "
    "Edit1.OnKeyPress | Main.Key | x | Edit1.OnChange | Main.Changed | x | "
    "chkUrgent.OnClick | Main.Urgent | x | btnSave.OnClick | Main.Save | x | "
    "FormMain.OnCloseQuery | Main.CanClose | x | FormMain.OnClose | Main.Closing | x | "
    "} | x | { | "
    "Main.Changed | [ | Edit1.Text | ] | "
    "Main.Save | [ | Edit1.Text | chkUrgent.Checked | ] | "
    "}";

// Answers the message dialog: records what it shows and presses a button by
// index (-1: closes it through the window system instead).
class DialogAnswerer : public client::MessageDialogSeam {
public:
    // Registers itself as the client's message dialog seam for its lifetime, so every dialog the
    // client shows runs through Run; the destructor takes the registration back.
    DialogAnswerer() { client::SetMessageDialogSeam(this); }
    ~DialogAnswerer() override { client::SetMessageDialogSeam(nullptr); }

    // Shows the form first so that its buttons have widgets to click and it has a window handle to
    // close. Any press outside the button range, -1 included, closes the window instead of
    // clicking.
    void Run(client::TMessageForm& form) override
    {
        form.Show();
        std::string buttons;
        for (e3::Te3_SpeedButton* b : form.Buttons())
            buttons += (buttons.empty() ? "" : ",") + b->GetText();
        shown.push_back({form.GetCaption(), form.MessageLabel()->GetText(), buttons});
        if (press >= 0 && press < static_cast<int>(form.Buttons().size())) {
            QTest::mouseClick(form.Buttons()[static_cast<size_t>(press)]->Widget(), Qt::LeftButton);
        } else {
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                form.Widget()->windowHandle());
        }
        // Delivers the events that the click or the close queued before the client goes on with
        // the dialog's result.
        QCoreApplication::processEvents();
    }
    void Beep() override {}

    // Index of the button to click; 0 is the first one.
    int press = 0;
    std::vector<std::vector<std::string>> shown; // caption, text, buttons
};

class SessionTest : public ::testing::Test {
protected:
    // Points the program's own name into the temp directory and wires a fresh client to the
    // scripted engine and the global client and event list hooks. From then on, the engine answers
    // the client's request for form "FormMain" with OrderForm.
    void SetUp() override
    {
        u3::SetExeNameOverride(dir.str() + "/front");
        theClient = std::make_unique<client::TClient>("Test");
        theClient->SetEngine(&engine);
        client::SetClient(theClient.get());
        list = std::make_unique<client::TEventList>(nullptr);
        client::SetEventListObject(list.get());
        engine.ServeFile("Form", "FormMain", Lines(OrderForm));
    }
    // Clears the global event list and main form before the objects they point at are destroyed.
    // DeleteReleased then frees the components that were released during the test.
    void TearDown() override
    {
        client::SetEventListObject(nullptr);
        fw::TCustomForm::SetMainForm(nullptr);
        theClient.reset();
        list.reset();
        fw::TComponent::DeleteReleased();
    }

    // The client raises an event of its own; the engine's reply runs in it.
    void ClientEvent(const std::string& eventName)
    {
        // Execute runs the engine's queued reply to this event. When that reply shows a form
        // modally, the call returns only after the form has closed.
        client::TClientSender sender = client::TClientSender::CreateForClient(eventName);
        sender.WriteRequest();
        sender.Execute();
    }

    // Every ExecuteEvent as "sender type event: body lines joined by |".
    std::vector<std::string> Sent() const
    {
        // Arguments 1 to 4 of each call are sender, type, event and body; an empty type shows up
        // as the double space in "Main  Main.Closed".
        std::vector<std::string> out;
        for (const auto& call : engine.CallsOf("ExecuteEvent"))
            out.push_back(call.args.at(1) + " " + call.args.at(2) + " " + call.args.at(3) + ": " +
                          Joined(call.args.at(4)));
        return out;
    }

    // Texts of the OnMessage calls of kind "ClientError", in the order they were made.
    std::vector<std::string> ClientErrors() const
    {
        std::vector<std::string> out;
        for (const auto& call : engine.CallsOf("OnMessage"))
            if (call.args.at(0) == "ClientError")
                out.push_back(call.args.at(1));
        return out;
    }

    // Members are built in this order and destroyed in reverse, so engine outlives theClient,
    // which holds a pointer to it.
    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
    e3test::ScriptedEngine engine;
    std::unique_ptr<client::TClient> theClient;
    std::unique_ptr<client::TEventList> list;
};

template <class T>
T* Control(client::Te3_ClientForm* form, const std::string& name)
{
    // Null when no component has that name or it is of another type; callers assert on it.
    return dynamic_cast<T*>(form->FindComponent(name));
}

TEST_F(SessionTest, AModalFormTypedIntoClickedAndClosedByTheWindowSystem)
{
    // Replies are used in order for each event name. The first Main.Key reply is empty, so "a"
    // stays as typed. The second turns "b" into "B". A "||" inside a value comes out as a line
    // break, as the memo's "Saved\r\ntwice" shows.
    engine.QueueReply("Main.Start",
                      Lines("{ | ; | Client._CreateFormModal | FormMain | ; | "
                            "FormMain._ShowModal | Main.Closed | ; | }"));
    // The engine capitalises "b"; the save changes the form; the first close is refused.
    engine.QueueReply("Main.Key", "");
    engine.QueueReply("Main.Key", Lines("{ | ; | Key | B | ; | }"));
    engine.QueueReply("Main.Save",
                      Lines("{ | ; | Memo1.Text | Saved||twice | ; | btnSave.Caption | Again | ; | "
                            "FormMain.Caption | Order 17 | ; | Edit1.Text | done | ; | }"));
    // Only one CanClose reply is queued. It refuses the first close; the second close gets no
    // reply, and the form closes.
    engine.QueueReply("Main.CanClose", Lines("{ | ; | CanClose | 0 | ; | }"));

    client::Te3_ClientForm* seenForm = nullptr;
    std::vector<std::string> states;
    // Runs once the modal loop started inside ClientEvent spins. An ASSERT in here leaves only the
    // lambda, so seenForm is checked again after ClientEvent returns.
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<client::Te3_ClientForm*>(theClient->Forms().Find("FormMain"));
        ASSERT_NE(form, nullptr);
        seenForm = form;
        ASSERT_TRUE(form->IsModal());
        // Activates the form's window so that focus and key input reach the edit.
        QApplication::setActiveWindow(form->Widget());
        auto* edit = Control<e3::Te3_Edit>(form, "Edit1");
        auto* save = Control<e3::Te3_SpeedButton>(form, "btnSave");
        auto* urgent = Control<e3::Te3_CheckBox>(form, "chkUrgent");
        auto* memo = Control<e3::Te3_Memo>(form, "Memo1");
        ASSERT_TRUE(edit && save && urgent && memo);

        edit->SetFocus();
        // Each character sends Main.Key and then Main.Changed, and the second Key reply makes the
        // text "aB".
        QTest::keyClicks(edit->LineEdit(), "ab");
        QTest::keyClick(edit->LineEdit(), Qt::Key_Return);
        states.push_back("edit " + edit->GetText());
        QTest::mouseClick(urgent->Widget(), Qt::LeftButton);
        // The Save reply sets the memo, the button and form captions and the edit text all at
        // once. The edit's change sends Main.Changed with "done".
        QTest::mouseClick(save->Widget(), Qt::LeftButton);
        states.push_back("memo " + memo->GetText() + ", button " + save->GetText() + ", form " + form->GetCaption() +
                         ", edit " + edit->GetText());

        QWindow* window = form->Widget()->windowHandle();
        ASSERT_NE(window, nullptr);
        // The first close is refused by CanClose 0, so the form stays visible. The second close
        // goes through and ends the modal loop, which sends Main.Closed.
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
        states.push_back(form->Widget()->isVisible() ? "still open" : "closed");
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
    });
    ClientEvent("Main.Start");

    ASSERT_NE(seenForm, nullptr);
    EXPECT_EQ(states,
              (std::vector<std::string> {"edit aB", "memo Saved\r\ntwice, button Again, form Order 17, edit done",
                                         "still open"}));
    EXPECT_FALSE(seenForm->Widget()->isVisible());
    const std::vector<std::string> expected = {
        "Client TClient Main.Start: { | ; | Sender | Client | ; | }",
        "Edit1 TForm Main.Key: { | ; | Sender | Edit1 | ; | Key | a | ; | }",
        "Edit1 TForm Main.Changed: { | ; | Sender | Edit1 | ; | Edit1.Text | a | ; | }",
        "Edit1 TForm Main.Key: { | ; | Sender | Edit1 | ; | Key | b | ; | }",
        "Edit1 TForm Main.Changed: { | ; | Sender | Edit1 | ; | Edit1.Text | aB | ; | }",
        // Enter is no character for an edit: no key press goes out for it.
        "chkUrgent TForm Main.Urgent: { | ; | Sender | chkUrgent | ; | }",
        "btnSave TForm Main.Save: { | ; | Sender | btnSave | ; | Edit1.Text | aB | ; | chkUrgent.Checked | true | ; | "
        "}",
        // The reply's own change of the text is an ordinary change.
        "Edit1 TForm Main.Changed: { | ; | Sender | Edit1 | ; | Edit1.Text | done | ; | }",
        "FormMain TForm Main.CanClose: { | ; | Sender | FormMain | ; | CanClose | 1 | ; | }",
        "FormMain TForm Main.CanClose: { | ; | Sender | FormMain | ; | CanClose | 1 | ; | }",
        "FormMain TForm Main.Closing: { | ; | Sender | FormMain | ; | Action | 1 | ; | }",
        "Main  Main.Closed: { | ; | Sender | Main | ; | ModalResult | 2 | ; | }",
    };
    EXPECT_EQ(Sent(), expected);
    // The streamed message is evaluated only when the check fails, so front() is reached only on a
    // non-empty list.
    EXPECT_TRUE(ClientErrors().empty()) << ClientErrors().front();
}

TEST_F(SessionTest, MessagesOfOneToSevenFieldsAreShownAndAnswered)
{
    struct Case {
        std::string value;
        int press;
        std::vector<std::string> shown; // caption, text, buttons
        std::string answer;             // the callback event sent, or empty
    };
    // Fields are split at "<|>". From four fields on, the one before the button list is not read,
    // and a field after the buttons names the callback. From six fields on, the text fields are
    // joined with CR LF. The callback's ModalResult is the pressed index, or -1 when the window
    // was closed.
    const Case cases[] = {
        {"Note", 0, {"Note", "", "Note"}, ""},
        {"Note<|>Hello", 0, {"Note", "Hello", "Hello"}, ""},
        {"Note<|>Hello<|>Yes,No", 1, {"Note", "Hello", "Yes,No"}, ""},
        {"Note<|>Hello<|>unread<|>Yes,No", 0, {"Note", "Hello", "Yes,No"}, ""},
        {"Note<|>Hello<|>unread<|>Yes,No<|>Main.Answer",
         1,
         {"Note", "Hello", "Yes,No"},
         "Main  Main.Answer: { | ; | Sender | Main | ; | ModalResult | 1 | ; | }"},
        {"Note<|>One<|>Two<|>unread<|>Yes,No,Cancel<|>Main.Answer",
         -1,
         {"Note", "One\r\nTwo", "Yes,No,Cancel"},
         "Main  Main.Answer: { | ; | Sender | Main | ; | ModalResult | -1 | ; | }"},
        {"Note<|>One<|>Two||and a half<|>Three<|>unread<|>OK<|>Main.Answer",
         0,
         {"Note", "One\r\nTwo\r\nand a half\r\nThree", "OK"},
         "Main  Main.Answer: { | ; | Sender | Main | ; | ModalResult | 0 | ; | }"},
    };
    DialogAnswerer answerer;
    for (const Case& c : cases) {
        // Clearing the recorded calls and dialogs makes Sent and shown cover only this case.
        engine.calls.clear();
        answerer.shown.clear();
        answerer.press = c.press;
        engine.QueueReply("Main.Ask", Lines("{ | ; | Client._ShowMessage | " + c.value + " | ; | }"));
        ClientEvent("Main.Ask");
        ASSERT_EQ(answerer.shown.size(), 1u) << c.value;
        EXPECT_EQ(answerer.shown[0], c.shown) << c.value;
        std::vector<std::string> expected {"Client TClient Main.Ask: { | ; | Sender | Client | ; | }"};
        if (!c.answer.empty())
            expected.push_back(c.answer);
        EXPECT_EQ(Sent(), expected) << c.value;
    }
    EXPECT_TRUE(ClientErrors().empty());
}

TEST_F(SessionTest, TwentyMebibytesGoToTheEngineAndComeBackUnchanged)
{
    // 20 << 20 is 20,971,520 bytes of pseudo-random data. The fixed seed makes every run use the
    // same bytes.
    std::string original(20u << 20, '\0');
    std::mt19937 gen(11);
    for (char& ch : original)
        ch = static_cast<char>(gen() & 0xFF);
    const std::string up = dir.str() + "/order.bin";
    const std::string down = dir.str() + "/back/order.bin";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the upload starts.
    std::ofstream(up, std::ios::binary) << original;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.str() + "/back")));

    // The engine keeps what arrives and hands it out again in parts of 3 MiB.
    std::string stored;
    std::vector<std::string> uploadSteps;
    // Each SetFile call carries a Base64 chunk in argument 0 and a step name in argument 1. The
    // chunks are decoded and appended in arrival order.
    engine.onSetFile = [&](const EngineCall& call) {
        uploadSteps.push_back(call.args[1]);
        stored += u3::Base64ToString(call.args[0]);
        return std::string("OK");
    };
    size_t handedOut = 0;
    // Hands out 3 MiB per call until everything stored is out, then answers "snil". 20 MiB takes
    // six parts of 3 MiB and one of 2 MiB before that answer.
    engine.onGetFile = [&](const EngineCall&) {
        if (handedOut >= stored.size())
            return std::string("snil");
        const std::string part = stored.substr(handedOut, 3u << 20);
        handedOut += part.size();
        return u3::StringToBase64(part);
    };
    // One reply sends the file and then fetches it back into the back directory. Each callback
    // reports ModalResult 1 once its transfer is done.
    engine.QueueReply("Main.Upload",
                      Lines("{ | ; | Client._SendFile | " + up +
                            "<|>srv/order.bin<|>Main.Sent | ; | "
                            "Client._ReceiveFile | " +
                            down + "<|>srv/order.bin<|>Main.Got | ; | }"));
    ClientEvent("Main.Upload");

    EXPECT_EQ(Sent(),
              (std::vector<std::string> {
                  "Client TClient Main.Upload: { | ; | Sender | Client | ; | }",
                  "Main  Main.Sent: { | ; | Sender | Main | ; | ModalResult | 1 | ; | }",
                  "Main  Main.Got: { | ; | Sender | Main | ; | ModalResult | 1 | ; | }",
              }));
    ASSERT_GT(uploadSteps.size(), 1u);
    EXPECT_EQ(uploadSteps.front(), "PartStart");
    EXPECT_EQ(uploadSteps.back(), "PartEnd");
    // EXPECT_TRUE on the comparison keeps gtest from printing 20 MiB on failure.
    EXPECT_TRUE(stored == original);
    EXPECT_GT(engine.CallsOf("GetFile").size(), 2u);
    const std::string back = e3test::ReadWholeFile(down);
    EXPECT_EQ(back.size(), original.size());
    EXPECT_TRUE(back == original);
}

} // namespace
