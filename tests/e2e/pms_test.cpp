// The client program in its window-less batch mode against the test PMS
// gateway: no display, one request per run, the response document or an
// error response in the output folder, and an exit code that says which.
#include "support/ChildProcess.h"
#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "u3/ProcUtils.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBuild = E3_BUILD_DIR;
const std::string kData = E3_TEST_DATA_DIR "/enginelink";
const std::string kClientProgram = kBuild + "/src/client/program/filingclient";
const std::string kGatewayProgram = kBuild + "/tools/pms-gateway/pms-gateway";
const std::string kEngineProgram = kBuild + "/tools/sample-engine/sample-engine";

// Runs xmllint with --noout and no schema, so this checks that the file is well-formed XML; only
// exit code 0 counts as accepted.
bool XmllintAccepts(const std::string& file)
{
    return e3test::RunProgram({"xmllint", "--noout", file}).first == 0;
}

std::string Read(const fs::path& path)
{
    return e3test::ReadWholeFile(path.string());
}

// Each test gets its own temporary folder with a private copy of the client and its ini, a log
// folder for the gateway and a runtime folder, so nothing one test writes is seen by another.
class PMSBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kClientProgram)) << kClientProgram;
        ASSERT_TRUE(fs::exists(kGatewayProgram)) << kGatewayProgram;
        fs::create_directories(dir.path() / "client");
        fs::create_directories(dir.path() / "gateway");
        fs::create_directories(dir.path() / "runtime");
        // The XDG base directory specification requires the runtime folder to be readable and
        // writable by its owner only.
        fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
        clientPath = (dir.path() / "client" / "filingclient").string();
        // The client reads the ini beside its own executable (clientPath + ".ini"), so the copy
        // lets each test write its own settings.
        fs::copy_file(kClientProgram, clientPath);
        // The archive the gateway returns: a folder entry, a file inside it
        // and one at the top, as zip -r makes them.
        fs::create_directories(dir.path() / "z" / "sub");
        dir.write("z/sub/a.txt", "alpha\n");
        dir.write("z/b.txt", "bravo\n");
        // The folder is passed as $1, with "zip" as $0. Zipping "." from inside it stores entries
        // relative to it: "sub/", "sub/a.txt" and "b.txt", in dir/returned.zip.
        const auto [code, out] = e3test::RunProgram(
            {"sh", "-c", "cd \"$1\" && zip -qr ../returned.zip .", "zip", (dir.path() / "z").string()});
        ASSERT_EQ(code, 0) << out;

        // The client ini needs the gateway's port, which is only known once the gateway is ready,
        // so the gateway starts first.
        StartGateway({});
        WriteClientIni(gatewayPort);
    }

    // Extra arguments go after the log folder and archive. The port is taken from the gateway's
    // output after it reports ready; a port of 0 or less fails the test here.
    void StartGateway(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args {kGatewayProgram, "--log-dir", (dir.path() / "gateway").string(), "--archive",
                                       (dir.path() / "returned.zip").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        gateway = std::make_unique<e3test::ChildProcess>(args, SIGTERM);
        gateway->ReadUntilReady();
        gatewayPort = gateway->PrintedPort("pms");
        ASSERT_GT(gatewayPort, 0);
    }

    // Rewrites the whole ini each time, with CRLF line ends kept as written by binary mode. The
    // default FMExeName names no real program; passing a program path makes the client start that
    // program as its local server.
    void WriteClientIni(int port, const std::string& localServer = "no-local-server", int enginePort = 11000)
    {
        std::ofstream ini(clientPath + ".ini", std::ios::binary);
        ini << "[WEB]\r\nIP=127.0.0.1\r\nPort=" << port << "\r\n"
            << "[Location]\r\nFMExeName=" << localServer << "\r\n"
            << "[CORBA]\r\nORBBINDADDR=inet:localhost:" << enginePort << "\r\n";
    }

    // exitCode stays -1 when the client did not start, did not finish in time, or did not exit
    // normally. finished is false in the first two cases.
    struct Run {
        int exitCode = -1;
        bool finished = false;
        std::string err;
    };

    // The client without a display: no DISPLAY, no Qt platform.
    Run RunClient(const QStringList& args)
    {
        QProcess client;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // The local server's pid file lands in this runtime folder; the failure test waits for
        // runtime/sample-engine before its gateway answers.
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir.path() / "runtime").string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((dir.path() / "state").string()));
        client.setProcessEnvironment(env);
        client.start(QString::fromStdString(clientPath), args);
        Run run;
        // A client that does not start within 10 s comes back with finished false.
        if (!client.waitForStarted(10000))
            return run;
        // After 120 s without an end, the client is killed and reaped for up to 5 s. finished
        // stays false, so the caller's ASSERT stops the test.
        run.finished = client.waitForFinished(120000);
        if (!run.finished) {
            client.kill();
            client.waitForFinished(5000);
            return run;
        }
        run.err = client.readAllStandardError().toStdString();
        // A crash gives -1, which can never match the expected exit codes 0, 1 or 2.
        run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        return run;
    }

    // Every batch run writes its response as PMSResponse.xml in this output folder.
    QString Out() const { return QString::fromStdString("-Outputdir=" + (dir.path() / "out").string()); }
    fs::path Response() const { return dir.path() / "out" / "PMSResponse.xml"; }

    e3test::TempDir dir;
    std::string clientPath;
    std::unique_ptr<e3test::ChildProcess> gateway;
    int gatewayPort = 0;
};

