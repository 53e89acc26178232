/*
 * Tests TClientSender, which sends a control's, callback's or the client's event to the engine and
 * applies the reply. WriteRequest finds the engine event mapped in the form's EventMap and
 * collects the paths listed for it in EventParams. Execute sends ExecuteEvent to the fake engine
 * and applies the reply queued for that event. Replies are "{ ; path value ; … }" blocks, resolved
 * by path without regard to case, with @ variables, "||" line breaks, $ hex numbers, event
 * bindings and commands such as _FREE, _ShowModal and _SetVariable. Other tests cover
 * FindComponentByName's lookup order and cache, and errors for missing objects and truncated
 * replies.
 */
#include "ClientFixture.h"

#include "client/road/BusyCursor.h"
#include "client/forms/FormReader.h"

using namespace e3test;
using client::TClientSender;
using client::Te3_ClientForm;

namespace {

// FormMain with Button1, Edit1, Check1 and Label1, as an engine form.
class SenderTest : public ClientFixture {
protected:
    // FormMain is built by hand rather than from a description. It is registered under its name
    // and made current, so reply paths without a form prefix resolve against its four controls.
    void SetUp() override
    {
        ClientFixture::SetUp();
        form = new Te3_ClientForm(nullptr);
        form->SetName("FormMain");
        for (const char* name : {"Button1", "Edit1", "Check1", "Label1"}) {
            auto* c = new TTestEdit(form);
            c->SetName(name);
            c->SetParent(form);
        }
        theClient->AddForm("FormMain", form);
        theClient->SetCurrentForm(form);
    }
    void TearDown() override
    {
        // The form is deleted here, before the fixture's own teardown runs.
        delete form;
        ClientFixture::TearDown();
    }
    // Null when the name is absent or the component is not a TTestEdit.
    TTestEdit* Control(const char* name) { return dynamic_cast<TTestEdit*>(form->FindComponent(name)); }

    Te3_ClientForm* form = nullptr;
};

} // namespace

TEST_F(SenderTest, ClickSendsTheRequestAndTheReplyIsApplied)
{
    // EventMap keys are form-qualified control events. EventParams holds the requested paths as
    // CRLF-separated lines.
    form->EventMap.Add("FormMain.Button1.OnClick", "Main.Save");
    form->EventParams.Add("Main.Save", "Edit1.Text\r\nCheck1.Checked");
    Control("Edit1")->SetText("Smith");
    Control("Check1")->SetChecked(true);
    // The name is given in upper case here but used as "@NAME" and matched without regard to case
    // elsewhere; the middle argument is left empty.
    theClient->SetVariable("NAME", "", "Jones");
    engine->QueueReply("Main.Save",
                       Lines("{ | ; | Edit1.Text | @NAME | ; | Label1.Caption | Saved||at noon | ; | "
                             "Client._Title | Orders | ; | CanClose | 1 | ; | }"));

    auto sender = TClientSender::CreateForControl(Control("Button1"), "Button1.OnClick");
    sender.WriteRequest();
    sender.Execute();

    ASSERT_EQ(engine->CallsOf("ExecuteEvent").size(), 1u);
    const auto call = engine->CallsOf("ExecuteEvent")[0];
    // The request body starts with the Sender entry, then one path/value pair per requested path;
    // a checked box goes out as "true".
    EXPECT_EQ(call.args,
              (std::vector<std::string> {"", "Button1", "TForm", "Main.Save",
                                         Lines("{ | ; | Sender | Button1 | ; | Edit1.Text | Smith | ; | "
                                               "Check1.Checked | true | ; | }")}));
    // "@NAME" in the reply is replaced by the variable's value, not taken literally.
    EXPECT_EQ(Control("Edit1")->GetText(), "Jones");
    EXPECT_EQ(Control("Label1")->GetText(), "Saved\r\nat noon");
    EXPECT_EQ(client::TClient::ApplicationTitle(), "Orders");
    // CanClose names no object, so it is kept as a result; both lookups succeed because result
    // names ignore case.
    EXPECT_EQ(sender.Result("CanClose"), "1");
    EXPECT_EQ(sender.Result("CANCLOSE"), "1");
    // Execute leaves the busy count at zero once the reply is applied.
    EXPECT_EQ(client::BusyCount, 0);
}

