/*
 * Drives the EFIP submission component through whole transactions against an in-process reception
 * session, by way of InProcessConnection and a fake poll clock, so waits of minutes take no real
 * time. The EFIPRun fixture installs a connection factory and a temporary-folder source, writes
 * header and package files, and records every debug, error and exit event. Tests then compare the
 * session's request log (lines led by pbeg, phdr, pdat, prct or pend), the bytes it received, the
 * receipt on disk and the recorded events. Faults parsed from texts such as "http500:pdat:2" make
 * the session misbehave for a number of requests. CertificateSetup adds scripted
 * client-certificate hooks that record each dialog and token call.
 */
#include "submission/efip/ClientCertificate.h"
#include "submission/efip/EFIPEnvironment.h"
#include "submission/efip/EFIPProtocol.h"

#include "InProcessConnection.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/containers/GroupBox.h"
#include "e3/dialogs/ProgressForms.h"
#include "e3/display/Gauge.h"
#include "e3/display/Label.h"
#include "support/SeededBytes.h"
#include "support/FakePollClock.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <random>

using namespace efip;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// The arguments of one OnEFIPError call, kept in the order they arrived.
struct ErrorReport {
    int32_t state;
    int32_t error;
    std::string msg;
};

// The arguments of one OnEFIPExit call; stateExit tells how the run ended (0 completed, 1
// suspended, 3 stopped, 4 terminated and 6 ended by the command time-out in these tests).
struct ExitReport {
    int32_t state;
    int32_t error;
    std::string msg;
    int32_t stateExit;
    int32_t goodBye;
};

class EFIPRun : public ::testing::Test {
protected:
    // The component is destroyed first, while the factory, temporary-folder source and free
    // handler it was built with are still installed. These are then cleared so that no later test
    // inherits them.
    ~EFIPRun() override
    {
        component.reset();
        SetConnectionFactory(nullptr);
        SetTempFolderSource(nullptr);
        SetFreeHandler(nullptr);
    }

    // A component with a header of headerSize bytes and a package of
    // packageSize bytes, against a reception session with options.
    void Prepare(efipserver::Options options, size_t headerSize = 1500, size_t packageSize = 250000)
    {
        // The receipt is kept so that the file on disk can be compared with what the session
        // served.
        receipt = options.receipt;
        session = std::make_unique<efipserver::ReceptionSession>(std::move(options));
        // conn always points to the newest connection. Tests write to it right after Prepare and
        // before Execute, so the component must have asked for its connection by then.
        SetConnectionFactory([this]() {
            auto c = std::make_unique<e3test::InProcessConnection>(*session);
            conn = c.get();
            return c;
        });
        // The temporary folder is the test folder, which is where the debug log package.tmp
        // appears.
        SetTempFolderSource([this]() { return dir.str(); });
        // The header and package are written under in/ and their bytes are kept, so that what the
        // session received can be compared with them byte for byte.
        header = e3test::SeededBytes(headerSize, 1);
        package = e3test::SeededBytes(packageSize, 2);
        component = std::make_unique<Te3_EFIPProtocol>(nullptr);
        auto& c = *component;
        c.SetServerURL("https://reception.test/efip");
        c.SetHeaderFile(dir.write("in/package.hdr", header));
        c.SetBlobFile(dir.write("in/package.wasp", package));
        c.SetReceiptFile((dir.path() / "receipt.xml").string());
        // Software security uses client.p12 with password "pw"; the connection's UseKeyFile
        // records both, and the first test checks them.
        c.SetSoftwareSecurity(true);
        c.SetSoftwareKeyFileName(dir.write("client.p12", "key"));
        c.SetSecurityPassword("pw");
        // Tests that replace OnEFIPDebug lose this recording unless their handler pushes the
        // message itself, as the terminate test does.
        c.OnEFIPDebug = [this](fw::TObject*, const std::string& msg) { debug.push_back(msg); };
        c.OnEFIPError = [this](fw::TObject*, int32_t state, int32_t error, const std::string& msg) {
            errors.push_back({state, error, msg});
        };
        c.OnEFIPExit = [this](fw::TObject*, int32_t state, int32_t error, const std::string& msg, int32_t stateExit,
                              int32_t goodBye) {
            exits.push_back({state, error, msg, stateExit, goodBye});
        };
    }

    // Returns the session's log lines that start with type; an empty type matches every line,
    // which lets a test check that nothing was sent at all.
    std::vector<std::string> Requests(const std::string& type) const
    {
        std::vector<std::string> out;
        for (const auto& line : session->Log())
            if (line.rfind(type, 0) == 0)
                out.push_back(line);
        return out;
    }

