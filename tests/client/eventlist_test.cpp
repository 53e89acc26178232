/*
 * Tests the client's event list, which turns control events into ExecuteEvent calls on the
 * scripted engine and writes reply values back into the handler's arguments. Each test wires a
 * handler taken from HandlerOf onto the fixture's form or edit. It maps the control's event path
 * to an engine event name in the form's EventMap, then fires it through Qt or by calling the
 * handler directly. The recorded engine calls are checked, mostly as one readable line each from
 * Requests. Several tests also check that the list's ChangeGuard is set again after nested,
 * dropped or failing calls.
 */
#include "ClientFixture.h"
#include "client/road/EventList.h"
#include "u3/Exceptions.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace e3test;
using namespace fw;
using client::TEventList;

namespace {

// An engine form FormMain with the edit Edit1, the real event list, and the
// engine's requests as bar-separated lines.
class EventListTest : public ClientFixture {
protected:
    // Registers the list with SetEventListObject and makes FormMain the current form, so every
    // test starts with FormMain and Edit1 and an unchanged EventMap.
    void SetUp() override
    {
        ClientFixture::SetUp();
        list = std::make_unique<TEventList>(nullptr);
        client::SetEventListObject(list.get());
        form = NewForm("FormMain");
        edit = NewEdit(form, "Edit1");
        theClient->SetCurrentForm(form);
    }

    // The list is reset only after the fixture's own teardown, so the object registered with
    // SetEventListObject stays alive while that cleanup runs.
    void TearDown() override
    {
        ClientFixture::TearDown();
        list.reset();
    }

    // The name set here is the first part of the EventMap keys, as in FormMain.Edit1.OnClick, and
    // is sent as the Sender of form events.
    client::Te3_ClientForm* NewForm(const std::string& name)
    {
        auto* f = new client::Te3_ClientForm(theClient.get());
        f->SetName(name);
        return f;
    }

    // Parent and bounds make the edit a visible 100 by 24 widget, so the click at 4,4 in the click
    // test lands inside it.
    TTestEdit* NewEdit(client::Te3_ClientForm* owner, const std::string& name)
    {
        auto* e = new TTestEdit(owner);
        e->SetName(name);
        e->SetParent(owner);
        e->SetBounds(10, 10, 100, 24);
        return e;
    }

    // The request of every ExecuteEvent as "event: line | line | ...".
    std::vector<std::string> Requests() const
    {
        // Each call's fourth argument is the engine event and its fifth the body, with lines split
        // on CRLF. For example, "{\r\n;\r\nSender" becomes "Main.Save: { ; Sender". Moving start
        // past the two-character break ends the loop after the last line, and a trailing CRLF adds
        // no empty entry.
        std::vector<std::string> out;
        for (const auto& call : engine->CallsOf("ExecuteEvent")) {
            std::string text = call.args.at(3) + ":";
            const std::string& body = call.args.at(4);
            size_t start = 0;
            while (start < body.size()) {
                size_t end = body.find("\r\n", start);
                if (end == std::string::npos)
                    end = body.size();
                text += " " + body.substr(start, end - start);
                start = end + 2;
            }
            out.push_back(text);
        }
        return out;
    }

    std::unique_ptr<TEventList> list;
    client::Te3_ClientForm* form = nullptr;
    TTestEdit* edit = nullptr;
};

TEST_F(EventListTest, PublishesItsEventsPresetToItsHandlers)
{
    // The 87 own properties are read in declaration order, so the indices below pin where each
    // group of events sits.
    const auto& own = TEventList::StaticClass().OwnProperties();
    ASSERT_EQ(own.size(), 87u);
    EXPECT_EQ(own.front().name, "OnCreate");
    EXPECT_EQ(own[33].name, "OnActivate");
    EXPECT_EQ(own[80].name, "OnEFIPReceipt");
    // The file dialogs' and the date edit's come after the others.
    EXPECT_EQ(own[81].name, "OnCanClose");
    EXPECT_EQ(own[85].name, "OnButtonClick");
    EXPECT_EQ(own.back().name, "OnAcceptDate");
    // Every property is a method whose getter returns a non-empty std::any, meaning each event
    // already holds a handler.
    for (const TPropInfo& p : own) {
        EXPECT_EQ(p.kind, TypeKind::Method) << p.name;
        EXPECT_TRUE(std::get<std::any>(p.get(*list)).has_value()) << p.name;
    }
}

TEST_F(EventListTest, AClickSendsTheRequestedValuesFromTheFormsMaps)
{
    // EventParams lists, one per CRLF line, the values sent with the event; each value is named by
    // control and property.
    form->EventMap.Add("FormMain.Edit1.OnClick", "Main.Save");
    form->EventParams.Add("Main.Save", "Edit1.Text\r\nEdit1.Checked");
    edit->SetText("Smith");
    edit->SetChecked(true);
    edit->OnClick = list->HandlerOf<TNotifyEvent>("OnClick");
    edit->Widget()->show();
    form->Show();
    QTest::mouseClick(edit->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));

