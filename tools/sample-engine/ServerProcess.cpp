/*
 * Runs the sample engine as a program in one of three modes: a foreground server configured by
 * command-line options, a detached background server configured by "<program>.ini" ("/a"), or a
 * stop of that background server ("/s"). Each server mode builds its fronts, waits in sigwait for
 * a stop signal and tears the fronts down again. Start and stop coordinate through a per-program
 * pid file and a flock on the file beside it. The detached server reports its start to the
 * launcher through a pipe as a one-letter status with an optional reason.
 */
#include "ServerProcess.h"

#include "CorbaFront.h"
#include "SoapFront.h"

#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/PrivateFolder.h"
#include "u3/ProcUtils.h"
#include "u3/StrLib.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sampleengine {
namespace {

// from_chars must consume the whole text, so "12x", "", " 12" and "+12" are all rejected, and so
// is a value outside int range (result_out_of_range).
int ToInt(const std::string& text, const std::string& what)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError(what + " is no number: '" + text + "'");
    return value;
}

int ToPort(const std::string& text, const std::string& what)
{
    const int port = ToInt(text, what);
    // The range includes -1, which ServerSettings reads as "this front is off"; 0 is passed on as
    // is, and RunForeground prints the port each front actually reports.
    if (port < -1 || port > 65535)
        throw UsageError(what + " is no port: '" + text + "'");
    return port;
}

SoapLineEnds ToLineEnds(const std::string& text, const std::string& what)
{
    if (text == "bare")
        return SoapLineEnds::kBareLineFeeds;
    if (text == "crlf")
        return SoapLineEnds::kAsTheyAre;
    throw UsageError(what + " is neither 'bare' nor 'crlf': '" + text + "'");
}

