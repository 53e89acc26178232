// The sample engine on the wire: the SOAP front answers the envelope our
// client posts, the CORBA front answers after a real bind, and the program
// runs in the foreground, as the local server ("/a", "/s"), and ends when a
// fault asks it to.
#include "CorbaFront.h"
#include "SampleEngine.h"
#include "ServerProcess.h"
#include "SoapFront.h"

#include "enginelink/OrbBind.h"
#include "enginelink/SOAPClient.h"
#include "idl/GUIServer.hh"
#include "support/ChildProcess.h"
#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "u3/Files.h"
#include "u3/ProcUtils.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>

using namespace sampleengine;

namespace {

// The program is run from the build tree. The /a and /s tests copy it first, because the pid file
// they check is keyed on the executable's path.
const std::string kProgram = std::string(E3_BUILD_DIR) + "/tools/sample-engine/sample-engine";
// The envelope is read once, at static initialisation. Later tests rewrite its first ">7<" and its
// first "Main.Save", so both texts must stay in the file.
const std::string kEnvelope = e3test::ReadWholeFile(std::string(E3_TEST_DATA_DIR) + "/execute_event.xml");

// code is curl's transport result. status stays 0 when no HTTP reply came back. newConnections
// counts the connections curl had to open for this transfer, so 0 means a kept one was reused.
struct HttpReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    long newConnections = 0;
    std::string body;
};

// The curl write callback appends each chunk to the std::string passed as WRITEDATA. Returning the
// full size*count tells curl that every byte was taken; a smaller count would make curl abort the
// transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Posts the way our client does: HTTP/1.0 with keep-alive and the form
// content type, no SOAPAction.
class HttpPoster {
public:
    // An empty "Expect:" header keeps curl from sending "Expect: 100-continue" and waiting for the
    // server to answer it before the body goes out.
    HttpPoster() : curl_(curl_easy_init())
    {
        headers_ = curl_slist_append(headers_, "Connection: Keep-Alive");
        headers_ = curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded");
        headers_ = curl_slist_append(headers_, "Expect:");
    }
    // The header list is kept for the whole life of the handle, because each Post hands it to the
    // handle again.
    ~HttpPoster()
    {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    // One easy handle is reused for every post, which lets curl keep the connection open between
    // calls; newConnections shows whether it did. CURLOPT_POSTFIELDS does not copy the body, so
    // body must stay alive until curl_easy_perform returns, which holds because it is taken by
    // reference.
    HttpReply Post(int port, const std::string& body, const std::string& path = "/soap/IIZerk3Service")
    {
        HttpReply reply;
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
        // The explicit size lets curl send the body as given, without measuring it with strlen.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
        // A front that never answers fails the test after 60 seconds instead of hanging it.
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
        reply.code = curl_easy_perform(curl_);
        // When the connection is dropped before any reply, as the "drop" fault does, the status
        // stays 0.
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &reply.newConnections);
        return reply;
    }

private:
    CURL* curl_;
    curl_slist* headers_ = nullptr;
};

// xmllint's verdict on a document and the text of its first element with
// the local name (entities decoded).
struct Lint {
    bool wellFormed = false;
    std::string value;
};
// Each call writes the document to the same reply.xml, overwriting the last one. The first element
// of RunProgram's pair is used as xmllint's exit status and the second as its printed text. The
// XPath string() ignores namespace prefixes. When the document is not well-formed, value stays
// empty.
Lint XmlLint(const e3test::TempDir& dir, const std::string& document, const std::string& localName)
{
    const std::string file = dir.write("reply.xml", document);
    Lint lint;
    lint.wellFormed = e3test::RunProgram({"xmllint", "--noout", file}).first == 0;
    if (lint.wellFormed) {
        lint.value =
            e3test::RunProgram({"xmllint", "--xpath", "string(//*[local-name()='" + localName + "'])", file}).second;
        if (!lint.value.empty() && lint.value.back() == '\n') // xmllint ends its answer with one
            lint.value.pop_back();
    }
    return lint;
}

// Only the first match is replaced. When 'from' is absent the text comes back unchanged, so a
// mistyped 'from' leaves the envelope as it was.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Main.Save answers only when btnSave is the sender, and it echoes Edit1.Text into the caption.
// Main.Quit carries the exit fault that the program test further down triggers.
const char* const kScenario = "on Main.Save from btnSave\n"
                              "  Label1.Caption = Saved ${Edit1.Text}\n"
                              "  CanClose = 1\n"
                              "end\n"
                              "on Main.Quit\n"
                              "  fault exit\n"
                              "end\n";