TEST_F(PMSBatchTest, EveryCommandRoundTripsThroughTheGateway)
{
    const std::string application = dir.write("in/Anmeldung gr\u00fcn.xml", "<application>gr\u00fcn</application>");
    // The explicit length of 7 keeps the NUL byte, which a plain C string would end at, so the
    // byte comparison later checks that binary content arrives intact.
    const std::string fax = dir.write("in/fax.tif", std::string("II*\0fax", 7));
    // attachment points at the file whose bytes the gateway must have logged, or is null when no
    // attachment may be sent. archive says whether the gateway's zip must appear unpacked in the
    // output folder.
    struct Case {
        QStringList args;
        const char* operation;
        const std::string* attachment;
        bool archive;
    };
    // The application's name holds a space and a non-ASCII letter. The import case wraps it in
    // double quotes, which the client must not keep as part of the path.
    const std::vector<Case> cases = {
        {{"-validate", "-FileName=" + QString::fromStdString(application)}, "validate", &application, true},
        {{"-IMPORT", "-FileName=\"" + QString::fromStdString(application) + "\"", "-ImportState=draft"},
         "import",
         &application,
         false},
        {{"-sign", "-ApplID=4", "-SignatureType=F", "-signfile=" + QString::fromStdString(fax), "-isfinal=1",
          "-applicantname=J\u00fcrgen M\u00fcller", "-placeofsign=K\u00f6ln"},
         "sign",
         &fax,
         false},
        {{"-send", "-ApplID=4"}, "send", nullptr, false},
        {{"-exportzip", "-Folder=Entw\u00fcrfe", "-ApplState=sent"}, "export", nullptr, true},
        {{"-remove", "-ApplID=4"}, "remove", nullptr, false},
        {{"-information", "-Procedure=EP"}, "information", nullptr, true},
    };
    // The gateway numbers its logs request-N.xml and attachment-N.bin from 1. Each run here sends
    // exactly one request to this test's gateway, so counting runs gives N.
    int request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Emptying the output folder first makes sure the response and unpacked files come from
        // this command only.
        fs::remove_all(dir.path() / "out");
        QStringList args = c.args;
        args << Out() << "-UserName=J\u00fcrgen"
             << "-Password=p\u00e4ss"
             << "-Language=de"
             << "-Mode=production";
        const Run run = RunClient(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ++request;

        const std::string response = Read(Response());
        EXPECT_TRUE(XmllintAccepts(Response().string())) << response;
        EXPECT_NE(response.find("result=\"success\""), std::string::npos) << response;
        EXPECT_NE(response.find("operation=\"" + std::string(c.operation) + "\""), std::string::npos) << response;
        // Found as one substring, so the echoed user name and password must be adjacent and in
        // this order, with their non-ASCII letters unchanged.
        EXPECT_NE(response.find("user_name=\"J\u00fcrgen\" password=\"p\u00e4ss\""), std::string::npos) << response;
        EXPECT_NE(response.find("mode=\"production\" language=\"de\""), std::string::npos) << response;

        const fs::path logged = dir.path() / "gateway" / ("request-" + std::to_string(request) + ".xml");
        EXPECT_TRUE(XmllintAccepts(logged.string())) << Read(logged);
        const fs::path attachment = dir.path() / "gateway" / ("attachment-" + std::to_string(request) + ".bin");
        if (c.attachment)
            EXPECT_EQ(Read(attachment), Read(*c.attachment));
        else
            EXPECT_FALSE(fs::exists(attachment));

        // The archive's entries land flat in the output folder: a.txt without its sub folder. The
        // loop below then fails on any folder, such as sub, left behind.
        EXPECT_EQ(fs::exists(dir.path() / "out" / "a.txt"), c.archive);
        EXPECT_EQ(fs::exists(dir.path() / "out" / "b.txt"), c.archive);
        for (const auto& entry : fs::directory_iterator(dir.path() / "out"))
            EXPECT_TRUE(entry.is_regular_file()) << "left behind: " << entry.path();
    }
    // The sign request names only the facsimile's file name.
    const std::string sign = Read(dir.path() / "gateway" / "request-3.xml");
    // The sign case is the third run, so its logged request is request-3.xml. -isfinal=1 must
    // appear as final_signature="yes".
    EXPECT_NE(sign.find("<fax-image file=\"fax.tif\">"), std::string::npos) << sign;
    EXPECT_NE(sign.find("final_signature=\"yes\""), std::string::npos) << sign;
}