    // The arguments are an empty first value, the sender's name, the sender's type, the event
    // name, and the body. The body gives Sender first, then each requested value as a name/value
    // pair, where Checked is sent as true.
    const auto calls = engine->CallsOf("ExecuteEvent");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args,
              (std::vector<std::string> {"", "Edit1", "TForm", "Main.Save",
                                         Lines("{ | ; | Sender | Edit1 | ; | Edit1.Text | Smith | ; | "
                                               "Edit1.Checked | true | ; | }")}));
}

// A var argument is sent with its current value and overwritten only by a value in the reply; with
// no queued reply it keeps what the client set.
TEST_F(EventListTest, VarArgumentsAreReadBackFromTheReply)
{
    form->EventMap.Add("FormMain.OnCloseQuery", "Main.Query");
    form->OnCloseQuery = list->HandlerOf<TCloseQueryEvent>("OnCloseQuery");
    form->Show();
    // The reply sets CanClose to 0, so this first Close leaves the form visible; the request still
    // shows CanClose 1, the value before the reply.
    engine->QueueReply("Main.Query", Lines("{ | ; | CanClose | 0 | ; | }"));
    form->Close();
    EXPECT_TRUE(form->Widget()->isVisible());
    form->Close(); // no result: the form closes as it wanted
    EXPECT_FALSE(form->Widget()->isVisible());
    EXPECT_EQ(Requests().at(0), "Main.Query: { ; Sender FormMain ; CanClose 1 ; }");

    form->EventMap.Add("FormMain.Edit1.OnKeyDown", "Main.Key");
    // Two replies are queued in order. The first sets Key to 0 and leaves Shift alone. The second
    // holds a non-number, so the call throws EConvertError and key keeps 'B'.
    engine->QueueReply("Main.Key", Lines("{ | ; | Key | 0 | ; | Shift | 1 | ; | }"));
    engine->QueueReply("Main.Key", Lines("{ | ; | Key | twelve | ; | }"));
    uint16_t key = 'A';
    list->HandlerOf<TKeyEvent>("OnKeyDown")(edit, key, 1u << ssShift);
    EXPECT_EQ(key, 0);
    // With no key filter ShortCut is snil; Key is 'A' as the number 65 and the shift state is sent
    // as a number.
    EXPECT_EQ(Requests().back(), "Main.Key: { ; Sender Edit1 ; ShortCut snil ; Key 65 ; Shift 1 ; }");
    key = 'B';
    EXPECT_THROW(list->HandlerOf<TKeyEvent>("OnKeyDown")(edit, key, 0), u3::EConvertError);
    EXPECT_EQ(key, 'B');
    // Without an engine event nothing is sent and the argument stays.
    key = 'C';
    list->HandlerOf<TKeyEvent>("OnKeyUp")(edit, key, 0);
    EXPECT_EQ(key, 'C');
    // Four calls, from the two Closes and the two mapped key presses; OnKeyUp has no EventMap
    // entry.
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").size(), 4u);
}

