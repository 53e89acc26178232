/*
 * Prints PDF files without a dialog by running a configurable print command and watching the
 * printer's queue for the job. PrintPDFFile copies the file under a fresh upper-case GUID name,
 * builds the command from the INI template with PrintCommandArguments, starts it, and polls the
 * queue from a timer inside a local event loop until the copy's job is seen past spooling, the
 * command fails, or the wait times out. The PrintWatch set through SetPrintWatch is shared
 * program-wide state and decides the poll interval, the timeout, the queue reader and the clock.
 * PrintPDFFiles stops at the first failure, warns the user, and opens the remaining files.
 */
#include "client/commands/PrintPDF.h"

#include "client/commands/Client.h"
#include "client/forms/FrmIP.h"
#include "client/road/Globals.h"
#include "client/forms/MessageDialog.h"
#include "platform/Shell.h"
#include "u3/CommandLine.h"
#include "u3/IniFile.h"
#include "u3/Logger.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace client {

namespace {

// One PrintWatch for the whole program, made on first use; SetPrintWatch overwrites it and
// PrintPDFFile copies it at its start, so a change made while a file prints only affects the next
// file.
PrintWatch& Watch()
{
    static PrintWatch watch;
    return watch;
}

// Text in the client's language, or defaultText when there is no client.
std::string Lang(const std::string& key, const std::string& defaultText)
{
    TClient* c = Client();
    return c ? c->GetLangText(key, defaultText) : defaultText;
}

// Only a to z change; every other byte, including those of multi-byte characters, stays as it is,
// so the result always has the input's length.
char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), AsciiUpper);
    return s;
}

