/*
 * Checks the client link over the session bus: links made by CoGUICOMClient::Create register a
 * sink, get a cookie and broadcast six-field messages that every registered sink receives, the
 * sender's own included. Messages also cross to the peer program built as CLIENTLINK_PEER, which
 * reports on its standard output, and arrive from plain dbus-send signals. Each test pumps the Qt
 * event loop through WaitFor until the expected message shows up. Tests that need a working bus
 * skip when there is none, and bus failures are checked in child processes against a bogus or
 * private bus.
 */
#include "platform/GUICOMClient.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::CoGUICOMClient;
using platform::IGUICOMClient;

// One delivered message, field for field as OnClientMessage gets it; the defaulted == lets a test
// compare whole messages and find one with std::find.
struct Received {
    std::string nameEngine, uid;
    int32_t localID;
    std::string mid, mString, mType;
    bool operator==(const Received&) const = default;
};

// Keeps every delivered message in arrival order, so a test can check the first one or search all
// of them.
class RecordingSink : public platform::IGUIClientAdvise {
public:
    void OnClientMessage(const std::string& nameEngine, const std::string& uid, int32_t localID, const std::string& mid,
                         const std::string& mString, const std::string& mType) override
    {
        messages.push_back({nameEngine, uid, localID, mid, mString, mType});
    }
    std::vector<Received> messages;
};

// Runs the event loop until done() holds; the time-out is a safety net only.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each pass handles pending events for at most 50 ms before done() and the deadline are
        // checked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class ClientLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before each test, so a missing bus turns each ClientLink test into a skip
        // instead of a throw from Create.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "No D-Bus session bus (run under dbus-run-session; ctest does when it is installed)";
    }
};

// The bus library keeps the first address it read for the life of a process,
// so the check runs in a process of its own.
TEST(ClientLinkWithoutBus, CannotBeCreated)
{
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A socket path that does not exist, so the peer's Create throws; the peer writes the
    // exception text to stderr and exits with 2, which the two checks below expect.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/e3-no-bus"));
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral(CLIENTLINK_PEER), {});
    ASSERT_TRUE(peer.waitForFinished(20000));
    EXPECT_EQ(peer.exitCode(), 2);
    EXPECT_NE(peer.readAllStandardError().indexOf("No session bus"), -1);
}

// A bus that goes away under a registered client: the client lives on, its
// broadcasts fail instead of vanishing, and it can still unregister.
TEST(ClientLinkLostBus, BroadcastsFailAndTheClientLivesOn)
{
    // A private dbus-daemon that this test may kill without touching the session bus the other
    // tests use.
    const QString daemonProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemonProgram.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcess daemon;
    // --print-address writes the bus address and a newline on standard output; unix:dir puts the
    // socket in the scratch directory, which is removed with it.
    daemon.start(daemonProgram,
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                  QStringLiteral("--address=unix:dir=%1").arg(scratch.path())});
    ASSERT_TRUE(daemon.waitForStarted(20000));
    std::string address;
    // Collects output until the first newline, or until the daemon has ended, so a failed start is
    // reported with its stderr rather than as a time-out.
    ASSERT_TRUE(WaitFor([&] {
        address += daemon.readAllStandardOutput().toStdString();
        return address.find('\n') != std::string::npos || daemon.state() == QProcess::NotRunning;
    }));
    ASSERT_NE(address.find('\n'), std::string::npos) << daemon.readAllStandardError().toStdString();
    address.erase(address.find('\n'));

    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address));
    peer.setProcessEnvironment(env);
    // With --commands the peer answers each command line with one line of its own instead of
    // replying to Close_PDF_Preview.
    peer.start(QStringLiteral(CLIENTLINK_PEER), {QStringLiteral("--commands")});
    ASSERT_TRUE(peer.waitForStarted(20000));
    std::string out;
    // The next line the peer prints.
    auto nextLine = [&]() -> std::string {
        // Output may come in pieces or several lines at once; whatever follows the first newline
        // stays in out for the next call.
        WaitFor([&] {
            out += peer.readAllStandardOutput().toStdString();
            return out.find('\n') != std::string::npos || peer.state() == QProcess::NotRunning;
        });
        const auto end = out.find('\n');
        // A peer that ends without a full line yields its output in the result, so the failing
        // check shows it.
        if (end == std::string::npos)
            return "(ended: " + out + ")";
        std::string line = out.substr(0, end);
        out.erase(0, end + 1);
        return line;
    };
    auto command = [&](const char* text) {
        peer.write(text);
        peer.write("\n");
        return nextLine();
    };
    // The peer's first line is READY and its cookie; substr(6) skips the six characters of "READY
    // " and leaves the cookie as text.
    const std::string ready = nextLine();
    ASSERT_EQ(ready.rfind("READY ", 0), 0u) << ready << peer.readAllStandardError().toStdString();
    EXPECT_EQ(command("broadcast"), "SENT");
    EXPECT_EQ(nextLine(), "MSG PeerEngine||" + ready.substr(6) + "||Ping|1"); // its own message came back

    // Killing the daemon drops the bus under the peer while its client is still registered.
    daemon.kill();
    ASSERT_TRUE(daemon.waitForFinished(20000));
    // The peer learns of the loss a little later; the deadline is a safety net only.
    std::string answer = command("broadcast");
    // Broadcasts that still succeed right after the kill are retried every 10 ms until one answers
    // otherwise or 20 s pass.
    for (const QDeadlineTimer deadline(20000); answer == "SENT" && !deadline.hasExpired();) {
        QThread::msleep(10);
        answer = command("broadcast");
    }
    EXPECT_EQ(answer.rfind("FAILED ", 0), 0u) << answer;
    // Unregistering still succeeds on the lost bus, and quit then ends the peer normally with exit
    // code 0.
    EXPECT_EQ(command("unregister"), "UNREGISTERED");
    peer.write("quit\n");
    ASSERT_TRUE(WaitFor([&] { return peer.state() == QProcess::NotRunning; }));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
}

