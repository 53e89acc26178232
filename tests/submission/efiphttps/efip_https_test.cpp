// Whole submissions over TLS with a client key file, against the test
// reception server on a loopback port.
#include "submission/efiphttps/EFIPHttpsConnection.h"

#include "submission/efip/EFIPEnvironment.h"
#include "submission/efip/EFIPProtocol.h"
#include "submission/ssl/SSLContext.h"

#include "TestPki.h"
#include "support/SeededBytes.h"
#include "support/ChildProcess.h"
#include "support/KeepAliveProbe.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSocket.h"
#include "support/ProcessHooksGuard.h"
#include "support/ProxyPeers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>

using namespace efip;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// Path of the reception server under the build tree; StartServer runs it as a child process for
// each test that needs it.
const std::string kServer = std::string(E3_BUILD_DIR) + "/tools/efip-server/efip-server";

// One OnEFIPExit call as the fixture records it; tests check how many of these a run produced and
// the state, error, message and stateExit of each.
struct ExitReport {
    int32_t state;
    int32_t error;
    std::string msg;
    int32_t stateExit;
};

class EFIPHttps : public ::testing::Test {
protected:
    // PKI first, since the CA folder handed to SetSSLCADir is one of its outputs; peer
    // verification is on for every test unless one points the CA folder elsewhere.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(pki.Make(dir.str(), error)) << error;
        UseHttpsConnections();
        e3ssl::SetSSLCADir(pki.caDerFolder);
        e3ssl::SetSSLVerify(true);
        // Seed 7 makes the 230000-byte receipt the same on every run, so Same can compare the
        // client's copy byte for byte.
        receipt = dir.write("served-receipt.xml", e3test::SeededBytes(230000, 7));
    }
    void TearDown() override
    {
        // The component is destroyed before the server process is stopped; server stays null when
        // a test never called StartServer.
        component.reset();
        if (server)
            server->Stop();
    }

    // Runs the server with the PKI's certificate, key and CA, the receipt to serve, a store folder
    // and a request log, then builds a fresh component aimed at the printed port; extra goes last,
    // e.g. {"--fault", "short:pdat:11"}.
    void StartServer(std::vector<std::string> extra = {})
    {
        // The server writes the header and package it receives here; tests compare
        // store/header.bin and store/package.bin with the files sent.
        std::filesystem::create_directories(dir.path() / "store");
        std::vector<std::string> args {kServer,
                                       "--cert",
                                       pki.serverCert,
                                       "--key",
                                       pki.serverKey,
                                       "--ca",
                                       pki.caPem,
                                       "--receipt",
                                       receipt,
                                       "--store",
                                       dir.str() + "/store",
                                       "--log",
                                       dir.str() + "/server.log"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<e3test::ChildProcess>(args, SIGTERM);
        // Waits for the server's first line of output; the port is then taken from what it
        // printed, and ASSERT_GT fails the test when none was found.
        server->ReadFirstLine();
        port = server->PrintedPort("PORT");
        ASSERT_GT(port, 0);

        // Seeds 1 and 2 give different fixed contents to the 1500-byte header and the 350000-byte
        // package.
        header = dir.write("package.hdr", e3test::SeededBytes(1500, 1));
        package = dir.write("package.wasp", e3test::SeededBytes(350000, 2));
        component = std::make_unique<Te3_EFIPProtocol>(nullptr);
        auto& c = *component;
        c.SetServerURL("https://localhost:" + std::to_string(port) + "/");
        c.SetHeaderFile(header);
        c.SetBlobFile(package);
        c.SetReceiptFile(dir.str() + "/receipt.xml");
        c.SetSoftwareSecurity(true);
        // The client certificate comes from the PKI's PKCS#12 file, opened with its password.
        c.SetSoftwareKeyFileName(pki.clientP12);
        c.SetSecurityPassword(pki.password);
        c.SetHidden(true);
        c.SetRecursiveTimeOut(0);
        c.SetGetStatusTimeOut(0);
        // Every exit is appended rather than kept as the last one, so a test can see that Execute,
        // Stop and Resume each reported exactly one end.
        c.OnEFIPExit = [this](fw::TObject*, int32_t state, int32_t error, const std::string& msg, int32_t stateExit,
                              int32_t) {
            exits.push_back({state, error, msg, stateExit});
        };
    }

    // Returns each line of server.log that starts with type (rfind at position 0 is a prefix
    // test), e.g. all "pdat" lines; the log is read anew on every call, and a missing log gives an
    // empty list.
    std::vector<std::string> Requests(const std::string& type) const
    {
        std::vector<std::string> out;
        std::ifstream in(dir.str() + "/server.log");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(type, 0) == 0)
                out.push_back(line);
        return out;
    }

    static bool Same(const std::string& a, const std::string& b)
    {
        // cmp exits with 0 only when both files have the same bytes.
        return e3test::RunProgram({"cmp", a, b}).first == 0;
    }

    // Declared first, so constructed first and destroyed last, after the component and the server.
    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
    efipserver::TestPki pki;
    std::unique_ptr<e3test::ChildProcess> server;
    int port = 0;
    std::string receipt, header, package;
    std::unique_ptr<Te3_EFIPProtocol> component;
    std::vector<ExitReport> exits;
};

} // namespace

