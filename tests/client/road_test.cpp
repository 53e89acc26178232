// The whole road of a user's change: the engine's description builds the form,
// typing in the edit sends the engine event with the requested values, and the
// reply sets properties, uses and sets client variables and binds a further
// event that then reaches the engine too.
#include "ClientFixture.h"

#include "client/road/EventList.h"
#include "e3/dates/Calendar.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace e3test;

namespace {

// Each " | " separates one line of FormMain's description: the form, one edit Edit1, the binding
// of Edit1.OnChange to Main.EditChanged, and Edit1.Text as the path sent with that event.
const char* const FormMainDescription =
    "desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | CAPTION | Orders | ] | "
    "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | TEXT | snil | ] | "
    "} | x | { | Edit1.OnChange | Main.EditChanged | x | } | "
    "x | { | Main.EditChanged | [ | Edit1.Text | ] | }";

class RoadTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // The list is registered and FormMain is served before any test calls CreateEngineForm.
        list = std::make_unique<client::TEventList>(nullptr);
        client::SetEventListObject(list.get());
        engine->ServeFile("Form", "FormMain", Lines(FormMainDescription));
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        // The list is released only after the fixture's teardown, so the registered object stays
        // valid while the client is torn down.
        list.reset();
    }

    // Every ExecuteEvent as (sender, type, event, request lines joined by " | ").
    std::vector<std::vector<std::string>> Sent() const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& call : engine->CallsOf("ExecuteEvent")) {
            // The first argument of every call must be empty; argument 4 is the CRLF-terminated
            // request body.
            EXPECT_EQ(call.args.at(0), "");
            std::string body = call.args.at(4);
            EXPECT_TRUE(body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) << body;
            std::string joined;
            size_t start = 0;
            // The body is split on CRLF and rejoined with " | ", so "{\r\n;\r\n}\r\n" becomes "{ |
            // ; | }". After the last CRLF, start passes the end, so no empty piece is added.
            while (start < body.size()) {
                size_t end = body.find("\r\n", start);
                // A body without a final CRLF still gives its last piece.
                if (end == std::string::npos)
                    end = body.size();
                joined += (joined.empty() ? "" : " | ") + body.substr(start, end - start);
                start = end + 2;
            }
            // A row holds sender, type, engine event and the joined request.
            out.push_back({call.args.at(1), call.args.at(2), call.args.at(3), joined});
        }
        return out;
    }

    std::unique_ptr<client::TEventList> list;
};

TEST_F(RoadTest, AChangeReachesTheEngineAndItsReplyBindsAnEventThatFiresToo)
{
    client::Te3_ClientForm* form = theClient->CreateEngineForm("FormMain", "");
    ASSERT_NE(form, nullptr);
    // GetFile is asked for the form by name and kind, with an empty third argument.
    EXPECT_EQ(engine->CallsOf("GetFile").at(0).args, (std::vector<std::string> {"FormMain", "Form", ""}));
    auto* edit = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    list->ActivateClientForm(form);
    ASSERT_EQ(theClient->CurrentForm(), form);
    // Building and activating the form sends no event.
    EXPECT_TRUE(Sent().empty());

    // This reply is used by the next Main.EditChanged. It sets NAME to Smith, copies it into the
    // edit through "@name", and sets MaxLength and a caption whose "||" becomes CRLF. It also
    // binds OnKeyPress to Main.EditKey and carries a plain Status result.
    engine->QueueReply("Main.EditChanged",
                       Lines("{ | ; | Client._SetVariable | NAME<|>first<|>Smith | ; | Edit1.Text | @name | ; | "
                             "Edit1.MaxLength | 20 | ; | FormMain.Caption | Saved||at noon | ; | "
                             "Edit1.OnKeyPress | Main.EditKey | ; | Status | done | ; | }"));
    // Typing "a" changes the text and sends Main.EditChanged with "a"; the reply is applied during
    // this key press.
    QTest::keyClick(edit->LineEdit(), Qt::Key_A);

    // The reply took effect; its own change of the text was not sent back.
    EXPECT_EQ(theClient->Variables().GetVariable("Name"), "Smith");
    EXPECT_EQ(edit->GetText(), "Smith");
    EXPECT_EQ(edit->LineEdit()->text(), "Smith");
    EXPECT_EQ(edit->GetMaxLength(), 20);
    EXPECT_EQ(form->GetCaption(), "Saved\r\nat noon");
    // The binding is stored under the form-qualified key.
    EXPECT_EQ(form->EventMap.Value("FormMain.Edit1.OnKeyPress"), "Main.EditKey");
    EXPECT_TRUE(list->ChangeGuard);
    EXPECT_TRUE(ClientErrors().empty());

    // The event bound by the reply fires on the next key, before the change.
    QTest::keyClick(edit->LineEdit(), Qt::Key_Z);
    EXPECT_EQ(edit->GetText(), "Smithz");
    const std::vector<std::vector<std::string>> expected = {
        {"Edit1", "TForm", "Main.EditChanged", "{ | ; | Sender | Edit1 | ; | Edit1.Text | a | ; | }"},
        {"Edit1", "TForm", "Main.EditKey", "{ | ; | Sender | Edit1 | ; | Key | z | ; | }"},
        {"Edit1", "TForm", "Main.EditChanged", "{ | ; | Sender | Edit1 | ; | Edit1.Text | Smithz | ; | }"},
    };
    EXPECT_EQ(Sent(), expected);
}