// Keeps the hourglass up while a file is printed.
struct WaitCursor {
    // The cursor changes only when the running application is a QApplication; the destructor
    // checks the same way, so each override is paired with one restore.
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

std::string ReplaceTextNoCase(const std::string& text, const std::string& oldText, const std::string& newText)
{
    if (oldText.empty())
        return text;
    // The search runs on upper-cased copies only; because AsciiUpper keeps every length, a hit in
    // upperText is at the same place in text, which is what gets copied. Example: text "Print FILE
    // now", oldText "file" and newText "x" give "Print x now".
    const std::string upperText = UpperAscii(text);
    const std::string upperOld = UpperAscii(oldText);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = upperText.find(upperOld, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += newText;
        // The search goes on in the original text after the match, never inside newText.
        pos = hit + oldText.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string NewGUIDFileName()
{
    // Id128 gives the 32 hex digits with no braces or dashes; erasing at position 3 drops the
    // fourth digit.
    std::string digits = UpperAscii(QUuid::createUuid().toString(QUuid::Id128).toStdString());
    digits.erase(3, 1);
    return digits;
}

std::vector<std::string> PrintCommandTemplate()
{
    // The INI file is read again on each call, so an edited command applies to the next print.
    const std::string text = u3::IniFile(ProgramIniFileName()).ReadString("Common", "PDFPrintCommand", "lp -d %2 %1");
    return u3::SplitCommandLine(text);
}

std::vector<std::string> PrintCommandArguments(const std::vector<std::string>& templ, const std::string& fileName,
                                               const std::string& printer)
{
    // One pass over each argument, so that a file or printer name holding
    // a mark is put in as it is and not replaced again.
    std::vector<std::string> args;
    args.reserve(templ.size());
    for (const std::string& part : templ) {
        std::string arg;
        for (size_t i = 0; i < part.size(); ++i) {
            // Example: template argument "-d%2" with printer "HP1" gives "-dHP1"; "%3" and "%4"
            // vanish, while "%5", "%%" or a final "%" are copied as they stand.
            if (part[i] == '%' && i + 1 < part.size() && part[i + 1] >= '1' && part[i + 1] <= '4') {
                if (part[i + 1] == '1')
                    arg += fileName;
                else if (part[i + 1] == '2')
                    arg += printer;
                ++i;
            } else {
                arg += part[i];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

void SetPrintWatch(const PrintWatch& watch)
{
    Watch() = watch;
}

PrintWatch CurrentPrintWatch()
{
    return Watch();
}

int PrintPDFFile(const std::string& fileName, const std::string& printer)
{
    WaitCursor cursor;
    namespace fs = std::filesystem;
    const PrintWatch watch = Watch();

    // The copy carries a name no other job has, so that its job can be found.
    const std::string folder = u3::ExtractFilePathAny(fileName);
    const std::string copyName = NewGUIDFileName() + ".pdf";
    const std::string copy = folder + copyName;
    std::error_code error;
    // The error_code overloads report a missing file or a failed copy through error instead of
    // throwing; either one ends the call with 1 before any command runs.
    if (!fs::is_regular_file(fileName, error) ||
        !fs::copy_file(fileName, copy, fs::copy_options::overwrite_existing, error))
        return 1;

    const std::vector<std::string> args = PrintCommandArguments(PrintCommandTemplate(), copy, printer);
    // Stays 1 unless the copy's job is seen in the queue past spooling.
    int result = 1;
    QProcess process;
    if (!args.empty()) {
        QStringList arguments;
        // args[0] is the program and the rest are its arguments; no shell reads them, so a file
        // name with spaces needs no quoting.
        for (size_t i = 1; i < args.size(); ++i)
            arguments << QString::fromStdString(args[i]);
        process.setProgram(QString::fromStdString(args[0]));
        process.setArguments(arguments);
        // Input comes from the null device, so a command that reads standard input gets end of
        // file instead of waiting.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
    }
    // With an empty args the process was never started, so this fails and the error is logged with
    // an empty program name.
    if (process.waitForStarted(10000)) {
        // The queue is read every poll interval while the interface goes on
        // painting; the user's input waits until the file is done.
        const std::string wanted = UpperAscii(copyName);
        using Clock = std::chrono::steady_clock;
        const auto now = [&watch] { return watch.now ? watch.now() : Clock::now(); };
        auto start = now();
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(static_cast<int>(watch.pollInterval.count()));
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            platform::JOB_INFO_ARRAY jobs;
            if (watch.readJobs)
                watch.readJobs(printer, jobs);
            else
                platform::GetPrinterJobs(printer, jobs);
            // A job counts only when its name equals the copy's upper-case name; status 0 or the
            // printing flag marks it found, and the spooling flag marks it found and still
            // spooling.
            bool found = false, spooling = false;
            for (const platform::JOB_INFO& job : jobs) {
                if (job.documentName != wanted)
                    continue;
                if (job.status == 0 || (job.status & platform::kJobStatusPrinting))
                    found = true;
                if (job.status & platform::kJobStatusSpooling) {
                    found = true;
                    spooling = true;
                }
            }
            // Each poll that sees spooling starts the timeout over, so a large file may spool
            // longer than watch.timeout; with the defaults the queue is read every 250 ms and the
            // wait ends 30 s after the start or the last spooling seen.
            if (spooling)
                start = now();
            if (found && !spooling) {
                result = 0;
                loop.quit();
                return;
            }
            // A print command that failed sends no job.
            if (process.state() == QProcess::NotRunning &&
                (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)) {
                loop.quit();
                return;
            }
            // Ending on the timeout leaves result at 1.
            if (now() - start > watch.timeout)
                loop.quit();
        });
        timer.start();
        // Timers and painting go on while input events are held back; only loop.quit() in the
        // timer's lambda ends the wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        timer.stop();
    } else {
        u3::LogErrorIn("PrintPDFFile",
                       "the print command " + (args.empty() ? std::string() : args[0]) + " could not be started");
    }
    // A command still running after success, failure or timeout is killed before the QProcess is
    // destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    // The copy is removed on every path once it exists; a failed removal is only recorded in
    // error.
    fs::remove(copy, error);
    return result;
}

void OpenPDFFile(const std::string& fileName)
{
    platform::ShellExecuteFile(fileName, "", "");
}

void PrintPDFFiles(const std::vector<std::string>& files, const std::string& printer)
{
    const std::string target = printer.empty() ? platform::DefaultPrinterName() : printer;
    // failed equal to files.size() means every file printed; otherwise it holds the index of the
    // first failure, and no later file is tried.
    size_t failed = files.size();
    for (size_t i = 0; i < files.size(); ++i)
        if (PrintPDFFile(files[i], target) != 0) {
            failed = i;
            break;
        }
    if (failed == files.size())
        return;
    MessageDialog(
        Lang("u3AcroPDF.pas.Message.1", "Warning"),
        Lang("u3AcroPDF.pas.Message.2", "Unable to print file automatically. Please, try to print it by your own..."),
        {"OK"});
    // Opens from the last file down to the failed one: with 4 files and file 1 failing, files 3, 2
    // and 1 are opened, and file 0, already printed, is not.
    for (size_t i = files.size(); i-- > failed;)
        OpenPDFFile(files[i]);
}

} // namespace client