// Enter is both sent and handed back as character 1, so a handler never sees 13.
TEST_F(EventListTest, EnterIsSentAndDeliveredAsCharacterOne)
{
    form->EventMap.Add("FormMain.Edit1.OnKeyPress", "Main.Press");
    char32_t ch = 13;
    list->HandlerOf<TKeyPressEvent>("OnKeyPress")(edit, ch);
    EXPECT_EQ(ch, 1u);
    EXPECT_EQ(Requests().back(), "Main.Press: { ; Sender Edit1 ; Key \x01 ; }");

    // The reply's two UTF-8 bytes are decoded into one code point before being stored in the
    // char32_t argument.
    engine->QueueReply("Main.Press", Lines("{ | ; | Key | \xc3\xa4 | ; | }"));
    ch = 'a';
    list->HandlerOf<TKeyPressEvent>("OnKeyPress")(edit, ch);
    EXPECT_EQ(ch, U'\u00e4');
}

TEST_F(EventListTest, AFormsKeyFilterAdmitsOnlyItsShortcuts)
{
    // The filter is a CRLF list written in any case; it limits only the form's own OnKeyDown, not
    // the edit's.
    form->SetKeyFilter("ctrl+s\r\nF5");
    form->EventMap.Add("FormMain.OnKeyDown", "Main.FormKey");
    form->EventMap.Add("FormMain.Edit1.OnKeyDown", "Main.EditKey");
    form->OnKeyDown = list->HandlerOf<TKeyEvent>("OnKeyDown");
    edit->OnKeyDown = list->HandlerOf<TKeyEvent>("OnKeyDown");
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    edit->Widget()->setFocus();

    // Through the form's key preview: Ctrl+D is not sent for the form, Ctrl+S is.
    QTest::keyClick(edit->Widget(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(edit->Widget(), Qt::Key_S, Qt::ControlModifier);
    std::vector<std::string> formKeys, editKeys;
    for (const std::string& r : Requests())
        (r.rfind("Main.FormKey", 0) == 0 ? formKeys : editKeys).push_back(r);
    EXPECT_EQ(
        formKeys,
        (std::vector<std::string> {"Main.FormKey: { ; Sender FormMain ; ShortCut Ctrl+S ; Key 83 ; Shift 4 ; }"}));
    // The edit's own keys always go, Ctrl itself included.
    EXPECT_EQ(editKeys.size(), 4u);
}

// MatchShortCut takes a CRLF filter, a key code and a shift state. It returns whether any entry
// matches and writes the key's canonical name, not the filter's text, into its out parameter.
TEST_F(EventListTest, MatchShortCutNamesKeysAsTheFilterWritesThem)
{
    struct Case {
        uint16_t key;
        TShiftState shift;
        const char* name; // nullptr: no match
    };
    const TShiftState shift = 1u << ssShift, ctrl = 1u << ssCtrl, alt = 1u << ssAlt;
    // Each filter is written in upper case, so a match shows that comparison ignores case. Cases
    // without a name use a filter of only F1 and expect no match, and got is then left unchecked.
    const Case cases[] = {
        {'S', ctrl, "Ctrl+S"},
        {116, shift | ctrl | alt, "Shift+Ctrl+Alt+F5"},
        {8, 0, "Backspace"},
        {13, alt, "Alt+Enter"},
        {33, 0, "Page Up"},
        {34, 0, "Page Down"},
        {46, shift, "Shift+Delete"},
        {'7', 0, "7"},
        {103, 0, "7"},
        {135, 0, "F24"},
        {186, 0, nullptr},
        {17, ctrl, nullptr},
        {256 + 'S', ctrl, nullptr},
    };
    for (const Case& c : cases) {
        const std::string expected = c.name ? c.name : "";
        std::string got = "unset";
        const bool matched = TEventList::MatchShortCut(
            "x\r\n" + (c.name ? UpperCase(expected) : std::string("F1")) + "\r\ny", c.key, c.shift, got);
        EXPECT_EQ(matched, c.name != nullptr) << c.key;
        if (c.name) {
            EXPECT_EQ(got, expected);
        }
    }
    // Ctrl+S without the Ctrl state does not match, an empty filter matches nothing, and a bare LF
    // also separates entries.
    std::string got;
    EXPECT_FALSE(TEventList::MatchShortCut("Ctrl+S", 'S', 0, got));
    EXPECT_FALSE(TEventList::MatchShortCut("", 'S', 0, got));
    EXPECT_TRUE(TEventList::MatchShortCut("F5\nCtrl+S", 'S', 1u << ssCtrl, got));
}

// Text changed by the engine while a change event is running fires OnChange again but is not sent.
// The exit event's reply is handled the same way, so only two calls go out.
TEST_F(EventListTest, ChangesByTheReplyOfAChangeAreNotSentAgain)
{
    form->EventMap.Add("FormMain.Edit1.OnChange", "Main.Change");
    form->EventMap.Add("FormMain.Edit1.OnExit", "Main.Exit");
    edit->OnChange = list->HandlerOf<TNotifyEvent>("OnChange");
    edit->OnExit = list->HandlerOf<TNotifyEvent>("OnExit");
    engine->onExecuteEvent = [&](const EngineCall&) {
        edit->SetText(edit->GetText() + "+reply");
        return std::string();
    };
    edit->SetText("typed");
    EXPECT_EQ(edit->GetText(), "typed+reply");
    edit->DoExit();
    EXPECT_EQ(edit->GetText(), "typed+reply+reply");
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").size(), 2u);
    // ChangeGuard is true once no change is running, and the failing call below must set it back
    // too.
    EXPECT_TRUE(list->ChangeGuard);

    // The guard comes back after a failing call too.
    engine->onExecuteEvent = [](const EngineCall&) -> std::string { throw u3::Exception("lost"); };
    EXPECT_THROW(edit->SetText("again"), u3::Exception);
    EXPECT_TRUE(list->ChangeGuard);
}

TEST_F(EventListTest, AModalFormOpenedDuringAChangeSendsTheUsersOwnChanges)
{
    // Nested modal case: a dialog opened by a change reply must still send the changes the user
    // makes in it.
    client::Te3_ClientForm* dialog = NewForm("Dialog");
    TTestEdit* field = NewEdit(dialog, "Field");
    TTestEdit* other = NewEdit(dialog, "Other");
    form->EventMap.Add("FormMain.Edit1.OnChange", "Main.Change");
    dialog->EventMap.Add("Dialog.Field.OnChange", "Dialog.Change");
    dialog->EventMap.Add("Dialog.Field.OnExit", "Dialog.Exit");
    dialog->EventMap.Add("Dialog.Other.OnChange", "Dialog.OtherChange");
    edit->OnChange = list->HandlerOf<TNotifyEvent>("OnChange");
    field->OnChange = list->HandlerOf<TNotifyEvent>("OnChange");
    field->OnExit = list->HandlerOf<TNotifyEvent>("OnExit");
    other->OnChange = list->HandlerOf<TNotifyEvent>("OnChange");

    // Trace: Main.Change runs first and its change to Other is dropped. ShowModal then runs the
    // timer, which sends Field's change as Dialog.Change. That reply's changes to Field and Other
    // are dropped. The change to Edit1 is dropped because its own change is still running. The
    // exit of Field is sent, and the modal result closes the dialog.
    engine->onExecuteEvent = [&](const EngineCall& call) {
        const std::string& event = call.args.at(3);
        if (event == "Main.Change") {
            other->SetText("filled in by the reply"); // another control, same reply: dropped
            // The reply opens a dialog; the user works in it.
            QTimer::singleShot(0, [&] {
                field->SetText("user");  // sent
                edit->SetText("nested"); // its own change is still running: dropped
                field->DoExit();         // sent
                dialog->SetModalResult(mrOk);
            });
            dialog->ShowModal();
        } else if (event == "Dialog.Change") {
            field->SetText("set by the reply");  // dropped
            other->SetText("also by the reply"); // dropped as well
        }
        return std::string();
    };
    edit->SetText("typed");

    std::vector<std::string> events;
    for (const auto& call : engine->CallsOf("ExecuteEvent"))
        events.push_back(call.args.at(3));
    EXPECT_EQ(events, (std::vector<std::string> {"Main.Change", "Dialog.Change", "Dialog.Exit"}));
    // The dropped reply changes are still applied to the controls; they are only not sent.
    EXPECT_EQ(field->GetText(), "set by the reply");
    EXPECT_EQ(other->GetText(), "also by the reply");
    EXPECT_TRUE(list->ChangeGuard);
}

TEST_F(EventListTest, CallbackSendersWriteTheirEntries)
{
    // Callbacks then go out under their own names; a name without a "." names
    // no sender.
    theClient->SetCurrentForm(nullptr);
    struct Case {
        std::function<void()> send;
        const char* request;
    };
    // Each sender writes its own fields after Sender: booleans become 1 or 0 and sizes are written
    // as decimal numbers. ForwardClientMessage sends under the fixed event Client.OnMessage with
    // Sender Client.
    const Case cases[] = {
        {[&] { list->SendCallbackText("CB", "Yes"); }, "CB: { ; Sender snil ; ModalResult Yes ; }"},
        {[&] { list->SendModalResult("CB", 6); }, "CB: { ; Sender snil ; ModalResult 6 ; }"},
        {[&] { list->SendModalResultChecked("CB", 1, true); }, "CB: { ; Sender snil ; ModalResult 1 ; Checked 1 ; }"},
        {[&] { list->SendFileDialogResult("CB", true, "a.txt", 2, 300); },
         "CB: { ; Sender snil ; ModalResult 1 ; Files a.txt ; FilterIndex 2 ; FileSize 300 ; }"},
        {[&] { list->SendDirectoryResult("CB", false, "/tmp/x/"); },
         "CB: { ; Sender snil ; ModalResult 0 ; Directory /tmp/x/ ; }"},
        {[&] { list->SendFilesSize("CB", 1234); }, "CB: { ; Sender snil ; FilesSize 1234 ; }"},
        {[&] { list->ForwardClientMessage("Eng", "u1", 7, "m1", "Hello", "Info"); },
         "Client.OnMessage: { ; Sender Client ; NameEngine Eng ; UID u1 ; LocalID 7 ; MID m1 ; MString Hello ; "
         "MType Info ; }"},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_EQ(Requests().back(), c.request);
    }
    // Callbacks are sent with TClient as the sender type.
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").back().args.at(2), "TClient");
}

// A data list as the event list sees it.
class TFakeDataList : public TComponent, public client::IDataListEvents {
public:
    TFakeDataList() : TComponent(nullptr) {}
    TComponent* DataListComponent() override { return this; }
    std::string DataListEngineName() const override { return "List"; }
    const client::TNameValueList& DataListEventMap() const override { return map; }
    const client::TNameValueList& DataListEventParams() const override { return params; }
    std::vector<int32_t> GridColumnWidths() const override { return {64, 80, 120}; }
    bool GridTitleVisible() const override { return title; }
    client::TNameValueList map, params;
    bool title = true;
};

TEST_F(EventListTest, DataListEventsGoUnderTheDataListsName)
{
    TFakeDataList dataList;
    dataList.map.Add("List.OnDLDblClick", "List.Dbl");
    dataList.map.Add("List.OnSaveParams", "List.Save");
    // The same cell is sent twice. With the title row shown, row 1 is sent as Row 0; once it is
    // hidden, row 1 is sent as Row 1.
    list->HandlerOf<std::function<void(TObject*, int32_t, int32_t)>>("OnDLDblClick")(&dataList, 2, 1);
    dataList.title = false;
    list->HandlerOf<std::function<void(TObject*, int32_t, int32_t)>>("OnDLDblClick")(&dataList, 2, 1);
    list->HandlerOf<TNotifyEvent>("OnSaveParams")(&dataList);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "List.Dbl: { ; Sender List ; Col 2 ; Row 0 ; }");
    EXPECT_EQ(requests[1], "List.Dbl: { ; Sender List ; Col 2 ; Row 1 ; }");
    // ColumnsWidth is the column count followed by each width, comma-separated, from
    // GridColumnWidths.
    EXPECT_EQ(requests[2], "List.Save: { ; Sender List ; ColumnsWidth 3,64,80,120 ; }");
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args.at(2), "TDGDataListClient");
}

} // namespace