Fault ToFault(const std::string& text)
{
    try {
        Fault fault = ParseFault(text);
        // Faults from the command line or the ini file apply to calls, not to a rule, so they must
        // name their target. The UsageError thrown here is no invalid_argument and passes the
        // catch below unchanged.
        if (fault.target.empty())
            throw UsageError("a fault needs '@TARGET': '" + text + "'");
        return fault;
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

Scenario LoadScenario(const std::string& file)
{
    try {
        return Scenario::Load(file);
    } catch (const ScenarioError& e) {
        throw UsageError(e.what());
    }
}

std::string Against(const std::string& dir, const std::string& path)
{
    // Empty stays empty, so an unset "Log" or "Scenario" key still means none; for example, dir
    // "/opt/se" and "forms" give "/opt/se/forms".
    if (path.empty() || path[0] == '/')
        return path;
    return dir + "/" + path;
}

std::string ProgramPath()
{
    return u3::GetExeName();
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "/opt/se/sample-engine" gives "/opt/se"; a bare name with no slash gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Alive(pid_t pid)
{
    // kill with signal 0 only tests whether the process exists, and it also succeeds for a zombie.
    // The state letter after the last ")" of /proc/PID/stat is therefore checked for 'Z'; an
    // unreadable stat file counts as alive.
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'Z';
}

// The pid in the file, when that process is alive and is this program.
pid_t RunningInstance(const std::string& pidFile, const std::string& exePath)
{
    // Returns 0 when the file is missing or unparsable, when the process is gone, or when the pid
    // now belongs to another program, so a stale pid file never stops a foreign process.
    std::ifstream in(pidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 0)
        return 0;
    const pid_t p = static_cast<pid_t>(pid);
    if (!Alive(p) || u3::GetProcessExePath(p) != exePath)
        return 0;
    return p;
}

bool WritePidFile(const std::string& pidFile, pid_t pid)
{
    // The pid is written to a side file and renamed over the real name, so a reader sees either
    // the old content or the complete new line. O_NOFOLLOW makes the open fail when the side name
    // is a symbolic link.
    const std::string temp = pidFile + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = std::to_string(pid) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written && ::rename(temp.c_str(), pidFile.c_str()) == 0;
}

void RemovePidFileOf(const std::string& pidFile, pid_t pid)
{
    std::ifstream in(pidFile);
    long recorded = 0;
    // The file is removed only while it still names this process, so an exiting instance leaves a
    // newer instance's pid file alone.
    if (in >> recorded && recorded == pid)
        ::unlink(pidFile.c_str());
}

// Start and stop of the background instance take turns: a stop that comes
// while a start is under way waits until the server has written its pid file
// (or failed), instead of finding no server and leaving it to run. The lock
// is the launcher's alone: the server closes its copy at once.
class StartStopLock {
public:
    explicit StartStopLock(const std::string& pidFile)
        : fd_(::open((pidFile + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        if (fd_ < 0)
            return;
        // flock is retried after EINTR. If the lock file cannot be opened, the constructor returns
        // without a lock and the caller goes on regardless.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~StartStopLock() { Close(); }
    StartStopLock(const StartStopLock&) = delete;
    StartStopLock& operator=(const StartStopLock&) = delete;

    // The detached server calls this after fork. Its inherited descriptor shares the lock with the
    // launcher's, so keeping it would hold the lock for the server's whole life and block every
    // later start and stop.
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// RunProgram blocks this set before any thread exists, so every thread inherits the mask and only
// sigwait in WaitForStopSignal receives these signals.
sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

struct Fronts {
    std::unique_ptr<SampleEngine> engine;
    std::unique_ptr<SoapFront> soap;
    std::unique_ptr<CorbaFront> corba;
};

Fronts StartFronts(const ServerSettings& settings)
{
    Fronts fronts;
    fronts.engine = std::make_unique<SampleEngine>(settings.engine);
    if (settings.soapPort >= 0)
        fronts.soap =
            std::make_unique<SoapFront>(*fronts.engine, settings.host, settings.soapPort, settings.soapLineEnds);
    if (settings.corbaPort >= 0)
        fronts.corba = std::make_unique<CorbaFront>(*fronts.engine, settings.host, settings.corbaPort);
    return fronts;
}

void StopFronts(Fronts& fronts)
{
    // Both fronts hold a reference to the engine, so they are destroyed before it.
    fronts.corba.reset();
    fronts.soap.reset();
    fronts.engine.reset();
}

void WaitForStopSignal()
{
    const sigset_t set = StopSignals();
    int signal = 0;
    // sigwait is repeated until it succeeds; which of the three signals arrived does not matter.
    while (sigwait(&set, &signal) != 0) {
    }
}

int RunForeground(const ServerSettings& settings)
{
    Fronts fronts;
    try {
        fronts = StartFronts(settings);
    } catch (const std::exception& e) {
        std::cerr << "sample-engine: " << e.what() << "\n";
        return 1;
    }
    // The printed ports are what the fronts report, which can differ from the configured port when
    // 0 was given. The flush of "ready" lets a reader of the pipe know that both fronts listen.
    if (fronts.soap)
        std::cout << "soap " << fronts.soap->Port() << "\n";
    if (fronts.corba)
        std::cout << "corba " << fronts.corba->Port() << "\n";
    std::cout << "ready" << std::endl;
    WaitForStopSignal();
    StopFronts(fronts);
    return 0;
}

// Runs in the background, detached from the terminal and the caller's
// session; tells the caller through readyFd whether it listens.
[[noreturn]] void RunDetached(const ServerSettings& settings, const std::string& pidFile, int readyFd)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            ::close(null);
    }
    if (::chdir("/") != 0) {
        // The settings hold absolute paths; the folder does not matter.
    }
    Fronts fronts;
    // 'R' when running; otherwise a letter and the reason, for the caller to show.
    std::string status = "R";
    try {
        fronts = StartFronts(settings);
        // When the pid file cannot be written, the server exits below with a "P" status even
        // though its fronts started, because "/s" could not find it otherwise.
        if (!WritePidFile(pidFile, ::getpid()))
            status = "Pcannot write " + pidFile;
    } catch (const std::exception& e) {
        status = std::string("F") + e.what();
    }
    if (::write(readyFd, status.data(), status.size()) != static_cast<ssize_t>(status.size())) {
        // The caller is gone; we run regardless when we could start.
    }
    ::close(readyFd);
    if (status != "R")
        ::_exit(1);
    WaitForStopSignal();
    StopFronts(fronts);
    RemovePidFileOf(pidFile, ::getpid());
    std::fflush(nullptr);
    ::_exit(0);
}

int StartBackground()
{
    const std::string exe = ProgramPath();
    ServerSettings settings;
    try {
        settings = ReadIniSettings(exe + ".ini", FolderOf(exe));
    } catch (const UsageError& e) {
        std::cerr << "sample-engine: " << e.what() << "\n";
        return 2;
    }
    // An empty name means the private runtime folder could not be made.
    const std::string pidFile = PidFileFor(exe);
    if (pidFile.empty()) {
        std::cerr << "sample-engine: no private runtime folder\n";
        return 1;
    }
    // The lock is held until this function returns, so it spans the check, the fork and the wait
    // for the server's status; a concurrent "/s" blocks until the start has succeeded or failed.
    StartStopLock lock(pidFile);
    if (RunningInstance(pidFile, exe) != 0)
        return 0;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return 1;
    // Pending stdio output is flushed before fork so the child cannot write it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        lock.Close();
        ::close(pipeFds[0]);
        ::setsid();
        // A double fork: the intermediate child leads a new session and exits at once, so the
        // server is not a session leader and cannot regain a controlling terminal. waitpid below
        // reaps the intermediate child.
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        RunDetached(settings, pidFile, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // The write end is closed in this process first, so read returns end-of-file once the server
    // closes its copy or dies.
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    // The pipe closes when the server has started, failed or died.
    std::string status;
    char chunk[256];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // The read stops at end-of-file or error, or once more than 4096 bytes have arrived.
        if (got <= 0 || status.size() > 4096)
            break;
        status.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    if (status == "R")
        return 0;
    std::cerr << "sample-engine: the background server did not start";
    // The first letter is the status code and is not shown. An empty status, for example when the
    // grandchild fork failed, gives only the generic message.
    if (status.size() > 1)
        std::cerr << ": " << status.substr(1);
    std::cerr << "\n";
    return 1;
}

// Whether another process of this program runs: a start request, perhaps,
// that has not yet taken the start-and-stop lock.
bool AnotherProcessRuns(const std::string& exePath)
{
    // Every numeric /proc entry except this process is checked with Alive and by its executable
    // path.
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == ::getpid())
            continue;
        if (Alive(static_cast<pid_t>(pid)) && u3::GetProcessExePath(static_cast<pid_t>(pid)) == exePath) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// Returns 0 in every case; when no pid file name can be had, there is nothing to stop.
int StopBackground()
{
    const std::string exe = ProgramPath();
    const std::string pidFile = PidFileFor(exe);
    if (pidFile.empty())
        return 0;
    // A stop that comes right behind a start finds no server yet: it waits for
    // that start (the lock) and looks again, as long as another process of
    // this program still runs.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_ptr<StartStopLock> lock;
    pid_t pid = 0;
    for (;;) {
        // While no instance is recorded but another process of this program still runs, perhaps an
        // "/a" that has not reached its lock yet, the lock is dropped and the check is retried
        // every 20 ms for up to 10 seconds. The lock is kept after the loop ends.
        lock = std::make_unique<StartStopLock>(pidFile);
        pid = RunningInstance(pidFile, exe);
        if (pid != 0 || !AnotherProcessRuns(exe) || std::chrono::steady_clock::now() >= waitUntil)
            break;
        lock.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid == 0) {
        ::unlink(pidFile.c_str());
        return 0;
    }
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Alive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // After 10 seconds without exiting on SIGTERM, the server gets SIGKILL, and the wait that
    // follows has no time limit.
    if (Alive(pid)) {
        ::kill(pid, SIGKILL);
        while (Alive(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::unlink(pidFile.c_str());
    return 0;
}

} // namespace

ServerSettings ParseCommandLine(const std::vector<std::string>& args)
{
    ServerSettings settings;
    std::string scenarioFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Every option takes a value, so a lone last argument is reported as "option without value
        // or unknown" before its name is checked.
        if (i + 1 >= args.size())
            throw UsageError("option without value or unknown: " + option);
        const std::string& value = args[++i];
        if (option == "--soap")
            settings.soapPort = ToPort(value, option);
        else if (option == "--corba")
            settings.corbaPort = ToPort(value, option);
        else if (option == "--forms")
            settings.engine.formsDir = value;
        else if (option == "--files")
            settings.engine.filesDir = value;
        else if (option == "--received")
            settings.engine.receivedDir = value;
        else if (option == "--scenario")
            scenarioFile = value;
        else if (option == "--log")
            settings.engine.logFile = value;
        else if (option == "--part-size")
            settings.engine.partSize = static_cast<std::size_t>(std::max(1, ToInt(value, option)));
        else if (option == "--user-id")
            settings.engine.serverUserID = value;
        else if (option == "--fault")
            settings.engine.faults.push_back(ToFault(value));
        else if (option == "--soap-line-ends")
            settings.soapLineEnds = ToLineEnds(value, option);
        else
            throw UsageError("unknown option: " + option);
    }
    // Both ports default to -1 here, so a command line with neither --soap nor --corba has no
    // front to run.
    if (settings.soapPort < 0 && settings.corbaPort < 0)
        throw UsageError("neither --soap nor --corba given");
    // The scenario is loaded once, after all options, so the last --scenario given wins.
    if (!scenarioFile.empty())
        settings.engine.scenario = LoadScenario(scenarioFile);
    return settings;
}

ServerSettings ReadIniSettings(const std::string& iniFile, const std::string& programDir)
{
    const u3::IniFile ini(iniFile);
    const char* section = "SampleEngine";
    ServerSettings settings;
    const auto path = [&](const char* key, const char* fallback) {
        return Against(programDir, ini.ReadString(section, key, fallback));
    };
    settings.engine.formsDir = path("Forms", "forms");
    settings.engine.filesDir = path("Files", "files");
    settings.engine.receivedDir = path("Received", "received");
    settings.engine.logFile = path("Log", "");
    // PartSize defaults to 1 << 20 = 1048576 bytes; 0 or a negative value becomes 1.
    settings.engine.partSize = static_cast<std::size_t>(std::max(1, ini.ReadInteger(section, "PartSize", 1 << 20)));
    settings.engine.serverUserID = ini.ReadString(section, "UserID", "");
    settings.soapPort = ToPort(ini.ReadString(section, "SoapPort", "21000"), "SoapPort");
    settings.corbaPort = ToPort(ini.ReadString(section, "CorbaPort", "11000"), "CorbaPort");
    settings.soapLineEnds = ToLineEnds(ini.ReadString(section, "SoapLineEnds", "bare"), "SoapLineEnds");
    const std::string faults = ini.ReadString(section, "Fault", "");
    std::size_t start = 0;
    // The faults are split at ';'. The "<=" lets the last piece, even an empty one, be read; for
    // example "A;;B;" gives "A", "", "B", "" and keeps only "A" and "B".
    while (start <= faults.size()) {
        std::size_t end = faults.find(';', start);
        if (end == std::string::npos)
            end = faults.size();
        const std::string text = u3::Trim(faults.substr(start, end - start));
        if (!text.empty())
            settings.engine.faults.push_back(ToFault(text));
        start = end + 1;
    }
    const std::string scenario = path("Scenario", "");
    if (!scenario.empty())
        settings.engine.scenario = LoadScenario(scenario);
    return settings;
}

std::string PidFileFor(const std::string& exePath)
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is an absolute path; otherwise a per-uid folder under
    // the temporary base is used.
    if (runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/sample-engine";
    else
        folder = u3::PrivateFolder::TempBase() + "/sample-engine-" + std::to_string(::getuid());
    if (!u3::PrivateFolder::EnsurePrivateDirectory(folder))
        return {};
    // One instance per installed program: the name comes from its path.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char ch : exePath)
        hash = (hash ^ ch) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pid", static_cast<unsigned long long>(hash));
    return folder + "/" + name;
}

int RunProgram(const std::vector<std::string>& args)
{
    // With SIGPIPE ignored, a write to a socket the peer has closed returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Every thread started from here on leaves the stop signals to sigwait.
    const sigset_t stop = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // "/a" and "/s" are modes only as the sole argument; with further arguments they reach
    // ParseCommandLine and are rejected as unknown options.
    if (args.size() == 1 && args[0] == "/a")
        return StartBackground();
    if (args.size() == 1 && args[0] == "/s")
        return StopBackground();
    try {
        return RunForeground(ParseCommandLine(args));
    } catch (const UsageError& e) {
        std::cerr << "sample-engine: " << e.what() << "\n"
                  << "usage: sample-engine /a | /s | [--soap PORT] [--corba PORT] [--forms DIR] [--files DIR]\n"
                  << "       [--received DIR] [--scenario FILE] [--log FILE] [--part-size BYTES]\n"
                  << "       [--user-id ID] [--fault KIND[:ARG]@TARGET]...\n";
        // Usage errors exit with 2; start failures exit with 1.
        return 2;
    }
}

} // namespace sampleengine