    // Returns true when any debug message contains text.
    bool Logged(const std::string& text) const
    {
        for (const auto& d : debug)
            if (d.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string ReceiptOnDisk() const
    {
        const auto name = dir.path() / "receipt.xml";
        return std::filesystem::exists(name) ? e3test::ReadWholeFile(name.string()) : std::string("<none>");
    }

    // Declared first, so it is built before and destroyed after every other member. It starts at
    // zero, and tests read elapsed and Now() to learn how long a run waited.
    e3test::FakePollClock clock {0us};
    e3test::TempDir dir;
    e3test::RecordingUserMessages messages;
    std::unique_ptr<efipserver::ReceptionSession> session;
    e3test::InProcessConnection* conn = nullptr;
    std::unique_ptr<Te3_EFIPProtocol> component;
    std::string header, package, receipt;
    std::vector<std::string> debug;
    std::vector<ErrorReport> errors;
    std::vector<ExitReport> exits;
};

// Options whose session serves a receipt of size seeded bytes.
efipserver::Options WithReceipt(size_t size)
{
    efipserver::Options o;
    o.receipt = e3test::SeededBytes(size, 3);
    return o;
}

// A text that does not parse is reported as a failure naming the text; the default fault is then
// returned.
efipserver::Fault Fault(const std::string& text)
{
    efipserver::Fault f;
    EXPECT_TRUE(efipserver::ParseFault(text, f)) << text;
    return f;
}

} // namespace

TEST_F(EFIPRun, WholeTransactionMovesEveryByte)
{
    Prepare(WithReceipt(250001), 1500, 250000);
    bool receiptOnDiskAtEvent = false;
    std::vector<int32_t> steps;
    // The handler records each step and whether the receipt file already holds the whole receipt
    // when the event fires.
    component->OnEFIPReceipt = [&](fw::TObject*, int32_t step, int32_t&, std::string&) {
        steps.push_back(step);
        receiptOnDiskAtEvent = ReceiptOnDisk() == receipt;
    };
    component->Execute();

    EXPECT_EQ(session->ReceivedHeader(), header);
    EXPECT_EQ(session->ReceivedPackage(), package);
    EXPECT_EQ(ReceiptOnDisk(), receipt);
    EXPECT_TRUE(receiptOnDiskAtEvent);
    // The receipt event is called twice, with step 0 and then step 1.
    EXPECT_EQ(steps, (std::vector<int32_t> {0, 1}));
    EXPECT_EQ(component->GetEFIPProtocolState(), epClose);
    EXPECT_EQ(component->GetError(), 0);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].state, epClose);
    EXPECT_EQ(exits[0].stateExit, 0);
    EXPECT_EQ(exits[0].goodBye, 0);
    EXPECT_TRUE(Logged("Your Application filing has been completed."));

    EXPECT_EQ(Requests("pbeg").size(), 1u);
    EXPECT_EQ(Requests("phdr").size(), 1u);
    // 250000 package bytes in blocks of 100000 make 100000 + 100000 + 50000, so three pdat
    // requests.
    EXPECT_EQ(Requests("pdat").size(), 3u);
    EXPECT_EQ(Requests("prct").size(), 3u); // 100000 + 100000 + 50001
    EXPECT_EQ(Requests("pend").size(), 1u);
    // The session marks each request's hash as checked; every line must say it was right.
    for (const auto& line : session->Log())
        EXPECT_THAT(line, HasSubstr("hash=ok"));

    // The return code sent with pend is written as four hex digits, and 0 is a completed filing.
    EXPECT_THAT(Requests("pend")[0], HasSubstr("arc=0000"));
    // No temporary receipt is left beside the receipt.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("receipt.xml."), std::string::npos) << e.path();
    // The key file and the password set in Prepare reach the connection unchanged.
    EXPECT_EQ(conn->keyFile, component->GetSoftwareKeyFileName());
    EXPECT_EQ(conn->keyPassword, "pw");
}

TEST_F(EFIPRun, ProgressFormFollowsTheRunAndItsCancelTerminates)
{
    Prepare(WithReceipt(1000), 1500, 250000);
    std::vector<std::string> seen;
    component->OnEFIPReceipt = [&](fw::TObject*, int32_t step, int32_t&, std::string&) {
        // The progress form is a single global form that the component creates. Inside the receipt
        // event it shows the "Checking Receipt" step, and its label and gauge both carry the same
        // percentage.
        e3::TFormProgress* form = e3::FormProgress();
        ASSERT_NE(form, nullptr);
        seen.push_back(form->GroupBox->GetText() + " / " + form->lblPercent->GetText() + " / " +
                       std::to_string(form->Gauge->GetProgress()) + (form->GetVisible() ? " / shown" : " / hidden"));
        // Cancel is clicked only at step 0; the recorded step 1 shows the current step still runs
        // to its end.
        if (step == 0)
            form->spbCancel->Click();
    };
    component->Execute();
    // The expected label and gauge values are built from the component's own progress position,
    // not from a fixed number.
    const std::string percent = std::to_string(component->ProgressPosition());
    const std::string shown = "Checking Receipt / " + percent + "% / " + percent + " / shown";
    // Step 1 of the receipt event still comes: Cancel ends the loop, not the step.
    EXPECT_EQ(seen, (std::vector<std::string> {shown, shown}));
    ASSERT_EQ(exits.size(), 1u);
    // A cancelled run ends with stateExit 4, the same code Terminate produces.
    EXPECT_EQ(exits[0].stateExit, 4) << "Cancel terminates the run";
    ASSERT_NE(e3::FormProgress(), nullptr);
    EXPECT_FALSE(e3::FormProgress()->GetVisible());
    // After the run the form stays in existence, hidden and with its caption reset.
    EXPECT_EQ(e3::FormProgress()->GetCaption(), "Progress ...");

    // The component that made the form takes it along.
    component.reset();
    // Destroying the component that made the form destroys the form too.
    EXPECT_EQ(e3::FormProgress(), nullptr);
}

TEST_F(EFIPRun, WithoutShowProgressNoFormAppears)
{
    // With the progress form turned off, a short run creates no form at all.
    Prepare(WithReceipt(1000), 1500, 1000);
    component->SetShowProgress(false);
    component->Execute();
    EXPECT_EQ(component->GetError(), 0);
    EXPECT_EQ(e3::FormProgress(), nullptr);
}

// Each case gives the server's 16-character block size text, the header size, and the header
// divisions that must be sent. The divisions use the server's size only when it is a positive
// number no larger than the component's 100000. For example, 50000 splits 100001 bytes into 50000
// + 50000 + 1, while 200000, zero or text that is not a number all fall back to 100000 + 1.
TEST_F(EFIPRun, DivisionsFollowTheBlockSize)
{
    const struct {
        const char* serverBlock;
        size_t headerSize;
        std::vector<const char*> headerLengths;
    } cases[] = {
        {"0000000000100000", 100000, {"length=100000 offset=0"}},
        {"0000000000100000", 100001, {"length=100000 offset=0", "length=1 offset=100000"}},
        {"0000000000050000", 100001, {"length=50000 offset=0", "length=50000 offset=50000", "length=1 offset=100000"}},
        {"0000000000200000", 100001, {"length=100000 offset=0", "length=1 offset=100000"}},
        {"not a number!!!!", 100001, {"length=100000 offset=0", "length=1 offset=100000"}},
        {"0000000000000000", 100001, {"length=100000 offset=0", "length=1 offset=100000"}},
    };
    for (const auto& c : cases) {
        efipserver::Options o;
        o.blockSizeText = c.serverBlock;
        debug.clear();
        exits.clear();
        // Prepare builds a new session and component for each case but clears no records, so debug
        // and exits are cleared above.
        Prepare(o, c.headerSize, 10);
        component->Execute();
        const auto sent = Requests("phdr");
        ASSERT_EQ(sent.size(), c.headerLengths.size()) << c.serverBlock << " " << c.headerSize;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_THAT(sent[i], HasSubstr(c.headerLengths[i])) << c.serverBlock;
        EXPECT_EQ(session->ReceivedHeader(), header);
        EXPECT_EQ(component->GetError(), 0) << c.serverBlock;
    }
    // The server's block size shapes the divisions only; the component's BlockSize property keeps
    // its 100000.
    EXPECT_EQ(component->GetBlockSize(), 100000);
}

