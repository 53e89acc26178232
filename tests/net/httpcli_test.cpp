/*
 * Tests THttpCli's asynchronous GET and POST against local servers: a loopback HTTP server, a
 * ScriptedProxy whose replies are scripted byte for byte, and a raw socket thread. Every result
 * arrives through events, so each test starts a request and then pumps the socket message loop
 * with Pump until Recorder has counted a completion. Recorder also keeps the last error and every
 * head line the client reported. The cases cover keep-alive reuse, reply framings, large bodies,
 * connection failures, abort, proxy requests and reset connections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "ScriptedProxy.h"
#include "net/HttpCli.h"
#include "u3/Base64.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSocket.h"
#include "support/SeededBytes.h"

using namespace e3net;

namespace {

// Processes socket messages in slices until done() holds or the limit passes. The final done() is
// read again so that a completion inside the last slice still counts.
bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        WSocketProcessMessages(20);
    return done();
}

// Collects what the client's events report. error stays -1 until the first completion.
struct Recorder {
    THttpCli client;
    int done = 0;
    int error = -1;
    std::vector<std::string> commands;
    int headerEnds = 0;

    Recorder()
    {
        client.OnRequestDone = [this](THttpCli&, THttpRequest, int e) {
            ++done;
            error = e;
        };
        client.OnCommand = [this](THttpCli&, const std::string& line) { commands.push_back(line); };
        client.OnHeaderEnd = [this](THttpCli&) { ++headerEnds; };
    }
    // done is read before starting the request, so only a completion that comes after this call
    // ends the wait.
    bool Post(const std::string& url, const std::string& body)
    {
        const int before = done;
        client.URL = url;
        client.SendStream = body;
        client.PostASync();
        return Pump([&] { return done > before; });
    }
    bool Get(const std::string& url)
    {
        const int before = done;
        client.URL = url;
        client.GetASync();
        return Pump([&] { return done > before; });
    }
};

TEST(HttpCliTest, PostsBinaryBodiesAndKeepsTheConnection)
{
    e3test::LoopbackHttpServer server;
    // The bytes (i * 7 + 3) include zeros, so the check fails if the body is cut at a zero byte or
    // handled as text.
    std::string reply(300000, '\0');
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>(i * 7 + 3);
    server.setDefaultReply({200, "application/octet-stream", reply, false});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/efip";

    Recorder r;
    r.client.KeepAlive = true;
    std::string body(250000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 13);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(r.Post(url, body)) << i;
        EXPECT_EQ(r.error, 0) << i;
        EXPECT_EQ(r.client.StatusCode, 200);
        EXPECT_EQ(r.client.RcvdStream, reply);
        EXPECT_TRUE(r.client.Connected());
    }
    // Three posts with KeepAlive share one connection.
    EXPECT_EQ(server.connectionCount(), 1u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The third request's body is the part after its head, which must be all 250000 bytes.
    EXPECT_EQ(requests[2].substr(requests[2].find("\r\n\r\n") + 4), body);
    EXPECT_EQ(r.headerEnds, 3);
    // Each head is reported line by line, ended by an empty line.
    ASSERT_GE(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0], "POST /efip HTTP/1.0");
    EXPECT_NE(std::find(r.commands.begin(), r.commands.end(), "Content-Length: 250000"), r.commands.end());
    EXPECT_NE(std::find(r.commands.begin(), r.commands.end(), "Connection: Keep-Alive"), r.commands.end());
    // One empty line per head, so three for the three posts.
    EXPECT_EQ(std::count(r.commands.begin(), r.commands.end(), ""), 3);

    // Without keep-alive every request has its own connection.
    Recorder once;
    ASSERT_TRUE(once.Post(url, "x"));
    ASSERT_TRUE(once.Post(url, "y"));
    EXPECT_EQ(once.error, 0);
    // The two posts without keep-alive open one connection each: 1 + 2 = 3.
    EXPECT_EQ(server.connectionCount(), 3u);
}

TEST(HttpCliTest, ReplyForms)
{
    const struct {
        const char* name;
        std::vector<std::string> parts;
        int status;
        std::string body;
    } cases[] = {
        {"chunked",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "6;x=1\r\n world\r\n0\r\n\r\n"},
         200,
         "hello world"},
        {"interim reply first",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
         200,
         "ok"},
        {"head in pieces",
         {"HTTP/1.0 500 Internal", " Server Error\r\nContent-Length: 4\r\n\r\nfa", "il"},
         500,
         "fail"},
        {"body until close", {"HTTP/1.0 200 OK\r\n\r\nall of it"}, 200, "all of it"},
    };
    for (const auto& k : cases) {
        // The single step sends the parts with a pause between them and then closes. The chunk
        // with its ";x=1" extension, the split head and the tail "il" therefore arrive in separate
        // reads.
        e3test::ScriptedProxy server({{"", k.parts, true, false}});
        Recorder r;
        ASSERT_TRUE(r.Get("http://127.0.0.1:" + std::to_string(server.port()) + "/")) << k.name;
        EXPECT_EQ(r.error, 0) << k.name;
        EXPECT_EQ(r.client.StatusCode, k.status) << k.name;
        EXPECT_EQ(r.client.RcvdStream, k.body) << k.name;
        EXPECT_EQ(r.done, 1) << k.name;
    }

    // A reply cut short is a failed request, not a short success.
    e3test::ScriptedProxy cut({{"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort", {}, true, false}});
    Recorder r;
    ASSERT_TRUE(r.Get("http://127.0.0.1:" + std::to_string(cut.port()) + "/"));
    // Content-Length promises 10 bytes but only 5 come before the close.
    EXPECT_NE(r.error, 0);
}

TEST(HttpCliTest, LargeBodiesArriveWholeInEveryForm)
{
    // Larger than any single read and than the step at which a body of
    // unknown length is given its room at once.
    const std::string body = e3test::SeededBytes(12 << 20, 30);
    std::string chunked;
    // Splits the body into 13 chunks: 12 of 1000000 bytes (hex "f4240") and a last one of 582912
    // (hex "8e500").
    for (size_t at = 0; at < body.size(); at += 1000000) {
        const std::string piece = body.substr(at, 1000000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        chunked += size + std::string("\r\n") + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const std::string next = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext";
    const struct {
        const char* name;
        std::string reply;
        bool kept; // the connection then carries a second request
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, true},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked, true},
        {"until close", "HTTP/1.0 200 OK\r\n\r\n" + body, false},
    };
    for (const auto& k : cases) {
        // The first step closes only when the connection is not kept. The second step answers the
        // second request on the same connection.
        e3test::ScriptedProxy server({{k.reply, {}, !k.kept, false}, {next, {}, false, false}});
        Recorder r;
        r.client.KeepAlive = k.kept;
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
        ASSERT_TRUE(r.Get(url)) << k.name;
        EXPECT_EQ(r.error, 0) << k.name;
        EXPECT_EQ(r.client.RcvdStream.size(), body.size()) << k.name;
        // Compared with == so that a mismatch does not print megabytes of bytes.
        EXPECT_TRUE(r.client.RcvdStream == body) << k.name;
        if (!k.kept)
            continue;
        ASSERT_TRUE(r.Get(url)) << k.name;
        EXPECT_EQ(r.error, 0) << k.name;
        EXPECT_EQ(r.client.RcvdStream, "next") << k.name;
        // Both replies came over one accepted connection.
        EXPECT_EQ(server.connections(), 1) << k.name;
    }
}

TEST(HttpCliTest, FailuresComeAfterTheCallReturns)
{
    Recorder refused;
    std::vector<int> sessionErrors;
    refused.client.OnSessionConnected = [&](THttpCli&, int error) { sessionErrors.push_back(error); };
    // Nothing listens on this port, so the connect is refused.
    refused.client.URL = "http://127.0.0.1:" + std::to_string(e3test::FreeLoopbackPort()) + "/";
    refused.client.GetASync();
    // Still 0 right after the call: the failure only arrives through events while messages are
    // processed.
    EXPECT_EQ(refused.done, 0);
    ASSERT_TRUE(Pump([&] { return refused.done > 0; }));
    EXPECT_EQ(refused.error, WSAECONNREFUSED);
    EXPECT_EQ(sessionErrors, std::vector<int> {WSAECONNREFUSED});

    Recorder unknown;
    sessionErrors.clear();
    unknown.client.OnSessionConnected = [&](THttpCli&, int error) { sessionErrors.push_back(error); };
    // The .invalid top-level name is reserved and never resolves.
    unknown.client.URL = "http://no-such-host.invalid/";
    unknown.client.GetASync();
    EXPECT_EQ(unknown.done, 0);
    ASSERT_TRUE(Pump([&] { return unknown.done > 0; }));
    EXPECT_EQ(unknown.error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(sessionErrors, std::vector<int> {WSAHOST_NOT_FOUND});
    // The lookup failure completes the request exactly once.
    EXPECT_EQ(unknown.done, 1);
}

TEST(HttpCliTest, AbortCompletesTheRequest)
{
    // The server reads the request and never answers.
    e3test::ScriptedProxy silent({{"", {""}, false, false}});
    Recorder r;
    r.client.URL = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    r.client.GetASync();
    ASSERT_TRUE(Pump([&] { return silent.requests().size() == 1; }));
    // A second request while one is still running is refused with an exception.
    EXPECT_THROW(r.client.GetASync(), u3::Exception);
    // Abort completes the request at once, before any more messages are processed, with
    // httperrAborted, and it closes the socket.
    r.client.Abort();
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.error, httperrAborted);
    EXPECT_EQ(r.client.CtrlSocket().State(), wsClosed);
    // Nothing more arrives for the aborted request.
    for (int i = 0; i < 5; ++i)
        WSocketProcessMessages(20);
    EXPECT_EQ(r.done, 1);
}

} // namespace

namespace {

TEST(HttpCliTest, PlainProxyGetsAbsoluteURLsAndCredentialsStayOutOfTheLog)
{
    e3test::LoopbackHttpServer proxy;
    proxy.setDefaultReply({200, "text/plain", "via proxy", false});
    Recorder r;
    r.client.Proxy = "127.0.0.1";
    r.client.ProxyPort = std::to_string(proxy.port());
    r.client.ProxyUsername = "alice";
    r.client.ProxyPassword = "s3cret";
    ASSERT_TRUE(r.Get("http://target.example:8080/x"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.client.RcvdStream, "via proxy");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Through a proxy, the request line carries the absolute URL and the Host header names the
    // target, not the proxy.
    EXPECT_EQ(requests[0].rfind("GET http://target.example:8080/x HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nHost: target.example:8080\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("Proxy-Authorization: Basic " + u3::StringToBase64("alice:s3cret")), std::string::npos);
    // The real credentials go on the wire, but the reported head line shows them masked.
    EXPECT_NE(std::find(r.commands.begin(), r.commands.end(), "Proxy-Authorization: Basic *****"), r.commands.end());
    for (const auto& line : r.commands)
        EXPECT_EQ(line.find(u3::StringToBase64("alice:s3cret")), std::string::npos);
}

} // namespace

namespace {

TEST(HttpCliTest, ResetConnectionFailsWithItsError)
{
    // A server that reads the request and resets the connection.
    e3test::LoopbackSocket listener(true);
    // Reads one head, sends 47 bytes that promise 100 but carry only "partial", then closes with
    // zero linger time. That close resets the connection instead of ending it normally.
    std::thread server([fd = listener.Fd()] {
        const int conn = ::accept(fd, nullptr, nullptr);
        if (conn < 0)
            return;
        std::string in;
        char buffer[1024];
        while (in.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            in.append(buffer, static_cast<size_t>(n));
        }
        (void)!::send(conn, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial", 47, MSG_NOSIGNAL);
        const linger reset {1, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(conn);
    });
    Recorder r;
    const bool done = r.Get("http://127.0.0.1:" + std::to_string(listener.Port()) + "/");
    // Joined before the assertions, so the thread has finished even when the request failed.
    server.join();
    ASSERT_TRUE(done);
    // The reset is reported with its own error, not as a short success.
    EXPECT_EQ(r.error, WSAECONNRESET);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.client.CtrlSocket().State(), wsClosed);
}

} // namespace