TEST_F(EFIPHttps, WholeRunWithKeyFile)
{
    StartServer();
    int receipts = 0;
    std::optional<e3test::KeepAliveOptions> keepAlive;
    component->OnEFIPReceipt = [&](fw::TObject*, int32_t, int32_t&, std::string&) {
        // Only the first of the two receipts samples the settings, while the connection to port is
        // still open.
        if (++receipts == 1)
            keepAlive = e3test::KeepAliveOfConnectionTo(port);
    };
    component->Execute();
    // Steps wait for their replies without a time limit: probes on the
    // connection find a server whose host has gone.
    ASSERT_TRUE(keepAlive.has_value());
    // Keep-alive on with 60 s idle, 10 s between probes and 6 probes: a peer that has gone is
    // noticed after about 60 + 6 × 10 = 120 s.
    EXPECT_EQ(keepAlive->on, 1);
    EXPECT_EQ(keepAlive->idle, 60);
    EXPECT_EQ(keepAlive->interval, 10);
    EXPECT_EQ(keepAlive->probes, 6);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, 0) << exits[0].msg;
    EXPECT_EQ(exits[0].state, epClose);
    EXPECT_EQ(receipts, 2);
    EXPECT_TRUE(Same(dir.str() + "/receipt.xml", receipt));
    EXPECT_TRUE(Same(dir.str() + "/store/header.bin", header));
    EXPECT_TRUE(Same(dir.str() + "/store/package.bin", package));
    // The 350000-byte package is expected to take four pdat requests, and the run ends with a
    // single pend.
    EXPECT_EQ(Requests("pdat").size(), 4u);
    EXPECT_EQ(Requests("pend").size(), 1u);
}

TEST_F(EFIPHttps, ShortRepliesEndWithPend)
{
    // The server answers pdat with short replies; the expected pdat count matches the fault's 11,
    // after which a pend with arc=8AC7 is still sent and the run ends in epClose with error
    // -30009.
    StartServer({"--fault", "short:pdat:11"});
    component->Execute();
    EXPECT_EQ(Requests("pdat").size(), 11u);
    ASSERT_EQ(Requests("pend").size(), 1u);
    EXPECT_THAT(Requests("pend")[0], HasSubstr("arc=8AC7"));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, -30009);
    EXPECT_EQ(exits[0].state, epClose);
}

TEST_F(EFIPHttps, HttpFailuresEndWithoutPend)
{
    // phdr is answered with HTTP 500; after 11 phdr requests the run ends without pend, and the
    // exit error is the status itself.
    StartServer({"--fault", "http500:phdr:11"});
    component->Execute();
    EXPECT_EQ(Requests("phdr").size(), 11u);
    EXPECT_TRUE(Requests("pend").empty());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, 500);
}