TEST_F(RoadTest, AKeyTheEngineReplacesIsTypedAsTheEngineSays)
{
    client::Te3_ClientForm* form = theClient->CreateEngineForm("FormMain", "");
    ASSERT_NE(form, nullptr);
    auto* edit = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    list->ActivateClientForm(form);
    // This first reply only binds OnKeyPress, after "a" has been typed.
    engine->QueueReply("Main.EditChanged", Lines("{ | ; | Edit1.OnKeyPress | Main.EditKey | ; | }"));
    QTest::keyClick(edit->LineEdit(), Qt::Key_A);
    // The engine turns "b" into "X" and swallows "c" (an empty key).
    engine->QueueReply("Main.EditKey", Lines("{ | ; | Key | X | ; | }"));
    engine->QueueReply("Main.EditKey", Lines("{ | ; | Key | snil | ; | }"));
    // "b" is sent, "X" is typed instead, and Main.EditChanged carries "aX". The "c" that follows
    // changes nothing, so no Main.EditChanged follows it.
    QTest::keyClick(edit->LineEdit(), Qt::Key_B);
    QTest::keyClick(edit->LineEdit(), Qt::Key_C);
    EXPECT_EQ(edit->GetText(), "aX");
    std::vector<std::string> events;
    for (const auto& call : Sent())
        events.push_back(call.at(2) + " " + call.at(3));
    EXPECT_EQ(events,
              (std::vector<std::string> {
                  "Main.EditChanged { | ; | Sender | Edit1 | ; | Edit1.Text | a | ; | }",
                  "Main.EditKey { | ; | Sender | Edit1 | ; | Key | b | ; | }",
                  "Main.EditChanged { | ; | Sender | Edit1 | ; | Edit1.Text | aX | ; | }",
                  "Main.EditKey { | ; | Sender | Edit1 | ; | Key | c | ; | }",
              }));
}

// The date edit's calendar button and the date confirmed in its dialog reach
// the engine, whose answer to OnAcceptDate decides the date.
TEST_F(RoadTest, TheEngineDecidesTheDateConfirmedInTheDateDialog)
{
    // The date edit shows DD.MM.YYYY and opens a dialog calendar. Its button and its accepted date
    // are bound to two engine events.
    engine->ServeFile("Form", "FormDates",
                      Lines("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormDates | ] | "
                            "[ | 1 | Te3_DateEdit | Parent | FormDates | NAME | dtFiled | DEFAULTFORMAT | DD.MM.YYYY | "
                            "LANGUAGE | en | CALENDARSTYLE | csDialog | ] | "
                            "} | x | { | dtFiled.OnButtonClick | Main.Calendar | x | "
                            "dtFiled.OnAcceptDate | Main.AcceptDate | x | } | x | }"));
    client::Te3_ClientForm* form = theClient->CreateEngineForm("FormDates", "");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
    auto* edit = dynamic_cast<e3::Te3_DateEdit*>(form->FindComponent("dtFiled"));
    ASSERT_NE(edit, nullptr);
    list->ActivateClientForm(form);
    QAction* button = nullptr;
    // The calendar button is a QAction on the inner line edit, found by its object name.
    for (QAction* action : edit->LineEdit()->actions())
        if (action->objectName() == QStringLiteral("calendarButton"))
            button = action;
    ASSERT_NE(button, nullptr);
    // The dialog opens on the edit's date and is confirmed one day later.
    const auto pickNextDay = [button] {
        // The zero-delay timer is queued before the trigger, so it runs inside the dialog's event
        // loop. It finds the open date dialog, moves one day right and confirms; trigger returns
        // only after that.
        QTimer::singleShot(0, [] {
            for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
                if (auto* dialog = dynamic_cast<e3::TSelectDateDlg*>(f)) {
                    QTest::keyClick(dialog->Calendar()->Widget(), Qt::Key_Right);
                    dialog->OkButton()->click();
                }
        });
        button->trigger();
    };

    // Right moves 05.03.2024 to 06.03.2024, which is sent as ADate with Action 1.
    edit->SetDateString("05.03.2024");
    // The engine's ADate replaces the picked date.
    engine->QueueReply("Main.AcceptDate", Lines("{ | ; | ADate | 01.01.2025 | ; | }"));
    pickNextDay();
    EXPECT_EQ(edit->GetDateString(), "01.01.2025");

    edit->SetDateString("05.03.2024");
    // Action 0 refuses the date, so the edit keeps 05.03.2024.
    engine->QueueReply("Main.AcceptDate", Lines("{ | ; | Action | 0 | ; | }"));
    pickNextDay();
    EXPECT_EQ(edit->GetDateString(), "05.03.2024") << "refused";

    // Each pick sends Main.Calendar for the button, then Main.AcceptDate.
    const std::vector<std::vector<std::string>> expected = {
        {"dtFiled", "TForm", "Main.Calendar", "{ | ; | Sender | dtFiled | ; | }"},
        {"dtFiled", "TForm", "Main.AcceptDate",
         "{ | ; | Sender | dtFiled | ; | ADate | 06.03.2024 | ; | Action | 1 | ; | }"},
        {"dtFiled", "TForm", "Main.Calendar", "{ | ; | Sender | dtFiled | ; | }"},
        {"dtFiled", "TForm", "Main.AcceptDate",
         "{ | ; | Sender | dtFiled | ; | ADate | 06.03.2024 | ; | Action | 1 | ; | }"},
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(ClientErrors().empty()) << ::testing::PrintToString(ClientErrors());
}

} // namespace
