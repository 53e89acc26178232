#include "platform/Printing.h"

#include "u3/StrLib.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cups/cups.h>

#include <algorithm>
#include <iterator>
#include <string_view>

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
    case IPP_JSTATE_COMPLETED:
        return 0;
    case IPP_JSTATE_HELD:
        return incoming ? kJobStatusSpooling : kJobStatusPaused;
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_PROCESSING:
        return kJobStatusPrinting;
    default:
        return kJobStatusError;
    }
}

} // namespace

void GetPrinterJobs(const std::string& printer, JOB_INFO_ARRAY& jobs)
{
    jobs.clear();
    if (printer.empty())
        return;
    // cupsGetJobs2 leaves out the state reasons that tell why a job is held.
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         printer.c_str()) != HTTP_URI_STATUS_OK)
        return;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const kAttributes[] = {"job-id", "job-name", "job-state", "job-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        // One group of attributes per job, the groups parted by a nameless one.
        JOB_INFO job;
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        bool incoming = false;
        bool inJob = false;
        const auto finish = [&] {
            if (inJob && job.id > 0 && !job.documentName.empty()) {
                job.status = StatusOf(state, incoming);
                jobs.push_back(job);
            }
            job = JOB_INFO();
            state = IPP_JSTATE_PENDING;
            incoming = false;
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
                job.documentName = title ? u3::UpperCase(title) : std::string();
            } else if (n == "job-state" && ippGetValueTag(a) == IPP_TAG_ENUM) {
                state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
            } else if (n == "job-state-reasons") {
                for (int i = 0; i < ippGetCount(a); ++i) {
                    const char* reason = ippGetString(a, i, nullptr);
                    incoming = incoming || (reason && std::string_view(reason) == "job-incoming");
                }
            }
        }
        finish();
    }
    ippDelete(response);
    std::sort(jobs.begin(), jobs.end(), [](const JOB_INFO& a, const JOB_INFO& b) { return a.id > b.id; });
    if (jobs.size() > kMaxJobs)
        jobs.resize(kMaxJobs);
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

} // namespace platform
