// Printing PDF files: the command's arguments, the queue watch on a scripted
// queue, the hand-over to the user after a failure, and a real print server
// with the PDF printer when one can be started here.
#include "client/forms/MessageDialog.h"
#include "e3/buttons/CheckBox.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "platform/Shell.h"
#include "client/commands/PrintPDF.h"
#include "support/ChildProcess.h"
#include "support/PrivatePrintServer.h"
#include "support/ProcessHooksGuard.h"
#include "support/TempDir.h"
#include "u3/Files.h"
#include "u3/StrLib.h"

#include <QLabel>
#include <QUrl>

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::JOB_INFO;
using platform::JOB_INFO_ARRAY;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PrintPDF, TextReplacementAndNames)
{
    struct Case {
        std::string text, oldText, newText, expected;
    };
    const Case cases[] = {
        {"AcroRd32.exe /t \"%1\" \"%2\" \"%3\" \"%4\"", "%1", "C:\\a.pdf",
         "AcroRd32.exe /t \"C:\\a.pdf\" \"%2\" \"%3\" \"%4\""},
        {"Print PRINT print", "print", "pr", "pr pr pr"},
        {"aaaa", "aa", "aaa", "aaaaaa"}, // the inserted text is not searched again
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::ReplaceTextNoCase(c.text, c.oldText, c.newText), c.expected) << c.text;

    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string name = client::NewGUIDFileName();
        ASSERT_EQ(name.size(), 31u);
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);
}

TEST(PrintPDF, CommandArgumentsTakeTheFileAndThePrinterAsTheyAre)
{
    struct Case {
        std::vector<std::string> templ;
        std::string file, printer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"lp", "-d", "%2", "%1"}, "/t/a b.pdf", "Office", {"lp", "-d", "Office", "/t/a b.pdf"}},
        // Twice the file; a template without the printer prints to the default one.
        {{"reader", "--in=%1", "%1", "%3%4"}, "/t/x.pdf", "Office", {"reader", "--in=/t/x.pdf", "/t/x.pdf", ""}},
        // Marks inside the names stay as they are; a lone "%" stays.
        {{"lp", "-d", "%2", "%1", "100%"}, "/t/%2.pdf", "Q%1", {"lp", "-d", "Q%1", "/t/%2.pdf", "100%"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::PrintCommandArguments(c.templ, c.file, c.printer), c.expected);
}

// A print command that records its arguments, and a queue the test scripts.
class PrintWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        u3::SetExeNameOverride(dir.str() + "/front");
        argsFile = dir.str() + "/args.txt";
        script = dir.str() + "/print.sh";
        // The line goes out in one write: the watch kills the command as soon
        // as its job is seen, and half a line would run into the next one.
        WriteFile(script,
                  "#!/bin/sh\nline=$(printf '%s|' \"$@\")\nprintf '%s\\n' \"$line\" >> " + argsFile +
                      "\nexit ${PRINT_EXIT:-0}\n");
        ::chmod(script.c_str(), 0700);
        UseCommand("\"" + script + "\" -P %2 %1 %1");
        pdf = dir.str() + "/doc.pdf";
        WriteFile(pdf, "%PDF-1.4 test");

        client::PrintWatch watch;
        watch.pollInterval = std::chrono::milliseconds(1);
        watch.timeout = std::chrono::seconds(30);
        // Once the command has handed in its file, each poll moves the clock on
        // by a second; before that the clock stands, however slow the start.
        watch.now = [this] {
            const std::string copy = LastCopyName();
            if (!copy.empty() && std::filesystem::exists(dir.str() + "/" + copy))
                ++ticks;
            return std::chrono::steady_clock::time_point(std::chrono::seconds(ticks));
        };
        watch.readJobs = [this](const std::string& printer, JOB_INFO_ARRAY& jobs) {
            printers.insert(printer);
            ++polls;
            jobs.clear();
            const std::string copy = LastCopyName();
            if (!copy.empty() && queue)
                queue(u3::UpperCase(copy), jobs);
        };
        client::SetPrintWatch(watch);
    }
    void UseCommand(const std::string& command)
    {
        WriteFile(dir.str() + "/front.ini", "[Common]\nPDFPrintCommand=" + command + "\n");
    }
    std::vector<std::vector<std::string>> Commands() const
    {
        std::vector<std::vector<std::string>> out;
        for (const std::string& line : u3::SplitTextLines(ReadAll(argsFile))) {
            std::vector<std::string> args = u3::SplitTokens(line, "|");
            if (!args.empty() && args.back().empty())
                args.pop_back();
            out.push_back(args);
        }
        return out;
    }
    // The name of the copy the last command printed (empty before the command has written it).
    std::string LastCopyName() const
    {
        const auto commands = Commands();
        return commands.empty() || commands.back().size() < 3 ? std::string()
                                                              : u3::ExtractFileNameAny(commands.back()[2]);
    }

    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
    std::string argsFile, script, pdf;
    std::function<void(const std::string& copyName, JOB_INFO_ARRAY& jobs)> queue;
    std::set<std::string> printers;
    int ticks = 0;
    int polls = 0;
};