class SoapFrontTest : public ::testing::Test {
protected:
    // The front is built on *engine. Callers that start again therefore reset the front first, so
    // no front outlives the engine it serves. Port 0 is passed and the real port is read back with
    // Port().
    void Start(std::vector<Fault> faults = {}, SoapLineEnds lineEnds = SoapLineEnds::kBareLineFeeds)
    {
        EngineOptions options;
        // A fixed server user ID lets replies be compared with "SE-fixed", while the log keeps the
        // IDs the request itself carried.
        options.serverUserID = "SE-fixed";
        options.logFile = dir.str() + "/engine.log";
        options.scenario = Scenario::Parse(kScenario);
        options.faults = std::move(faults);
        engine = std::make_unique<SampleEngine>(options);
        front = std::make_unique<SoapFront>(*engine, "127.0.0.1", 0, lineEnds);
    }

    // dir is declared first, so it is destroyed last, after the front and the engine that write
    // the log inside it.
    e3test::TempDir dir;
    std::unique_ptr<SampleEngine> engine;
    std::unique_ptr<SoapFront> front;
    HttpPoster http;
};

} // namespace

TEST_F(SoapFrontTest, TheClientsEnvelopeGetsAWellFormedReplyOnOneKeptConnection)
{
    Start();
    const HttpReply first = http.Post(front->Port(), kEnvelope);
    ASSERT_EQ(first.code, CURLE_OK);
    EXPECT_EQ(first.status, 200);
    // The first post opens exactly one connection; the second post below checks that it is reused.
    EXPECT_EQ(first.newConnections, 1);
    const Lint lint = XmlLint(dir, first.body, "return");
    ASSERT_TRUE(lint.wellFormed) << first.body;
    // Line ends travel as raw line feeds, which the client reads as CR LF.
    EXPECT_EQ(lint.value, "{\n;\nLabel1.Caption\nSaved Sm<ith & Söhne\n;\nCanClose\n1\n;\n}\n");
    // In the default line-end mode no escaped carriage return may appear in the raw body.
    EXPECT_EQ(first.body.find("&#xD;"), std::string::npos);
    EXPECT_EQ(XmlLint(dir, first.body, "ExecuteEventResponse").wellFormed, true);
    EXPECT_NE(first.body.find("<m:ExecuteEventResponse"), std::string::npos);
    // The response element must carry the service's namespace URN, not merely the right local
    // name.
    EXPECT_NE(first.body.find("xmlns:m=\"urn:SOAPServer_Intf-IIZerk3Service\""), std::string::npos);
    EXPECT_EQ(XmlLint(dir, first.body, "ServerUserID").value, "SE-fixed");
    // The request carries 7, but the reply's RequestID is the engine's own counter, so it reads 1
    // here and 2 on the next call.
    EXPECT_EQ(XmlLint(dir, first.body, "RequestID").value, "1");

    // The same connection serves the next call; the counter moves on.
    const HttpReply second = http.Post(front->Port(), Replace(kEnvelope, ">7<", ">1<"));
    ASSERT_EQ(second.code, CURLE_OK);
    // Zero new connections shows the HTTP/1.0 keep-alive connection was kept and reused.
    EXPECT_EQ(second.newConnections, 0);
    EXPECT_EQ(XmlLint(dir, second.body, "RequestID").value, "2");
    EXPECT_EQ(XmlLint(dir, second.body, "ServerUserID").value, "SE-fixed");

    // In the log, CR and LF appear as the two-character escapes \r and \n. The XML entities arrive
    // decoded as "<" and "&", and the UTF-8 letter is written unchanged.
    const std::string escapedValues =
        "{\\r\\n;\\r\\nSender\\r\\nbtnSave\\r\\n;\\r\\nEdit1.Text\\r\\nSm<ith & Söhne\\r\\n;\\r\\n}\\r\\n";
    // Each call is one tab-separated line: the front, the caller's user ID and request ID as sent,
    // the operation, then its arguments. Here SE1 comes from the envelope, not from the engine's
    // "SE-fixed".
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/engine.log"),
              "soap\tSE1\t7\tExecuteEvent\t\tbtnSave\tTForm\tMain.Save\t" + escapedValues + "\n" +
                  "soap\tSE1\t1\tExecuteEvent\t\tbtnSave\tTForm\tMain.Save\t" + escapedValues + "\n");
}

