// A printer's queue as the print watch sees it, read from a print server of
// the test's own.
#include "platform/Printing.h"

#include "support/ChildProcess.h"
#include "support/PrivatePrintServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A print server of the test's own with one queue "Watched". The queue is
// stopped, so that every job stays in the state the test put it in.
class WatchedQueue : public e3test::PrivatePrintServer {
public:
    explicit WatchedQueue(const e3test::TempDir& dir)
        : PrivatePrintServer(dir,
                             {{"/usr/sbin/lpadmin", "cups-client"},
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

// The jobs of a queue as the server itself lists them when asked only for
// what it keeps at hand: id, state and whether it named the job.
struct ListedJob {
    int id;
    ipp_jstate_t state;
    bool named;
};
std::vector<ListedJob> ListJobs(const std::string& printer)
{
    std::vector<ListedJob> listed;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const kAttributes[] = {"job-id", "job-name", "job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // One group of attributes per job, in no fixed order.
    bool inJob = false;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) {
            inJob = false;
            continue;
        }
        if (!inJob)
            listed.push_back({0, IPP_JSTATE_PENDING, false});
        inJob = true;
        const std::string name = ippGetName(a);
        if (name == "job-id")
            listed.back().id = ippGetInteger(a, 0);
        else if (name == "job-state")
            listed.back().state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
        else if (name == "job-name")
            listed.back().named = true;
    }
    ippDelete(response);
    return listed;
}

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

TEST(GetPrinterJobs, AJobThatFinishedBeforeTheFirstLookKeepsItsName)
{
    e3test::TempDir dir;
    WatchedQueue server(dir);
    if (!server.QueueReady() ||
        !server.Admin({"/usr/sbin/lpadmin", "-p", "Done", "-E", "-v", "file:///dev/null", "-m", "raw"}))
        GTEST_SKIP() << "No print server for this test: " << server.Why();
    const std::string file = dir.write("page.txt", "one page\n");
    ASSERT_EQ(e3test::RunProgram({"/usr/bin/lp", "-d", "Done", "-t", "done.pdf", file}).first, 0);

    // Soon after a job is done the server puts it aside, and lists it from a
    // summary without its name. The bound only catches a server that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    std::vector<ListedJob> listed;
    while ((listed = ListJobs("Done")).size() != 1 || listed[0].state != IPP_JSTATE_COMPLETED || listed[0].named) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job was never put aside";
        ::usleep(50000);
    }

    platform::JOB_INFO_ARRAY jobs;
    platform::GetPrinterJobs("Done", jobs);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, listed[0].id);
    EXPECT_EQ(jobs[0].documentName, "DONE.PDF");
    EXPECT_EQ(jobs[0].status, 0u);
}

} // namespace
