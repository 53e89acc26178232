// A printer's queue as the print watch sees it, read from a print server of
// the test's own.
#include "platform/Printing.h"

#include "support/ChildProcess.h"
#include "support/PrivatePrintServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <string>
#include <vector>

namespace {

// A print server of the test's own with one queue "Watched". The queue is
// stopped, so that every job stays in the state the test put it in.
class WatchedQueue : public e3test::PrivatePrintServer {
public:
    explicit WatchedQueue(const e3test::TempDir& dir)
        : PrivatePrintServer(dir, {{"/usr/sbin/lpadmin", "cups-client"},
                                   {"/usr/bin/lp", "cups-client"},
                                   {"/usr/bin/cancel", "cups-client"},
                                   {"/usr/sbin/cupsaccept", "cups-client"}})
    {
        ready_ = Ready() && Admin({"/usr/sbin/lpadmin", "-p", "Watched", "-v", "file:///dev/null", "-m", "raw"}) &&
                 Admin({"/usr/sbin/cupsaccept", "Watched"});
    }
    bool QueueReady() const { return ready_; }

private:
    bool ready_ = false;
};

TEST(GetPrinterJobs, HeldJobsAreSpoolingOnlyWhileTheirDocumentComesIn)
{
    e3test::TempDir dir;
    WatchedQueue server(dir);
    if (!server.QueueReady())
        GTEST_SKIP() << "No print server for this test: " << server.Why();
    const std::string file = dir.write("page.txt", "one page\n");

    // Each job in a state that lasts: the queue is stopped, nothing prints.
    ASSERT_EQ(e3test::RunProgram({"/usr/bin/lp", "-d", "Watched", "-t", "waiting.pdf", file}).first, 0);
    // Held by whoever sent it: it may stay so for ever, so it must not
    // keep a watch waiting as a job still arriving would.
    ASSERT_EQ(e3test::RunProgram({"/usr/bin/lp", "-d", "Watched", "-H", "indefinite", "-t", "held.pdf", file}).first,
              0);
    // Created, its document not yet sent.
    ASSERT_GT(cupsCreateJob(CUPS_HTTP_DEFAULT, "Watched", "incoming.pdf", 0, nullptr), 0);
    ASSERT_EQ(e3test::RunProgram({"/usr/bin/lp", "-d", "Watched", "-t", "cancelled.pdf", file}).first, 0);

    platform::JOB_INFO_ARRAY jobs;
    platform::GetPrinterJobs("Watched", jobs);
    ASSERT_EQ(jobs.size(), 4u);
    // The job that is cancelled is the newest.
    ASSERT_EQ(jobs[0].documentName, "CANCELLED.PDF");
    ASSERT_EQ(e3test::RunProgram({"/usr/bin/cancel", "Watched-" + std::to_string(jobs[0].id)}).first, 0);

    struct Case {
        const char* name;
        uint32_t status;
    } const expected[] = {
        {"CANCELLED.PDF", platform::kJobStatusError},
        {"INCOMING.PDF", platform::kJobStatusSpooling},
        {"HELD.PDF", platform::kJobStatusPaused},
        {"WAITING.PDF", platform::kJobStatusPrinting},
    };
    platform::GetPrinterJobs("Watched", jobs);
    ASSERT_EQ(jobs.size(), 4u);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(jobs[i].documentName, expected[i].name);
        EXPECT_EQ(jobs[i].status, expected[i].status);
        if (i > 0) {
            EXPECT_LT(jobs[i].id, jobs[i - 1].id);
        }
    }

    platform::GetPrinterJobs("NoSuchQueue", jobs);
    EXPECT_TRUE(jobs.empty());
}

} // namespace
