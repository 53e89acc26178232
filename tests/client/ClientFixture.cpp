/*
 * Test scaffolding for the client: two small published classes and fixtures that wire a scripted
 * engine, a client and an event-list object into the client's globals before each test and undo it
 * afterwards. TTestEdit publishes standard control properties plus Checked, Count and OnChange.
 * TTestEventList turns its OnClick and OnChange into requests sent to the engine. SetUp and
 * TearDown depend on order: the client and the event list are installed after the engine exists
 * and detached before they are destroyed.
 */
#include "ClientFixture.h"

#include "client/forms/FormReader.h"

namespace e3test {

using namespace fw;

const TClassInfo& TTestEdit::StaticClass()
{
    // The function-local static builds the class info once, on first use, with TWinControl as the
    // parent class. The factory lets form descriptions create TTestEdit by name.
    static const TClassInfo info {
        "TTestEdit",
        &TWinControl::StaticClass(),
        fw::TRows<TTestEdit> {
            std_props::Text(),
            std_props::Caption(),
            std_props::Enabled(),
            std_props::Visible(),
            std_props::Align(),
            std_props::Font(),
            std_props::TabOrder(),
            std_props::Parent(),
            prop::Boolean("Checked", &TTestEdit::GetChecked, &TTestEdit::SetChecked),
            prop::Integer("Count", &TTestEdit::GetCount, &TTestEdit::SetCount),
            std_props::OnClick(),
            prop::Event("OnChange", NotifyEventType, &TTestEdit::OnChange),
        },
        MakeFactory<TTestEdit>(),
    };
    return info;
}

const TClassInfo& TTestEventList::StaticClass()
{
    static const TClassInfo info {
        "TTestEventList",
        &TComponent::StaticClass(),
        fw::TRows<TTestEventList> {
            prop::Event("OnClick", NotifyEventType, &TTestEventList::OnClick),
            prop::Event("OnChange", NotifyEventType, &TTestEventList::OnChange),
        },
    };
    return info;
}

TTestEventList::TTestEventList() : TComponent(nullptr)
{
    // The handlers forward to DoClick and DoChange, so binding OnClick or OnChange by name reaches
    // the engine.
    OnClick = [this](TObject* s) { DoClick(s); };
    OnChange = [this](TObject* s) { DoChange(s); };
}

void TTestEventList::DoClick(TObject* sender)
{
    // The sender must be a component, because its name builds the event name, such as
    // "Edit1.OnClick".
    auto* c = dynamic_cast<TComponent*>(sender);
    auto s = client::TClientSender::CreateForControl(c, c->GetName() + ".OnClick");
    s.WriteRequest();
    s.Execute();
}

void TTestEventList::DoChange(TObject* sender)
{
    auto* c = dynamic_cast<TComponent*>(sender);
    auto s = client::TClientSender::CreateForControl(c, c->GetName() + ".OnChange");
    s.WriteRequest();
    s.Execute();
}

void ClientFixture::SetUp()
{
    // The executable path is overridden to one inside the temp dir, so files named after it land
    // there; SoapLog reads front_SOAP.log from the same place.
    u3::SetExeNameOverride(dir.str() + "/front");
    // TTestEdit is registered before any description naming it is loaded.
    client::RegisterClass(TTestEdit::StaticClass());
    engine = std::make_unique<ScriptedEngine>();
    theClient = std::make_unique<client::TClient>("Test");
    theClient->SetEngine(engine.get());
    client::SetClient(theClient.get());
    eventList = std::make_unique<TTestEventList>();
    client::SetEventListObject(eventList.get());
}

void EventListFixture::SetUp()
{
    ClientFixture::SetUp();
    // The program's event list replaces the one the base SetUp installed.
    list = std::make_unique<client::TEventList>(nullptr);
    client::SetEventListObject(list.get());
}

void EventListFixture::TearDown()
{
    // The list is detached before the base tear-down, so no global points at it when it is
    // destroyed last.
    client::SetEventListObject(nullptr);
    ClientFixture::TearDown();
    list.reset();
}

void ClientFixture::TearDown()
{
    // The client ends without its event list, as at the end of a session;
    // the hooks go back when the fixture does.
    client::SetEventListObject(nullptr);
    theClient.reset();
    eventList.reset();
    // Components released during the test are deleted once the client is gone.
    TComponent::DeleteReleased();
}

client::TClientSender ClientFixture::ApplyLines(const std::string& lines)
{
    auto sender = client::TClientSender::CreateForClient("Test");
    client::TMemoryTextStream reply(Lines(lines));
    sender.ApplyReply(reply);
    return sender;
}

TComponent* ClientFixture::LoadLines(const std::string& lines)
{
    client::TMemoryTextStream stream(Lines(lines));
    return client::LoadFormDescription(stream);
}

std::vector<std::string> ClientFixture::ClientErrors() const
{
    std::vector<std::string> out;
    // Only OnMessage calls whose first argument is ClientError count; their second argument is the
    // error text.
    for (const auto& call : engine->CallsOf("OnMessage"))
        if (call.args.at(0) == "ClientError")
            out.push_back(call.args.at(1));
    return out;
}

std::string ClientFixture::SoapLog() const
{
    return ReadWholeFile(dir.str() + "/front_SOAP.log");
}

} // namespace e3test
