// A printer's queue as the print watch sees it, read from a print server of
// the test's own.
#include "platform/Printing.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A print server in the test's folder with one queue "Watched". The queue
// is stopped, so that every job stays in the state the test put it in.
class PrivatePrintServer {
public:
    explicit PrivatePrintServer(const e3test::TempDir& dir) : root_(dir.str())
    {
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lp", "/usr/bin/cancel", "/usr/sbin/cupsaccept"})
            if (::access(tool, X_OK) != 0) {
                why_ = std::string(tool) + " is not installed (packages cups-daemon, cups-client)";
                return;
            }
        if (::geteuid() != 0) {
            why_ = "the print server runs its helpers as the lp user, which only root can arrange";
            return;
        }
        ::chmod(root_.c_str(), 0755);
        for (const char* sub : {"spool", "cache", "state", "log"})
            std::filesystem::create_directories(root_ + "/" + sub);
        socket_ = root_ + "/cups.sock";
        WriteFile(root_ + "/cupsd.conf", "Listen " + socket_ +
                                             "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                             "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                             "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        WriteFile(root_ + "/cups-files.conf",
                  "ServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nCacheDir " + root_ +
                      "/cache\nStateDir " + root_ + "/state\nTempDir " + root_ + "/spool\nErrorLog " + root_ +
                      "/log/error_log\nAccessLog " + root_ + "/log/access_log\nPageLog " + root_ +
                      "/log/page_log\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n");
        server_ = std::make_unique<e3test::ChildProcess>(
            std::vector<std::string> {"/usr/sbin/cupsd", "-f", "-c", root_ + "/cupsd.conf", "-s",
                                      root_ + "/cups-files.conf"},
            SIGTERM);
        const char* old = std::getenv("CUPS_SERVER");
        oldServer_ = old ? old : "";
        hadServer_ = old != nullptr;
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        cupsSetServer(socket_.c_str());
        // Ready once lpadmin reaches it; the queue accepts jobs but does not print them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && !server_->Exited()) {
            if (std::filesystem::exists(socket_) &&
                e3test::RunProgram({"/usr/sbin/lpadmin", "-p", "Watched", "-v", "file:///dev/null", "-m", "raw"})
                        .first == 0 &&
                e3test::RunProgram({"/usr/sbin/cupsaccept", "Watched"}).first == 0) {
                ready_ = true;
                break;
            }
            ::usleep(100000);
        }
        if (!ready_)
            why_ = "the private print server did not start: " + e3test::ReadWholeFile(root_ + "/log/error_log");
    }
    ~PrivatePrintServer()
    {
        if (server_)
            server_->Stop();
        cupsSetServer(nullptr);
        if (hadServer_)
            ::setenv("CUPS_SERVER", oldServer_.c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
    }
    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }

private:
    std::string root_, socket_, why_, oldServer_;
    bool hadServer_ = false;
    bool ready_ = false;
    std::unique_ptr<e3test::ChildProcess> server_;
};

TEST(GetPrinterJobs, HeldJobsAreSpoolingOnlyWhileTheirDocumentComesIn)
{
    e3test::TempDir dir;
    PrivatePrintServer server(dir);
    if (!server.Ready())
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
