#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/TunnelProxySocket.h"
#include "support/LoopbackSocket.h"
#include "support/SeededBytes.h"

using namespace e3net;

namespace {

// A client socket connected to a loopback listener, and the accepted end,
// both with small buffers so that large sends go out in many pieces.
struct SlowPair {
    e3test::LoopbackSocket listener {true};
    TWSocket client;
    int peer = -1;
    int sent = 0;

    SlowPair()
    {
        client.Addr = "127.0.0.1";
        client.Port = std::to_string(listener.Port());
        client.OnDataSent = [this](TCustomWSocket&, int) { ++sent; };
        client.Connect();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (client.State() != wsConnected && std::chrono::steady_clock::now() < deadline)
            WSocketProcessMessages(20);
        peer = ::accept4(listener.Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const int small = 32768;
        ::setsockopt(client.Handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        if (peer >= 0)
            ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    ~SlowPair()
    {
        if (peer >= 0)
            ::close(peer);
    }

    // Reads a few KB at a time, letting the client write between reads,
    // until want bytes are in or nothing has come for a long while.
    std::string ReadSlowly(size_t want)
    {
        std::string got;
        auto quietSince = std::chrono::steady_clock::now();
        while (got.size() < want && std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(30)) {
            WSocketProcessMessages(1);
            char buffer[8192];
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                quietSince = std::chrono::steady_clock::now();
            }
        }
        return got;
    }
};

TEST(WSocketTest, QueuedOutputGoesOutWholeAndInOrder)
{
    SlowPair pair;
    ASSERT_EQ(pair.client.State(), wsConnected);
    ASSERT_GE(pair.peer, 0);

    const std::string head1 = "HEAD ONE\r\n\r\n";
    const std::string body1 = e3test::SeededBytes(700000, 1);
    const std::string between = "bytes queued behind a body";
    const std::string head2 = "HEAD TWO\r\n\r\n";
    const std::string body2 = e3test::SeededBytes(300001, 2);
    const std::string small = "a head with a body shorter than one write";

    // The first body is taken over; everything after it queues behind it
    // while the peer has hardly read anything.
    EXPECT_EQ(pair.client.SendStr(head1, std::string(body1)), int(head1.size() + body1.size()));
    EXPECT_GT(pair.client.BufferedOutput(), 0u);
    EXPECT_EQ(pair.client.SendStr(between), int(between.size()));
    EXPECT_EQ(pair.client.SendStr(head2, std::string(body2)), int(head2.size() + body2.size()));
    const std::string first = head1 + body1 + between + head2 + body2;
    const std::string got = pair.ReadSlowly(first.size());
    ASSERT_EQ(got.size(), first.size());
    EXPECT_TRUE(got == first) << "the bytes differ from the queued ones";
    EXPECT_EQ(pair.client.BufferedOutput(), 0u);
    EXPECT_GE(pair.sent, 1);

    // On an idle connection: a body that fits the first write, an empty one,
    // and a large one again.
    const std::string body3 = e3test::SeededBytes(200000, 3);
    pair.client.SendStr(small, std::string("xyz"));
    pair.client.SendStr(head1, std::string());
    pair.client.SendStr(head2, std::string(body3));
    const std::string second = small + "xyz" + head1 + head2 + body3;
    const std::string got2 = pair.ReadSlowly(second.size());
    ASSERT_EQ(got2.size(), second.size());
    EXPECT_TRUE(got2 == second) << "the bytes differ from the queued ones";
    EXPECT_EQ(pair.client.BufferedOutput(), 0u);
}

TEST(WSocketTest, SendingOnAClosedSocketFails)
{
    TWSocket socket;
    EXPECT_EQ(socket.SendStr("head", std::string("body")), -1);
    EXPECT_EQ(socket.LastError, WSAECONNABORTED);
    EXPECT_EQ(socket.BufferedOutput(), 0u);
}

} // namespace