TEST_F(SenderTest, RepliesApplyByPathWithoutRegardToCase)
{
    // "extra line" sits between Label1's value and the ";" and is passed over without an error.
    // "$1F" is read as hexadecimal, so Count becomes 31.
    ApplyLines("{ | ; | edit1.text | @X | ; | LABEL1.CAPTION | a | extra line | ; | label1.count | $1F | ; | }");
    EXPECT_EQ(Control("Edit1")->GetText(), "@X"); // no variable X: the text itself
    EXPECT_EQ(Control("Label1")->GetText(), "a");
    EXPECT_EQ(Control("Label1")->GetCount(), 31);
    EXPECT_TRUE(ClientErrors().empty());
}

TEST_F(SenderTest, AnEmptyVariableIsDefinedAndGivesAnEmptyText)
{
    // The second call differs only in case, so it replaces the first: one variable with an empty
    // value. "@total" then yields "", while an undefined name stays literal, as in the previous
    // test.
    theClient->SetVariable("Total", "a", "b");
    theClient->SetVariable("TOTAL", "c", "");
    Control("Edit1")->SetText("before");
    ApplyLines("{ | ; | Edit1.Text | @total | ; | }");
    EXPECT_EQ(Control("Edit1")->GetText(), "");
    EXPECT_EQ(theClient->Variables().Count(), 1);
}

TEST_F(SenderTest, AMissingObjectIsReportedOnceForConsecutiveEntries)
{
    // The two consecutive Nobody entries give one error with the name upper-cased. The Edit1 entry
    // after them is still applied.
    ApplyLines("{ | ; | Nobody.Text | x | ; | Nobody.Caption | y | ; | Edit1.Text | z | ; | }");
    EXPECT_EQ(ClientErrors(), std::vector<std::string> {"Parent NOBODY not found."});
    EXPECT_EQ(Control("Edit1")->GetText(), "z");
}

TEST_F(SenderTest, EmptyReplyAndNilEventChangeNothing)
{
    // An empty reply produces no results.
    auto sender = ApplyLines("{ | ; | }");
    EXPECT_EQ(sender.Results.Count(), 0);
    // An engine name of "nil" means the event is never sent.
    form->EventMap.Add("FormMain.Button1.OnClick", "nil");
    auto nil = TClientSender::CreateForControl(Control("Button1"), "Button1.OnClick");
    nil.WriteRequest();
    nil.Execute();
    EXPECT_TRUE(engine->CallsOf("ExecuteEvent").empty());
}

TEST_F(SenderTest, AnEventWithoutEngineNameIsReportedAndNotSent)
{
    // There is no EventMap entry, so the error names the full form-qualified key and nothing is
    // sent.
    auto sender = TClientSender::CreateForControl(Control("Button1"), "Button1.OnClick");
    sender.WriteRequest();
    sender.Execute();
    EXPECT_TRUE(engine->CallsOf("ExecuteEvent").empty());
    EXPECT_EQ(ClientErrors(), std::vector<std::string> {"Event FormMain.Button1.OnClick not found"});
}

TEST_F(SenderTest, AMissingRequestedControlIsReportedAndSentAsZero)
{
    form->EventMap.Add("FormMain.Button1.OnClick", "Main.Save");
    // The blank line between the paths adds no entry to the request.
    form->EventParams.Add("Main.Save", "Ghost.Text\r\n\r\nEdit1.Text");
    auto sender = TClientSender::CreateForControl(Control("Button1"), "Button1.OnClick");
    sender.WriteRequest();
    sender.Execute();
    // The missing Ghost is sent as "0" and reported twice: once by the lookup and once by the
    // property store.
    EXPECT_EQ(engine->CallsOf("ExecuteEvent").at(0).args.at(4),
              Lines("{ | ; | Sender | Button1 | ; | Ghost.Text | 0 | ; | Edit1.Text | Edit1 | ; | }"));
    EXPECT_EQ(ClientErrors(),
              (std::vector<std::string> {"Parent Ghost not found.", "Store property: Ghost control not found"}));
}