// The first pdat is refused twice and sent three times at offset 0 before the rest follow in
// order. 450001 bytes make four blocks of 100000 and one of 50001.
TEST_F(EFIPRun, RepeatedDivisionsGoOutWholeInOrderAndWithTheirOwnHashes)
{
    // The first division is refused twice while the ones behind it wait.
    efipserver::Options o = WithReceipt(10);
    o.faults.push_back(Fault("http500:pdat:2"));
    Prepare(o, 1500, 450001);
    component->Execute();
    EXPECT_EQ(component->GetError(), 0);
    EXPECT_EQ(session->ReceivedPackage(), package);
    const auto sent = Requests("pdat");
    const std::vector<std::string> expected {"length=100000 offset=0",      "length=100000 offset=0",
                                             "length=100000 offset=0",      "length=100000 offset=100000",
                                             "length=100000 offset=200000", "length=100000 offset=300000",
                                             "length=50001 offset=400000"};
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_THAT(sent[i], HasSubstr(expected[i])) << i;
    for (const auto& line : session->Log())
        EXPECT_THAT(line, HasSubstr("hash=ok"));
}

// With no package needed, a 150000-byte header goes out as 100000 + 50000, and the run moves
// straight on to the receipt.
TEST_F(EFIPRun, ServerWithoutPackageNeedGoesStraightToTheReceipt)
{
    efipserver::Options o = WithReceipt(10);
    o.noPackage = true;
    Prepare(o, 150000, 5000);
    component->Execute();
    EXPECT_EQ(Requests("phdr").size(), 2u); // the early division's RC is 0, the last one's 1
    EXPECT_TRUE(Requests("pdat").empty());
    EXPECT_EQ(ReceiptOnDisk(), receipt);
    EXPECT_EQ(component->GetError(), 0);
}

// Eleven short replies to phdr outlast the first try and the ten repetitions of the default
// RecursiveCount. The run then gives up with -30009, tells the server so with pend, and writes no
// receipt.
TEST_F(EFIPRun, ShortRepliesAreRepeatedThenEndedWithPend)
{
    efipserver::Options o = WithReceipt(100);
    o.faults.push_back(Fault("short:phdr:11"));
    Prepare(o);
    component->Execute();

    EXPECT_EQ(Requests("phdr").size(), 11u);
    ASSERT_EQ(Requests("pend").size(), 1u);
    EXPECT_THAT(Requests("pend")[0], HasSubstr("arc=8AC7")); // -30009 in 16 bits
    EXPECT_EQ(component->GetError(), -30009);
    EXPECT_EQ(component->GetEFIPProtocolState(), epClose);
    // Ten waits of more than RecursiveTimeOut seconds.
    EXPECT_GT(clock.elapsed, 50s);
    // The first error is reported in the header state, and the second, with the final code, in the
    // close state.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].state, epSend_package_header);
    EXPECT_EQ(errors[1].state, epClose);
    EXPECT_EQ(errors[1].error, -30009);
    EXPECT_EQ(errors[1].msg, "bad response header");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, -30009);
    // The engine hears the return code the run sent with "pend", not a flag.
    EXPECT_EQ(exits[0].goodBye, -30009);
    EXPECT_TRUE(Logged("ignore error: recursive counter 10\r\n-30009  bad response header"));
    EXPECT_EQ(ReceiptOnDisk(), "<none>");
}

// Eleven 500 replies outlast the repetitions as well, but unlike short replies the run ends
// without pend. The HTTP status becomes the error and the reason phrase becomes LastMsg.
TEST_F(EFIPRun, HttpFailuresEndTheRunWithoutPend)
{
    efipserver::Options o;
    o.faults.push_back(Fault("http500:pdat:11"));
    Prepare(o);
    component->Execute();
    EXPECT_EQ(Requests("pdat").size(), 11u);
    EXPECT_TRUE(Requests("pend").empty());
    EXPECT_EQ(component->GetError(), 500);
    EXPECT_EQ(component->GetLastMsg(), "Internal Server Error");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, 500);
    EXPECT_TRUE(Logged("http status code: 500  Internal Server Error"));
}

// Three 500 replies followed by a success make four pbeg requests, and the run completes with no
// error.
TEST_F(EFIPRun, HttpFailureThatClearsIsNotAnError)
{
    efipserver::Options o = WithReceipt(10);
    o.faults.push_back(Fault("http500:pbeg:3"));
    Prepare(o);
    component->Execute();
    EXPECT_EQ(Requests("pbeg").size(), 4u);
    EXPECT_EQ(component->GetError(), 0);
    EXPECT_EQ(ReceiptOnDisk(), receipt);
}

// A non-zero code set at step 0 ends the receipt handling, so step 1 never comes. Code 3 is sent
// back with pend as arc=0003 and becomes both Error and GoodBye; the receipt, already written,
// stays on disk.
TEST_F(EFIPRun, ReceiptRefusedByTheEngine)
{
    Prepare(WithReceipt(1000));
    std::vector<int32_t> steps;
    component->OnEFIPReceipt = [&](fw::TObject*, int32_t step, int32_t& code, std::string& msg) {
        steps.push_back(step);
        code = 3;
        msg = "receipt refused";
    };
    component->Execute();
    EXPECT_EQ(steps, (std::vector<int32_t> {0}));
    ASSERT_EQ(Requests("pend").size(), 1u);
    EXPECT_THAT(Requests("pend")[0], HasSubstr("arc=0003"));
    EXPECT_EQ(component->GetError(), 3);
    EXPECT_EQ(component->GetGoodBye(), 3);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].error, 3);
    EXPECT_EQ(exits[0].msg, "receipt refused");
    EXPECT_EQ(ReceiptOnDisk(), receipt);
}