TEST_F(PrintWatchTest, AJobFoundWithoutSpoolingIsPrintedAndTheCopyIsDeleted)
{
    // Other jobs come and go; ours is spooled for a minute (60 polls) before it prints.
    int seen = 0;
    queue = [&](const std::string& copy, JOB_INFO_ARRAY& jobs) {
        jobs.push_back({7, "OTHER.PDF", platform::kJobStatusSpooling});
        ++seen;
        jobs.push_back({8, copy, seen <= 60 ? platform::kJobStatusSpooling : platform::kJobStatusPrinting});
    };
    EXPECT_EQ(client::PrintPDFFile(pdf, "Office"), 0);
    EXPECT_EQ(seen, 61);
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(commands[0].size(), 4u);
    EXPECT_EQ(commands[0][0], "-P");
    EXPECT_EQ(commands[0][1], "Office");
    EXPECT_EQ(commands[0][2], commands[0][3]);
    EXPECT_EQ(u3::ExtractFilePathAny(commands[0][2]), dir.str() + "/");
    EXPECT_EQ(u3::ExtractFileNameAny(commands[0][2]).size(), 31u + 4u);
    EXPECT_FALSE(std::filesystem::exists(commands[0][2])); // the copy is gone
    EXPECT_EQ(ReadAll(pdf), "%PDF-1.4 test");              // the file stays
    EXPECT_EQ(printers, (std::set<std::string> {"Office"}));

    // A job that has already finished counts as well, and so does one that
    // turns up late within the watch's 30 seconds.
    queue = [](const std::string& copy, JOB_INFO_ARRAY& jobs) { jobs.push_back({9, copy, 0}); };
    EXPECT_EQ(client::PrintPDFFile(pdf, "Office"), 0);
    ticks = 0;
    queue = [this](const std::string& copy, JOB_INFO_ARRAY& jobs) {
        if (ticks >= 29)
            jobs.push_back({10, copy, platform::kJobStatusPrinting});
    };
    EXPECT_EQ(client::PrintPDFFile(pdf, "Office"), 0);
}

TEST_F(PrintWatchTest, FilesThatDoNotReachTheQueueAreNotPrinted)
{
    struct Case {
        const char* name;
        std::string command;
        std::function<void(const std::string&, JOB_INFO_ARRAY&)> queue;
        std::string file;
        bool watched; // the watch ran out of time rather than ending at once
    };
    const std::string missing = dir.str() + "/missing.pdf";
    const Case cases[] = {
        {"no job", "\"" + script + "\" %2 %1 %1", nullptr, pdf, true},
        {"a stopped job", "\"" + script + "\" %2 %1 %1",
         [](const std::string& copy, JOB_INFO_ARRAY& jobs) {
             jobs.push_back({3, copy, platform::kJobStatusError});
         },
         pdf, true},
        // Held by its sender or the queue's policy, it may stay so for ever.
        {"a held job", "\"" + script + "\" %2 %1 %1",
         [](const std::string& copy, JOB_INFO_ARRAY& jobs) {
             jobs.push_back({4, copy, platform::kJobStatusPaused});
         },
         pdf, true},
        // Found only after the watch has given up.
        {"a job too late", "\"" + script + "\" %2 %1 %1",
         [this](const std::string& copy, JOB_INFO_ARRAY& jobs) {
             if (ticks >= 35)
                 jobs.push_back({5, copy, platform::kJobStatusPrinting});
         },
         pdf, true},
        {"no command", "\"" + dir.str() + "/nothing-here\" %1", nullptr, pdf, false},
        {"a missing file", "\"" + script + "\" %2 %1 %1", nullptr, missing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseCommand(c.command);
        queue = c.queue;
        ticks = 0;
        EXPECT_EQ(client::PrintPDFFile(c.file, "Office"), 1);
        if (c.watched) {
            // The watch gave up after its 30 seconds, not before.
            EXPECT_GT(ticks, 30);
            EXPECT_LE(ticks, 32);
        } else {
            EXPECT_EQ(ticks, 0);
        }
    }
    // No copy is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.str())) {
        if (entry.path().filename() != "doc.pdf") {
            EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
        }
    }
}

TEST_F(PrintWatchTest, AFailedPrintCommandEndsTheWatchAtOnce)
{
    ::setenv("PRINT_EXIT", "3", 1);
    client::PrintWatch watch = client::CurrentPrintWatch();
    watch.pollInterval = std::chrono::milliseconds(5);
    watch.now = nullptr;
    watch.timeout = std::chrono::hours(1);
    client::SetPrintWatch(watch);
    EXPECT_EQ(client::PrintPDFFile(pdf, "Office"), 1);
    ::unsetenv("PRINT_EXIT");
    EXPECT_EQ(Commands().size(), 1u);
}