TEST_F(SenderTest, BindsOnlyWhenTheLastStepIsAnEvent)
{
    // This control has the form as owner but no parent, yet the "FormMain.OnlineEdit" path still
    // finds it.
    auto* online = new TTestEdit(form);
    online->SetName("OnlineEdit");
    // ".Text" sets a value. ".OnChange" with an event name as the value binds that event instead.
    ApplyLines("{ | ; | FormMain.OnlineEdit.Text | typed | ; | Edit1.OnChange | Main.EditChanged | ; | }");
    EXPECT_EQ(online->GetText(), "typed");
    // The bound key can be read back in upper case.
    EXPECT_EQ(form->EventMap.Value("FormMain.EDIT1.ONCHANGE"), "Main.EditChanged");
    // The bound event now fires.
    Control("Edit1")->SetText("new");
    ASSERT_EQ(engine->CallsOf("ExecuteEvent").size(), 1u);
    EXPECT_EQ(engine->CallsOf("ExecuteEvent")[0].args.at(3), "Main.EditChanged");
}

TEST_F(SenderTest, AFreedObjectIsLookedUpAgainNotReused)
{
    // The guard empties when the component is freed, so the EXPECT_FALSE below shows that _FREE
    // really destroyed it.
    fw::Guard<TTestEdit> edit(Control("Edit1"));
    ApplyLines("{ | ; | Edit1._FREE | 1 | ; | Edit1.Text | x | ; | }");
    EXPECT_FALSE(edit);
    // After the free, the next Edit1 entry looks the name up again and reports it missing rather
    // than reaching the freed control.
    EXPECT_EQ(ClientErrors(), std::vector<std::string> {"Parent EDIT1 not found."});
}

TEST_F(SenderTest, TheClientObjectCannotBeFreed)
{
    // _FREE on the client is refused with the one error counted below, and the following entry
    // still runs. In "A<|>1<|>2", A is the name and 2 is the value read back as "a".
    ApplyLines("{ | ; | Client._FREE | 1 | ; | Client._SetVariable | A<|>1<|>2 | ; | }");
    EXPECT_TRUE(theClient->IsAlive());
    EXPECT_EQ(theClient->Variables().GetVariable("a"), "2");
    EXPECT_EQ(ClientErrors().size(), 1u);
}

TEST_F(SenderTest, TruncatedRepliesEndWithAnError)
{
    // Each text stops before a value, before a ";" or before the closing "}". Every one throws
    // EListError from ApplyReply.
    for (const char* text :
         {"{", "{ | ;", "{ | ; | Edit1.Text", "{ | ; | Edit1.Text | x", "{ | ; | Edit1.Text | x | ;"}) {
        auto sender = TClientSender::CreateForClient("Test");
        client::TMemoryTextStream reply(Lines(text));
        EXPECT_THROW(sender.ApplyReply(reply), u3::EListError) << text;
    }
}

TEST_F(SenderTest, ShowModalEntriesResetTheBusyCount)
{
    client::BusyCount = 3;
    // A _ShowModal entry resets the busy count even when its object is missing.
    ApplyLines("{ | ; | Nobody._ShowModal | 1 | ; | }");
    EXPECT_EQ(client::BusyCount, 0);
}