TEST_F(SoapFrontTest, OtherOperationsAndPaths)
{
    Start();
    // Connect is sent with an empty user ID and request ID, which shows up as two empty fields in
    // the log below.
    const std::string connect = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
                                "    <SOAP-ENV:Body>\r\n"
                                "        <m:Connect xmlns:m=\"urn:SOAPServer_Intf-IIZerk3Service\">\r\n"
                                "            <ServerUserID xsi:type=\"xsd:string\"></ServerUserID>\r\n"
                                "            <RequestID xsi:type=\"xsd:string\"></RequestID>\r\n"
                                "        </m:Connect>\r\n"
                                "    </SOAP-ENV:Body>\r\n"
                                "</SOAP-ENV:Envelope>";
    const HttpReply reply = http.Post(front->Port(), connect);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(XmlLint(dir, reply.body, "ServerUserID").value, "SE-fixed");
    // Connect answers with an empty return value but still names the engine's user ID.
    EXPECT_EQ(XmlLint(dir, reply.body, "return").value, "");

    // Replace changes only the first match, so the opening tag and the closing tag are each
    // rewritten exactly once.
    std::string getFile = Replace(connect, "m:Connect xmlns", "m:GetFile xmlns");
    getFile = Replace(getFile, "</m:Connect>",
                      "    <FileName xsi:type=\"xsd:string\">FormNone</FileName>\r\n"
                      "            <FileType xsi:type=\"xsd:string\">Form</FileType>\r\n"
                      "            <Path xsi:type=\"xsd:string\"></Path>\r\n        </m:GetFile>");
    // This engine was started with no forms folder, so any form comes back as "snil".
    EXPECT_EQ(XmlLint(dir, http.Post(front->Port(), getFile).body, "return").value, "snil");
    // A post to an unknown service path gets 404, and no log line, as the exact log text below
    // shows.
    EXPECT_EQ(http.Post(front->Port(), connect, "/soap/Other").status, 404);
    // A Connect with empty IDs logs two empty caller fields. GetFile logs the name, the type and
    // the empty path.
    EXPECT_EQ(e3test::ReadWholeFile(dir.str() + "/engine.log"),
              "soap\t\t\tConnect\nsoap\t\t\tGetFile\tFormNone\tForm\t\n");
}

// Each fault kind, checked on the wire. fault500 gives HTTP 500 with a SOAP fault. fault200
// targets "*", so it hits any call, and answers 200 with a fault. garbage answers 200 with a body
// that is not well-formed. drop closes the connection with no reply, so curl reports
// CURLE_GOT_NOTHING and no status.
TEST_F(SoapFrontTest, InjectedFaults)
{
    struct Case {
        std::string fault;
        CURLcode code;
        long status;
        bool wellFormed;
        std::string faultString;
    } const cases[] = {
        {"fault500:Engine broke@Main.Save", CURLE_OK, 500, true, "Engine broke"},
        {"fault200:Session over@*", CURLE_OK, 200, true, "Session over"},
        {"garbage@Main.Save", CURLE_OK, 200, false, ""},
        {"drop@Main.Save", CURLE_GOT_NOTHING, 0, false, ""},
    };
    for (const Case& c : cases) {
        // A fresh engine per case keeps one case's fault from acting on the next. The front is
        // reset before Start replaces the engine it refers to.
        front.reset();
        Start({ParseFault(c.fault)});
        const HttpReply reply = http.Post(front->Port(), kEnvelope);
        EXPECT_EQ(reply.code, c.code) << c.fault;
        EXPECT_EQ(reply.status, c.status) << c.fault;
        const Lint lint = XmlLint(dir, reply.body, "faultstring");
        EXPECT_EQ(lint.wellFormed, c.wellFormed) << c.fault << ": " << reply.body;
        // When the body is not well-formed, XmlLint skips the XPath, so an empty fault string is
        // expected.
        EXPECT_EQ(lint.value, c.faultString) << c.fault;
        if (c.wellFormed) {
            // "Fault>" matches the fault element's tag whatever namespace prefix it carries.
            EXPECT_NE(reply.body.find("Fault>"), std::string::npos) << reply.body;
        }
    }
}