// Answers the warning and records it.
class Warning final : public client::MessageDialogSeam {
public:
    Warning() { client::SetMessageDialogSeam(this); }
    ~Warning() override { client::SetMessageDialogSeam(nullptr); }
    void Run(client::TMessageForm& form) override
    {
        texts.push_back(form.MessageLabel()->GetText());
        form.Buttons().at(0)->Click();
    }
    void Beep() override {}
    std::vector<std::string> texts;
};

TEST_F(PrintWatchTest, AfterAFailureTheRestIsOpenedForTheUserLastFirst)
{
    std::vector<std::string> paths;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        paths.push_back(dir.str() + "/" + name);
        WriteFile(paths.back(), name);
    }
    // Only the first command's job arrives.
    queue = [&](const std::string& copy, JOB_INFO_ARRAY& jobs) {
        if (Commands().size() == 1)
            jobs.push_back({1, copy, 0});
    };
    std::vector<std::string> opened;
    platform::SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url.toLocalFile().toStdString());
        return true;
    });
    Warning warning;
    client::PrintPDFFiles(paths, "Office");
    EXPECT_EQ(Commands().size(), 2u); // the third is not tried
    EXPECT_EQ(
        warning.texts,
        (std::vector<std::string> {"Unable to print file automatically. Please, try to print it by your own..."}));
    EXPECT_EQ(opened, (std::vector<std::string> {paths[2], paths[1]}));

    // All printed: no warning, nothing opened.
    queue = [](const std::string& copy, JOB_INFO_ARRAY& jobs) { jobs.push_back({1, copy, 0}); };
    opened.clear();
    warning.texts.clear();
    client::PrintPDFFiles(paths, "Office");
    EXPECT_TRUE(warning.texts.empty());
    EXPECT_TRUE(opened.empty());
}

// A print server of the test's own with one queue whose PDF driver writes
// each job's PDF into a file.
class PdfQueue : public e3test::PrivatePrintServer {
public:
    explicit PdfQueue(const e3test::TempDir& dir)
        : PrivatePrintServer(dir,
                             {{"/usr/sbin/lpadmin", "cups-client"},
                              {"/usr/bin/lp", "cups-client"},
                              {"/usr/lib/cups/filter/pdftopdf", "cups-filters"},
                              {"/usr/bin/pdfinfo", "poppler-utils"}})
    {
        if (!Ready())
            return;
        WriteFile(Root() + "/pdf.ppd",
                  "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                  "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PDFOUT.PPD\"\n*Manufacturer: \"Test\"\n"
                  "*Product: \"(PDF Printer)\"\n*ModelName: \"PDF Printer\"\n*ShortNickName: \"PDF Printer\"\n"
                  "*NickName: \"PDF Printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
                  "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
                  "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
                  "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                  "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
                  "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
                  "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
        ready_ =
            Admin({"/usr/sbin/lpadmin", "-p", "TestPDF", "-E", "-v", "file://" + Output(), "-P", Root() + "/pdf.ppd"});
    }
    bool QueueReady() const { return ready_; }
    std::string Output() const { return Root() + "/out/printed.pdf"; }

private:
    bool ready_ = false;
};

TEST(PrintPDFOnCups, AFilePrintedWithTheSystemCommandComesOutWhole)
{
    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
    u3::SetExeNameOverride(dir.str() + "/front"); // no INI: the system's lp
    PdfQueue server(dir);
    if (!server.QueueReady())
        GTEST_SKIP() << "No print server for this test: " << server.Why();
    // The watch's own time limit is the fake-clock tests' matter; here a loaded
    // machine may be slow to run lp and the filters, and only a hang may end
    // a wait.
    client::PrintWatch watch;
    watch.timeout = std::chrono::minutes(10);
    client::SetPrintWatch(watch);
    const std::string pdf = dir.str() + "/claims.pdf";
    ASSERT_EQ(e3test::RunProgram({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                                  "-sOutputFile=" + pdf, "-c",
                                  "/Helvetica findfont 20 scalefont setfont 72 700 moveto (One) show showpage "
                                  "72 700 moveto (Two) show showpage 72 700 moveto (Three) show showpage"})
                  .first,
              0);
    EXPECT_EQ(client::PrintPDFFile(pdf, "TestPDF"), 0);

    // The queue knows the job by the copy's name, also once it is done; it
    // completes with the whole document.
    JOB_INFO_ARRAY jobs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (true) {
        platform::GetPrinterJobs("TestPDF", jobs);
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_EQ(jobs[0].status & platform::kJobStatusError, 0u) << "the job failed";
        if (jobs[0].status == 0)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never completed";
        ::usleep(100000);
    }
    EXPECT_EQ(jobs[0].documentName.size(), 35u);
    EXPECT_EQ(jobs[0].documentName.substr(31), ".PDF");
    const auto [code, info] = e3test::RunProgram({"pdfinfo", server.Output()});
    EXPECT_EQ(code, 0);
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    // No copy is left beside the file.
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/" + jobs[0].documentName.substr(0, 31) + ".pdf"));
}

} // namespace