TEST_F(SenderTest, NamesResolveInTheOrderOfTheLookup)
{
    // A frame's control and a form's control of the same name: the current
    // form's tree comes first; forms by alias, then frames by alias.
    auto* frame = new client::Te3_ClientFrame(nullptr);
    frame->SetName("Frame1");
    auto* inner = new TTestEdit(frame);
    inner->SetName("Inner");
    theClient->AddFrame("FrameAlias", frame);
    // Names match without regard to case. "client" yields the client object itself, a frame alias
    // yields the frame, and a frame's control is found by its bare name.
    EXPECT_EQ(client::FindComponentByName(form, "edit1", false), Control("Edit1"));
    EXPECT_EQ(client::FindComponentByName(form, "client", false), theClient.get());
    EXPECT_EQ(client::FindComponentByName(form, "FrameAlias", false), frame);
    EXPECT_EQ(client::FindComponentByName(form, "inner", false), inner);
    // "nil" resolves to null without reporting an error.
    EXPECT_EQ(client::FindComponentByName(form, "nil", true), nullptr);
    EXPECT_TRUE(ClientErrors().empty());
    // The cache follows renames and frees.
    Control("Edit1")->SetName("Renamed");
    // After the rename the old name finds nothing. A new Edit1 is found, and once deleted it is no
    // longer found, so the cache drops renamed and freed entries.
    EXPECT_EQ(client::FindComponentByName(form, "Edit1", false), nullptr);
    EXPECT_NE(client::FindComponentByName(form, "renamed", false), nullptr);
    auto* again = new TTestEdit(form);
    again->SetName("Edit1");
    EXPECT_EQ(client::FindComponentByName(form, "Edit1", false), again);
    delete again;
    EXPECT_EQ(client::FindComponentByName(form, "Edit1", false), nullptr);
    delete frame;
    // Deleting the frame removes its control from the lookup too.
    EXPECT_EQ(client::FindComponentByName(form, "inner", false), nullptr);
}

TEST_F(SenderTest, AControlOnAPanelIsFoundThroughItsParentFirst)
{
    // A foreign control of the same name inside a contained frame wins over a
    // later owned one: the search goes depth first.
    auto* panel = new TTestEdit(form);
    panel->SetName("Panel0");
    auto* frame = new client::Te3_ClientFrame(nullptr);
    frame->SetName("Frame2");
    // The frame's parent is a control of the form, so the search reaches the frame's Late through
    // that control before it reaches the form's own later Late.
    frame->SetParent(panel);
    auto* foreign = new TTestEdit(frame);
    foreign->SetName("Late");
    auto* late = new TTestEdit(form);
    late->SetName("Late");
    EXPECT_EQ(client::FindComponentByName(form, "Late", false), foreign);
    delete frame;
    // With the frame gone, the form's own Late is the match.
    EXPECT_EQ(client::FindComponentByName(form, "Late", false), late);
}

TEST_F(SenderTest, TheSenderIsThePathBeforeItsFirstSeparatorOrNothing)
{
    // A callback named without a separator has no sender: the engine gets an
    // empty sender name and the empty text in the request's "Sender" entry.
    struct Case {
        const char* eventName;
        const char* sender;
        const char* senderLine;
    };
    // The sender is the text before the first "." or "[". "List[2].Done" gives "List", while
    // "Done" and ".Done" give "", which is written as "snil" in the request.
    const Case cases[] = {
        {"Done", "", "snil"},
        {"Main.Done", "Main", "Main"},
        {"List[2].Done", "List", "List"},
        {".Done", "", "snil"},
    };
    for (const Case& c : cases) {
        // Each callback is mapped to the engine event "E" plus its own name.
        form->EventMap.Add(c.eventName, std::string("E") + c.eventName);
        auto sender = TClientSender::Create(c.eventName);
        EXPECT_EQ(sender.SenderName, c.sender) << c.eventName;
        sender.WriteRequest();
        sender.Execute();
        const auto calls = engine->CallsOf("ExecuteEvent");
        ASSERT_FALSE(calls.empty()) << c.eventName;
        EXPECT_EQ(calls.back().args.at(1), c.sender) << c.eventName;
        EXPECT_EQ(calls.back().args.at(4), Lines(std::string("{ | ; | Sender | ") + c.senderLine + " | ; | }"))
            << c.eventName;
    }
}