// Our SOAP client reads the reply's CR LF lines back from gSOAP whether the
// engine writes its line ends as bare line feeds or as "&#xD;" and a raw LF.
TEST_F(SoapFrontTest, TheClientReadsCrLfLinesInEitherFormGSoapSends)
{
    // Undone at the end. Every check in the loop is an EXPECT, so the reset is always reached and
    // later tests see the real name again.
    u3::SetExeNameOverride(dir.str() + "/e3client");
    for (const SoapLineEnds lineEnds : {SoapLineEnds::kBareLineFeeds, SoapLineEnds::kAsTheyAre}) {
        SCOPED_TRACE(static_cast<int>(lineEnds));
        front.reset();
        Start({}, lineEnds);
        const HttpReply raw = http.Post(front->Port(), kEnvelope);
        // The escaped carriage return appears in the raw body only in the kAsTheyAre mode.
        EXPECT_EQ(raw.body.find("&#xD;") != std::string::npos, lineEnds == SoapLineEnds::kAsTheyAre) << raw.body;
        enginelink::Te3SOAPClient client("127.0.0.1", std::to_string(front->Port()), true);
        // In both modes the client's own reply carries CR LF, exactly as the request did.
        EXPECT_EQ(client.ExecuteEvent("", "btnSave", "TForm", "Main.Save", "{\r\n;\r\nEdit1.Text\r\nA\r\n;\r\n}\r\n"),
                  "{\r\n;\r\nLabel1.Caption\r\nSaved A\r\n;\r\nCanClose\r\n1\r\n;\r\n}\r\n");
    }
    u3::SetExeNameOverride("");
}

// The real program is started with only its CORBA front, and is then reached through the same bind
// and ORB calls the client uses.
TEST(CorbaFrontTest, EveryEngineFactoryIsBoundAndServesTheEngine)
{
    e3test::TempDir dir;
    dir.write("forms/FormMain.txt", "desc\r\n");
    dir.write("scenario.txt", "on Main.Save\n  Label1.Caption = Saved ${Edit1.Text}\nend\n");
    // ReadUntilReady returns what the child printed up to its ready line, which must not be empty.
    // PrintedPort reads the ports it announced there, and gives -1 for the SOAP front that was not
    // asked for.
    e3test::ChildProcess engine({kProgram, "--corba", "0", "--forms", dir.str() + "/forms", "--scenario",
                                 dir.str() + "/scenario.txt", "--log", dir.str() + "/engine.log"});
    ASSERT_NE(engine.ReadUntilReady(), "");
    const int port = engine.PrintedPort("corba");
    ASSERT_GT(port, 0);
    EXPECT_EQ(engine.PrintedPort("soap"), -1);

    int argc = 0;
    char* argv[] = {nullptr};
    // 268435456 is 256 MiB. The client ORB must accept a message that large to carry the 50 MB
    // upload below.
    const char* options[][2] = {{"giopMaxMsgSize", "268435456"}, {nullptr, nullptr}};
    CORBA::ORB_var orb = CORBA::ORB_init(argc, argv, "omniORB4", options);
    std::vector<std::string> replies;
    // Every factory ID is bound and used in turn. The comparison further down expects three equal
    // replies, so it requires kFactoryIds to hold exactly three IDs.
    for (const char* factoryId : CorbaFront::kFactoryIds) {
        std::string why;
        const auto ior =
            enginelink::BindObject("inet:127.0.0.1:" + std::to_string(port), factoryId, std::chrono::seconds(20), &why);
        ASSERT_TRUE(ior) << factoryId << ": " << why;
        CORBA::Object_var object = orb->string_to_object(ior->c_str());
        // Whichever ID a factory is bound under, the object must report the same factory
        // interface.
        EXPECT_TRUE(object->_is_a("IDL:FFMGUIEngineFactory:3.0"));
        GUIServer::FGUIEngineFactory_var factory = GUIServer::FGUIEngineFactory::_narrow(object);
        ASSERT_FALSE(CORBA::is_nil(factory));
        GUIServer::GUIEngine_var instance = factory->CreateInstance("IDL:GUIEngine:1.0");
        ASSERT_FALSE(CORBA::is_nil(instance));
        CORBA::String_var reply = instance->ExecuteEvent("", "btnSave", "TForm", "Main.Save",
                                                         "{\r\n;\r\nEdit1.Text\r\nS\xF6hne\r\n;\r\n}\r\n");
        replies.push_back(reply.in());
    }
    // A separate instance from the first factory ID serves the file calls.
    GUIServer::GUIEngine_var instance =
        GUIServer::FGUIEngineFactory::_narrow(
            orb->string_to_object(enginelink::BindObject("inet:127.0.0.1:" + std::to_string(port),
                                                         CorbaFront::kFactoryIds[0], std::chrono::seconds(20))
                                      ->c_str()))
            ->CreateInstance("IDL:GUIEngine:1.0");
    // The form's text file is served exactly as stored, CR LF included.
    CORBA::String_var form = instance->GetFile("FormMain", "Form", "");
    CORBA::String_var none = instance->GetFile("FormNone", "Form", "");
    // A 50 MB upload in Base64 fits one message.
    const std::string big((50u << 20) / 3 * 4, 'A');
    CORBA::String_var stored = instance->SetFile(big.c_str(), "File", "big.bin");
    // The replies are held in String_var and std::string, which own their text, so they stay valid
    // after the ORB is destroyed.
    orb->destroy();

    const std::string saved = "{\r\n;\r\nLabel1.Caption\r\nSaved S\xF6hne\r\n;\r\n}\r\n";
    EXPECT_EQ(replies, std::vector<std::string>(3, saved));
    EXPECT_EQ(std::string(form.in()), "desc\r\n");
    EXPECT_EQ(std::string(none.in()), "snil");
    EXPECT_EQ(std::string(stored.in()), "ERROR"); // no received folder was given
    const std::string log = e3test::ReadWholeFile(dir.str() + "/engine.log");
    // CORBA calls have no caller IDs, so both ID fields are empty. CreateInstance logs the factory
    // ID it came through and the interface asked for.
    EXPECT_NE(log.find("corba\t\t\tCreateInstance\tIDL:FPCTGUIEngineFactory:1.0\tIDL:GUIEngine:1.0\n"),
              std::string::npos);
    EXPECT_NE(log.find("corba\t\t\tExecuteEvent\t\tbtnSave\tTForm\tMain.Save\t"
                       "{\\r\\n;\\r\\nEdit1.Text\\r\\nSöhne\\r\\n;\\r\\n}\\r\\n\n"),
              std::string::npos);
}

