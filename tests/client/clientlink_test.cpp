/*
 * Exercises the client's link to other clients through a recording implementation of
 * platform::IGUICOMClient. The `_Message` command must broadcast its six `<|>` fields, and the
 * advise sink must either close the document viewer or forward the message to the engine as
 * Client.OnMessage. RecordingLink appends each call to a shared Log, so the fixture can still read
 * the calls after the client has taken ownership of the link. Further tests check two things:
 * broadcasts that arrive while an engine call or a file transfer runs are queued and delivered
 * later through the Qt event loop, and freeing the client unregisters only a cookie that was set.
 */
#include "ClientFixture.h"
#include "client/commands/ClientLink.h"
#include "client/start/ClientMain.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "support/ScriptedEngine.h"
#include "support/TempDir.h"
#include "u3/Base64.h"
#include "u3/Files.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using e3test::Lines;

// A link that records what the client asks of it.
class RecordingLink final : public platform::IGUICOMClient {
public:
    // Shared between the test and the link: calls holds one line per call in arrival order, sink
    // keeps the advise object passed at registration, and the two flags make the next matching
    // call throw EClientLinkError.
    struct Log {
        std::vector<std::string> calls;
        std::shared_ptr<platform::IGUIClientAdvise> sink;
        bool failBroadcast = false;
        bool failRegister = false;
    };
    explicit RecordingLink(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    int32_t RegisterClient(const std::string& engineName, const std::string& uid,
                           std::shared_ptr<platform::IGUIClientAdvise> sink) override
    {
        // The call is logged before the failure check, so a refused registration still shows up in
        // calls, but no sink is kept.
        log_->calls.push_back("register " + engineName + "|" + uid);
        if (log_->failRegister)
            throw platform::EClientLinkError("refused");
        log_->sink = std::move(sink);
        // The returned cookie 17 is the same value the tests pass to SetCookie, so the
        // close-preview and unregister checks treat it as this client's own.
        return 17;
    }
    void BroadcastMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                          const std::string& mid, const std::string& mString, const std::string& mType) override
    {
        // Joins the six fields with | so a whole broadcast compares as one string; localID is
        // printed as a number, so a field the client could not parse shows up as 0.
        log_->calls.push_back("broadcast " + nameEngine + "|" + uid + "|" + std::to_string(localID) + "|" + mid + "|" +
                              mString + "|" + mType);
        if (log_->failBroadcast)
            throw platform::EClientLinkError("bus gone");
    }
    void UnregisterClient(int32_t cookie) override { log_->calls.push_back("unregister " + std::to_string(cookie)); }

private:
    std::shared_ptr<Log> log_;
};

class ClientLinkTest : public e3test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        list = std::make_unique<client::TEventList>(nullptr);
        client::SetEventListObject(list.get());
        // The link gets a copy of the shared log pointer, so log stays readable here after
        // theClient owns the link.
        theClient->SetCOMClient(std::make_unique<RecordingLink>(log));
        // Counts viewer closes instead of closing a real viewer; the sink test reads viewerClosed.
        client::SetDocumentViewerCloser([this] { ++viewerClosed; });
    }
    void TearDown() override
    {
        // The global pointer is cleared before the list is freed, so nothing is left pointing at a
        // destroyed list.
        client::SetEventListObject(nullptr);
        list.reset();
        ClientFixture::TearDown();
    }
    void RunMessage(const std::string& value)
    {
        // Sets the `_Message` property the way an engine reply runs a command; ASSERT_NE returns
        // from this helper early if the property is not registered.
        const fw::TPropInfo* p = theClient->ClassType().FindProperty("_Message");
        ASSERT_NE(p, nullptr);
        p->set(*theClient, value);
    }
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        // Argument 3 of each recorded ExecuteEvent call is the event name, e.g. Client.OnMessage.
        for (const auto& call : engine->CallsOf("ExecuteEvent"))
            out.push_back(call.args[3]);
        return out;
    }

    std::shared_ptr<RecordingLink::Log> log = std::make_shared<RecordingLink::Log>();
    std::unique_ptr<client::TEventList> list;
    int viewerClosed = 0;
};

