/*
 * Drives the TLS client layer against real servers and checks its helper functions directly. Each
 * test makes certificates with TestPKI in a scratch folder and starts a TLS server on a loopback
 * port: openssl s_server, gnutls-serv, or an OpenSSL thread inside the test. It then runs a
 * THttpSCli or TSSLSocket through the socket loop, which Pump turns until a condition holds. The
 * SSL context is global: SSLLayerTest's SetUp creates it with verification on and a CA folder
 * holding only the test root, and TearDown frees it, so client certificates and switches end with
 * each test. Fetch sets the server name to check, makes one GET and collects the events into an
 * Outcome.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include "TestPKI.h"
#include "submission/ssl/HttpSCli.h"
#include "submission/ssl/SSLContext.h"
#include "support/ChildProcess.h"
#include "support/LoopbackSocket.h"
#include "support/ProxyPeers.h"
#include "support/SeededBytes.h"
#include "support/TempDir.h"
#include "u3/ScopeExit.h"

using namespace e3ssl;
using e3test::TestPKI;
using namespace std::chrono_literals;

namespace {

// Turns the socket loop in 20 ms slices until done() holds or the limit passes, then asks done()
// once more, so a condition met in the last slice still counts.
bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        e3net::WSocketProcessMessages(20);
    return done();
}

// A plain TCP connect to the loopback port, closed at once, tells whether a server accepts there
// yet.
bool Listening(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

enum class Peer { OpenSSL, GnuTLS };
enum class Tls { V11, V12, V13 };

const char* Name(Peer p)
{
    return p == Peer::OpenSSL ? "openssl s_server" : "gnutls-serv";
}
const char* Name(Tls t)
{
    return t == Tls::V11 ? "TLS 1.1" : t == Tls::V12 ? "TLS 1.2" : "TLS 1.3";
}

// A TLS server program on a free loopback port, answering HTTP requests.
class TlsServer {
public:
    TlsServer(Peer peer, Tls tls, const TestPKI::Issued& identity, std::vector<std::string> extra = {})
    {
        port_ = e3test::FreeLoopbackPort();
        std::vector<std::string> args;
        if (peer == Peer::OpenSSL) {
            args = {"openssl", "s_server",       "-accept", "127.0.0.1:" + std::to_string(port_),
                    "-cert",   identity.certPem, "-key",    identity.keyPem,
                    "-www",    "-quiet"};
            if (tls == Tls::V11) // only below the library's default security level
                args.insert(args.end(), {"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"});
            else
                args.push_back(tls == Tls::V12 ? "-tls1_2" : "-tls1_3");
        } else {
            // The priority string first removes every protocol version and then adds back only the
            // one asked for, so the server speaks just that version.
            args = {"gnutls-serv",
                    "--http",
                    "--quiet",
                    "--port=" + std::to_string(port_),
                    "--x509certfile=" + identity.certPem,
                    "--x509keyfile=" + identity.keyPem,
                    std::string("--priority=NORMAL:-VERS-ALL:") + (tls == Tls::V12 ? "+VERS-TLS1.2" : "+VERS-TLS1.3")};
        }
        // Extra arguments go last, after the chosen version.
        args.insert(args.end(), extra.begin(), extra.end());
        process_.emplace(args, SIGTERM);
        // Waits up to 30 s, in 20 ms steps, until the port accepts or the program has exited. The
        // constructor does not fail by itself; callers check ready().
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline && !process_->Exited() && !Listening(port_))
            std::this_thread::sleep_for(20ms);
    }
    // Probes again, so a server that died after starting reads as not ready.
    bool ready() { return process_->Pid() > 0 && !process_->Exited() && Listening(port_); }
    int port() const { return port_; }

private:
    int port_ = 0;
    std::optional<e3test::ChildProcess> process_;
};

// error starts at -1 and done at false, so a request that never finished is told apart from one
// that ended with error 0.
struct Outcome {
    bool done = false;
    int error = -1;
    int status = 0;
    int sslConnected = 0;
    int sslConnecting = 0;
    int verifyError = 0;
    std::string body;
};

// One GET over a fresh HTTPS client, with the expected server named by serverURL.
Outcome Fetch(int port, const std::string& serverURL = "https://localhost/",
              const std::function<void(THttpSCli&)>& setup = {})
{
    SetSSLServerURL(serverURL);
    THttpSCli client;
    if (setup)
        setup(client);
    Outcome o;
    // The handler already set on the socket is captured by value and still called, so the count is
    // added without taking away the existing handling of the connected session.
    client.SSLSocket().OnSSLSessionConnected = [&, inner = client.SSLSocket().OnSSLSessionConnected](TSSLSocket& s,
                                                                                                     int error) {
        ++o.sslConnected;
        inner(s, error);
    };
    // Only counted: any handler that was there before is replaced.
    client.SSLSocket().OnSSLSessionConnecting = [&](TSSLSocket&, int) { ++o.sslConnecting; };
    client.OnRequestDone = [&](e3net::THttpCli& c, e3net::THttpRequest, int error) {
        o.done = true;
        o.error = error;
        o.status = c.StatusCode;
        o.body = c.RcvdStream;
    };
    client.URL = "https://127.0.0.1:" + std::to_string(port) + "/";
    // GetASync returns at once; the request runs only while Pump turns the loop.
    client.GetASync();
    Pump([&] { return o.done; });
    // TLS 1.3 tickets arrive after the handshake; give them the chance to
    // be counted (wrongly) as another connection.
    for (int i = 0; i < 5; ++i)
        e3net::WSocketProcessMessages(20);
    // Read after the loop has settled, so it reflects this session's verification.
    o.verifyError = SSLLastVerifyError();
    return o;
}

class SSLLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "SSLv23" is one of the labels mapped in VersionLabelsAllNegotiateModernTLS. With
        // verification on, only certificates chaining to the root in caDir_ pass.
        ASSERT_TRUE(InitSSLContext("SSLv23"));
        SetSSLVerify(true);
        caDir_ = dir_.str() + "/ca";
        std::filesystem::create_directory(caDir_);
        SetSSLCADir(caDir_);
        // Profile fields go in order: common name, alternative names, start and end in days from
        // now, CA flag, issuer, then RSA bits. The root runs from ten days ago for ten years and
        // signs the server certificate, which names both localhost and 127.0.0.1.
        ca_ = pki_.Issue("ca", {"E3 Test Root", {}, -10, 3650, true, nullptr});
        TestPKI::WriteDer(ca_.cert, caDir_ + "/root.der");
        server_ = pki_.Issue("server", {"localhost", {"DNS:localhost", "IP:127.0.0.1"}, -1, 30, false, &ca_});
    }
    void TearDown() override
    {
        // Verification is turned back on before the context is freed, since
        // WildcardAndVerificationSwitch turns it off.
        SetSSLVerify(true);
        FreeSSLContext();
    }

    e3test::TempDir dir_;
    // Declared after dir_, so the folder exists when TestPKI is made, and TestPKI is destroyed
    // before the folder.
    TestPKI pki_ {dir_.str()};
    std::string caDir_;
    TestPKI::Issued ca_;
    TestPKI::Issued server_;
};

TEST_F(SSLLayerTest, ValidServerIsAcceptedByBothPeersAndVersions)
{
    for (Peer peer : {Peer::OpenSSL, Peer::GnuTLS})
        for (Tls tls : {Tls::V12, Tls::V13}) {
            TlsServer server(peer, tls, server_);
            ASSERT_TRUE(server.ready()) << Name(peer) << " " << Name(tls);
            const Outcome o = Fetch(server.port());
            EXPECT_TRUE(o.done) << Name(peer) << " " << Name(tls);
            EXPECT_EQ(o.error, 0) << Name(peer) << " " << Name(tls);
            EXPECT_EQ(o.status, 200) << Name(peer) << " " << Name(tls);
            EXPECT_EQ(o.verifyError, 0) << Name(peer) << " " << Name(tls);
            // One connection, one "connected", also with TLS 1.3 session tickets.
            EXPECT_EQ(o.sslConnected, 1) << Name(peer) << " " << Name(tls);
            EXPECT_EQ(o.sslConnecting, 1) << Name(peer) << " " << Name(tls);
        }
}

TEST_F(SSLLayerTest, RefusedServerCertificates)
{
    // A second self-signed root that caDir_ does not hold, for the unknown CA case.
    TestPKI::Issued otherRoot = pki_.Issue("other-root", {"Other Root", {}, -10, 3650, true, nullptr});
    // Each case takes a fresh certificate: expired runs from 30 days ago to yesterday, future
    // starts in two days, and the host cases name hosts other than the one Fetch is told to
    // expect.
    const struct {
        const char* name;
        TestPKI::Issued identity;
        std::string serverURL;
        int expected;
    } cases[] = {
        {"expired", pki_.Issue("expired", {"localhost", {"DNS:localhost"}, -30, -1, false, &ca_}), "https://localhost/",
         SSLVerifyErrorDates},
        {"not yet valid", pki_.Issue("future", {"localhost", {"DNS:localhost"}, 2, 30, false, &ca_}),
         "https://localhost/", SSLVerifyErrorDates},
        {"wrong host", pki_.Issue("wronghost", {"other.example", {"DNS:other.example"}, -1, 30, false, &ca_}),
         "https://localhost/", SSLVerifyErrorHost},
        // A sibling name under the same parent is another host.
        {"sibling host", pki_.Issue("sibling", {"a.example.test", {"DNS:a.example.test"}, -1, 30, false, &ca_}),
         "https://b.example.test:8443/efip", SSLVerifyErrorHost},
        // The name only in the common name does not count when the certificate
        // lists other names.
        {"name only in CN", pki_.Issue("cnonly", {"localhost", {"DNS:other.example"}, -1, 30, false, &ca_}),
         "https://localhost/", SSLVerifyErrorHost},
        {"unknown CA", pki_.Issue("unknownca", {"localhost", {"DNS:localhost"}, -1, 30, false, &otherRoot}),
         "https://localhost/", SSLVerifyErrorUntrusted},
    };
    for (const auto& k : cases) {
        TlsServer server(Peer::OpenSSL, Tls::V13, k.identity);
        ASSERT_TRUE(server.ready()) << k.name;
        const Outcome o = Fetch(server.port(), k.serverURL);
        EXPECT_TRUE(o.done) << k.name;
        EXPECT_NE(o.error, 0) << k.name;
        // A refused certificate never counts as a connected session.
        EXPECT_EQ(o.sslConnected, 0) << k.name;
        EXPECT_EQ(o.verifyError, k.expected) << k.name;
    }

    // The same with the other peer and version, for the three outcomes.
    for (const auto& k : {cases[0], cases[2], cases[5]}) {
        // Cases 0, 2 and 5 are expired, wrong host and unknown CA, one for each verify error.
        TlsServer server(Peer::GnuTLS, Tls::V12, k.identity);
        ASSERT_TRUE(server.ready()) << k.name;
        const Outcome o = Fetch(server.port(), k.serverURL);
        EXPECT_EQ(o.sslConnected, 0) << k.name;
        EXPECT_EQ(o.verifyError, k.expected) << "gnutls " << k.name;
    }
}

TEST_F(SSLLayerTest, WildcardAndVerificationSwitch)
{
    TestPKI::Issued wildcard = pki_.Issue("wild", {"*.example.test", {"DNS:*.example.test"}, -1, 30, false, &ca_});
    TlsServer server(Peer::OpenSSL, Tls::V12, wildcard);
    ASSERT_TRUE(server.ready());
    // A wildcard covers exactly one label: x.example.test matches, a.b.example.test does not.
    EXPECT_EQ(Fetch(server.port(), "https://x.example.test/").error, 0);
    EXPECT_EQ(Fetch(server.port(), "https://a.b.example.test/").verifyError, SSLVerifyErrorHost);

    // Switched off, every certificate passes and no error is left.
    TestPKI::Issued stranger = pki_.Issue("stranger", {"nobody", {}, -30, -1, true, nullptr});
    // The stranger certificate is self-signed, expired and names nobody, so every check would
    // refuse it; with verification off it still connects.
    TlsServer strangerServer(Peer::OpenSSL, Tls::V13, stranger);
    ASSERT_TRUE(strangerServer.ready());
    SetSSLVerify(false);
    const Outcome o = Fetch(strangerServer.port());
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.verifyError, 0);
    EXPECT_EQ(o.sslConnected, 1);
}

TEST_F(SSLLayerTest, SessionFailuresReachTheClientsSessionEvent)
{
    // Nobody listening, and a server that refuses the certificate: the
    // client's own event hears both, the socket's event stays the user's.
    TestPKI::Issued expired = pki_.Issue("expired", {"localhost", {"DNS:localhost"}, -30, -1, false, &ca_});
    TlsServer server(Peer::OpenSSL, Tls::V12, expired);
    ASSERT_TRUE(server.ready());
    // The first port has no listener, so the connection is refused; the second belongs to the
    // server with the expired certificate.
    for (int port : {e3test::FreeLoopbackPort(), server.port()}) {
        std::vector<int> sessionErrors, socketErrors;
        const Outcome o = Fetch(port, "https://localhost/", [&](THttpSCli& client) {
            client.OnSessionConnected = [&](e3net::THttpCli&, int error) { sessionErrors.push_back(error); };
            client.SSLSocket().OnSessionConnected = [&](e3net::TCustomWSocket&, int error) {
                socketErrors.push_back(error);
            };
        });
        EXPECT_NE(o.error, 0) << port;
        ASSERT_EQ(sessionErrors.size(), 1u) << port;
        EXPECT_EQ(sessionErrors[0], o.error) << port;
        if (port == server.port()) {
            EXPECT_EQ(sessionErrors[0], SSLSessionError);
            EXPECT_EQ(socketErrors, std::vector<int> {0}); // the TCP connection itself stood
            EXPECT_EQ(o.verifyError, SSLVerifyErrorDates);
            // The reason outlives the close of the failed session, once.
            EXPECT_NE(TakeOpenSSLErrorText().find("certificate verify failed"), std::string::npos);
            EXPECT_EQ(TakeOpenSSLErrorText(), "");
        } else {
            // Without a TCP connection, both the client's event and the socket's event receive
            // WSAECONNREFUSED.
            EXPECT_EQ(sessionErrors[0], e3net::WSAECONNREFUSED);
            EXPECT_EQ(socketErrors, std::vector<int> {e3net::WSAECONNREFUSED});
        }
    }
}

TEST_F(SSLLayerTest, ServersBelowTLS12AreRefused)
{
    // The server speaks only TLS 1.1, while the client context has TLS 1.2 as its minimum, as
    // VersionLabelsAllNegotiateModernTLS checks.
    TlsServer server(Peer::OpenSSL, Tls::V11, server_);
    ASSERT_TRUE(server.ready());
    const Outcome o = Fetch(server.port());
    EXPECT_TRUE(o.done);
    EXPECT_NE(o.error, 0);
    EXPECT_EQ(o.sslConnected, 0);
}

TEST_F(SSLLayerTest, ClientCertificateFromKeyFile)
{
    TestPKI::Issued client = pki_.Issue("client", {"Applicant", {}, -1, 30, false, &ca_});
    const std::string keyFile = pki_.WriteKeyFile(client, "client", "pin-1234");
    // A wrong password, a missing file and a PEM certificate that is no PKCS#12 file all give a
    // false result.
    EXPECT_FALSE(ReadPKCS12KeyFile(keyFile, "wrong"));
    EXPECT_FALSE(ReadPKCS12KeyFile(dir_.str() + "/missing.p12", "pin-1234"));
    EXPECT_FALSE(ReadPKCS12KeyFile(server_.certPem, "pin-1234"));

    // -Verify 1 makes s_server demand a client certificate, checked against the CA given in
    // -CAfile.
    TlsServer server(Peer::OpenSSL, Tls::V13, server_, {"-Verify", "1", "-CAfile", ca_.certPem});
    ASSERT_TRUE(server.ready());
    // Without a certificate the server ends the session.
    Outcome refused = Fetch(server.port());
    // Written as "not a full success", because the refusal may show as an error or as a status
    // other than 200.
    EXPECT_NE(refused.error == 0 && refused.status == 200, true);

    auto credentials = ReadPKCS12KeyFile(keyFile, "pin-1234");
    ASSERT_TRUE(credentials);
    // The certificate goes into the global context, so every later Fetch in this test presents it;
    // TearDown frees the context.
    ASSERT_TRUE(GlobalSSLContext()->UseCertificate(credentials.certificate, credentials.privateKey));
    const Outcome o = Fetch(server.port());
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.status, 200);
    // s_server's status page names the client's certificate.
    EXPECT_NE(o.body.find("Applicant"), std::string::npos) << o.body.substr(0, 400);
}

TEST_F(SSLLayerTest, OwnKeysFrom1024BitsWhileTheServerKeepsTheSystemsLevel)
{
    // A server that itself takes 1024-bit client keys (its level 1) and asks
    // for a client certificate from our CA.
    TlsServer server(Peer::OpenSSL, Tls::V12, server_,
                     {"-Verify", "1", "-CAfile", ca_.certPem, "-cipher", "DEFAULT@SECLEVEL=1"});
    ASSERT_TRUE(server.ready());
    // A 512-bit key is refused by UseCertificate and named by OwnKeySizeRefusal. Keys of 1024 and
    // 2048 bits are taken, and the server names the applicant in its page.
    const struct {
        int bits;
        bool taken;
    } cases[] = {{1024, true}, {2048, true}, {512, false}};
    for (const auto& c : cases) {
        const std::string name = "Applicant " + std::to_string(c.bits);
        TestPKI::Issued client = pki_.Issue("client" + std::to_string(c.bits), {name, {}, -1, 30, false, &ca_, c.bits});
        auto credentials = ReadPKCS12KeyFile(pki_.WriteKeyFile(client, "client" + std::to_string(c.bits), "pw"), "pw");
        ASSERT_TRUE(credentials) << c.bits;
        // Each round starts from a new context, so a key that UseCertificate refuses cannot leave
        // the certificate of the round before in place.
        RecreateSSLContext(sslVersionSSLv23); // no client certificate of the round before
        EXPECT_EQ(GlobalSSLContext()->UseCertificate(credentials.certificate, credentials.privateKey), c.taken)
            << c.bits;
        const std::string refusal = OwnKeySizeRefusal(credentials.certificate);
        // Empties the error queue, so texts this round left cannot show up in a later check.
        TakeOpenSSLErrorText();
        if (!c.taken) {
            EXPECT_NE(refusal.find("too small: 512 bits"), std::string::npos) << refusal;
            continue;
        }
        EXPECT_EQ(refusal, "");
        const Outcome o = Fetch(server.port());
        EXPECT_EQ(o.error, 0) << c.bits;
        EXPECT_EQ(o.status, 200) << c.bits;
        EXPECT_NE(o.body.find(name), std::string::npos) << o.body.substr(0, 400);
    }

    // The server's own key is still judged at the system's level: a 1024-bit
    // server certificate is refused.
    TestPKI::Issued weakServer =
        pki_.Issue("weak-server", {"localhost", {"DNS:localhost", "IP:127.0.0.1"}, -1, 30, false, &ca_, 1024});
    // The server itself allows level 1 so it can run with this key; the refusal comes from the
    // client's own checks.
    TlsServer weak(Peer::OpenSSL, Tls::V12, weakServer, {"-cipher", "DEFAULT@SECLEVEL=1"});
    ASSERT_TRUE(weak.ready());
    const Outcome refused = Fetch(weak.port());
    EXPECT_TRUE(refused.done);
    EXPECT_NE(refused.error, 0);
    EXPECT_EQ(refused.sslConnected, 0);
    EXPECT_EQ(refused.verifyError, SSLVerifyErrorUntrusted);
}

TEST_F(SSLLayerTest, ThroughAnAuthenticatingProxy)
{
    if (!e3test::SquidPeer::Installed(false))
        GTEST_SKIP() << "squid is not installed";
    e3test::TempDir squidDir;
    e3test::SquidPeer squid(squidDir.str(), {true, false, "alice", "s3cret", ""});
    ASSERT_TRUE(squid.ready()) << squid.log();
    TlsServer server(Peer::OpenSSL, Tls::V13, server_);
    ASSERT_TRUE(server.ready());

    std::string display;
    int tunnelErrors = 0;
    const Outcome o = Fetch(server.port(), "https://localhost/", [&](THttpSCli& client) {
        TSSLSocket& socket = client.SSLSocket();
        // The TLS connection to the server's port is made through squid at its port, with alice's
        // user code and password.
        socket.SetTunnelProxyServer("127.0.0.1");
        socket.SetTunnelProxyPort(std::to_string(squid.port()));
        socket.TunnelProxyUsercode = "alice";
        socket.TunnelProxyPassword = "s3cret";
        socket.TunnelExtraHeader = "Proxy-Connection: Keep-Alive";
        socket.OnDisplay = [&](e3net::TCustomWSocket&, const std::string& text) { display += text; };
        socket.OnTunnelProxyError = [&](e3net::TTunnelProxySocket&, int, const std::string&) { ++tunnelErrors; };
    });
    EXPECT_EQ(o.error, 0) << squid.log();
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.sslConnected, 1);
    EXPECT_EQ(tunnelErrors, 0);
    // OnDisplay shows the proxy request with the Basic credentials masked, and the password
    // appears nowhere in it.
    EXPECT_NE(display.find("Proxy-Authorization: Basic *****"), std::string::npos);
    EXPECT_EQ(display.find("s3cret"), std::string::npos);

    // A certificate refused behind the tunnel is refused all the same.
    SetSSLCADir(dir_.str());
    // SetSSLCADir now points at the top of the scratch folder, where no root.der lies (it sits in
    // the ca subfolder), so the chain has no trusted root.
    const Outcome refused = Fetch(server.port(), "https://localhost/", [&](THttpSCli& client) {
        client.SSLSocket().SetTunnelProxyServer("127.0.0.1");
        client.SSLSocket().SetTunnelProxyPort(std::to_string(squid.port()));
        client.SSLSocket().TunnelProxyUsercode = "alice";
        client.SSLSocket().TunnelProxyPassword = "s3cret";
    });
    EXPECT_NE(refused.error, 0);
    EXPECT_EQ(refused.sslConnected, 0);
    EXPECT_EQ(refused.verifyError, SSLVerifyErrorUntrusted);
}

// A body of several MB over TLS is read into its place across records and
// read windows: by its length on a kept connection that then carries one more
// request, and until the server ends the session.
TEST_F(SSLLayerTest, LargeBodiesArriveWholeByLengthAndUntilTheClose)
{
    // 3 << 20 is 3,145,728 bytes, far more than one TLS record or one read window.
    const std::string body = e3test::SeededBytes(3 << 20, 31);
    e3test::LoopbackSocket listener(true);
    // The thread serves two connections in turn. The first is kept alive, sending the body with a
    // Content-Length and then a second reply, "next". The second speaks HTTP/1.0 with no length,
    // so its body ends only when the session closes.
    std::thread server([&, fd = listener.Fd()] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, server_.certPem.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, server_.keyPem.c_str(), SSL_FILETYPE_PEM);
        for (const bool kept : {true, false}) {
            const int conn = ::accept(fd, nullptr, nullptr);
            if (conn < 0)
                break;
            SSL* ssl = SSL_new(ctx);
            SSL_set_fd(ssl, conn);
            for (int request = 0; SSL_accept(ssl) == 1 && request < (kept ? 2 : 1); ++request) {
                std::string in;
                char buffer[4096];
                int n = 1;
                // Reads until the blank line that ends the request headers; n at 0 or below stops
                // both this loop and the write loop below.
                while (n > 0 && in.find("\r\n\r\n") == std::string::npos)
                    if ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                        in.append(buffer, static_cast<size_t>(n));
                const std::string payload = request == 0 ? body : "next";
                const std::string reply = kept
                    ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload
                    : "HTTP/1.0 200 OK\r\n\r\n" + payload;
                // Writing goes on from done until the whole reply is out or a write returns 0 or
                // less.
                for (size_t done = 0; n > 0 && done < reply.size(); done += static_cast<size_t>(n))
                    n = SSL_write(ssl, reply.data() + done, static_cast<int>(reply.size() - done));
            }
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(conn);
        }
        SSL_CTX_free(ctx);
    });
    // However the test ends, the server gives up its wait for a connection
    // that never came.
    u3::ScopeExit stop {[&] {
        ::shutdown(listener.Fd(), SHUT_RDWR);
        server.join();
    }};

    SetSSLServerURL("https://localhost/");
    const std::string url = "https://127.0.0.1:" + std::to_string(listener.Port()) + "/";
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "by length, kept" : "until the close");
        THttpSCli client;
        // KeepAlive picks which of the server's two connections this round meets: the kept round
        // takes the first, and the round after opens the second.
        client.KeepAlive = kept;
        int done = 0, error = -1;
        client.OnRequestDone = [&](e3net::THttpCli&, e3net::THttpRequest, int e) {
            ++done;
            error = e;
        };
        client.URL = url;
        client.GetASync();
        ASSERT_TRUE(Pump([&] { return done == 1; }));
        EXPECT_EQ(error, 0);
        // The size is compared first and the content with EXPECT_TRUE, so a mismatch does not
        // print megabytes of bytes.
        EXPECT_EQ(client.RcvdStream.size(), body.size());
        EXPECT_TRUE(client.RcvdStream == body);
        if (!kept)
            continue;
        // The connection stays open after the body, and the next request reaches the server's
        // second reply over it.
        EXPECT_TRUE(client.Connected());
        client.GetASync();
        ASSERT_TRUE(Pump([&] { return done == 2; }));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(client.RcvdStream, "next");
    }
}

// The session reads ahead of the records it hands out. Records it holds are
// delivered to a reader that takes a little at a time, with nothing more from
// the socket; a part of a record waits for its rest without the loop spinning.
TEST_F(SSLLayerTest, WhatTheSessionReadAheadIsDeliveredAndAPartRecordWaitsQuietly)
{
    // 48000 bytes exceed the 16384-byte limit of one TLS record, so they go out as three records
    // of 16384, 16384 and 15232 bytes.
    const std::string whole(48000, 'w');
    // 5000 bytes fit in one record. Cut at 5000 / 2 = 2500 bytes of its encoded form, it arrives
    // in two parts 300 ms apart.
    const std::string split(5000, 's');
    std::atomic<bool> wholeSeen {false}, halfSent {false}, finished {false};
    e3test::LoopbackSocket listener(true);
    std::thread server([&, fd = listener.Fd()] {
        const int conn = ::accept(fd, nullptr, nullptr);
        if (conn < 0)
            return;
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, server_.certPem.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, server_.keyPem.c_str(), SSL_FILETYPE_PEM);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, conn);
        if (SSL_accept(ssl) == 1) {
            // The records go through memory, so that they can be sent as
            // this test needs them: three in one piece, then one in two.
            BIO* records = BIO_new(BIO_s_mem());
            // Only writes go to memory; reads still come from the socket set by SSL_set_fd.
            SSL_set0_wbio(ssl, records);
            // A cut of 0 sends all buffered record bytes at once. A nonzero cut sends that many,
            // sets halfSent, waits 300 ms and sends the rest. The buffer is emptied afterwards for
            // the next batch.
            const auto sendRecords = [&](size_t cut) {
                char* bytes = nullptr;
                const long length = BIO_get_mem_data(records, &bytes);
                const size_t first = cut ? cut : static_cast<size_t>(length);
                (void)!::send(conn, bytes, first, MSG_NOSIGNAL);
                if (cut) {
                    halfSent = true;
                    std::this_thread::sleep_for(300ms);
                    (void)!::send(conn, bytes + first, static_cast<size_t>(length) - first, MSG_NOSIGNAL);
                }
                (void)BIO_reset(records);
            };
            SSL_write(ssl, whole.data(), static_cast<int>(whole.size()));
            sendRecords(0);
            // Waits up to 30 s for the client to have all of whole, or for the test to end.
            for (int i = 0; i < 3000 && !wholeSeen && !finished; ++i)
                std::this_thread::sleep_for(10ms);
            SSL_write(ssl, split.data(), static_cast<int>(split.size()));
            sendRecords(split.size() / 2);
            for (int i = 0; i < 3000 && !finished; ++i)
                std::this_thread::sleep_for(10ms);
        }
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        ::close(conn);
    });
    u3::ScopeExit stop {[&] {
        finished = true;
        ::shutdown(listener.Fd(), SHUT_RDWR);
        server.join();
    }};

    SetSSLServerURL("https://localhost/");
    TSSLSocket socket;
    socket.AutoSSL = true;
    socket.Addr = "127.0.0.1";
    socket.Port = std::to_string(listener.Port());
    std::string got;
    socket.OnDataAvailable = [&](e3net::TCustomWSocket& s, int) {
        // Each event takes at most 1000 bytes, so the 48000 bytes need at least 48 reads, many of
        // them while the socket has nothing new to report.
        char buffer[1000];
        const int n = s.Receive(buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
    };
    socket.Connect();
    ASSERT_TRUE(Pump([&] { return got.size() >= whole.size(); })) << got.size();
    EXPECT_EQ(got, whole);
    // Only now does the server write the split record.
    wholeSeen = true;
    ASSERT_TRUE(Pump([&] { return halfSent.load(); }));
    // While half a record waits, the loop hears of the socket a few times at
    // most; a loop that took the part for input would serve it thousands of
    // times.
    int served = 0;
    // Counts the 20 ms slices, over 200 ms, in which the loop served something.
    const auto pause = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < pause)
        served += e3net::WSocketProcessMessages(20) > 0 ? 1 : 0;
    EXPECT_LT(served, 20);
    EXPECT_EQ(got.size(), whole.size());
    ASSERT_TRUE(Pump([&] { return got.size() >= whole.size() + split.size(); })) << got.size();
    EXPECT_EQ(got, whole + split);
}

TEST_F(SSLLayerTest, CertificateDatesInBothTimeForms)
{
    const struct {
        const char* name;
        long notBefore, notAfter;
        int expected;
    } cases[] = {
        {"valid", -1, 30, 0},
        {"expired", -30, -1, X509_V_ERR_CERT_HAS_EXPIRED},
        {"not yet valid", 1, 30, X509_V_ERR_CERT_NOT_YET_VALID},
        // Beyond 2049 the end date is a GeneralizedTime.
        {"ends after 2049", -1, 365L * 60, 0},
        {"starts after 2049", 365L * 60, 365L * 61, X509_V_ERR_CERT_NOT_YET_VALID},
    };
    for (const auto& k : cases) {
        // The case's index in cases makes each file name unique, from dates-0 to dates-4.
        const auto issued = pki_.Issue(std::string("dates-") + std::to_string(&k - cases),
                                       {"x", {}, k.notBefore, k.notAfter, false, &ca_});
        // CheckCertValidity gives 0, or the X509_V_ERR code of the failed date check.
        EXPECT_EQ(CheckCertValidity(issued.cert), k.expected) << k.name;
    }
}

TEST_F(SSLLayerTest, HostNames)
{
    const struct {
        std::vector<std::string> names;
        const char* host;
        bool matches;
    } cases[] = {
        {{"DNS:*.b.c"}, "x.b.c", true},
        {{"DNS:*.b.c"}, "b.c", false},
        {{"DNS:b.c.d.e"}, "w.b.c", false},
        {{"DNS:a.example.test"}, "b.example.test", false},
        {{"DNS:A.Example.Test"}, "a.example.test", true},
        {{"DNS:one.test", "DNS:two.test"}, "two.test", true},
        {{"IP:127.0.0.1"}, "127.0.0.1", true},
        {{"DNS:localhost"}, "127.0.0.1", false},
    };
    for (const auto& k : cases) {
        // Every case uses the common name "cn", so only the alternative names decide.
        const auto issued = pki_.Issue("host" + std::to_string(&k - cases), {"cn", k.names, -1, 30, false, &ca_});
        EXPECT_EQ(CertMatchesHost(issued.cert, k.host), k.matches) << k.names[0] << " vs " << k.host;
    }
    // A certificate without alternative names is judged by its common name.
    const auto cnOnly = pki_.Issue("cnonly", {"legacy.example", {}, -1, 30, false, &ca_});
    EXPECT_TRUE(CertMatchesHost(cnOnly.cert, "legacy.example"));
    EXPECT_FALSE(CertMatchesHost(cnOnly.cert, "other.example"));

    // The host is taken after the scheme and any user part, and before a port or path. Brackets
    // around an IPv6 address are dropped, and text without a scheme is a host as it stands.
    const std::pair<const char*, const char*> urls[] = {
        {"https://efiling.office.example:8443/efip/submit", "efiling.office.example"},
        {"https://user@host.example/x", "host.example"},
        {"https://[::1]:443/", "::1"},
        {"host.example", "host.example"},
        {"http://a.b.c.d/path?q=1", "a.b.c.d"},
    };
    for (const auto& [url, host] : urls)
        EXPECT_EQ(ExtractURLHost(url), host) << url;
}

TEST_F(SSLLayerTest, CAFolderWithBundles)
{
    // The bundle holds three roots, the second expired: only the valid two count.
    const auto root1 = pki_.Issue("root1", {"Root One", {}, -10, 3650, true, nullptr});
    const auto root2 = pki_.Issue("root2", {"Root Two", {}, -100, -1, true, nullptr});
    const auto root3 = pki_.Issue("root3", {"Root Three", {}, -10, 3650, true, nullptr});
    const std::string folder = dir_.str() + "/bundle";
    std::filesystem::create_directory(folder);
    {
        std::ofstream all(dir_.str() + "/three.pem", std::ios::binary);
        for (const auto* r : {&root1, &root2, &root3})
            all << e3test::ReadWholeFile(r->certPem);
    }
    // crl2pkcs7 with -nocrl packs the three PEM certificates into one DER PKCS#7 bundle in the
    // folder.
    const auto [rc, out] = e3test::RunProgram({"openssl", "crl2pkcs7", "-nocrl", "-certfile", dir_.str() + "/three.pem",
                                               "-outform", "DER", "-out", folder + "/Bundle.DER"});
    ASSERT_EQ(rc, 0) << out;
    // Files that are neither certificates nor bundles are passed over.
    std::ofstream(folder + "/junk.der") << "not a certificate";
    std::ofstream(folder + "/notes.txt") << "ignored";

    const auto by1 = pki_.Issue("by1", {"leaf", {}, -1, 30, false, &root1});
    const auto by2 = pki_.Issue("by2", {"leaf", {}, -1, 30, false, &root2});
    const auto by3 = pki_.Issue("by3", {"leaf", {}, -1, 30, false, &root3});
    // VerifyCertWithCADir returns 1 when the chain verifies.
    EXPECT_EQ(VerifyCertWithCADir(by1.cert, folder), 1);
    EXPECT_NE(VerifyCertWithCADir(by2.cert, folder), 1);
    EXPECT_EQ(VerifyCertWithCADir(by3.cert, folder), 1);
    // Not issued by anything in the folder.
    EXPECT_NE(VerifyCertWithCADir(server_.cert, folder), 1);
    // A folder that does not exist verifies nothing.
    EXPECT_NE(VerifyCertWithCADir(by1.cert, dir_.str() + "/no-such-folder"), 1);
    // The same check passes with caDir_, which holds the root of server_, as a control for the
    // failure above.
    EXPECT_EQ(VerifyCertWithCADir(server_.cert, caDir_), 1);
}

TEST(SSLContextTest, VersionLabelsAllNegotiateModernTLS)
{
    // Pairs each label with the version recorded for it. Several labels map to one version, and
    // every version still has TLS 1.2 as its minimum.
    const std::pair<const char*, TSSLVersion> labels[] = {
        {"SSLv2", sslVersionSSLv2}, {"ssl", sslVersionSSLv2},   {"SSLv23", sslVersionSSLv23},
        {"SSLv3", sslVersionSSLv3}, {"TLSv1", sslVersionSSLv3}, {"", sslVersionSSLv3},
    };
    for (const auto& [label, version] : labels) {
        ASSERT_TRUE(InitSSLContext(label));
        ASSERT_NE(GlobalSSLContext(), nullptr);
        EXPECT_EQ(GlobalSSLContext()->Version(), version) << label;
        EXPECT_EQ(SSL_CTX_get_min_proto_version(GlobalSSLContext()->Context()), TLS1_2_VERSION) << label;
        // A second call keeps the context that exists.
        ASSERT_TRUE(InitSSLContext("SSLv2"));
        EXPECT_EQ(GlobalSSLContext()->Version(), version) << label;
        FreeSSLContext();
        EXPECT_EQ(GlobalSSLContext(), nullptr);
    }
    // The default context records sslVersionSSLv3; RecreateSSLContext replaces it with a context
    // of the given version.
    ASSERT_TRUE(InitDefaultSSLContext());
    EXPECT_EQ(GlobalSSLContext()->Version(), sslVersionSSLv3);
    RecreateSSLContext(sslVersionTLSv1);
    EXPECT_EQ(GlobalSSLContext()->Version(), sslVersionTLSv1);
    FreeSSLContext();
}

} // namespace