TEST_F(EFIPHttps, ReceiptRefusedWithCode3)
{
    StartServer();
    // Setting code to 3 refuses the receipt: pend carries it as four digits, arc=0003, and the
    // exit error is 3.
    component->OnEFIPReceipt = [&](fw::TObject*, int32_t, int32_t& code, std::string&) { code = 3; };
    component->Execute();
    ASSERT_EQ(Requests("pend").size(), 1u);
    EXPECT_THAT(Requests("pend")[0], HasSubstr("arc=0003"));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, 3);
}

TEST_F(EFIPHttps, SuspendStopResume)
{
    // prct answers not-ready for a count no run reaches, so get_receipt keeps polling; one-second
    // time-outs keep each poll short.
    StartServer({"--fault", "notready:prct:1000000"});
    component->SetGetStatusTimeOut(1);
    component->SetCommandTimeOut(1);
    int asked = 0;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) {
        // Suspend is called from inside the component's own debug event, on the second get_receipt
        // sent.
        if (msg.find("Send command:  get_receipt") != std::string::npos && ++asked == 2)
            component->Suspend();
    };
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    // After Suspend the run reports stateExit 1 in epGet_receipt; Stop then reports stateExit 3
    // with no pend sent, and Resume carries on to epClose with stateExit 0 and exactly one pend.
    EXPECT_EQ(exits[0].stateExit, 1);
    EXPECT_EQ(exits[0].state, epGet_receipt);

    component->Stop();
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_EQ(exits[1].stateExit, 3);
    EXPECT_TRUE(Requests("pend").empty());

    component->Resume();
    ASSERT_EQ(exits.size(), 3u);
    EXPECT_EQ(exits[2].stateExit, 0);
    EXPECT_EQ(exits[2].state, epClose);
    EXPECT_EQ(Requests("pend").size(), 1u);
}

TEST_F(EFIPHttps, StopEndsARunThatWouldNotFinish)
{
    StartServer({"--fault", "notready:prct:1000000"});
    component->SetGetStatusTimeOut(0);
    component->SetCommandTimeOut(1);
    bool stopped = false;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) {
        // stopped makes Stop run once only, on the first debug message naming get_receipt; the
        // single exit then carries stateExit 6.
        if (!stopped && msg.find("get_receipt") != std::string::npos) {
            stopped = true;
            component->Stop();
        }
    };
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].stateExit, 6);
}

TEST_F(EFIPHttps, UntrustedServerIsRefused)
{
    // With the debug log on, the socket's own account of the handshake is in it.
    SetTempFolderSource([this] { return dir.str(); });
    StartServer();
    std::string debug;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) { debug += msg + "\n"; };
    // Set after StartServer, so the server is built with the real PKI while the client trusts
    // nothing; the handshake fails with -30012 before any pbeg reaches the server.
    e3ssl::SetSSLCADir(dir.str() + "/no-such-folder");
    component->SetRecursiveCount(1);
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, -30012);
    EXPECT_THAT(exits[0].msg, HasSubstr("is not trusted"));
    EXPECT_TRUE(Requests("pbeg").empty());
    EXPECT_THAT(debug, HasSubstr("<OnDisplayHTTPDump:>\r\nSSL handshake failed"));
    EXPECT_THAT(debug, testing::ContainsRegex("OpenSSL error text: [^\r\n]*certificate verify failed"));
}

TEST_F(EFIPHttps, RefusedConnectionIsToldInTheRunsOwnWords)
{
    StartServer();
    // FreeLoopbackPort gives a port no one listens on, so the connect is refused; the test expects
    // -10061 and this exact message.
    component->SetServerURL("https://127.0.0.1:" + std::to_string(e3test::FreeLoopbackPort()) + "/");
    component->SetRecursiveCount(1);
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, -10061);
    EXPECT_EQ(exits[0].msg, "Socket connected error: socket connect refused");
    EXPECT_TRUE(Requests("pbeg").empty());
}