// Twenty-five "not ready" answers and the final one make 26 prct requests. RecursiveCount does not
// limit them, and each wait lasts the GetStatusTimeOut of 7 seconds, so the clock passes 25 x 7 =
// 175 seconds.
TEST_F(EFIPRun, ReceiptNotReadyIsAskedAgainWithoutLimit)
{
    efipserver::Options o = WithReceipt(10);
    o.faults.push_back(Fault("notready:prct:25"));
    Prepare(o);
    component->SetGetStatusTimeOut(7);
    component->Execute();
    const auto asked = Requests("prct");
    ASSERT_EQ(asked.size(), 26u);
    for (const auto& line : asked)
        EXPECT_THAT(line, HasSubstr("drc=0000")); // not a repetition after a failure
    EXPECT_GT(clock.elapsed, 25 * 7s);
    EXPECT_EQ(component->GetError(), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ReceiptOnDisk(), receipt);
}

// A refusal is not repeated: one pdat is sent, and its code comes back in pend. 8000 in hex, read
// as a signed 16-bit value, is -32768, the run's error.
TEST_F(EFIPRun, RefusalIsFatalAndToldWithPend)
{
    efipserver::Options o;
    o.faults.push_back(Fault("refuse:pdat:1:8000"));
    Prepare(o);
    component->Execute();
    EXPECT_EQ(Requests("pdat").size(), 1u);
    ASSERT_EQ(Requests("pend").size(), 1u);
    EXPECT_THAT(Requests("pend")[0], HasSubstr("arc=8000"));
    EXPECT_EQ(component->GetError(), -32768);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].error, -32768);
    EXPECT_EQ(errors[0].msg, "refused by test server");
}

// A 250000-byte receipt makes three divisions; the two bad ones are each asked for again, making
// five prct requests. The repetitions carry drc=FFFE, which is -2 in 16 bits.
TEST_F(EFIPRun, BadReceiptDivisionsAreAskedForAgain)
{
    for (const char* fault : {"badhash", "wrongoffset", "zerolength", "longlength"}) {
        efipserver::Options o = WithReceipt(250000);
        o.faults.push_back(Fault(std::string(fault) + ":prct:2"));
        errors.clear();
        Prepare(o, 100, 100);
        component->Execute();
        EXPECT_EQ(ReceiptOnDisk(), receipt) << fault;
        EXPECT_EQ(component->GetError(), 0) << fault;
        const auto asked = Requests("prct");
        ASSERT_EQ(asked.size(), 5u) << fault;
        EXPECT_THAT(asked[1], HasSubstr("drc=FFFE")) << fault;
        EXPECT_THAT(asked[2], HasSubstr("drc=FFFE")) << fault;
    }
    // This is checked once, after the loop, because debug is not cleared between cases and so
    // keeps the bad-hash case's messages.
    EXPECT_TRUE(Logged("Hash of division is wrong: hash = "));
}

// Eleven replies at the wrong offset outlast the repetitions. The run ends with -30009 and leaves
// no file whose name contains "receipt".
TEST_F(EFIPRun, ReceiptFromAnotherPlaceNeverCompletes)
{
    efipserver::Options o = WithReceipt(5000);
    o.faults.push_back(Fault("wrongoffset:prct:11"));
    Prepare(o);
    component->Execute();
    EXPECT_EQ(Requests("prct").size(), 11u);
    ASSERT_EQ(Requests("pend").size(), 1u);
    EXPECT_EQ(component->GetError(), -30009);
    EXPECT_EQ(ReceiptOnDisk(), "<none>");
    // Nothing of the half-received receipt stays behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("receipt"), std::string::npos);
}

// A receipt that never completes leaves the earlier file as it was.
TEST_F(EFIPRun, AnEarlierReceiptIsReplacedOnlyByAWholeOne)
{
    efipserver::Options o = WithReceipt(5000);
    o.faults.push_back(Fault("wrongoffset:prct:11"));
    Prepare(o);
    dir.write("receipt.xml", "earlier receipt");
    component->Execute();
    EXPECT_EQ(component->GetError(), -30009);
    EXPECT_EQ(ReceiptOnDisk(), "earlier receipt");
}

// A new receipt's mode is 0666 with the umask taken out: 022 gives 0644 and 027 gives 0640. A
// replaced receipt keeps its earlier 0664 even under umask 077.
TEST_F(EFIPRun, ReceiptTakesTheUsersModeWhenNewAndKeepsItsModeWhenReplaced)
{
    const auto name = dir.path() / "receipt.xml";
    const auto modeOnDisk = [&] { return std::filesystem::status(name).permissions() & std::filesystem::perms::all; };
    using std::filesystem::perms;
    const struct {
        mode_t umask;
        bool existing;
        perms expected;
    } cases[] = {
        {022, false, perms(0644)},
        {027, false, perms(0640)},
        {077, true, perms(0664)}, // an earlier receipt's mode outlives the mask
    };
    for (const auto& c : cases) {
        std::filesystem::remove(name);
        if (c.existing) {
            dir.write("receipt.xml", "earlier receipt");
            std::filesystem::permissions(name, perms(0664));
        }
        // The umask applies to the whole process, so the earlier mask is restored right after the
        // run, before the checks can fail.
        const mode_t before = ::umask(c.umask);
        Prepare(WithReceipt(5000));
        component->Execute();
        ::umask(before);
        EXPECT_EQ(component->GetError(), 0);
        EXPECT_EQ(ReceiptOnDisk(), receipt);
        EXPECT_EQ(modeOnDisk(), c.expected) << "umask " << std::oct << c.umask;
    }
}

// Suspend, called from the debug message of the send_WASP step, ends Execute with stateExit 1 in
// that state. Stop then ends the run with stateExit 3, before pend is sent. Resume finally sends
// pend and closes with stateExit 0, making three exit events in order.
TEST_F(EFIPRun, SuspendStopAndResume)
{
    Prepare(WithReceipt(10));
    bool suspendedOnce = false;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) {
        if (!suspendedOnce && msg.find("send_WASP") != std::string::npos) {
            suspendedOnce = true;
            component->Suspend();
        }
    };
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].stateExit, 1);
    EXPECT_EQ(exits[0].state, epSend_WASP);
    EXPECT_TRUE(component->GetSuspended());

    component->Stop();
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_EQ(exits[1].stateExit, 3);
    EXPECT_EQ(component->GetEFIPProtocolState(), epEnd_transaction);
    EXPECT_TRUE(Requests("pend").empty());

    component->Resume();
    ASSERT_EQ(exits.size(), 3u);
    EXPECT_EQ(exits[2].stateExit, 0);
    EXPECT_EQ(Requests("pend").size(), 1u);
    EXPECT_EQ(component->GetEFIPProtocolState(), epClose);
}