TEST_F(ClientLinkTest, MessageCommandBroadcastsItsSixFields)
{
    struct Case {
        const char* value;
        const char* broadcast;
    };
    // Fields are separated by <|>. The third is the local ID, read as a 32-bit integer, so text
    // like twelve and 99999999999 (beyond 32 bits) both give 0. A value with only the engine name
    // leaves the other five fields empty.
    const Case cases[] = {
        {"Eng<|>U1<|>12<|>M1<|>Hello<|>1", "broadcast Eng|U1|12|M1|Hello|1"},
        {"Eng<|>U1<|>twelve<|>M1<|>Hello<|>1", "broadcast Eng|U1|0|M1|Hello|1"},
        {"Eng<|>U1<|>99999999999<|>M1<|>Hello<|>1", "broadcast Eng|U1|0|M1|Hello|1"},
        {"Eng", "broadcast Eng||0|||"},
    };
    for (const Case& c : cases) {
        log->calls.clear();
        RunMessage(c.value);
        EXPECT_EQ(log->calls, std::vector<std::string> {c.broadcast}) << c.value;
    }
    // A link that fails, or no link at all, leaves the command without effect.
    log->failBroadcast = true;
    // With failBroadcast set, the link throws EClientLinkError, yet the command must not let it
    // escape; the same holds once the link is removed with nullptr.
    EXPECT_NO_THROW(RunMessage("Eng<|>U1<|>1<|>M<|>S<|>T"));
    theClient->SetCOMClient(nullptr);
    EXPECT_NO_THROW(RunMessage("Eng<|>U1<|>1<|>M<|>S<|>T"));
}

TEST_F(ClientLinkTest, SinkClosesTheViewerOnlyForAnotherClientsClosePreview)
{
    // Makes 17 this client's own ID, so a message with localID 17 counts as one it sent itself.
    theClient->SetCookie(17);
    auto sink = std::make_shared<client::TGUIClientAdvise>();
    struct Case {
        const char* mString;
        const char* mType;
        int32_t localID;
        bool closes;
    };
    // Only the exact text Close_PDF_Preview, type 0 and a foreign local ID close the viewer; every
    // other row must reach the engine instead.
    const Case cases[] = {
        {"Close_PDF_Preview", "0", 5, true},
        {"Close_PDF_Preview", "1", 5, false},  // another type goes to the engine
        {"Close_PDF_Preview", "0", 17, false}, // our own, come back
        {"close_pdf_preview", "0", 5, false},  // exact text only
        {"Hello", "0", 5, false},
    };
    for (const Case& c : cases) {
        engine->calls.clear();
        viewerClosed = 0;
        sink->OnClientMessage("Eng", "U", c.localID, "M", c.mString, c.mType);
        EXPECT_EQ(viewerClosed, c.closes ? 1 : 0) << c.mString << " " << c.mType << " " << c.localID;
        if (c.closes) {
            // A close is handled locally, so the engine is asked nothing.
            EXPECT_TRUE(engine->calls.empty());
        } else {
            ASSERT_EQ(Events(), std::vector<std::string> {"Client.OnMessage"});
            const std::string request = engine->calls.back().args[4];
            // Argument 4 is the request; it must carry the six fields as name/value pairs in the
            // order NameEngine, UID, LocalID, MID, MString, MType.
            EXPECT_NE(request.find(Lines("NameEngine | Eng | ; | UID | U | ; | LocalID | " + std::to_string(c.localID) +
                                         " | ; | MID | M | ; | MString | " + c.mString + " | ; | MType | " + c.mType +
                                         " | ;")),
                      std::string::npos)
                << request;
        }
    }
}