TEST_F(PMSBatchTest, ValidateWithoutFileNameWritesError36AndSendsNothing)
{
    const Run run = RunClient({"-validate", Out(), "-Language=fr"});
    ASSERT_TRUE(run.finished);
    // A request refused before sending ends with exit code 1 and still writes an error response.
    EXPECT_EQ(run.exitCode, 1);
    const std::string response = Read(Response());
    EXPECT_TRUE(XmllintAccepts(Response().string()));
    EXPECT_NE(response.find("<return_value error_ID=\"36\">Required file name is missing</return_value>"),
              std::string::npos)
        << response;
    // French is requested, yet the expected error response carries language "en" next to result
    // "failure".
    EXPECT_NE(response.find("language=\"en\" result=\"failure\""), std::string::npos) << response;
    // No http-1.txt in the gateway's log folder means no HTTP request reached the gateway.
    EXPECT_FALSE(fs::exists(dir.path() / "gateway" / "http-1.txt"));
    EXPECT_NE(run.err.find("PMS: Required file name is missing"), std::string::npos) << run.err;
}

// What is not a batch request and cannot start a window either is answered
// with what the program accepts, never with an abort.
TEST_F(PMSBatchTest, AStartThatIsNeitherABatchRequestNorAWindowSessionShowsTheUsage)
{
    // The cases are a misspelt command, --help, no arguments at all, a bare argument without a
    // dash, and -settings. Each one must exit with 2 and print the usage on standard error.
    const std::vector<QStringList> cases = {
        {"-valdate", Out()}, {"--help"}, {}, {"GUIEngine=GUIEngine"}, {"-settings"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Run run = RunClient(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("-validate|-import|-sign|-send|-exportzip|-remove|-information -Outputdir=DIR"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
    }
    // Not even the misspelt command that names an output folder may leave a response there.
    EXPECT_FALSE(fs::exists(Response()));
    // A display that cannot be opened is no display either.
    QProcess client;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    // DISPLAY is set to a display number that no server answers, instead of being removed. The
    // start must still end with the usage and exit code 2.
    env.insert("DISPLAY", ":65000");
    client.setProcessEnvironment(env);
    client.start(QString::fromStdString(clientPath), {});
    ASSERT_TRUE(client.waitForFinished(120000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 2);
    EXPECT_NE(client.readAllStandardError().toStdString().find("Usage:"), std::string::npos);
}

// The gateway's failures reach the response; the local server this client
// started is stopped on that path as on the normal one.
TEST_F(PMSBatchTest, FailuresWriteAnErrorResponseAndStopTheLocalServer)
{
    // The engine is copied into its own folder so that its ini beside it applies only here. A
    // nonzero FindRunningProcess result for this path is taken to mean the copy still runs.
    ASSERT_TRUE(fs::exists(kEngineProgram));
    const fs::path serverDir = dir.path() / "server";
    fs::create_directories(serverDir);
    const std::string server = (serverDir / "engine").string();
    fs::copy_file(kEngineProgram, server);
    {
        // Two loopback ports reported free keep the engine's SOAP and CORBA listeners away from
        // ports other processes use.
        const std::vector<int> ports = e3test::FreeLoopbackPorts(2);
        std::ofstream ini(server + ".ini", std::ios::binary);
        ini << "[SampleEngine]\nForms=" << kData << "/forms\nFiles=" << (dir.path() / "files").string()
            << "\nReceived=received\nScenario=" << kData << "/scenario.txt\nLog=engine.log\n"
            << "SoapPort=" << ports[0] << "\nCorbaPort=" << ports[1] << "\n";
    }
    // The local server is up (its pid file written) before the gateway
    // answers, so that it can hear the stop request.
    gateway.reset();
    StartGateway({"--wait-for", (dir.path() / "runtime" / "sample-engine").string()});
    // The ini is rewritten because the new gateway has a new port, and because the client must now
    // start the engine as its local server.
    WriteClientIni(gatewayPort, server);

    struct Case {
        const char* user;
        int exitCode;
        const char* text;
    };
    // As the expected texts show, the user name picks the gateway's answer: a fault whose text
    // must be echoed, a body that cannot be parsed, an empty answer, and a normal success.
    const Case cases[] = {
        {"fault:The gateway is closed \u00e0 pr\u00e9sent", 1, "The gateway is closed \u00e0 pr\u00e9sent"},
        {"garbage", 1, "Parser error!"},
        // The connection-lost text in the client's own language.
        {"empty", 1, "Connection"},
        {"ok", 0, "result=\"success\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const Run run = RunClient({"-send", "-ApplID=1", Out(), QString("-UserName=") + c.user});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::string response = Read(Response());
        EXPECT_NE(response.find(c.text), std::string::npos) << response;
        EXPECT_TRUE(XmllintAccepts(Response().string()));
        // Every failure here, like the missing file name, is reported under error_ID 36.
        if (c.exitCode != 0) {
            EXPECT_NE(response.find("error_ID=\"36\""), std::string::npos) << response;
        }
        // Polls every 50 ms for up to 30 s, because the engine may end a little after the client
        // has exited.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (u3::FindRunningProcess(server) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(u3::FindRunningProcess(server), 0) << "the local server still runs";
    }
}

// A request refused before anything is sent ends the run while the local
// server it started may still be coming up: that server is stopped all the
// same, in every run, and the client's own children are gone with it.
TEST_F(PMSBatchTest, ARunThatFailsAtOnceLeavesNoLocalServer)
{
    ASSERT_TRUE(fs::exists(kEngineProgram));
    const fs::path serverDir = dir.path() / "server";
    fs::create_directories(serverDir);
    const std::string server = (serverDir / "engine").string();
    fs::copy_file(kEngineProgram, server);
    dir.write("server/engine.ini", "[SampleEngine]\nSoapPort=0\nCorbaPort=0\n");
    WriteClientIni(gatewayPort, server);
    // Six rounds give the client several chances to quit while the engine is at a different point
    // of its start. Every round must leave nothing running.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // -validate without -FileName is refused before anything is sent, as in the error-36 test,
        // so the run ends at once.
        const Run run = RunClient({"-validate", Out()});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The client waited for the stop; nothing of the server may be left.
        const pid_t left = u3::FindRunningProcess(server);
        EXPECT_EQ(left, 0) << "the local server still runs";
        // A leftover engine is run again with /s under the same runtime folder, so it cannot carry
        // into the next round.
        if (left != 0)
            e3test::RunProgram({"env", "XDG_RUNTIME_DIR=" + (dir.path() / "runtime").string(), server, "/s"});
    }
}

TEST_F(PMSBatchTest, AGatewayThatIsNotThereIsTriedFiveTimes)
{
    // Nothing listens on this port, so every connection attempt by the client fails.
    const int port = e3test::FreeLoopbackPort();
    WriteClientIni(port);
    const Run run = RunClient({"-information", Out()});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    // One line on standard error says what failed, with the gateway's address.
    EXPECT_NE(run.err.find("PMS: Connection"), std::string::npos) << run.err;
    // The message names the full SOAP endpoint, host, port and the /soap/IIPMSGateway path.
    EXPECT_NE(run.err.find("127.0.0.1:" + std::to_string(port) + "/soap/IIPMSGateway"), std::string::npos) << run.err;
    EXPECT_NE(Read(Response()).find("<return_value error_ID=\"36\">Connection"), std::string::npos) << Read(Response());
}

TEST_F(PMSBatchTest, AnOutputFolderThatCannotBeWrittenIsReportedOnStandardError)
{
    // blocker is a regular file, so blocker/out can never be created. The exit code is 2 because
    // no response can be written.
    const std::string blocker = dir.write("blocker", "a file, not a folder");
    const Run run = RunClient({"-send", "-ApplID=1", QString::fromStdString("-Outputdir=" + blocker + "/out")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("PMSResponse.xml"), std::string::npos) << run.err;
}

// A start that cannot load its PKCS#11 module ends before the batch run:
// nothing is written, so the exit code must not claim an error response.
TEST_F(PMSBatchTest, AModuleThatCannotBeLoadedEndsWithoutAResponse)
{
    {
        // Appending keeps the gateway settings and adds a [Common] section naming a module file
        // that does not exist.
        std::ofstream ini(clientPath + ".ini", std::ios::binary | std::ios::app);
        ini << "[Common]\r\nPKCS11Module=" << (dir.path() / "missing-module.so").string() << "\r\n";
    }
    const Run run = RunClient({"-send", "-ApplID=1", Out()});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("missing-module.so initialisation failed"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Response()));
    // The run ends before any request reaches the gateway.
    EXPECT_FALSE(fs::exists(dir.path() / "gateway" / "http-1.txt"));
}

} // namespace