TEST_F(ClientLink, BroadcastReachesEveryRegisteredSinkItsOwnIncluded)
{
    auto a = CoGUICOMClient::Create();
    auto b = CoGUICOMClient::Create();
    auto sinkA = std::make_shared<RecordingSink>();
    auto sinkB = std::make_shared<RecordingSink>();
    // Cookies from two links differ and are not negative; registering a second time on the same
    // link throws.
    const int32_t cookieA = a->RegisterClient("EngA", "", sinkA);
    const int32_t cookieB = b->RegisterClient("EngB", "", sinkB);
    EXPECT_NE(cookieA, cookieB);
    EXPECT_GE(cookieA, 0);
    EXPECT_THROW(a->RegisterClient("EngA", "", sinkA), platform::EClientLinkError);

    // Texts beyond ASCII and fields that are empty travel as they are.
    const Received hello {"EngB", "ü-1", cookieB, "", "Grüße", "1"};
    b->BroadcastMessage(hello.nameEngine, hello.uid, hello.localID, hello.mid, hello.mString, hello.mType);
    // Both sinks, the sender's included, must have the message before either is checked.
    ASSERT_TRUE(WaitFor([&] { return !sinkA->messages.empty() && !sinkB->messages.empty(); }));
    EXPECT_EQ(sinkA->messages.front(), hello);
    EXPECT_EQ(sinkB->messages.front(), hello);

    // A link unregisters only its own current cookie: another link's cookie, or one already
    // unregistered, throws.
    EXPECT_THROW(a->UnregisterClient(cookieB), platform::EClientLinkError);
    a->UnregisterClient(cookieA);
    EXPECT_THROW(a->UnregisterClient(cookieA), platform::EClientLinkError);
    // A link may register again after it unregistered.
    EXPECT_EQ(a->RegisterClient("EngA", "", sinkA), cookieA);
}

TEST_F(ClientLink, ExchangesMessagesWithAnotherProcess)
{
    auto link = CoGUICOMClient::Create();
    auto sink = std::make_shared<RecordingSink>();
    const int32_t cookie = link->RegisterClient("Eng", "", sink);

    QProcess peer;
    peer.setProgram(QStringLiteral(CLIENTLINK_PEER));
    peer.start();
    ASSERT_TRUE(peer.waitForStarted(20000));
    std::string out;
    auto readOut = [&] {
        out += peer.readAllStandardOutput().toStdString();
        return out;
    };
    // The wait also ends if the peer stops early, for example with exit code 2 when Create fails,
    // so the check below shows why.
    ASSERT_TRUE(WaitFor([&] {
        return readOut().find('\n') != std::string::npos || peer.state() == QProcess::NotRunning;
    })) << out;
    ASSERT_EQ(out.rfind("READY ", 0), 0u) << out << peer.readAllStandardError().toStdString();
    // stoi reads the digits after "READY " and stops at the newline.
    const int32_t peerCookie = std::stoi(out.substr(6));
    EXPECT_NE(peerCookie, cookie);

    link->BroadcastMessage("Eng", "u1", cookie, "m1", "Hello", "1");
    // Close_PDF_Preview makes the peer broadcast Reply with its own cookie, unregister and exit
    // with 0; empty fields print as nothing between the | separators.
    link->BroadcastMessage("", "", cookie, "", "Close_PDF_Preview", "0");
    const Received reply {"PeerEngine", "peer-uid", peerCookie, "m2", "Reply", "1"};
    ASSERT_TRUE(WaitFor(
        [&] { return std::find(sink->messages.begin(), sink->messages.end(), reply) != sink->messages.end(); }));
    // Keeps collecting output until the peer has ended, then once more for anything left over.
    ASSERT_TRUE(WaitFor([&] {
        readOut();
        return peer.state() == QProcess::NotRunning;
    }));
    readOut();
    EXPECT_EQ(peer.exitCode(), 0);
    // The peer prints MSG and the six fields joined by |, so the two broadcasts must appear as
    // consecutive lines in the order they were sent.
    const std::string expected = "MSG Eng|u1|" + std::to_string(cookie) + "|m1|Hello|1\nMSG ||" +
        std::to_string(cookie) + "||Close_PDF_Preview|0\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(ClientLink, ReceivesWhatDbusSendBroadcasts)
{
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        GTEST_SKIP() << "dbus-send is not installed (Debian package dbus-bin)";
    auto link = CoGUICOMClient::Create();
    auto sink = std::make_shared<RecordingSink>();
    link->RegisterClient("Eng", "", sink);
    QProcess send;
    // Sends the signal by hand on the link's path and interface.member, with six typed arguments:
    // string, string, int32 and three strings, which the link must decode into the fields checked
    // below.
    send.start(dbusSend,
               {QStringLiteral("--session"), QStringLiteral("--type=signal"),
                QString::fromLatin1(platform::kClientLinkPath),
                QStringLiteral("%1.%2").arg(QLatin1String(platform::kClientLinkInterface),
                                            QLatin1String(platform::kClientLinkMember)),
                QStringLiteral("string:Other"), QStringLiteral("string:uid"), QStringLiteral("int32:42"),
                QStringLiteral("string:mid"), QStringLiteral("string:Close_PDF_Preview"), QStringLiteral("string:0")});
    ASSERT_TRUE(send.waitForFinished(20000));
    ASSERT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !sink->messages.empty(); }));
    EXPECT_EQ(sink->messages.front(), (Received {"Other", "uid", 42, "mid", "Close_PDF_Preview", "0"}));
}

} // namespace