TEST_F(ClientLinkTest, SinkSwallowsAFailingEngineCall)
{
    auto sink = std::make_shared<client::TGUIClientAdvise>();
    // The engine throws on every ExecuteEvent; OnClientMessage must still return normally, and the
    // single recorded call shows the forward was attempted.
    engine->onExecuteEvent = [](const e3test::EngineCall&) -> std::string { throw std::runtime_error("engine down"); };
    EXPECT_NO_THROW(sink->OnClientMessage("Eng", "U", 1, "M", "Hello", "1"));
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(ClientLinkTest, BroadcastsWhileAnEngineCallWaitsAreForwardedAfterItReturns)
{
    auto sink = std::make_shared<client::TGUIClientAdvise>();
    int depth = 0, deepest = 0;
    // depth counts nested ExecuteEvent calls and deepest keeps the maximum; deepest staying 1
    // proves neither broadcast was forwarded from inside the click's call.
    engine->onExecuteEvent = [&](const e3test::EngineCall& call) -> std::string {
        deepest = std::max(deepest, ++depth);
        if (call.args[3] == "Main.OnClick") {
            // Two broadcasts come in while the engine works on the click.
            sink->OnClientMessage("Eng", "U", 1, "M", "First", "1");
            sink->OnClientMessage("Eng", "U", 1, "M", "Second", "1");
        }
        --depth;
        return {};
    };
    // Sends Main.OnClick through the normal sender path; both broadcasts arrive during this call.
    client::TClientSender s = client::TClientSender::CreateForClient("Main.OnClick");
    s.WriteRequest();
    s.Execute();
    EXPECT_EQ(Events(), std::vector<std::string> {"Main.OnClick"});
    // Right after the click returns, only the click has reached the engine and both messages wait
    // in the sink's queue.
    EXPECT_EQ(sink->Queued(), 2u);
    // Delivery happens through the Qt event loop; the loop is bounded to 100 rounds, so a queue
    // that never drains fails the test instead of hanging it.
    for (int i = 0; i < 100 && sink->Queued() > 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Events(), (std::vector<std::string> {"Main.OnClick", "Client.OnMessage", "Client.OnMessage"}));
    EXPECT_EQ(deepest, 1);
    const auto calls = engine->CallsOf("ExecuteEvent");
    // calls[1] and calls[2] show the queued messages are forwarded in arrival order.
    EXPECT_NE(calls[1].args[4].find("First"), std::string::npos);
    EXPECT_NE(calls[2].args[4].find("Second"), std::string::npos);
}

TEST_F(ClientLinkTest, BroadcastsDuringAFileTransferWaitForItsLastPart)
{
    e3test::TempDir dir;
    auto sink = std::make_shared<client::TGUIClientAdvise>();
    // A broadcast comes in while each transfer waits for its first part; the
    // engine is asked nothing else until the transfer is over.
    std::vector<size_t> eventsSeen;
    int parts = 0;
    // Records how many events the engine had seen when each file part was requested, and raises
    // one broadcast on the first request of a download.
    engine->onGetFile = [&](const e3test::EngineCall&) -> std::string {
        eventsSeen.push_back(Events().size());
        if (parts == 0)
            sink->OnClientMessage("Eng", "U", 1, "M", "During download", "1");
        // The first two requests return the base64 of part and the third returns snil, so a
        // download takes three GetFile calls and ends on snil.
        return ++parts <= 2 ? u3::StringToBase64("part") : std::string("snil");
    };
    // Every upload call raises a broadcast, so the upload also leaves at least one message queued.
    engine->onSetFile = [&](const e3test::EngineCall&) -> std::string {
        eventsSeen.push_back(Events().size());
        sink->OnClientMessage("Eng", "U", 1, "M", "During upload", "1");
        return "OK";
    };
    struct Step {
        const char* what;
        std::function<int32_t()> run;
    };
    const Step steps[] = {
        {"download in parts",
         [&] {
             // parts is reset so each download again starts with its broadcast and its two parts.
             parts = 0;
             return theClient->ReceiveFileFromServer(dir.str() + "/a", "srv/a");
         }},
        {"whole download",
         [&] {
             parts = 0;
             return theClient->ReceiveWholeFile(dir.str() + "/b", "srv/b");
         }},
        {"upload", [&] { return theClient->SendFileToServer(dir.write("c", "data"), "srv/c"); }},
    };
    for (const Step& step : steps) {
        const size_t before = Events().size();
        eventsSeen.clear();
        // Each transfer must report 1; every count in eventsSeen equal to before proves no message
        // was forwarded while a part was being fetched or sent.
        EXPECT_EQ(step.run(), 1) << step.what;
        for (size_t seen : eventsSeen)
            EXPECT_EQ(seen, before) << step.what;
        EXPECT_EQ(Events().size(), before) << step.what;
        // After the transfer the broadcast is still queued; it is only delivered once the event
        // loop runs.
        EXPECT_GE(sink->Queued(), 1u) << step.what;
        for (int i = 0; i < 100 && sink->Queued() > 0; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(sink->Queued(), 0u) << step.what;
        EXPECT_GT(Events().size(), before) << step.what;
    }
    // Every event sent across the three steps is a forwarded Client.OnMessage; the transfers
    // themselves add no ExecuteEvent.
    EXPECT_EQ(Events(), std::vector<std::string>(Events().size(), "Client.OnMessage"));
}

TEST_F(ClientLinkTest, FreeingTheClientUnregistersOnlyARegistration)
{
    // The fixture's client has a link but never got a cookie, so freeing it must not call
    // UnregisterClient.
    theClient.reset();
    client::SetClient(nullptr);
    EXPECT_TRUE(log->calls.empty());

    theClient = std::make_unique<client::TClient>("GUIEngine");
    client::SetClient(theClient.get());
    theClient->SetCOMClient(std::make_unique<RecordingLink>(log));
    // With cookie 17 set, destroying the client must unregister exactly that cookie, once.
    theClient->SetCookie(17);
    theClient.reset();
    client::SetClient(nullptr);
    EXPECT_EQ(log->calls, std::vector<std::string> {"unregister 17"});
}

} // namespace
