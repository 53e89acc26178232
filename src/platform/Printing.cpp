#include "platform/Printing.h"

#include "u3/StrLib.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cups/cups.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr size_t kMaxJobs = 1000;

std::function<bool(std::string&)>& Chooser()
{
    static std::function<bool(std::string&)> chooser;
    return chooser;
}

// A held job is still arriving only while the server waits for its
// document; held for any other reason (by its sender, by the queue's policy)
// it may stay so for ever, like a paused job.
uint32_t StatusOf(ipp_jstate_t state, bool incoming)
{
    switch (state) {
    case IPP_JSTATE_COMPLETED: return 0;
    case IPP_JSTATE_HELD: return incoming ? kJobStatusSpooling : kJobStatusPaused;
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_PROCESSING: return kJobStatusPrinting;
    default: return kJobStatusError;
    }
}

struct QueuedJob {
    int id = 0;
    std::string name;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    bool incoming = false;
};

// One Get-Jobs request for the printer: every job of its queue, or only the
// jobs with the given ids. False when the server could not be asked.
bool ReadQueue(const char* printerUri, const std::vector<int>& ids, std::vector<QueuedJob>& queue)
{
    queue.clear();
    // cupsGetJobs2 leaves out the state reasons that tell why a job is held.
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (ids.empty()) {
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
        static const char* const kAttributes[] = {"job-id", "job-name", "job-state", "job-state-reasons"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    } else {
        ippAddIntegers(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids", static_cast<int>(ids.size()),
                       ids.data());
        // time-at-processing is one of the attributes the summary lacks.
        static const char* const kAttributes[] = {"job-id", "job-name", "job-state", "job-state-reasons",
                                                  "time-at-processing"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    }
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return false;
    const bool ok = ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    if (ok) {
        // One group of attributes per job, the groups parted by a nameless one.
        QueuedJob job;
        bool inJob = false;
        const auto finish = [&] {
            if (inJob && job.id > 0)
                queue.push_back(job);
            job = QueuedJob();
            inJob = false;
        };
        for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
            if (ippGetGroupTag(a) != IPP_TAG_JOB) {
                finish();
                continue;
            }
            inJob = true;
            const char* name = ippGetName(a);
            if (!name)
                continue;
            const std::string_view n(name);
            if (n == "job-id" && ippGetValueTag(a) == IPP_TAG_INTEGER) {
                job.id = ippGetInteger(a, 0);
            } else if (n == "job-name") {
                const char* title = ippGetString(a, 0, nullptr);
                job.name = title ? title : "";
            } else if (n == "job-state" && ippGetValueTag(a) == IPP_TAG_ENUM) {
                job.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
            } else if (n == "job-state-reasons") {
                for (int i = 0; i < ippGetCount(a); ++i) {
                    const char* reason = ippGetString(a, i, nullptr);
                    job.incoming = job.incoming || (reason && std::string_view(reason) == "job-incoming");
                }
            }
        }
        finish();
    }
    ippDelete(response);
    return ok;
}

} // namespace

void GetPrinterJobs(const std::string& printer, JOB_INFO_ARRAY& jobs)
{
    jobs.clear();
    if (printer.empty())
        return;
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         printer.c_str()) != HTTP_URI_STATUS_OK)
        return;
    std::vector<QueuedJob> queue;
    if (!ReadQueue(uri, {}, queue))
        return;
    std::sort(queue.begin(), queue.end(), [](const QueuedJob& a, const QueuedJob& b) { return a.id > b.id; });
    if (queue.size() > kMaxJobs)
        queue.resize(kMaxJobs);

    // The server answers for a finished job it has put aside from a summary
    // that lacks the job's name: a job that printed before the first look
    // would never be recognised. Asked for by id together with an attribute
    // the summary lacks, it reads those jobs back.
    std::vector<int> unnamed;
    for (const QueuedJob& job : queue)
        if (job.name.empty())
            unnamed.push_back(job.id);
    if (!unnamed.empty()) {
        std::vector<QueuedJob> named;
        if (ReadQueue(uri, unnamed, named)) {
            const auto byId = [](const QueuedJob& a, const QueuedJob& b) { return a.id < b.id; };
            std::sort(named.begin(), named.end(), byId);
            for (QueuedJob& job : queue) {
                if (!job.name.empty())
                    continue;
                const auto again = std::lower_bound(named.begin(), named.end(), job, byId);
                if (again != named.end() && again->id == job.id)
                    job = *again;
            }
        }
    }

    for (const QueuedJob& job : queue)
        if (!job.name.empty())
            jobs.push_back({job.id, u3::UpperCase(job.name), StatusOf(job.state, job.incoming)});
}

std::string DefaultPrinterName()
{
    const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    return name ? name : "";
}

bool ChoosePrinter(std::string& printer)
{
    if (Chooser())
        return Chooser()(printer);
    QPrinter setup;
    const std::string current = DefaultPrinterName();
    if (!current.empty())
        setup.setPrinterName(QString::fromStdString(current));
    QPrintDialog dialog(&setup);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer = setup.printerName().toStdString();
    return true;
}

void SetPrinterChooser(std::function<bool(std::string& printer)> chooser)
{
    Chooser() = std::move(chooser);
}

std::function<bool(std::string& printer)> PrinterChooser()
{
    return Chooser();
}

} // namespace platform