// The program is started as a background server with /a and stopped with /s, with its settings
// read from the ini file beside the copied executable.
TEST(SampleEngineProgramTest, StartedWithSlashAAndStoppedWithSlashS)
{
    e3test::TempDir dir;
    const std::string exe = dir.str() + "/sample-engine";
    // A private copy makes the pid file path that PidFileFor derives from the executable unique to
    // this test.
    std::filesystem::copy_file(kProgram, exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    // A fixed free port is chosen up front, because the ini file must name the SOAP port that is
    // posted to below.
    const int port = e3test::FreeLoopbackPort();
    dir.write("sample-engine.ini",
              "[SampleEngine]\nSoapPort=" + std::to_string(port) + "\nCorbaPort=-1\nLog=engine.log\nUserID=SE-local\n");
    std::filesystem::create_directory(dir.str() + "/run");
    std::filesystem::permissions(dir.str() + "/run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir.str() + "/run").c_str(), 1);
    const std::string pidFile = PidFileFor(exe);
    ASSERT_EQ(pidFile.rfind(dir.str() + "/run/sample-engine/", 0), 0u) << pidFile;

    // /a returns once the server is up, while the server keeps running under the pid it wrote.
    ASSERT_EQ(e3test::RunProgram({exe, "/a"}).first, 0);
    const pid_t pid = std::stoi(e3test::ReadWholeFile(pidFile));
    ASSERT_GT(pid, 0);
    // Signal 0 tests that the process exists without sending it anything.
    EXPECT_EQ(::kill(pid, 0), 0);
    // A second start finds it running and starts no other.
    EXPECT_EQ(e3test::RunProgram({exe, "/a"}).first, 0);
    EXPECT_EQ(std::stoi(e3test::ReadWholeFile(pidFile)), pid);

    HttpPoster http;
    const HttpReply reply = http.Post(port, kEnvelope);
    EXPECT_EQ(reply.status, 200);
    // The reply carries the UserID from the ini file, so the settings were read.
    EXPECT_NE(reply.body.find("SE-local"), std::string::npos);
    EXPECT_NE(e3test::ReadWholeFile(dir.str() + "/engine.log").find("\tExecuteEvent\t"), std::string::npos);

    EXPECT_EQ(e3test::RunProgram({exe, "/s"}).first, 0);
    // Stopping also removes the pid file.
    EXPECT_FALSE(std::filesystem::exists(pidFile));
    // Gone, not merely a zombie of someone else's.
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const bool gone = ::kill(pid, 0) != 0 || e3test::ReadWholeFile(stat).find(") Z ") != std::string::npos;
    EXPECT_TRUE(gone);
    // A stop with no server running still succeeds.
    EXPECT_EQ(e3test::RunProgram({exe, "/s"}).first, 0);
}

// The client asks for the stop as soon as its work is done, which may be
// while the start it asked for is still at work: the stop waits for that
// start instead of finding no server yet and leaving it to run.
TEST(SampleEngineProgramTest, AStopRightAfterTheStartEndsTheServerThatStarts)
{
    e3test::TempDir dir;
    const std::string exe = dir.str() + "/sample-engine";
    std::filesystem::copy_file(kProgram, exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    // Both ports are 0, so repeated rounds never collide over a fixed port.
    dir.write("sample-engine.ini", "[SampleEngine]\nSoapPort=0\nCorbaPort=0\n");
    std::filesystem::create_directory(dir.str() + "/run");
    std::filesystem::permissions(dir.str() + "/run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir.str() + "/run").c_str(), 1);
    const std::string pidFile = PidFileFor(exe);

    // Three rounds give the race between start and stop more than one chance to show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The start runs as a child, so the test can send the stop while it is still at work.
        e3test::ChildProcess start({exe, "/a"});
        ASSERT_GT(start.Pid(), 0);
        // As the client does: the stop goes once the start is seen running.
        const auto seenBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Before exec the child still runs the test binary's image. Once its executable path
        // equals the copy, the start is running, as the client would see it. Polling also ends if
        // the child exits or 30 seconds pass.
        while (u3::GetProcessExePath(start.Pid()) != exe && !start.Exited() &&
               std::chrono::steady_clock::now() < seenBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int stopped = e3test::RunProgram({exe, "/s"}).first;
        // Wait returns the raw wait status, which WIFEXITED and WEXITSTATUS decode.
        const int started = start.Wait();
        EXPECT_EQ(stopped, 0);
        EXPECT_TRUE(WIFEXITED(started) && WEXITSTATUS(started) == 0) << started;
        std::string pid;
        if (std::filesystem::exists(pidFile))
            pid = e3test::ReadWholeFile(pidFile);
        // The server counts as alive only if the pid file names a process that exists and is not a
        // zombie.
        const bool alive = !pid.empty() && ::kill(std::stoi(pid), 0) == 0 &&
            e3test::ReadWholeFile("/proc/" + std::to_string(std::stoi(pid)) + "/stat").find(") Z ") ==
                std::string::npos;
        EXPECT_FALSE(alive) << "the server " << pid << " still runs after the stop";
        // A leftover server is stopped so it does not outlive the test.
        if (alive)
            e3test::RunProgram({exe, "/s"});
    }
}

TEST(SampleEngineProgramTest, AnExitFaultEndsTheProcessDuringTheEvent)
{
    e3test::TempDir dir;
    dir.write("scenario.txt", kScenario);
    // The command-line fault delays Main.Quit by 10 ms. The scenario's own exit fault then ends
    // the process while the event is being handled.
    e3test::ChildProcess engine({kProgram, "--soap", "0", "--scenario", dir.str() + "/scenario.txt", "--log",
                                 dir.str() + "/engine.log", "--fault", "delay:10@Main.Quit"});
    ASSERT_NE(engine.ReadUntilReady(), "");
    HttpPoster http;
    // Only the first "Main.Save" in the envelope is replaced, which turns the request into the
    // Quit event.
    const HttpReply reply = http.Post(engine.PrintedPort("soap"), Replace(kEnvelope, "Main.Save", "Main.Quit"));
    // The process ends during the event, so no complete HTTP reply arrives.
    EXPECT_NE(reply.code, CURLE_OK);
    const int status = engine.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // The event is logged before the process exits.
    EXPECT_NE(e3test::ReadWholeFile(dir.str() + "/engine.log").find("\tMain.Quit\t"), std::string::npos);
}

TEST(SampleEngineProgramTest, BadOptionsAreRefused)
{
    // Each argument list must be refused with exit status 2. They are: no front chosen, --soap
    // with no port, a port above 65535, a fault with no @target, a missing scenario file, and an
    // unknown option. args.back() names the failing case.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {kProgram},
             {kProgram, "--soap"},
             {kProgram, "--soap", "70000"},
             {kProgram, "--soap", "0", "--fault", "drop"},
             {kProgram, "--soap", "0", "--scenario", "/nonexistent/scenario.txt"},
             {kProgram, "--soap", "0", "--colour", "red"},
         })
        EXPECT_EQ(e3test::RunProgram(args).first, 2) << args.back();
}