// The server never has the receipt ready. Stop during get_receipt ends the run only when the
// default CommandTimeOut of 600 seconds has passed, with stateExit 6 and Terminated set.
TEST_F(EFIPRun, StopTerminatesAfterTheCommandTimeOut)
{
    efipserver::Options o = WithReceipt(10);
    o.faults.push_back(Fault("notready:prct:1000000"));
    Prepare(o);
    bool stopped = false;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) {
        if (!stopped && msg.find("get_receipt") != std::string::npos) {
            stopped = true;
            component->Stop();
        }
    };
    const auto start = clock.Now();
    component->Execute();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].stateExit, 6);
    EXPECT_TRUE(component->GetTerminated());
    EXPECT_GT(clock.Now() - start, 600s);
    EXPECT_LT(clock.Now() - start, 700s);
}

// With the package file missing, nothing is posted. The error is -30002 when the key file is
// accepted and -30001 when its certificate is refused, GoodBye is 1 in every case, and only the
// case that enters a PIN reports an error event.
TEST_F(EFIPRun, MissingPackageSendsNothing)
{
    const struct {
        bool certificate;
        bool enterPin;
        int32_t error;
        size_t errorReports;
    } cases[] = {
        {true, false, -30002, 0},
        {true, true, -30002, 1},
        {false, false, -30001, 0},
    };
    for (const auto& c : cases) {
        errors.clear();
        exits.clear();
        Prepare({});
        conn->certificate = c.certificate;
        component->SetEnterSecurityPin(c.enterPin);
        component->SetBlobFile((dir.path() / "missing.wasp").string());
        component->Execute();
        EXPECT_EQ(conn->posts, 0);
        EXPECT_EQ(component->GetError(), c.error);
        EXPECT_EQ(component->GetGoodBye(), 1);
        EXPECT_EQ(errors.size(), c.errorReports);
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].error, c.error);
    }
    // The key file's failure was shown (the component is not Hidden).
    ASSERT_EQ(messages.plain.size(), 1u);
    // messages is kept across the cases, so the single message is the refused certificate's.
    EXPECT_THAT(messages.plain[0], HasSubstr("client certificate is missing"));
}

// When the handshake fails, a non-zero verification code becomes the run's error and gives the
// matching message; a code of 0 gives -30008. RecursiveCount 2 keeps the repetitions short, and
// the session receives nothing.
TEST_F(EFIPRun, FailedHandshakeTakesTheVerificationVerdict)
{
    const struct {
        int32_t verify;
        int32_t error;
        const char* msg;
    } cases[] = {
        {-30011, -30011, "The URL on the server certificate does not match"},
        {-30012, -30012, "is not trusted"},
        {-30009, -30009, "has expired"},
        {0, -30008, "SSL handshake failure"},
    };
    for (const auto& c : cases) {
        errors.clear();
        Prepare({});
        conn->failHandshake = true;
        conn->verifyError = c.verify;
        component->SetRecursiveCount(2);
        component->Execute();
        EXPECT_EQ(component->GetError(), c.error) << c.verify;
        ASSERT_FALSE(errors.empty());
        EXPECT_THAT(errors[0].msg, HasSubstr(c.msg));
        EXPECT_TRUE(session->ReceivedHeader().empty());
    }
}

// With RecursiveCount 3, pbeg is tried once and repeated three times, and pend the same. The error
// is the socket error negated. 10061 and 10060 get their own texts, while 11001 gets only the
// general one.
TEST_F(EFIPRun, FailedConnectionIsRepeatedAndToldInTheRunsOwnWords)
{
    const struct {
        int32_t socketError;
        const char* msg;
    } cases[] = {
        {10061, "Socket connected error: socket connect refused"},
        {10060, "Socket connected error: host not found"},
        {11001, "Socket connected error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.socketError);
        errors.clear();
        debug.clear();
        Prepare({});
        conn->connectError = c.socketError;
        component->SetRecursiveCount(3);
        component->Execute();
        EXPECT_EQ(conn->posts, 4 + 4); // "pbeg" four times, then "pend" as often
        EXPECT_EQ(component->GetError(), -c.socketError);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].msg, c.msg);
        EXPECT_TRUE(Logged("<Session Connected Error:>\r\nError Code: " + std::to_string(c.socketError) + "\r\n" +
                           c.msg + "\r\n</Session Connected Error:>\r\n"));
    }
}

// The time check counts one RecursiveTimeOut of the default 5 seconds for each repetition: three
// drops give more than 15 seconds, and a limit of 2 gives more than 10.
TEST_F(EFIPRun, RequestsLeftWithoutAReplyCountAsFailedSteps)
{
    const struct {
        int drops;
        int32_t recursiveCount;
        int32_t error;
        int32_t state;
        int posts;
    } cases[] = {
        // "pbeg" dropped three times, then answered: repeated after the waits,
        // and the transaction goes on (pbeg x4, phdr, pdat, prct, pend).
        {3, 10, 0, epClose, 8},
        // Never answered: "pbeg" given up after its repetitions and the end
        // told with "pend", which is not answered either.
        {1000, 2, -30009, epEnd_transaction, 3 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drops);
        debug.clear();
        exits.clear();
        Prepare(WithReceipt(10), 100, 100);
        conn->dropReplies = c.drops;
        component->SetRecursiveCount(c.recursiveCount);
        const auto start = clock.Now();
        component->Execute();
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].error, c.error);
        EXPECT_EQ(exits[0].state, c.state);
        EXPECT_EQ(conn->posts, c.posts);
        EXPECT_GT(clock.Now() - start, std::min(c.drops, c.recursiveCount) * 5s);
        // The first failed request is logged in the same form as the short replies.
        EXPECT_TRUE(Logged("ignore error: recursive counter 1\r\n-30009  bad response header"));
    }
}

