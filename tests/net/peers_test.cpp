// The tunnel through the proxies users meet; the target behind the tunnel is
// a plain HTTP server on loopback, so the whole path can be checked.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "net/HttpCli.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProxyPeers.h"
#include "support/TempDir.h"
#include "u3/Files.h"

using namespace e3net;

namespace {

// Turns the socket message loop one slice at a time until done() holds or the limit passes. done()
// is checked once more at the end, so a completion during the last slice still counts.
bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        WSocketProcessMessages(20);
    return done();
}

// Everything one fetch records. error starts at -1 so that a request that never finished is not
// taken for success, and tunnelErrors keeps each OnTunnelProxyError call in order.
struct Result {
    bool done = false;
    int error = -1;
    int status = 0;
    std::string body;
    std::vector<std::pair<int, std::string>> tunnelErrors;
    int authStep = -1;
};

// One GET to the target through the proxy's tunnel.
Result FetchThrough(int proxyPort, int targetPort, const std::string& user, const std::string& password)
{
    THttpCli client;
    Result r;
    // The proxy is set on the client's control socket, so the GET reaches the target only through
    // the proxy's tunnel.
    TWSocket& socket = client.CtrlSocket();
    socket.SetTunnelProxyServer("127.0.0.1");
    socket.SetTunnelProxyPort(std::to_string(proxyPort));
    socket.TunnelProxyUsercode = user;
    socket.TunnelProxyPassword = password;
    // Both callbacks capture r by reference; they run only inside Pump below, while r is alive.
    socket.OnTunnelProxyError = [&r](TTunnelProxySocket&, int error, const std::string& msg) {
        r.tunnelErrors.emplace_back(error, msg);
    };
    client.OnRequestDone = [&r](THttpCli& c, THttpRequest, int error) {
        r.done = true;
        r.error = error;
        r.status = c.StatusCode;
        r.body = c.RcvdStream;
    };
    client.URL = "http://127.0.0.1:" + std::to_string(targetPort) + "/tunnelled";
    // GetASync returns at once; the request completes in the message loop that Pump drives.
    client.GetASync();
    Pump([&r] { return r.done; });
    // Read once the request has ended: 1 after Basic and 3 after the NTLM exchange in the tests
    // below.
    r.authStep = socket.TunnelAuthStep();
    return r;
}

class ProxyPeersTest : public ::testing::Test {
protected:
    // Every request to the target gets this 200 reply, so the body shows that the tunnel reached
    // it.
    void SetUp() override { target_.setDefaultReply({200, "text/plain", "behind the proxy", false}); }
    e3test::LoopbackHttpServer target_;
    e3test::TempDir dir_;
};

TEST_F(ProxyPeersTest, SquidWithBasic)
{
    // The test skips when the proxy is not installed; with true, the NTLM helper is required as
    // well.
    if (!e3test::SquidPeer::Installed(false))
        GTEST_SKIP() << "squid is not installed";
    e3test::SquidPeer squid(dir_.str(), {true, false, "alice", "s3cret", ""});
    // On failure the proxy's log is printed.
    ASSERT_TRUE(squid.ready()) << squid.log();

    const Result ok = FetchThrough(squid.port(), target_.port(), "alice", "s3cret");
    EXPECT_EQ(ok.error, 0) << squid.log();
    EXPECT_EQ(ok.body, "behind the proxy");
    EXPECT_EQ(ok.authStep, 1);
    // Exactly one request reached the target, so the tunnel carried it once.
    ASSERT_EQ(target_.requests().size(), 1u);
    // The target sees our request, not the proxy's credentials.
    EXPECT_EQ(target_.requests()[0].find("Proxy-Authorization"), std::string::npos);
    EXPECT_EQ(target_.requests()[0].rfind("GET /tunnelled HTTP/1.0\r\n", 0), 0u);

    // With a wrong password the request must end with an error and exactly one refused tunnel
    // error that quotes the 407.
    const Result refused = FetchThrough(squid.port(), target_.port(), "alice", "wrong");
    EXPECT_TRUE(refused.done);
    EXPECT_NE(refused.error, 0);
    ASSERT_EQ(refused.tunnelErrors.size(), 1u);
    EXPECT_EQ(refused.tunnelErrors[0].first, TunnelProxyErrorRefused);
    EXPECT_NE(refused.tunnelErrors[0].second.find("407"), std::string::npos);
    // The refusal carries squid's page as well as its head.
    EXPECT_NE(refused.tunnelErrors[0].second.find("</html>"), std::string::npos) << refused.tunnelErrors[0].second;
    // Still one: the refused attempt never reached the target.
    EXPECT_EQ(target_.requests().size(), 1u);
}