TEST_F(SenderTest, AReplyBindsAnEventOfAControlNamedThroughAPlainForm)
{
    // A plain form names its controls for a reply as an engine form does.
    auto* plain = new fw::TCustomForm(nullptr);
    plain->SetName("Plain");
    auto* edit = new TTestEdit(plain);
    edit->SetName("Edit9");
    edit->SetParent(plain);
    auto* other = new TTestEdit(plain);
    other->SetName("Edit10");
    other->SetParent(plain);
    theClient->AddForm("Plain", plain);

    // Named through the form or by itself, the control's event is recorded
    // where its sender looks it up.
    ApplyLines("{ | ; | Plain.Edit9.OnChange | Main.Changed | ; | Edit10.OnChange | Main.Other | ; | }");
    // Binding through a plain form installs the control's OnChange handler itself.
    EXPECT_TRUE(edit->OnChange);
    EXPECT_TRUE(other->OnChange);
    EXPECT_TRUE(ClientErrors().empty());

    // Bound, the events reach the engine under the engine's own names.
    edit->SetText("x");
    other->SetText("y");
    const auto calls = engine->CallsOf("ExecuteEvent");
    ASSERT_EQ(calls.size(), 2u);
    // Each event reaches the engine with its own control as sender and its engine event name.
    EXPECT_EQ(calls[0].args.at(1), "Edit9");
    EXPECT_EQ(calls[0].args.at(3), "Main.Changed");
    EXPECT_EQ(calls[1].args.at(1), "Edit10");
    EXPECT_EQ(calls[1].args.at(3), "Main.Other");
    // Plain-form bindings are not added to FormMain's map.
    EXPECT_TRUE(form->EventMap.Value("FormMain.Edit10.OnChange").empty()) << "not in the current form's map";
    delete plain;
}

TEST_F(SenderTest, ACallbacksPathsAreFoundInFramesAndFormsWithOrWithoutACurrentForm)
{
    auto* frame = new client::Te3_ClientFrame(nullptr);
    frame->SetName("Frame1");
    // The callback's parameter paths are known only to the frame.
    frame->EventParams.Add("Main.Picked", "Edit1.Text\r\nCheck1.Checked");
    theClient->AddFrame("Frame1", frame);
    // The current form's map names the callback, does not, or there is no
    // current form: the engine gets the callback's name each time.
    for (const char* situation : {"not in the map", "in the map", "no current form"}) {
        SCOPED_TRACE(situation);
        const std::string which = situation;
        if (which == "in the map")
            form->EventMap.Add("Main.Picked", "Main.Picked");
        // The three rounds leave the callback out of FormMain's map, put it into the map, or run
        // with no current form at all.
        theClient->SetCurrentForm(which == "no current form" ? nullptr : form);
        const TClientSender s = TClientSender::CreateForCallback("Main.Picked");
        EXPECT_EQ(s.EngineEventName, "Main.Picked");
        // The CRLF-separated EventParams text is split into one path per line.
        EXPECT_EQ(s.ParamPaths, (std::vector<std::string> {"Edit1.Text", "Check1.Checked"}));
        EXPECT_EQ(TClientSender::Create("Main.Picked").EngineEventName, "Main.Picked");
    }
    theClient->SetCurrentForm(form);
    delete frame;
}

TEST_F(SenderTest, AValueThatIsItselfTheEntrySeparatorCostsTheNextEntryOnly)
{
    // Read as a value, ";" is a value like any other.
    ApplyLines("{ | ; | Edit1.Text | ; | ; | Label1.Text | applied | ; | }");
    EXPECT_EQ(Control("Edit1")->GetText(), ";");
    EXPECT_EQ(Control("Label1")->GetText(), "applied");

    // Not read (its object is missing), it ends the entry: the entry after
    // it is lost, and only that one.
    ApplyLines(
        "{ | ; | Ghost.Text | ; | ; | Label1.Text | lost | ; | Check1.Text | kept | ; | Button1.Text | too | ; | }");
    EXPECT_EQ(Control("Label1")->GetText(), "applied");
    EXPECT_EQ(Control("Check1")->GetText(), "kept");
    EXPECT_EQ(Control("Button1")->GetText(), "too");
    EXPECT_EQ(ClientErrors(), (std::vector<std::string> {"Parent GHOST not found."}));
}