// Terminate is called from the debug message of the final part; the handler also records debug,
// since it replaces the fixture's. The run ends with stateExit 4 and error 0, and no "ignore
// error" line shows the aborted request was not counted as a failed step.
TEST_F(EFIPRun, TerminateWithARequestOutIsNoFailedStep)
{
    Prepare(WithReceipt(10));
    component->SetKeepAlive(false); // so that closing the streams aborts the request
    bool terminated = false;
    component->OnEFIPDebug = [&](fw::TObject*, const std::string& msg) {
        debug.push_back(msg);
        if (!terminated && msg == "\r\nfinal sendpart") {
            terminated = true;
            component->Terminate();
        }
    };
    component->Execute();
    ASSERT_TRUE(terminated);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].stateExit, 4);
    EXPECT_EQ(exits[0].error, 0);
    EXPECT_FALSE(Logged("ignore error"));
}

// Free called inside the exit event does not free at once. The free handler runs only after
// Execute returns, when Running() is false.
TEST_F(EFIPRun, FreeInTheExitEventWaitsForTheRunToReturn)
{
    Prepare(WithReceipt(10));
    bool freed = false;
    bool freedDuringRun = false;
    SetFreeHandler([&](fw::TComponent* c) {
        freed = true;
        freedDuringRun = static_cast<TCustomEFIPProtocol*>(c)->Running();
    });
    component->OnEFIPExit = [&](fw::TObject*, int32_t, int32_t, const std::string&, int32_t, int32_t) {
        component->Free();
        EXPECT_FALSE(freed);
    };
    component->Execute();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(freedDuringRun);
}

// The debug log is package.tmp in the temporary folder. It shows the proxy server, replaces the
// proxy password with asterisks, and stamps TriggerExit with a time down to milliseconds.
TEST_F(EFIPRun, DebugLogFile)
{
    Prepare(WithReceipt(10));
    component->SetTunnelProxyServer("proxy.test");
    component->SetTunnelProxyPassword("secret-password");
    component->Execute();
    const std::string logName = (dir.path() / "package.tmp").string();
    EXPECT_EQ(component->LogFileName(), logName);
    const std::string log = e3test::ReadWholeFile(logName);
    EXPECT_THAT(log, HasSubstr("<ProxyServer>proxy.test</ProxyServer>"));
    EXPECT_THAT(log, HasSubstr("<ProxyPassword>*****</ProxyPassword>"));
    EXPECT_EQ(log.find("secret-password"), std::string::npos);
    EXPECT_THAT(log, HasSubstr("\r\nSend command:  send_WASP  250000  200000  50000"));
    EXPECT_THAT(log, HasSubstr(std::string(27, ' ') + "transaction_type: pend"));
    EXPECT_THAT(log, HasSubstr("<Client sertificate>\r\n  <Subject>\r\n    CN=Test Client\r\n"));
    EXPECT_THAT(log,
                ::testing::ContainsRegex("\r\n\r\n\\[[0-9][0-9]\\.[0-9][0-9]\\.[0-9]{4} "
                                         "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9]{3}\\]\r\nTriggerExit\r\n"));
    // Each Run starts the file afresh.
    component->Execute();
    const std::string again = e3test::ReadWholeFile(logName);
    // The first and last "<URL>" being at the same position means the second run rewrote the file
    // instead of appending to it.
    EXPECT_EQ(again.find("<URL>"), again.rfind("<URL>"));
}

// The SSL flag chooses which proxy server the TunnelProxyServer property reads and writes. With
// SSL off it starts empty and takes "plain"; back on SSL the tunnel value reads empty, while the
// port is shared and keeps "3128".
TEST(EFIPProtocol, ProxyPropertiesFollowTheSSLFlag)
{
    Te3_EFIPProtocol c(nullptr);
    c.SetTunnelProxyServer("tunnel");
    c.SetTunnelProxyPort("3128");
    c.SetSSL(false);
    EXPECT_EQ(c.GetTunnelProxyServer(), "");
    c.SetTunnelProxyServer("plain");
    EXPECT_EQ(c.GetTunnelProxyServer(), "plain");
    c.SetSSL(true);
    EXPECT_EQ(c.GetTunnelProxyServer(), "");   // cleared when the plain one was set
    EXPECT_EQ(c.GetTunnelProxyPort(), "3128"); // untouched
}

// A second argument of 0 gives 0 whatever the first; 1000000 / 100000 + 7 is 17.
TEST(EFIPProtocol, SmallRules)
{
    EXPECT_EQ(ProgressPercent(3, 4, 1000000 / 100000 + 7), 35);
    EXPECT_EQ(ProgressPercent(1, 0, 17), 0);
    EXPECT_EQ(ProgressPercent(0, 0, 17), 0);
    EXPECT_EQ(ProgressPercent(6, 30, 17), 100);

    const struct {
        const char* text;
        int version;
    } versions[] = {{"ssl", 0}, {"SSLv2", 0}, {"sslv3", 1}, {"SSLv23", 2}, {"TLSv1", 3},
                    {"", 2},    {"V3", 2},    {"TLS", 3},   {"x", 2}};
    // The text is read without regard to case. Empty or unknown text gives 2, and "TLS" on its own
    // gives 3.
    for (const auto& v : versions)
        EXPECT_EQ(SSLVersionFromText(v.text), v.version) << v.text;
    EXPECT_STREQ(SSLVersionName(-1), "SSLv23");
}

