/*
 * Drives the tunnel proxy side of TWSocket against ScriptedProxy, which plays a fixed list of
 * reply steps and records each request head with the number of the connection it came on.
 * TunnelClient wraps one socket and records every notification, and Pump turns the message loop
 * until a condition holds. So the network tests connect, wait for OnSessionConnected, then check
 * the recorded requests, errors and display text. Other tests call BuildConnectRequest,
 * ParseProxyReply, BuildNTLMConnectRequest and MaskCredentials directly, with no proxy. The INI
 * domain tests point the program name at a temporary directory and clear the override right after
 * building the request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "ScriptedProxy.h"
#include "net/NtlmMsgs.h"
#include "net/TunnelProxySocket.h"
#include "u3/Base64.h"
#include "u3/StrLib.h"
#include "u3/SystemInfo.h"
#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "u3/Files.h"

using namespace e3net;
using e3test::ScriptedProxy;

namespace {

// Same loop as in the other tests, with a 30-second limit.
bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        WSocketProcessMessages(20);
    return done();
}

// A tunnel socket with every notification recorded.
struct TunnelClient {
    TWSocket socket;
    std::vector<int> connected;
    std::vector<std::pair<int, std::string>> tunnelErrors;
    std::vector<int> closed;
    std::string display;
    std::string received;

    // The target defaults to target.example:443. The proxy address is given with spaces around it,
    // and the settings test reads it back trimmed.
    TunnelClient(int proxyPort, const std::string& target = "target.example", const std::string& port = "443")
    {
        socket.Addr = target;
        socket.Port = port;
        socket.SetTunnelProxyServer(" 127.0.0.1 ");
        socket.SetTunnelProxyPort(std::to_string(proxyPort));
        socket.OnSessionConnected = [this](TCustomWSocket&, int error) { connected.push_back(error); };
        socket.OnSessionClosed = [this](TCustomWSocket&, int error) { closed.push_back(error); };
        // Appends whatever has arrived, so data split over several notifications is joined in
        // order.
        socket.OnDataAvailable = [this](TCustomWSocket& s, int) { received += s.ReceiveStr(); };
        socket.OnDisplay = [this](TCustomWSocket&, const std::string& text) { display += text; };
        socket.OnTunnelProxyError = [this](TTunnelProxySocket&, int error, const std::string& msg) {
            tunnelErrors.emplace_back(error, msg);
        };
    }
    // True once OnSessionConnected has fired, with 0 or an error code, within Pump's limit.
    bool Outcome()
    {
        return Pump([this] { return !connected.empty(); });
    }
};

// Matches the name only after a CRLF, so the request line is never taken; the + 4 skips the CRLF,
// the colon and the space. The match is case-sensitive, and an absent header gives an empty
// string.
std::string HeaderValue(const std::string& head, const std::string& name)
{
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 4 + name.size();
    return head.substr(start, head.find("\r\n", start) - start);
}

// A complete 200 head with no body.
const char kEstablished[] = "HTTP/1.0 200 Connection established\r\n\r\n";

TEST(TunnelProxySocketTest, OpensTheTunnelAndCarriesTheTargetsBytes)
{
    ScriptedProxy proxy({{kEstablished, {}, false, true}});
    TunnelClient c(proxy.port());
    c.socket.TunnelExtraHeader = "Proxy-Connection: Keep-Alive";
    std::vector<int> proxyConnected;
    c.socket.OnTunnelProxyConnected = [&](TTunnelProxySocket&, int error) { proxyConnected.push_back(error); };
    c.socket.Connect();
    ASSERT_TRUE(c.Outcome());
    EXPECT_EQ(c.connected, std::vector<int> {0});
    EXPECT_EQ(proxyConnected, std::vector<int> {0});
    // Negotiation is over once the tunnel is open.
    EXPECT_FALSE(c.socket.TunnelNegotiating());

    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head,
              "CONNECT target.example:443 HTTP/1.0\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n"
              "Host: target.example\r\n"
              "Content-Length: 0\r\n"
              "Proxy-Connection: Keep-Alive\r\n"
              "Pragma: no-cache\r\n\r\n");

    // After the 200 the socket carries plain data, and the bytes come back through the scripted
    // proxy unchanged.
    c.socket.SendStr("through the tunnel");
    ASSERT_TRUE(Pump([&] { return c.received.size() >= 18; }));
    EXPECT_EQ(c.received, "through the tunnel");
    // The proxy's reply is shown on OnDisplay under a fixed label.
    EXPECT_NE(c.display.find("<Response from ProxyServer:>\r\nHTTP/1.0 200"), std::string::npos);
}

TEST(TunnelProxySocketTest, ConnectRequestNamesTheTarget)
{
    const struct {
        const char* addr;
        const char* port;
        const char* requestLine;
        const char* hostLine;
        const char* connectLine;
        const char* expectedHost;
    } cases[] = {
        {"target.example", "443", "", "", "CONNECT target.example:443 HTTP/1.0", "Host: target.example"},
        {"192.0.2.7", "8443", "", "", "CONNECT 192.0.2.7:8443 HTTP/1.0", "Host: 192.0.2.7"},
        // An IPv6 address stands in brackets, or the port could not be told from it.
        {"::1", "443", "", "", "CONNECT [::1]:443 HTTP/1.0", "Host: [::1]"},
        {"2001:db8::5", "8443", "", "", "CONNECT [2001:db8::5]:8443 HTTP/1.0", "Host: [2001:db8::5]"},
        {"[::1]", "443", "", "", "CONNECT [::1]:443 HTTP/1.0", "Host: [::1]"},
        // Replacement lines stand as they are given.
        {"::1", "443", "CONNECT other:1 HTTP/1.1", "Host: other", "CONNECT other:1 HTTP/1.1", "Host: other"},
    };
    for (const auto& k : cases) {
        TWSocket socket;
        socket.Addr = k.addr;
        socket.Port = k.port;
        socket.TunnelRequestLine = k.requestLine;
        socket.TunnelHostLine = k.hostLine;
        EXPECT_EQ(socket.BuildConnectRequest(),
                  std::string(k.connectLine) +
                      "\r\n"
                      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n" +
                      k.expectedHost +
                      "\r\n"
                      "Content-Length: 0\r\n"
                      "Pragma: no-cache\r\n")
            << k.addr;
    }
}

TEST(TunnelProxySocketTest, ReplyHeads)
{
    // An opaque Base64 token that must come back unchanged in ntlmChallenge.
    const std::string challenge = "TlRMTVNTUAACAAAAAAAAACgAAAABggAAASNFZ4mrze8AAAAAAAAAAA==";
    const struct {
        const char* name;
        std::string head;
        int status;
        bool basic;
        bool ntlm;
        std::string ntlmChallenge;
    } cases[] = {
        {"one challenge a line",
         "HTTP/1.0 407 x\r\nProxy-Authenticate: Basic realm=\"p\"\r\nProxy-Authenticate: NTLM\r\n\r\n", 407, true, true,
         ""},
        {"names in any case",
         "HTTP/1.1 407 x\r\nproxy-authenticate: basic\r\nPROXY-AUTHENTICATE: ntlm " + challenge + "\r\n\r\n", 407, true,
         true, challenge},
        // Several challenges may share one line, separated by commas.
        {"list, NTLM first", "HTTP/1.1 407 x\r\nProxy-Authenticate: NTLM, Basic realm=\"proxy\"\r\n\r\n", 407, true,
         true, ""},
        {"list with a challenge",
         "HTTP/1.1 407 x\r\nProxy-Authenticate: Basic realm=\"a, NTLM b\", charset=\"UTF-8\", NTLM " + challenge +
             "\r\n\r\n",
         407, true, true, challenge},
        // Parameters of another scheme name no scheme, even with a comma inside quotes.
        {"parameters only",
         "HTTP/1.1 407 x\r\nProxy-Authenticate: Digest realm=\"x, Basic\", Basic=1, qop=\"auth,NTLM\"\r\n\r\n", 407,
         false, false, ""},
        {"a scheme inside another name", "HTTP/1.1 407 x\r\nProxy-Authenticate: NTLMv2, BasicX\r\n\r\n", 407, false,
         false, ""},
        {"established", "HTTP/1.0 200 Connection established\r\n\r\n", 200, false, false, ""},
    };
    for (const auto& k : cases) {
        // ParseProxyReply gives the status, whether Basic and NTLM are offered as whole scheme
        // names, and the token after NTLM if there is one. Quoted text and parameter names never
        // count as schemes.
        const TProxyReply r = ParseProxyReply(k.head);
        EXPECT_EQ(r.status, k.status) << k.name;
        EXPECT_EQ(r.offersBasic, k.basic) << k.name;
        EXPECT_EQ(r.offersNtlm, k.ntlm) << k.name;
        EXPECT_EQ(r.ntlmChallenge, k.ntlmChallenge) << k.name;
    }
}

TEST(TunnelProxySocketTest, RepliesAreJudgedOnlyOnceTheirHeadIsComplete)
{
    // The status arrives first, the rest of the head later: the tunnel opens
    // only then, and the bytes behind the head already belong to the target.
    ScriptedProxy proxy({{"", {"HTTP/1.1 200 OK\r\n", "Via: 1.1 test\r\n\r\nearly"}, false, true}});
    TunnelClient c(proxy.port());
    c.socket.Connect();
    ASSERT_TRUE(c.Outcome());
    EXPECT_EQ(c.connected, std::vector<int> {0});
    // The five bytes after the head arrive as target data, not as part of the reply.
    ASSERT_TRUE(Pump([&] { return c.received.size() >= 5; }));
    EXPECT_EQ(c.received, "early");
}

TEST(TunnelProxySocketTest, RefusalsFailWithTheReply)
{
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        // "200" deep inside a refusal is no success.
        {"late 200", "HTTP/1.1 403 Forbidden\r\nX-Reason: port 200 is closed\r\n\r\n"},
        {"bad gateway", "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 3\r\n\r\nbad"},
        {"forbidden with a page",
         "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: 40\r\n\r\n"
         "<html>Access to port 443 denied.</html>\n"},
        {"407 with a page",
         "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=x\r\n"
         "Content-Length: 5\r\n\r\nlogin"},
        {"407 without a usable scheme",
         "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=x\r\n\r\n"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n"},
    };
    // Each reply gets its own proxy and client. Each must end with TunnelProxyErrorRefused on
    // OnSessionConnected, exactly one tunnel error and a closed socket.
    for (const auto& k : cases) {
        ScriptedProxy proxy({{k.reply, {}, false, false}});
        TunnelClient c(proxy.port());
        c.socket.Connect();
        ASSERT_TRUE(c.Outcome()) << k.name;
        EXPECT_EQ(c.connected, std::vector<int> {TunnelProxyErrorRefused}) << k.name;
        ASSERT_EQ(c.tunnelErrors.size(), 1u) << k.name;
        EXPECT_EQ(c.tunnelErrors[0].first, TunnelProxyErrorRefused) << k.name;
        // The message is the reply: its head and the body that came with it.
        EXPECT_EQ(c.tunnelErrors[0].second, k.reply) << k.name;
        EXPECT_EQ(c.socket.State(), wsClosed) << k.name;
    }
}

TEST(TunnelProxySocketTest, ProxyClosingDuringNegotiationFails)
{
    // No reply at all: the proxy hangs up after reading the CONNECT.
    ScriptedProxy proxy({{"", {}, true, false}});
    TunnelClient c(proxy.port());
    c.socket.Connect();
    ASSERT_TRUE(c.Outcome());
    EXPECT_EQ(c.connected, std::vector<int> {TunnelProxyErrorRefused});
    ASSERT_EQ(c.tunnelErrors.size(), 1u);
    // With no reply to quote, the message is a fixed text.
    EXPECT_EQ(c.tunnelErrors[0].second, "TunnelProxy connect error");
}

TEST(TunnelProxySocketTest, BasicThenNTLMOnTheSameConnection)
{
    const std::string body = "<html>denied</html>";
    // A minimal 48-byte type-2 message: the signature, type 2 at offset 8 and an eight-byte nonce
    // at 24.
    std::string challenge(48, '\0');
    challenge.replace(0, 8, std::string("NTLMSSP\0", 8));
    challenge[8] = 2;
    const std::string nonce = "\x11\x22\x33\x44\x55\x66\x77\x88";
    challenge.replace(24, 8, nonce);
    // The first reply offers both schemes with a body and closes. The second refuses Basic, offers
    // only NTLM and closes. The third brings the challenge and keeps the connection, and the
    // fourth opens the tunnel on it.
    ScriptedProxy proxy({
        {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
         "Proxy-Authenticate: NTLM\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body,
         {},
         true,
         false},
        {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n", {}, true, false},
        // The challenge comes with a body that must not be read as the next reply.
        {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " + u3::StringToBase64(challenge) +
             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         {},
         false,
         false},
        {kEstablished, {}, false, true},
    });
    TunnelClient c(proxy.port());
    c.socket.TunnelProxyUsercode = "CORP\\jdoe";
    c.socket.TunnelProxyPassword = "S3cret-pw";
    c.socket.Connect();
    ASSERT_TRUE(c.Outcome());
    EXPECT_EQ(c.connected, std::vector<int> {0});
    // Step 3 is the authenticate message.
    EXPECT_EQ(c.socket.TunnelAuthStep(), 3);

    const auto r = proxy.requests();
    ASSERT_EQ(r.size(), 4u);
    // The first CONNECT carries no credentials. The second carries Basic over the user code and
    // password joined by a colon, with the domain left in.
    EXPECT_EQ(HeaderValue(r[0].head, "Proxy-Authorization"), "");
    EXPECT_EQ(HeaderValue(r[1].head, "Proxy-Authorization"), "Basic " + u3::StringToBase64("CORP\\jdoe:S3cret-pw"));
    // The third carries a negotiate message with no names and asks to keep the connection, so that
    // the challenge can be answered on it.
    EXPECT_EQ(HeaderValue(r[2].head, "Proxy-Authorization"), "NTLM " + TNTLM().BuildNegotiateMessage("", ""));
    EXPECT_EQ(HeaderValue(r[2].head, "Proxy-Connection"), "Keep-Alive");
    // The authenticate message answers on the connection that brought the challenge.
    EXPECT_EQ(r[0].connection, 1);
    EXPECT_EQ(r[1].connection, 2);
    EXPECT_EQ(r[2].connection, 3);
    EXPECT_EQ(r[3].connection, 3);

    const std::string auth = HeaderValue(r[3].head, "Proxy-Authorization");
    ASSERT_EQ(auth.substr(0, 5), "NTLM ");
    const std::string m = u3::Base64ToString(auth.substr(5));
    // Room for the 64-byte fixed part, two four-letter names in UTF-16LE and the two 24-byte
    // responses.
    ASSERT_GE(m.size(), 64u + 8 + 8 + 48);
    // The part before the backslash is written at 64 as the domain, and the user follows at 72.
    EXPECT_EQ(m.substr(64, 8), std::string("C\0O\0R\0P\0", 8));
    EXPECT_EQ(m.substr(72, 8), std::string("j\0d\0o\0e\0", 8));
    std::array<unsigned char, 8> n;
    std::copy(nonce.begin(), nonce.end(), n.begin());
    // The last 24 bytes are the NT response for the password and the nonce the challenge carried.
    EXPECT_EQ(m.substr(m.size() - 24), TNTLM::NTResponse("S3cret-pw", n));

    // Credentials never reach the debug texts.
    EXPECT_EQ(c.display.find(u3::StringToBase64("CORP\\jdoe:S3cret-pw")), std::string::npos);
    EXPECT_EQ(c.display.find(auth.substr(5)), std::string::npos);
    EXPECT_EQ(c.display.find(TNTLM().BuildNegotiateMessage("", "")), std::string::npos);
    // Authorization values are shown as five stars, and each sent request is labelled with its
    // step.
    EXPECT_NE(c.display.find("Proxy-Authorization: NTLM *****"), std::string::npos);
    EXPECT_NE(c.display.find("<Send to ProxyServer (NTLM3):>"), std::string::npos);
}

// A user code without a domain takes [HTTP] ProxyDomain of the program's INI
// file, the logon domain, and the machine's DNS domain without one.
TEST(TunnelProxySocketTest, UserCodeWithoutDomainUsesTheIniDomainElseTheMachinesDomain)
{
    // Each row gives the INI content (or none), the user code, the expected domain and the
    // expected user. A blank ProxyDomain counts as none, and a domain in the user code wins over
    // the INI.
    const struct {
        const char* ini;
        const char* user;
        std::string domain;
        const char* name;
    } cases[] = {
        {nullptr, "jdoe", u3::DnsDomain(), "jdoe"},
        {"[HTTP]\nProxyDomain=Corp\n", "jdoe", "Corp", "jdoe"},
        {"[HTTP]\nProxyDomain=  \n", "jdoe", u3::DnsDomain(), "jdoe"},
        {"[HTTP]\nProxyDomain=Corp\n", "Other\\jdoe", "Other", "jdoe"},
    };
    // Only signature and type are set; the test checks just the names written into the answer.
    std::string challenge(40, '\0');
    challenge.replace(0, 8, std::string("NTLMSSP\0", 8));
    challenge[8] = 2;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ini ? k.ini : "(no INI file)");
        e3test::TempDir dir;
        if (k.ini)
            dir.write("filingclient.ini", k.ini);
        u3::SetExeNameOverride(dir.str() + "/filingclient");
        TWSocket socket;
        socket.TunnelProxyUsercode = k.user;
        // Builds the step-3 request straight from the challenge; the override stays in place until
        // the request is built.
        const std::string request = socket.BuildNTLMConnectRequest(3, u3::StringToBase64(challenge));
        u3::SetExeNameOverride("");
        // substr(5) drops "NTLM ".
        const std::string m = u3::Base64ToString(HeaderValue(request, "Proxy-Authorization").substr(5));
        ASSERT_GE(m.size(), 64u);
        // Domain length is read little-endian from the descriptor at 28; the upper-cased domain
        // sits at 64 in UTF-16LE, with the user name right behind it.
        const uint16_t domainLength = uint16_t(uint8_t(m[28]) | uint8_t(m[29]) << 8);
        EXPECT_EQ(m.substr(64, domainLength), TNTLM::ToUnicode(u3::UpperCase(k.domain)));
        EXPECT_EQ(m.substr(64 + domainLength, 8), TNTLM::ToUnicode(k.name));
    }
}

TEST(TunnelProxySocketTest, UserCodeWithoutDomainUsesTheMachinesDomain)
{
    std::string challenge(40, '\0');
    challenge.replace(0, 8, std::string("NTLMSSP\0", 8));
    challenge[8] = 2;
    ScriptedProxy proxy({
        {"HTTP/1.0 407 x\r\nProxy-Authenticate: NTLM " + u3::StringToBase64(challenge) + "\r\n\r\n", {}, false, false},
    });
    TunnelClient c(proxy.port());
    c.socket.TunnelProxyUsercode = "jdoe";
    // Straight to the challenge: the negotiate step is what the socket is at.
    const std::string request = c.socket.BuildNTLMConnectRequest(3, u3::StringToBase64(challenge));
    const std::string m = u3::Base64ToString(HeaderValue(request, "Proxy-Authorization").substr(5));
    const uint16_t domainLength = uint16_t(uint8_t(m[28]) | uint8_t(m[29]) << 8);
    EXPECT_EQ(m.substr(64, domainLength), TNTLM::ToUnicode(u3::UpperCase(u3::DnsDomain())));
    EXPECT_EQ(m.substr(64 + domainLength, 8), std::string("j\0d\0o\0e\0", 8));
}

TEST(TunnelProxySocketTest, AuthenticationDeadEnds)
{
    // Signature and type only, twelve bytes, too short to hold a server challenge.
    std::string shortChallenge = u3::StringToBase64(std::string("NTLMSSP\0\2\0\0\0", 12));
    // Each case dead-ends on the second reply: a repeated Basic refusal, a challenge too short to
    // parse, or NTLM offered again with no challenge.
    const struct {
        const char* name;
        std::vector<ScriptedProxy::Step> steps;
        size_t requests;
    } cases[] = {
        {"Basic refused again",
         {{"HTTP/1.0 407 x\r\nProxy-Authenticate: Basic realm=a\r\n\r\n", {}, true, false},
          {"HTTP/1.0 407 x\r\nProxy-Authenticate: Basic realm=a\r\n\r\n", {}, true, false}},
         2},
        {"challenge too short",
         {{"HTTP/1.0 407 x\r\nProxy-Authenticate: NTLM\r\n\r\n", {}, true, false},
          {"HTTP/1.0 407 x\r\nProxy-Authenticate: NTLM " + shortChallenge + "\r\n\r\n", {}, false, false}},
         2},
        {"empty challenge",
         {{"HTTP/1.0 407 x\r\nProxy-Authenticate: NTLM\r\n\r\n", {}, true, false},
          {"HTTP/1.0 407 x\r\nProxy-Authenticate: NTLM\r\n\r\n", {}, false, false}},
         2},
    };
    for (const auto& k : cases) {
        ScriptedProxy proxy(k.steps);
        TunnelClient c(proxy.port());
        c.socket.TunnelProxyUsercode = "u";
        c.socket.TunnelProxyPassword = "p";
        c.socket.Connect();
        ASSERT_TRUE(c.Outcome()) << k.name;
        EXPECT_EQ(c.connected, std::vector<int> {TunnelProxyErrorRefused}) << k.name;
        ASSERT_EQ(c.tunnelErrors.size(), 1u) << k.name;
        // No further request follows the dead end.
        EXPECT_EQ(proxy.requests().size(), k.requests) << k.name;
    }
}

TEST(TunnelProxySocketTest, SettingsAndConnectErrors)
{
    ScriptedProxy proxy({{kEstablished, {}, false, true}});
    TunnelClient c(proxy.port());
    // A blank port is ignored and the earlier one kept.
    c.socket.SetTunnelProxyPort("   ");
    EXPECT_EQ(c.socket.TunnelProxyPort(), std::to_string(proxy.port()));
    EXPECT_EQ(c.socket.TunnelProxyServer(), "127.0.0.1");
    c.socket.Connect();
    ASSERT_TRUE(c.Outcome());
    // Changing the proxy while connected throws, with this exact message.
    try {
        c.socket.SetTunnelProxyServer("other");
        ADD_FAILURE() << "server changed while connected";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "Can't change socks server if not closed");
    }
    EXPECT_THROW(c.socket.SetTunnelProxyPort("1"), ESocketException);
    c.socket.Close();
    // Close reports 0 on OnSessionClosed.
    EXPECT_EQ(c.closed, std::vector<int> {0});

    // A proxy name that does not resolve is the connect's own error.
    TunnelClient unresolved(1);
    unresolved.socket.SetTunnelProxyServer("no-such-host.invalid");
    // Connect throws at once here, with a message that starts with "connect: ".
    try {
        unresolved.socket.Connect();
        ADD_FAILURE() << "connected to an unknown proxy";
    } catch (const ESocketException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("connect: ", 0), 0u) << e.what();
    }

    // Nobody listening: the failed connection reaches the owner, not the tunnel's error.
    TunnelClient refused(e3test::FreeLoopbackPort());
    refused.socket.Connect();
    ASSERT_TRUE(refused.Outcome());
    EXPECT_EQ(refused.connected, std::vector<int> {WSAECONNREFUSED});
    EXPECT_TRUE(refused.tunnelErrors.empty());
}

TEST(TunnelProxySocketTest, MaskCredentials)
{
    // Masking keeps the scheme name, matches the header name in any case, with or without a space
    // after the colon, and leaves other lines alone.
    EXPECT_EQ(
        MaskCredentials("GET / HTTP/1.0\r\nProxy-Authorization: Basic dTpw\r\nauthorization:NTLM abc\r\nHost: x\r\n"),
        "GET / HTTP/1.0\r\nProxy-Authorization: Basic *****\r\nauthorization:NTLM *****\r\nHost: x\r\n");
}

} // namespace
