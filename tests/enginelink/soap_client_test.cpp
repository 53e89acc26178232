/*
 * Drives Te3SOAPClient, and SOAPHttpLink on its own, against LoopbackHttpServer, which records
 * each raw request and answers from queued replies before falling back to its default one. The
 * fixture points the program's path into a temporary folder, so the e3client.ini written there is
 * the one the client reads. It also replaces the process exit with a thrown ProgramExit that
 * ExitCodeOf turns into a return value, while RecordingUserMessages collects the message boxes the
 * client would show. Expected request bodies are built by a Te3SOAPParser filled with the same
 * parameters, and small helpers cut raw requests into head, body and element text.
 */
#include "enginelink/SOAPClient.h"

#include "support/KeepAliveProbe.h"
#include "support/LogCapture.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingUserMessages.h"
#include "support/RunAsUnprivileged.h"
#include "support/TempDir.h"
#include "u3/Exceptions.h"
#include "u3/Files.h"
#include "u3/ProgramEnd.h"
#include "u3/StrLib.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using e3test::LoopbackHttpServer;
using enginelink::Te3SOAPClient;

namespace {

// Thrown by the fixture's exit hook instead of ending the process; ExitCodeOf catches it and
// returns its code.
struct ProgramExit {
    int code;
};

const std::string kEnvelopeNamespaces = "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// A server reply for operation; the id elements appear only when non-empty, and value goes in
// unescaped so tests can send raw bytes such as invalid UTF-8.
std::string ResponseEnvelope(const std::string& operation, const std::string& userID, const std::string& requestID,
                             const std::string& value)
{
    std::string ids;
    if (!userID.empty())
        ids += "<ServerUserID xsi:type=\"xsd:string\">" + userID + "</ServerUserID>";
    if (!requestID.empty())
        ids += "<RequestID xsi:type=\"xsd:string\">" + requestID + "</RequestID>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SOAP-ENV:Envelope " + kEnvelopeNamespaces +
        "><SOAP-ENV:Body><NS1:" + operation + "Response xmlns:NS1=\"urn:SOAPServer_Intf-IIZerk3Service\">" + ids +
        "<return xsi:type=\"xsd:string\">" + value + "</return></NS1:" + operation +
        "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The text goes in as is, so callers write entities such as &quot; to see them decoded.
std::string FaultEnvelope(const std::string& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SOAP-ENV:Envelope " + kEnvelopeNamespaces +
        "><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + text +
        "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

LoopbackHttpServer::Reply Answer(const std::string& body, int status = 200)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The server closes the connection without answering.
LoopbackHttpServer::Reply Dropped()
{
    LoopbackHttpServer::Reply reply;
    reply.closeWithoutReply = true;
    return reply;
}

// The text of the first element named name in a request body.
std::string ElementText(const std::string& request, const std::string& name)
{
    // Matches the first tag that begins with name, so a longer element name with the same start
    // would match too; "<missing>" tells an absent element from an empty one.
    const auto open = request.find("<" + name);
    if (open == std::string::npos)
        return "<missing>";
    const auto begin = request.find('>', open) + 1;
    // begin - 2 is the character before '>', so <RequestID/> gives empty text instead of the rest
    // of the document.
    if (request[begin - 2] == '/')
        return {};
    return request.substr(begin, request.find("</" + name + ">", begin) - begin);
}

std::string BodyOf(const std::string& request)
{
    return request.substr(request.find("\r\n\r\n") + 4);
}

// The head keeps the blank line that ends it, as the expected strings do.
std::string HeadOf(const std::string& request)
{
    return request.substr(0, request.find("\r\n\r\n") + 4);
}

class SOAPClientTest : public ::testing::Test {
protected:
    // Pointing the program's path into the temporary folder makes the e3client.ini written by
    // WriteIni the one the client reads; the exit hook throws so that a test survives the client
    // ending the program.
    void SetUp() override
    {
        u3::SetExeNameOverride((dir.path() / "e3client").string());
        u3::SetProgramExitForTests([](int code) { throw ProgramExit {code}; });
    }
    // Both overrides are cleared so they do not outlast the test.
    void TearDown() override
    {
        u3::SetProgramExitForTests(nullptr);
        u3::SetExeNameOverride("");
    }
    void WriteIni(const std::string& text) { dir.write("e3client.ini", text); }
    // The client targets the loopback server; quiet is passed to the constructor, which
    // QuietClientsEndWithoutAMessage shows silences the final message.
    std::unique_ptr<Te3SOAPClient> ClientFor(int port, bool quiet = false)
    {
        return std::make_unique<Te3SOAPClient>("127.0.0.1", std::to_string(port), quiet);
    }
    // Runs a call that must end the program; the exit code it ended with.
    template <typename F>
    int ExitCodeOf(F&& call)
    {
        try {
            call();
        } catch (const ProgramExit& exit) {
            return exit.code;
        }
        // Reached only when call returned normally, which for these calls is itself a failure.
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    e3test::TempDir dir;
    // Collects, in messages.plain, the message-box texts the client would show.
    e3test::RecordingUserMessages messages;
};

TEST_F(SOAPClientTest, RequestGoesOutByteForByteAndReusesTheConnection)
{
    LoopbackHttpServer server;
    server.setDefaultReply(Answer(ResponseEnvelope("ExecuteEvent", "", "", "done")));
    auto client = ClientFor(server.port());

    // EventValues carries markup characters and a CR LF, so the comparison covers the parser's
    // escaping.
    EXPECT_EQ(client->ExecuteEvent("", "FormMain", "TForm", "btnOk.OnClick", "a<b & \"c\"\r\nd"), "done");
    EXPECT_EQ(client->OnMessage("ClientError", "oops"), "done");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The expected body comes from the same parser filled with the same parameters, which pins
    // down the bytes on the wire without spelling out the envelope.
    enginelink::Te3SOAPParser expected;
    expected.SetURN(enginelink::kGUIEngineURN);
    expected.SetOperation("ExecuteEvent");
    expected.SetParam("SenderClass", "");
    expected.SetParam("SenderName", "FormMain");
    expected.SetParam("SenderType", "TForm");
    expected.SetParam("EventName", "btnOk.OnClick");
    expected.SetParam("EventValues", "a<b & \"c\"\r\nd");
    std::string envelope;
    expected.WriteEnvelope(envelope);

    // The whole head must match in this header order, with Content-Length equal to the envelope's
    // size.
    EXPECT_EQ(requests[0],
              "POST /soap/IIZerk3Service HTTP/1.0\r\n"
              "Connection: Keep-Alive\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "Accept-Language: en\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n"
              "Host: 127.0.0.1\r\n"
              "Content-Length: " +
                  std::to_string(envelope.size()) +
                  "\r\n"
                  "Proxy-Connection: Keep-Alive\r\n"
                  "\r\n" +
                  envelope);
    EXPECT_NE(BodyOf(requests[1]).find("<m:OnMessage"), std::string::npos);
    EXPECT_EQ(ElementText(requests[1], "ParamString"), "oops");
    // Both calls went over one kept-alive connection.
    EXPECT_EQ(server.connectionCount(), 1u);
}

// A file's text goes out from where it is, not copied into the request; the
// bytes are those of the whole envelope all the same, on a try after a failed
// one and on a new connection after the server closed the old one. The text
// is longer than the link's send buffer, so it goes out in several reads that
// end inside it.
TEST_F(SOAPClientTest, LongFileTextsGoOutByteForByte)
{
    std::string base64;
    // Pieces of 13 characters each, until the text passes 3.3 MB.
    for (int i = 0; base64.size() < 3300000; ++i)
        base64 += "QUJDRGVmZ2hp" + std::to_string(i % 10);
    std::string escaped = base64;
    // Characters the envelope must escape, placed deep inside the text so the escaping happens in
    // the middle of the stream.
    escaped[1000] = '&';
    escaped[200000] = '<';
    std::string accented = base64;
    // One two-byte UTF-8 character in place of two ASCII ones keeps the length the same.
    accented.replace(5000, 2, "\xC3\xA9");
    // The plain text last: what the parser keeps of it after the call is checked.
    const std::string expectedOf[] = {escaped, accented, base64};

    LoopbackHttpServer server;
    LoopbackHttpServer::Reply closing = Answer(ResponseEnvelope("SetFile", "", "", "OK"));
    closing.closeAfterReply = true;
    // The first reply is a 503, so the first call is tried again; the second reply closes the
    // connection after answering, which forces the next call onto a new one.
    server.queueReply(Answer("", 503));
    server.queueReply(closing);
    server.setDefaultReply(Answer(ResponseEnvelope("SetFile", "", "", "OK")));
    auto client = ClientFor(server.port());
    // Two tries per call, enough to repeat the one that met the 503.
    client->SetRetries(2);
    for (const std::string& text : expectedOf)
        EXPECT_TRUE(client->SetFile(text, "File", "/srv/x") == "OK");

    const auto requests = server.requests();
    // Request 0 got the 503, 1 repeats it and gets the closing reply, 2 and 3 go out on the second
    // connection, so there are two connections in all.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], requests[1]);
    // Request i+1 carries expectedOf[i]; EXPECT_TRUE keeps a failure from printing the
    // multi-megabyte strings.
    for (int i = 0; i < 3; ++i) {
        enginelink::Te3SOAPParser expected;
        expected.SetURN(enginelink::kGUIEngineURN);
        expected.SetOperation("SetFile");
        expected.SetParam("FileName", expectedOf[i]);
        expected.SetParam("FileType", "File");
        expected.SetParam("Path", "/srv/x");
        std::string envelope;
        expected.WriteEnvelope(envelope);
        EXPECT_TRUE(BodyOf(requests[std::size_t(i) + 1]) == envelope) << i;
        EXPECT_NE(HeadOf(requests[std::size_t(i) + 1]).find("Content-Length: " + std::to_string(envelope.size())),
                  std::string::npos);
    }
    EXPECT_EQ(server.connectionCount(), 2u);
    // The call is over: the parser holds none of the caller's texts any more.
    EXPECT_TRUE(client->Parser().GetParam("FileName").empty());
}

// One link keeps its header lines from call to call: each request still
// carries its own length, host and content type.
TEST_F(SOAPClientTest, OneLinkSendsEachRequestsOwnHeaderValues)
{
    LoopbackHttpServer server;
    server.setDefaultReply(Answer("ok"));
    enginelink::SOAPHttpLink link;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/soap/x";
    // Lengths rise and fall, down to empty, and host and content type change, so any value left
    // over from an earlier call would show in the head.
    const struct {
        const char* host;
        const char* contentType;
        std::string body;
    } calls[] = {
        {"127.0.0.1", "application/x-www-form-urlencoded", "short"},
        {"127.0.0.1", "application/x-www-form-urlencoded", std::string(123456, 'b')},
        {"engine.example", "application/x-www-form-urlencoded", ""},
        {"engine.example", "multipart/related; boundary=xyz", "mid"},
        {"127.0.0.1", "application/x-www-form-urlencoded", std::string(9, 'e')},
    };
    for (const auto& call : calls)
        EXPECT_EQ(link.Post(url, call.host, call.contentType, call.body).body, "ok");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(calls));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Each head must hold exactly this call's content type, host and length.
        EXPECT_EQ(HeadOf(requests[i]),
                  std::string("POST /soap/x HTTP/1.0\r\n"
                              "Connection: Keep-Alive\r\n"
                              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                              "Accept-Language: en\r\n"
                              "Content-Type: ") +
                      calls[i].contentType +
                      "\r\n"
                      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n"
                      "Host: " +
                      calls[i].host + "\r\nContent-Length: " + std::to_string(calls[i].body.size()) +
                      "\r\n"
                      "Proxy-Connection: Keep-Alive\r\n\r\n")
            << i;
        EXPECT_TRUE(BodyOf(requests[i]) == calls[i].body) << i;
    }
}

// A header value with a line break is refused before anything goes out, and
// the link keeps working for the next call.
TEST_F(SOAPClientTest, HeaderValueWithALineBreakIsRefused)
{
    LoopbackHttpServer server;
    server.setDefaultReply(Answer("ok"));
    enginelink::SOAPHttpLink link;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/soap/x";
    // A first call that works, so the refusals below come on a link that has already been used.
    EXPECT_EQ(link.Post(url, "127.0.0.1", "text/xml", "a").body, "ok");
    // A line break in the host, as CR LF or as LF alone, or in the content type raises
    // u3::Exception.
    for (const char* host : {"evil\r\nX-Injected: 1", "evil\nX: 1"})
        EXPECT_THROW(link.Post(url, host, "text/xml", "b"), u3::Exception) << host;
    EXPECT_THROW(link.Post(url, "127.0.0.1", "text/xml\r\nX: 1", "b"), u3::Exception);
    EXPECT_EQ(link.Post(url, "127.0.0.1", "text/xml", "c").body, "ok");
    const auto requests = server.requests();
    // The refused calls sent nothing: only the first and the last requests reached the server.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(BodyOf(requests[1]), "c");
    for (const auto& request : requests)
        EXPECT_EQ(request.find("X-Injected"), std::string::npos);
}

TEST_F(SOAPClientTest, ProxyGetsTheAbsoluteUrlAndBasicCredentials)
{
    LoopbackHttpServer proxy;
    proxy.setDefaultReply(Answer(ResponseEnvelope("Connect", "", "", "")));
    // The request goes to the proxy named under [HTTP], not to the engine's address.
    WriteIni("[HTTP]\nProxy=127.0.0.1\nProxyPort=" + std::to_string(proxy.port()) +
             "\nProxyUser=alice\nProxyPass=s3cret\n");
    Te3SOAPClient client("engine.example", "21000", false);

    ASSERT_TRUE(client.Connect());

    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = BodyOf(requests[0]);
    // Through a proxy the request line carries the absolute URL built from the engine's host and
    // port, Host still names the engine, and Proxy-Authorization holds the Basic base64 of user,
    // colon and password from the ini.
    EXPECT_EQ(HeadOf(requests[0]),
              "POST http://engine.example:21000/soap/IIZerk3Service HTTP/1.0\r\n"
              "Connection: Keep-Alive\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "Accept-Language: en\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n"
              "Host: engine.example\r\n"
              "Content-Length: " +
                  std::to_string(body.size()) +
                  "\r\n"
                  "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n"
                  "Proxy-Connection: Keep-Alive\r\n"
                  "\r\n");
    EXPECT_NE(body.find("<m:Connect"), std::string::npos);
}

TEST_F(SOAPClientTest, SettingsComeFromTheIniBesideTheProgram)
{
    struct Case {
        std::string ini;
        std::string host;
        std::string port;
    };
    // No ini gives localhost and 61000; section and key ignore case and spaces around '='; leading
    // zeros are dropped from the port; a port that is not a number falls back to 61000; without
    // the inet: prefix, or with an empty host, the host falls back to localhost while a valid port
    // is still used; a missing port falls back on its own.
    const Case cases[] = {
        {"", "localhost", "61000"},
        {"[SOAP]\nORBBINDADDR=inet:10.0.0.5:21000\n", "10.0.0.5", "21000"},
        {"[soap]\norbbindaddr = inet:engine:0021000\n", "engine", "21000"},
        {"[SOAP]\nORBBINDADDR=inet:engine:port\n", "engine", "61000"},
        {"[SOAP]\nORBBINDADDR=engine:21001\n", "localhost", "21001"},
        {"[SOAP]\nORBBINDADDR=inet::21002\n", "localhost", "21002"},
        {"[SOAP]\nORBBINDADDR=inet:engine\n", "engine", "61000"},
        {"[SOAP]\nORBBINDADDR=engine\n", "localhost", "61000"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        Te3SOAPClient client("", "", false);
        EXPECT_EQ(client.Host(), c.host) << c.ini;
        EXPECT_EQ(client.Port(), c.port) << c.ini;
    }
    WriteIni("[SOAP]\nORBBINDADDR=inet:engine:21000\n");
    // A host passed to the constructor wins over the ini, while the empty port still comes from
    // the ini.
    Te3SOAPClient given("10.1.1.1", "", false);
    EXPECT_EQ(given.Host(), "10.1.1.1");
    EXPECT_EQ(given.Port(), "21000");
}

TEST_F(SOAPClientTest, ServerUserIdIsLearnedOnceAndRequestIdEchoed)
{
    LoopbackHttpServer server;
    // Four scripted replies: the first two carry both ids, the last two carry neither.
    server.queueReply(Answer(ResponseEnvelope("Connect", "U1", "R1", "")));
    server.queueReply(Answer(ResponseEnvelope("ExecuteEvent", "U2", "R2", "x")));
    server.queueReply(Answer(ResponseEnvelope("ExecuteEvent", "", "", "y")));
    server.queueReply(Answer(ResponseEnvelope("GetFile", "", "", "z")));
    auto client = ClientFor(server.port());

    ASSERT_TRUE(client->Connect());
    EXPECT_EQ(client->ServerUserID(), "U1");
    EXPECT_EQ(client->ExecuteEvent("", "Client", "TClient", "Ev", ""), "x");
    EXPECT_EQ(client->ExecuteEvent("", "Client", "TClient", "Ev", ""), "y");
    EXPECT_EQ(client->GetFile("", "File", "/srv/a.txt"), "z");
    EXPECT_EQ(client->ServerUserID(), "U1");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // ServerUserID keeps the first value learned, U1, and ignores U2; RequestID echoes only the
    // previous reply's, so it is empty after a reply without one, here on the fourth request.
    const std::pair<const char*, const char*> sent[] = {{"", ""}, {"U1", "R1"}, {"U1", "R2"}, {"U1", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ElementText(requests[i], "ServerUserID"), sent[i].first) << i;
        EXPECT_EQ(ElementText(requests[i], "RequestID"), sent[i].second) << i;
    }
}

TEST_F(SOAPClientTest, NoServerMeansTriesASecondApartThenTheEnd)
{
    // A port with no listener, so every try is refused.
    const int port = LoopbackHttpServer::UnusedPort();
    auto client = ClientFor(port);
    client->SetRetries(3);

    e3test::LogCapture log(dir.path());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ExitCodeOf([&] { client->ExecuteEvent("", "Client", "TClient", "Ev", ""); }), 1);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The cause is kept where the user's message box is not.
    const std::vector<std::string> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    // rfind with position 0 checks that the first log entry starts with this text, which names the
    // call and the URL.
    EXPECT_EQ(entries.front().rfind("L1 The engine call ExecuteEvent to http://127.0.0.1:" + std::to_string(port), 0),
              0u)
        << entries.front();
    // Three tries a second apart leave two gaps, hence at least 1.9 seconds; the upper bound only
    // catches a hang.
    EXPECT_GE(elapsed, 1900ms);
    EXPECT_LT(elapsed, 15s);
    EXPECT_EQ(messages.plain, std::vector<std::string> {u3::ServerNotFoundText()});
    EXPECT_TRUE(client->Disconnected());

    // Lost is final: later calls end silently, without touching the network.
    messages.plain.clear();
    // Once the link is lost, calls throw u3::EAbort and GetGUIEngine returns empty text, with no
    // new message.
    EXPECT_THROW(client->OnMessage("ClientError", "x"), u3::EAbort);
    EXPECT_THROW(client->GetFile("a", "Form", ""), u3::EAbort);
    std::string third;
    std::shared_ptr<client::IGUIEngine> engine;
    EXPECT_EQ(client->GetGUIEngine("a", "b", third, engine), "");
    EXPECT_TRUE(messages.plain.empty());

    // During Connect the same only says no.
    auto connecting = ClientFor(port);
    connecting->SetRetries(3);
    start = std::chrono::steady_clock::now();
    // Connect returns false after the same waits, instead of ending the program.
    EXPECT_FALSE(connecting->Connect());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
    EXPECT_TRUE(messages.plain.empty());
}

TEST_F(SOAPClientTest, TheLinkProbesADeadPeerWithinAboutTwoMinutes)
{
    LoopbackHttpServer server;
    server.setDefaultReply(Answer(ResponseEnvelope("GetFile", "", "", "QUJD")));
    auto client = ClientFor(server.port());
    ASSERT_EQ(client->GetFile("", "File", "/srv/x"), "QUJD");
    // The kept-alive connection is still open after the call.
    const auto options = e3test::KeepAliveOfConnectionTo(server.port());
    ASSERT_TRUE(options.has_value());
    EXPECT_NE(options->on, 0);
    EXPECT_GT(options->idle, 0);
    EXPECT_GT(options->interval, 0);
    EXPECT_GT(options->probes, 0);
    // Idle time plus one interval per probe bounds how long a dead peer goes unnoticed, and it
    // must stay within 150.
    EXPECT_LE(options->idle + options->interval * options->probes, 150);
}

TEST_F(SOAPClientTest, BytesThatAreNotUtf8NeitherReachTheClientNorGoBackOut)
{
    const std::string bad = "\xEF\xBF\xBD"; // U+FFFD
    struct Case {
        const char* name;
        std::string sent;
        std::string delivered;
    };
    // Each invalid unit becomes one replacement character: one per stray byte, one per byte of an
    // overlong or surrogate form, and one for a sequence cut short at the end; controls and valid
    // UTF-8 pass unchanged.
    const Case cases[] = {
        {"a UTF-16 byte-order mark",
         "a\xFF\xFE"
         "b",
         "a" + bad + bad + "b"},
        {"an overlong slash", "\xC0\xAF", bad + bad},
        {"a surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"a sequence cut off at the end", "x\xE2\x82", "x" + bad},
        {"Windows-1252 text",
         "Stra\xDF"
         "e \x80",
         "Stra" + bad + "e " + bad},
        {"controls sent on purpose", "\x01\x08\x1B", "\x01\x08\x1B"},
        {"UTF-8", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        server.setDefaultReply(Answer(ResponseEnvelope("ExecuteEvent", "", "", c.sent)));
        auto client = ClientFor(server.port());
        const std::string got = client->ExecuteEvent("", "Client", "TClient", "Ev", "");
        EXPECT_EQ(got, c.delivered) << c.name;
        // Text that came from elsewhere (a file, say) is mended on the way out too.
        client->ExecuteEvent("", "Client", "TClient", "Ev", c.sent);
        const std::string body = BodyOf(server.requests().back());
        EXPECT_TRUE(u3::IsValidUtf8(body)) << c.name;
        EXPECT_EQ(ElementText(body, "EventValues"), c.delivered) << c.name;
    }
}

TEST_F(SOAPClientTest, ErrorRepliesAreTriedAgainASecondLater)
{
    // A dropped connection, busy and error pages, and a 500 carrying an envelope that is not a
    // fault all count as failed tries.
    const LoopbackHttpServer::Reply failures[] = {
        Dropped(),
        Answer("<html>busy</html>", 503),
        Answer("<html>internal error</html>", 500),
        Answer(ResponseEnvelope("ExecuteEvent", "", "", "not a fault"), 500),
    };
    for (const auto& failure : failures) {
        LoopbackHttpServer server;
        server.setDefaultReply(failure);
        auto client = ClientFor(server.port());
        client->SetRetries(2);
        EXPECT_EQ(ExitCodeOf([&] { client->ExecuteEvent("", "Client", "TClient", "Ev", ""); }), 1);
        const auto times = server.requestTimes();
        ASSERT_EQ(times.size(), 2u) << failure.status;
        // With two tries, the second comes about a second after the first.
        EXPECT_GE(times[1] - times[0], 950ms);
        // Each kind of failure ends with the single not-found message.
        EXPECT_EQ(messages.plain, std::vector<std::string> {u3::ServerNotFoundText()});
        messages.plain.clear();
    }

    // A try that fails is forgotten when the next one works.
    LoopbackHttpServer server;
    // One 503 and then a good reply: the second try succeeds and leaves the link connected.
    server.queueReply(Answer("", 503));
    server.setDefaultReply(Answer(ResponseEnvelope("GetFile", "", "", "QUJD")));
    auto client = ClientFor(server.port());
    client->SetRetries(2);
    EXPECT_EQ(client->GetFile("", "File", "/srv/x"), "QUJD");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_FALSE(client->Disconnected());
}

TEST_F(SOAPClientTest, FaultShowsItsTextOnceWithoutAnotherTry)
{
    // A fault ends the call whether it comes with status 200 or 500.
    for (int status : {200, 500}) {
        LoopbackHttpServer server;
        server.setDefaultReply(Answer(FaultEnvelope("Form &quot;X&quot; unknown"), status));
        auto client = ClientFor(server.port());
        client->SetRetries(3);
        // A separate log folder per status keeps each run's entries apart.
        e3test::TempDir logFolder;
        e3test::LogCapture log(logFolder.path());
        EXPECT_EQ(ExitCodeOf([&] { client->SetFile("QUJD", "File", "/srv/x"); }), 1);
        // There is no second try, although three are allowed.
        EXPECT_EQ(server.requests().size(), 1u) << status;
        const std::vector<std::string> entries = log.Entries();
        ASSERT_FALSE(entries.empty());
        // Both the log and the message show the fault text with &quot; decoded to a quote.
        EXPECT_NE(entries.front().find("failed: fault Form \"X\" unknown"), std::string::npos) << entries.front();
        EXPECT_EQ(messages.plain, std::vector<std::string> {"Form \"X\" unknown"}) << status;
        EXPECT_TRUE(client->Disconnected());
        messages.plain.clear();
    }

    // In Connect a refused link says no; a fault with a good status is not looked at.
    const std::pair<int, bool> connects[] = {{500, false}, {200, true}};
    for (const auto& [status, result] : connects) {
        LoopbackHttpServer server;
        server.setDefaultReply(Answer(FaultEnvelope("no licence"), status));
        auto client = ClientFor(server.port());
        client->SetRetries(3);
        EXPECT_EQ(client->Connect(), result) << status;
        // Each case costs one request, and neither shows a message.
        EXPECT_EQ(server.requests().size(), 1u) << status;
    }
    EXPECT_TRUE(messages.plain.empty());
}

TEST_F(SOAPClientTest, QuietClientsEndWithoutAMessage)
{
    LoopbackHttpServer server;
    server.setDefaultReply(Dropped());
    auto client = ClientFor(server.port());
    client->SetRetries(1);
    // With ONCLIENTDONE as the event name the client turns quiet, as Quiet() then reports; a
    // single try is made.
    EXPECT_EQ(ExitCodeOf([&] { client->ExecuteEvent("", "Client", "TClient", "client.ONCLIENTDONE", ""); }), 1);
    EXPECT_TRUE(client->Quiet());
    EXPECT_EQ(server.requests().size(), 1u);

    auto quiet = ClientFor(server.port(), true);
    quiet->SetRetries(1);
    EXPECT_EQ(ExitCodeOf([&] { quiet->OnMessage("ClientError", "x"); }), 1);
    // Neither ending showed a message box.
    EXPECT_TRUE(messages.plain.empty());
}

TEST_F(SOAPClientTest, EngineObjectCallsSendNothing)
{
    LoopbackHttpServer server;
    auto client = ClientFor(server.port());
    std::string third = "kept";
    std::shared_ptr<client::IGUIEngine> engine;
    // GetGUIEngine and SetGUIEngine return empty text, leave the out-parameters as they were and
    // open no connection.
    EXPECT_EQ(client->GetGUIEngine("a", "b", third, engine), "");
    EXPECT_EQ(client->SetGUIEngine("a", "b", "c", nullptr), "");
    EXPECT_EQ(third, "kept");
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(SOAPClientTest, NoTriesPostsNothing)
{
    LoopbackHttpServer server;
    server.setDefaultReply(Answer(ResponseEnvelope("Connect", "U1", "", "")));
    // Zero and negative retry counts both mean that no try is made.
    for (int retries : {0, -1}) {
        auto connecting = ClientFor(server.port());
        connecting->SetRetries(retries);
        EXPECT_FALSE(connecting->Connect());
        auto calling = ClientFor(server.port());
        calling->SetRetries(retries);
        EXPECT_EQ(ExitCodeOf([&] { calling->OnMessage("ClientError", "x"); }), 1);
    }
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_EQ(messages.plain.size(), 2u);
}

TEST_F(SOAPClientTest, EmptyOrUnreadableRepliesOfAGoodStatus)
{
    // An empty reply is a lost server at once.
    LoopbackHttpServer server;
    // An empty body with status 200 ends the call at once: one request despite three retries.
    server.queueReply(Answer(""));
    auto client = ClientFor(server.port());
    client->SetRetries(3);
    EXPECT_EQ(ExitCodeOf([&] { client->GetFile("", "File", "/srv/x"); }), 1);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(client->Disconnected());

    // A reply that is no envelope reaches the caller and the link stays.
    LoopbackHttpServer other;
    other.queueReply(Answer("<html><body>proxy error</body></html>"));
    other.queueReply(Answer(ResponseEnvelope("GetFile", "", "", "ok")));
    auto second = ClientFor(other.port());
    // The exception reaches the caller, and the second queued reply then shows the link still
    // works.
    EXPECT_THROW(second->GetFile("", "File", "/srv/x"), u3::Exception);
    EXPECT_FALSE(second->Disconnected());
    EXPECT_EQ(second->GetFile("", "File", "/srv/x"), "ok");
}

TEST_F(SOAPClientTest, MultipartReplyIsSplitWithItsBoundary)
{
    const std::string envelope = ResponseEnvelope("GetFile", "", "", "see attachment");
    // The explicit length is needed because of the NUL; the part holds a CR LF followed by text
    // that starts like a boundary, so only a whole delimiter may split the body.
    const std::string binary("\x00\x01\r\n--Not\xff", 11);
    // Type and parameter names in any case, with the boundary quoted or bare.
    for (const std::string& type : {std::string("Multipart/Related; type=\"text/xml\"; boundary=\"Part_Xy\""),
                                    std::string("multipart/related; boundary=Part_Xy")}) {
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply reply;
        reply.contentType = type;
        reply.body = "--Part_Xy\r\nContent-Type: text/xml\r\n\r\n" + envelope +
            "\r\n--Part_Xy\r\nContent-Type: application/binary\r\nContent-ID: <files/abc>\r\n\r\n" + binary +
            "\r\n--Part_Xy--\r\n";
        server.setDefaultReply(reply);
        auto client = ClientFor(server.port());
        // Attachments go to the folder given here, and the binary part must land in it as the file
        // abc, byte for byte.
        client->Parser().SetAttachmentDir((dir.path() / "in").string());
        EXPECT_EQ(client->GetFile("", "File", "/srv/abc"), "see attachment") << type;
        EXPECT_EQ(e3test::ReadWholeFile((dir.path() / "in" / "abc").string()), binary) << type;
    }
}

// squid as the proxy, with Basic authentication against a password file.
class SquidProxy {
public:
    // Writes a password file and a config into folder, starts squid in the foreground and waits up
    // to 30 seconds for its port to accept.
    SquidProxy(const std::string& folder, const std::string& user, const std::string& password)
    {
        port_ = LoopbackHttpServer::UnusedPort();
        // The password is stored as an apr1 hash made by openssl, a form basic_ncsa_auth reads.
        const std::string hash = e3test::RunProgram({"openssl", "passwd", "-apr1", password}).second;
        std::ofstream(folder + "/passwd") << user << ":" << hash;
        std::ofstream conf(folder + "/squid.conf");
        // Listens on loopback only, keeps no pid file, cache or access logs, writes its
        // diagnostics to cache.log, stops at once on shutdown and lets only authenticated users
        // through.
        conf << "http_port 127.0.0.1:" << port_ << "\n"
             << "pid_filename none\ncache deny all\naccess_log none\ncache_store_log none\n"
             << "cache_log " << folder << "/cache.log\ncoredump_dir " << folder << "\n"
             << "netdb_filename none\nshutdown_lifetime 0 seconds\n"
             << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << folder << "/passwd\n"
             << "auth_param basic realm e3test\n"
             << "acl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n";
        // When run as root, squid is told to switch to nobody, and GiveToUnprivileged hands the
        // folder to an unprivileged owner.
        if (::geteuid() == 0)
            conf << "cache_effective_user nobody\n";
        conf.close();
        e3test::GiveToUnprivileged(folder);

        squid_.emplace(std::vector<std::string> {"squid", "-N", "-f", folder + "/squid.conf"}, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Polls every 50 ms and stops early if squid exits.
        while (std::chrono::steady_clock::now() < deadline && !squid_->Exited() && !listening())
            std::this_thread::sleep_for(50ms);
    }
    // Ready means started, still running and accepting connections on its port.
    bool ready() { return squid_->Pid() > 0 && !squid_->Exited() && listening(); }
    int port() const { return port_; }

private:
    // A plain TCP connect to the port on loopback, closed at once.
    bool listening() const
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    int port_ = 0;
    std::optional<e3test::ChildProcess> squid_;
};

// Both squid and its Basic helper must be executable, or the test is skipped.
bool SquidInstalled()
{
    return ::access("/usr/sbin/squid", X_OK) == 0 && ::access("/usr/lib/squid/basic_ncsa_auth", X_OK) == 0;
}

TEST_F(SOAPClientTest, CallsPassThroughAnAuthenticatingSquid)
{
    if (!SquidInstalled())
        GTEST_SKIP() << "squid is not installed";
    e3test::TempDir squidDir;
    SquidProxy squid(squidDir.str(), "alice", "s3cret");
    // On failure the message shows squid's cache.log.
    ASSERT_TRUE(squid.ready()) << e3test::ReadWholeFile(squidDir.str() + "/cache.log");

    LoopbackHttpServer server;
    server.setDefaultReply(Answer(ResponseEnvelope("ExecuteEvent", "U9", "", "through")));
    const std::string proxyIni =
        "[HTTP]\nProxy=127.0.0.1\nProxyPort=" + std::to_string(squid.port()) + "\nProxyUser=alice\nProxyPass=";

    WriteIni(proxyIni + "s3cret\n");
    auto client = ClientFor(server.port());
    // Connect and ExecuteEvent make the two requests that reach the server.
    EXPECT_TRUE(client->Connect());
    EXPECT_EQ(client->ExecuteEvent("", "Client", "TClient", "Ev", "v"), "through");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // It came through squid, which keeps the credentials to itself.
    EXPECT_NE(HeadOf(requests[1]).find("Via:"), std::string::npos);
    EXPECT_EQ(HeadOf(requests[1]).find("Proxy-Authorization"), std::string::npos);
    // The ServerUserID learned from the Connect reply is sent on the next request.
    EXPECT_EQ(ElementText(requests[1], "ServerUserID"), "U9");

    // A wrong password is refused by the proxy: the link is lost.
    WriteIni(proxyIni + "wrong\n");
    auto refused = ClientFor(server.port());
    refused->SetRetries(1);
    // The proxy refuses the wrong password, Connect returns false, and nothing more reaches the
    // server.
    EXPECT_FALSE(refused->Connect());
    EXPECT_EQ(server.requests().size(), 2u);
}

} // namespace