TEST(EFIPProtocol, PublishedNames)
{
    const fw::TClassInfo& c = Te3_EFIPProtocol::StaticClass();
    for (const char* name : {"ServerURL",
                             "HeaderFile",
                             "BlobFile",
                             "ReceiptFile",
                             "BlockSize",
                             "RequestTimeOut",
                             "CommandTimeOut",
                             "GetStatusTimeOut",
                             "RecursiveCount",
                             "RecursiveTimeOut",
                             "ShowProgress",
                             "Hidden",
                             "SSL",
                             "SSLVersion",
                             "KeepAlive",
                             "HTTPVersion",
                             "AcceptLanguage",
                             "ProxyResolveHost",
                             "TunnelProxyServer",
                             "TunnelProxyPort",
                             "TunnelProxyUsercode",
                             "TunnelProxyPassword",
                             "SoftwareSecurity",
                             "SoftwareKeyFileName",
                             "SecurityPassword",
                             "EnterSecurityPassword",
                             "SecurityPasswordLevel",
                             "SecurityPin",
                             "EnterSecurityPin",
                             "SecurityPinLevel",
                             "CertIndex",
                             "CertType",
                             "EFIPProtocolState",
                             "Error",
                             "LastMsg",
                             "GoodBye",
                             "Suspended",
                             "Terminated",
                             "SessionStatus",
                             "SessionMessage",
                             "ServerVersion",
                             "OnEFIPDebug",
                             "OnEFIPError",
                             "OnEFIPExit",
                             "OnEFIPReceipt",
                             "OnEFIPWaitRequest",
                             "OnEFIPWaitCommand",
                             "_Execute",
                             "_Resume",
                             "_Suspend",
                             "_Stop",
                             "_Terminate",
                             "_Free"})
        EXPECT_NE(c.FindProperty(name), nullptr) << name;
    // The class without the underscore publishes no _Execute; only the derived class does.
    EXPECT_EQ(Te3EFIPProtocol::StaticClass().FindProperty("_Execute"), nullptr);
    EXPECT_TRUE(c.InheritsFromName("TCustomEFIPProtocol"));
    ASSERT_NE(c.Factory(), nullptr);

    // Defaults as the engine finds them.
    std::unique_ptr<fw::TComponent> made(c.Factory()(nullptr));
    auto& p = static_cast<Te3_EFIPProtocol&>(*made);
    EXPECT_EQ(p.GetBlockSize(), 100000);
    // A block size that could never move a transfer on is not taken.
    for (const int32_t refused : {0, -1, -100000}) {
        c.FindProperty("BlockSize")->set(p, int64_t {refused});
        EXPECT_EQ(p.GetBlockSize(), 100000) << refused;
    }
    c.FindProperty("BlockSize")->set(p, int64_t {4096});
    EXPECT_EQ(p.GetBlockSize(), 4096);
    // The block size is set back to 100000 before the remaining defaults are read.
    c.FindProperty("BlockSize")->set(p, int64_t {100000});
    EXPECT_EQ(p.GetRequestTimeOut(), 60);
    EXPECT_EQ(p.GetCommandTimeOut(), 600);
    EXPECT_EQ(p.GetGetStatusTimeOut(), 5);
    EXPECT_EQ(p.GetRecursiveCount(), 10);
    EXPECT_EQ(p.GetRecursiveTimeOut(), 5);
    EXPECT_TRUE(p.GetShowProgress());
    EXPECT_TRUE(p.GetSSL());
    EXPECT_EQ(p.GetCertIndex(), -1);
    EXPECT_EQ(p.GetSSLVersion(), "SSLv23");
}

namespace {

// Records the dialogs and token calls of the certificate set-up and answers
// them as scripted.
struct CertificateScript {
    // Entries are separated by "<|>" and fields by "||". The list is 53 characters long (23 + 3 +
    // 27), which is why the chooser's call is recorded as "choose 53".
    std::string list = "1||128||CN=Alice||CN=CA<|>2||64||CN=Alice Sign||CN=CA";
    // The index chosen is the one passed on to the PIN dialog and the token call.
    int choice = 2;
    bool pinOk = true;
    bool passwordOk = true;
    // InPlace means the token supplied a certificate; its subject is the one the debug log must
    // show.
    TokenCertificateResult token {TokenCertificateResult::InPlace, "", "CN=Alice Sign", "CN=CA"};
    std::string tokenFailure; // raised by the token layer when not empty
    std::vector<std::string> calls;
    std::vector<std::string> shown;