TEST_F(ProxyPeersTest, SquidWithNTLM)
{
    if (!e3test::SquidPeer::Installed(true))
        GTEST_SKIP() << "squid's NTLM helper is not installed";
    e3test::SquidPeer squid(dir_.str(), {false, true, "", "", ""});
    ASSERT_TRUE(squid.ready()) << squid.log();
    // Domain and user in one code, joined by a backslash.
    const Result r = FetchThrough(squid.port(), target_.port(), "CORP\\jdoe", "Secret1");
    EXPECT_EQ(r.error, 0) << squid.log();
    EXPECT_EQ(r.body, "behind the proxy");
    // Negotiate on a new connection, authenticate on the one that brought the challenge.
    EXPECT_EQ(r.authStep, 3);
    EXPECT_TRUE(r.tunnelErrors.empty());
}

// A user code without a domain gets the logon domain of the INI file: squid
// lets only that domain's user through.
TEST_F(ProxyPeersTest, SquidWithNTLMSeesTheIniDomain)
{
    if (!e3test::SquidPeer::Installed(true))
        GTEST_SKIP() << "squid's NTLM helper is not installed";
    e3test::SquidPeer squid(dir_.str(), {false, true, "", "", "CORP\\jdoe"});
    ASSERT_TRUE(squid.ready()) << squid.log();
    e3test::TempDir program;
    // The INI file is placed next to the program name set by SetExeNameOverride.
    program.write("filingclient.ini", "[HTTP]\nProxyDomain=corp\n");
    u3::SetExeNameOverride(program.str() + "/filingclient");
    const Result r = FetchThrough(squid.port(), target_.port(), "jdoe", "Secret1");
    // A user code with its own domain keeps it, so this request is refused.
    const Result other = FetchThrough(squid.port(), target_.port(), "OTHER\\jdoe", "Secret1");
    // The override is cleared before any assertion can stop the test, so later tests see no INI
    // file.
    u3::SetExeNameOverride("");
    EXPECT_EQ(r.error, 0) << squid.log();
    EXPECT_EQ(r.body, "behind the proxy");
    EXPECT_TRUE(r.tunnelErrors.empty());
    EXPECT_NE(other.error, 0);
    ASSERT_EQ(other.tunnelErrors.size(), 1u);
    EXPECT_EQ(other.tunnelErrors[0].first, TunnelProxyErrorRefused);
}

TEST_F(ProxyPeersTest, SquidOfferingBothTakesBasicFirst)
{
    if (!e3test::SquidPeer::Installed(true))
        GTEST_SKIP() << "squid's NTLM helper is not installed";
    // Both schemes are on and Basic credentials are valid; authStep 1 shows Basic was answered
    // first.
    e3test::SquidPeer squid(dir_.str(), {true, true, "alice", "s3cret", ""});
    ASSERT_TRUE(squid.ready()) << squid.log();
    const Result r = FetchThrough(squid.port(), target_.port(), "alice", "s3cret");
    EXPECT_EQ(r.error, 0) << squid.log();
    EXPECT_EQ(r.authStep, 1);
    EXPECT_EQ(r.body, "behind the proxy");
}

TEST_F(ProxyPeersTest, TinyproxyWithBasic)
{
    if (!e3test::TinyproxyPeer::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    // A second proxy kind with Basic only.
    e3test::TinyproxyPeer tinyproxy(dir_.str(), "bob", "pa55word");
    ASSERT_TRUE(tinyproxy.ready()) << tinyproxy.log();

    const Result ok = FetchThrough(tinyproxy.port(), target_.port(), "bob", "pa55word");
    EXPECT_EQ(ok.error, 0) << tinyproxy.log();
    EXPECT_EQ(ok.body, "behind the proxy");
    EXPECT_EQ(ok.authStep, 1);

    // A wrong password is refused the same way as with the first proxy.
    const Result refused = FetchThrough(tinyproxy.port(), target_.port(), "bob", "nope");
    EXPECT_NE(refused.error, 0);
    ASSERT_EQ(refused.tunnelErrors.size(), 1u);
    EXPECT_EQ(refused.tunnelErrors[0].first, TunnelProxyErrorRefused);
}

} // namespace