// Each case pairs SSL on or off with ProxyResolveHost; a loopback proxy refuses with 403 and
// records the first request, whose request line is checked. Resolving replaces localhost by an
// address, and either the IPv4 or the IPv6 loopback form is accepted.
TEST_F(EFIPHttps, ProxyResolveHostNamesTheServerToTheProxyByItsAddress)
{
    StartServer();
    const std::string target = ":" + std::to_string(port);
    const struct {
        bool ssl, resolve;
        std::vector<std::string> lines; // the request line the proxy may see
    } cases[] = {
        {true, false, {"CONNECT localhost" + target + " HTTP/1.0"}},
        {true, true, {"CONNECT 127.0.0.1" + target + " HTTP/1.0", "CONNECT [::1]" + target + " HTTP/1.0"}},
        {false, false, {"POST http://localhost" + target + "/ HTTP/1.1"}},
        {false, true, {"POST http://127.0.0.1" + target + "/ HTTP/1.1", "POST http://[::1]" + target + "/ HTTP/1.1"}},
    };
    for (const auto& c : cases) {
        e3test::LoopbackHttpServer proxy; // refuses every request after reading it
        e3test::LoopbackHttpServer::Reply refusal;
        refusal.status = 403;
        proxy.setDefaultReply(refusal);
        // Cleared so ASSERT_EQ(exits.size(), 1u) counts only this case's run.
        exits.clear();
        component->SetSSL(c.ssl);
        component->SetHTTPVersion("1.1");
        component->SetServerURL((c.ssl ? "https" : "http") + std::string("://localhost") + target + "/");
        component->SetTunnelProxyServer("127.0.0.1"); // the plain proxy while SSL is off
        component->SetTunnelProxyPort(std::to_string(proxy.port()));
        component->SetProxyResolveHost(c.resolve);
        component->SetRecursiveCount(1);
        component->Execute();
        ASSERT_EQ(exits.size(), 1u);
        const auto requests = proxy.requests();
        ASSERT_FALSE(requests.empty()) << c.ssl << c.resolve;
        // The request line is the text up to the first CRLF.
        const std::string line = requests[0].substr(0, requests[0].find("\r\n"));
        EXPECT_NE(std::find(c.lines.begin(), c.lines.end(), line), c.lines.end()) << line;
        if (!c.ssl) { // the server's own name still goes in the Host line
            EXPECT_NE(requests[0].find("\r\nHost: localhost" + target + "\r\n"), std::string::npos) << requests[0];
        }
    }
}

TEST_F(EFIPHttps, ThroughTheTunnelProxy)
{
    // Skipped when the proxy peer is not installed on the machine.
    if (!e3test::SquidPeer::Installed(false))
        GTEST_SKIP() << "squid is not installed";
    e3test::TempDir squidDir;
    e3test::SquidPeer squid(squidDir.str(), {true, false, "alice", "s3cret", ""});
    ASSERT_TRUE(squid.ready()) << squid.log();
    SetTempFolderSource([this] { return dir.str(); }); // the debug log on, proxy exchange included
    StartServer();
    std::string debug;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) { debug += msg + "\n"; };
    component->SetServerURL("https://localhost:" + std::to_string(port) + "/");
    component->SetTunnelProxyServer("127.0.0.1");
    component->SetTunnelProxyPort(std::to_string(squid.port()));
    component->SetTunnelProxyUsercode("alice");
    component->SetTunnelProxyPassword("s3cret");
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, 0) << exits[0].msg << "\n" << squid.log();
    EXPECT_TRUE(Same(dir.str() + "/receipt.xml", receipt));
    EXPECT_THAT(debug, HasSubstr("<OnDisplayHTTPDump:>\r\n<Send to ProxyServer:>"));
    // The password must appear neither plain nor Base64-encoded anywhere in the debug log.
    EXPECT_EQ(debug.find("s3cret"), std::string::npos);
    EXPECT_EQ(debug.find("YWxpY2U6czNjcmV0"), std::string::npos); // alice:s3cret in Base64

    // A wrong password is the proxy's refusal, repeated and then given up.
    exits.clear();
    component->SetTunnelProxyPassword("wrong");
    component->SetRecursiveCount(1);
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    // With the wrong password the run ends with -30006.
    EXPECT_EQ(exits[0].error, -30006) << exits[0].msg;
}