    ClientCertificateHooks Hooks()
    {
        ClientCertificateHooks h;
        h.getSmartCardCertList = [this] {
            calls.push_back("list");
            return list;
        };
        h.chooseCertificate = [this](const std::string& text) {
            calls.push_back("choose " + std::to_string(text.size()));
            return choice;
        };
        h.askTokenPin = [this](int index, bool& entered, std::string& pin) {
            calls.push_back("pin " + std::to_string(index));
            entered = pinOk;
            if (pinOk)
                pin = "4321";
            return pinOk;
        };
        h.askKeyFilePassword = [this](const std::string&, std::string& password, bool& entered) {
            calls.push_back("password");
            entered = passwordOk;
            if (passwordOk)
                password = "typed";
            return passwordOk;
        };
        h.useTokenCertificate = [this](int index, const std::string& pin) {
            calls.push_back("token " + std::to_string(index) + " " + pin);
            // A non-empty tokenFailure makes the token call throw, so the run sees the token
            // layer's error text.
            if (!tokenFailure.empty())
                throw u3::Exception(tokenFailure);
            return token;
        };
        h.showError = [this](const std::string& title, const std::string& text) {
            shown.push_back(title + ": " + text);
        };
        return h;
    }
};

class CertificateSetup : public EFIPRun {
protected:
    // The hooks are global, so they are cleared to keep later tests unscripted.
    ~CertificateSetup() override { SetClientCertificateHooks({}); }
    // Turning software security off sends the run down the smart-card path.
    void PrepareCard()
    {
        Prepare(WithReceipt(10), 100, 100);
        component->SetSoftwareSecurity(false);
        SetClientCertificateHooks(script.Hooks());
    }
    // Only calls and exits are cleared; errors and debug keep growing across runs.
    void RunOnce()
    {
        script.calls.clear();
        exits.clear();
        component->Execute();
    }
    CertificateScript script;
};

// The first run lists, chooses index 2, asks the PIN and uses the token. At level 0 a later run
// reuses the index and PIN, while level 1 asks again and takes choice 1. With an index set by the
// engine, level 0 uses index 5 with the remembered PIN.
TEST_F(CertificateSetup, SmartCardChoiceAndPin)
{
    PrepareCard();
    RunOnce();
    EXPECT_EQ(script.calls, (std::vector<std::string> {"list", "choose 53", "pin 2", "token 2 4321"}));
    EXPECT_EQ(component->GetError(), 0);
    EXPECT_TRUE(Logged("<Client sertificate>\r\n  <Subject>\r\n    CN=Alice Sign\r\n  </Subject>"));
    EXPECT_EQ(ReceiptOnDisk().size(), 10u);

    // The PIN was entered: a run at level 0 asks nothing and uses the card again.
    RunOnce();
    EXPECT_EQ(script.calls, (std::vector<std::string> {"token 2 4321"}));

    // Level 1 asks for the certificate and the PIN on every run.
    component->SetSecurityPinLevel(1);
    script.choice = 1;
    RunOnce();
    EXPECT_EQ(script.calls, (std::vector<std::string> {"list", "choose 53", "pin 1", "token 1 4321"}));

    // At level 0 an index the engine set is used as it is.
    component->SetSecurityPinLevel(0);
    component->SetEnterSecurityPin(false);
    component->SetCertIndex(5);
    RunOnce();
    EXPECT_EQ(script.calls, (std::vector<std::string> {"token 5 4321"}));
    EXPECT_TRUE(script.shown.empty());
}

TEST_F(CertificateSetup, SmartCardFailures)
{
    const struct {
        const char* name;
        std::function<void(CertificateScript&)> setUp;
        std::vector<std::string> calls;
        int32_t error;
        std::string lastMsg;
        std::string shown;
    } cases[] = {
        {"no list",
         [](CertificateScript& s) { s.list.clear(); },
         {"list"},
         -30016,
         "PKCS11 library initialisation failed.",
         ""},
        {"nothing chosen",
         [](CertificateScript& s) { s.choice = -1; },
         {"list", "choose 53"},
         -30001,
         "client certificate is missing",
         ""},
        {"PIN cancelled",
         [](CertificateScript& s) { s.pinOk = false; },
         {"list", "choose 53", "pin 2"},
         -30001,
         "client certificate is missing",
         ""},
        {"no tokens",
         [](CertificateScript& s) {
             s.token = {TokenCertificateResult::NoTokens, "", "", ""};
         },
         {"list", "choose 53", "pin 2", "token 2 4321"},
         -30001,
         "client certificate is missing",
         "Error: error get certificates from PKCS11"},
        {"not found",
         [](CertificateScript& s) {
             s.token = {TokenCertificateResult::NotFound, "0a1b", "", ""};
         },
         {"list", "choose 53", "pin 2", "token 2 4321"},
         -30001,
         "client certificate is missing",
         "Error: Could not found certificate key_id - 0a1b or PIN wrong"},
        {"expired",
         [](CertificateScript& s) {
             s.token = {TokenCertificateResult::Expired, "", "", ""};
         },
         {"list", "choose 53", "pin 2", "token 2 4321"},
         -30001,
         "client certificate is missing",
         "Error: User certificate appears to have expired. Please contact VTQ customer services."},
        {"token layer raises",
         [](CertificateScript& s) { s.tokenFailure = "C_Login failed: a0h"; },
         {"list", "choose 53", "pin 2", "token 2 4321"},
         -30016,
         "C_Login failed: a0h",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script for each case, so one case's settings cannot leak into the next.
        script = CertificateScript();
        c.setUp(script);
        PrepareCard();
        RunOnce();
        EXPECT_EQ(script.calls, c.calls);
        EXPECT_EQ(component->GetError(), c.error);
        EXPECT_EQ(component->GetLastMsg(), c.lastMsg);
        EXPECT_EQ(component->GetGoodBye(), 1);
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].error, c.error);
        EXPECT_EQ(script.shown, c.shown.empty() ? std::vector<std::string>() : std::vector<std::string> {c.shown});
        // The empty prefix matches every log line, so no request of any kind reached the session.
        EXPECT_TRUE(Requests("").empty());
        // Nothing usable was chosen: the next run asks again from the list.
        const std::string name = c.name;
        // These three cases leave no certificate chosen, so the next run starts again with the
        // list. The list is emptied first, so that run stops at the list.
        if (name == "no list" || name == "nothing chosen" || name == "PIN cancelled") {
            script.calls.clear();
            script.list.clear();
            RunOnce();
            ASSERT_FALSE(script.calls.empty());
            EXPECT_EQ(script.calls[0], "list");
        }
    }
    // Hidden: the failures are not shown.
    script = CertificateScript();
    script.token = {TokenCertificateResult::Expired, "", "", ""};
    PrepareCard();
    // Hidden keeps showError from being called, even for an expired certificate.
    component->SetHidden(true);
    RunOnce();
    EXPECT_EQ(component->GetError(), -30001);
    EXPECT_TRUE(script.shown.empty());
}

// Prepare leaves software security on, so the key-file password is asked. A cancelled dialog gives
// -30001 and no message, while a typed password reaches the connection. At level 0 it is not asked
// again, and an SSL library that fails to start gives -30015 before anything is asked, even at
// level 1.
TEST_F(CertificateSetup, KeyFilePassword)
{
    Prepare(WithReceipt(10), 100, 100);
    SetClientCertificateHooks(script.Hooks());
    script.passwordOk = false;
    RunOnce();
    EXPECT_EQ(script.calls, (std::vector<std::string> {"password"}));
    EXPECT_EQ(component->GetError(), -30001);
    EXPECT_TRUE(script.shown.empty()); // a cancelled dialog is no message
    EXPECT_TRUE(messages.plain.empty());

    script.passwordOk = true;
    RunOnce();
    EXPECT_EQ(script.calls, (std::vector<std::string> {"password"}));
    EXPECT_EQ(conn->keyPassword, "typed");
    EXPECT_EQ(component->GetError(), 0);

    // Entered at level 0: not asked again.
    RunOnce();
    EXPECT_TRUE(script.calls.empty());

    // The SSL library cannot be used: nothing is asked.
    auto hooks = script.Hooks();
    hooks.initSSL = [] { return false; };
    SetClientCertificateHooks(hooks);
    component->SetSecurityPasswordLevel(1);
    RunOnce();
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(component->GetError(), -30015);
}

// A refusal text from the connection replaces "client certificate is missing", both in the exit
// event and in the dialog. The dialog adds the key file's name after it.
TEST_F(CertificateSetup, AKeyRefusedForItsSizeIsNotCalledMissing)
{
    const std::string refusal = "The key of the client certificate is too small: 512 bits, at least 1024 are needed.";
    const struct {
        std::string keyRefusal;
        std::string message; // of the run and of the dialog
    } cases[] = {{"", "client certificate is missing"}, {refusal, refusal}};
    for (const auto& c : cases) {
        Prepare(WithReceipt(10), 100, 100);
        SetClientCertificateHooks(script.Hooks());
        script.shown.clear();
        conn->certificate = false;
        conn->keyRefusal = c.keyRefusal;
        errors.clear();
        RunOnce();
        EXPECT_EQ(component->GetError(), -30001);
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].msg, c.message);
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0], "Error: " + c.message + " " + component->GetSoftwareKeyFileName());
    }
}

} // namespace
