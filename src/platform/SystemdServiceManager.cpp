/*
 * Manages per-user systemd services by writing unit files into a user unit folder and running
 * systemctl --user through QProcess. Every public operation checks the service name first. Reading
 * falls back to systemctl cat when the unit file is not in the folder. Writing replaces the file
 * atomically, then runs daemon-reload and, on install, enable or disable. Status comes from
 * systemctl show properties mapped onto ServiceState, and start and stop use --no-block, so they
 * return once the job is queued.
 */
#include "platform/SystemdServiceManager.h"

#include "u3/AtomicFile.h"
#include "u3/SystemdUnit.h"

#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace platform {
namespace {

// The limit applies separately to starting, finishing and the wait after a kill, so a hung
// systemctl can block a caller for up to about 90 s.
constexpr int kSystemctlTimeoutMs = 30000;

std::string Trimmed(const QByteArray& bytes)
{
    return bytes.trimmed().toStdString();
}

QString UnitName(const std::string& name)
{
    return QString::fromStdString(name + ".service");
}

bool CheckName(const std::string& name, std::string& error)
{
    if (u3::IsValidUnitName(name))
        return true;
    error = "Invalid service name: " + name;
    return false;
}

// Written beside the target and renamed over it, so that systemd never reads
// half a unit.
bool WriteUnitFile(const std::string& path, const std::string& text, std::string& error)
{
    if (u3::WriteFileAtomically(path, text, 0644))
        return true;
    error = std::strerror(errno);
    return false;
}

} // namespace

// An empty unitFolder means DefaultUnitFolder; systemctl is passed to QProcess as given.
SystemdServiceManager::SystemdServiceManager(std::string unitFolder, std::string systemctl)
    : unitFolder_(unitFolder.empty() ? DefaultUnitFolder() : std::move(unitFolder))
    , systemctl_(std::move(systemctl))
{
}

// Uses XDG_CONFIG_HOME when it is absolute, else HOME when it is absolute. If neither is, the
// result is "/.config/systemd/user".
std::string SystemdServiceManager::DefaultUnitFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/systemd/user";
    const char* home = std::getenv("HOME");
    return std::string(home && *home == '/' ? home : "") + "/.config/systemd/user";
}

std::string SystemdServiceManager::UnitFilePath(const std::string& name) const
{
    return unitFolder_ + "/" + name + ".service";
}

// Always prepends --user. Output receives trimmed stdout even when the exit code is non-zero,
// which Connect relies on. On failure, error is stderr, else stdout, else a message with the exit
// code.
bool SystemdServiceManager::Systemctl(const QStringList& args, std::string& output, std::string& error) const
{
    QProcess process;
    QStringList all {QStringLiteral("--user")};
    all += args;
    process.start(QString::fromStdString(systemctl_), all);
    if (!process.waitForStarted(kSystemctlTimeoutMs)) {
        error = "Cannot run " + systemctl_ + ": " + process.errorString().toStdString();
        return false;
    }
    if (!process.waitForFinished(kSystemctlTimeoutMs)) {
        // Killing and then waiting reaps the child before QProcess is destroyed.
        process.kill();
        process.waitForFinished(kSystemctlTimeoutMs);
        error = systemctl_ + " did not answer";
        return false;
    }
    output = Trimmed(process.readAllStandardOutput());
    // A crash counts as failure even when its exit code reads 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = Trimmed(process.readAllStandardError());
        if (error.empty())
            error = output.empty() ? systemctl_ + " failed with code " + std::to_string(process.exitCode()) : output;
        return false;
    }
    return true;
}

bool SystemdServiceManager::Connect(std::string& error)
{
    std::string state;
    std::string failure;
    // Exits non-zero for a degraded manager too, so the answer is what counts.
    Systemctl({QStringLiteral("is-system-running")}, state, failure);
    for (const char* usable : {"running", "degraded", "starting", "initializing", "maintenance"}) {
        if (state == usable)
            return true;
    }
    // systemctl's own error text takes priority. The state message appears only when systemctl
    // exited 0 with a state outside the list.
    error = !failure.empty() ? failure : "The user service manager is not available (" + state + ")";
    return false;
}

// A unit file in our folder counts as opened without asking systemd. Otherwise only a LoadState of
// "not-found" gives Missing; every other state, such as "masked", gives Opened.
u3::OpenResult SystemdServiceManager::OpenService(const std::string& name, std::string& error)
{
    if (!CheckName(name, error))
        return u3::OpenResult::Failed;
    std::error_code ec;
    if (std::filesystem::is_regular_file(UnitFilePath(name), ec))
        return u3::OpenResult::Opened;
    std::string state;
    if (!Systemctl({QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("LoadState"),
                    QStringLiteral("--value"), UnitName(name)},
                   state, error))
        return u3::OpenResult::Failed;
    if (state == "not-found") {
        error = "The unit " + name + ".service does not exist.";
        return u3::OpenResult::Missing;
    }
    return u3::OpenResult::Opened;
}

// Reads the unit from our folder; only a missing file (ENOENT) falls back to systemctl cat, while
// other open errors are reported with the path. A parse failure is reported as a missing
// ExecStart.
bool SystemdServiceManager::ReadUnit(const std::string& name, u3::ServiceConfig& config, bool& restart,
                                     std::string& error) const
{
    if (!CheckName(name, error))
        return false;
    const std::string path = UnitFilePath(name);
    std::string text;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
    } else if (errno == ENOENT) {
        // Installed elsewhere (by the administrator or a package): systemd
        // knows the unit and shows its text, drop-ins included.
        if (!Systemctl({QStringLiteral("cat"), UnitName(name)}, text, error))
            return false;
    } else {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!u3::ParseSystemdUnit(text, config, restart)) {
        error = "The unit " + name + ".service has no ExecStart";
        return false;
    }
    return true;
}

bool SystemdServiceManager::QueryConfig(const std::string& name, u3::ServiceConfig& config, std::string& error)
{
    bool restart = false;
    return ReadUnit(name, config, restart, error);
}

// The order matters: create the folder, write the unit, run daemon-reload so systemd sees the new
// text, then enable or disable. A failure after the write leaves the new file in place.
bool SystemdServiceManager::InstallUnit(const std::string& name, const u3::ServiceConfig& config, bool restart,
                                        std::string& error)
{
    if (!CheckName(name, error))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(unitFolder_, ec);
    if (ec) {
        error = "Cannot create " + unitFolder_ + ": " + ec.message();
        return false;
    }
    if (!WriteUnitFile(UnitFilePath(name), u3::SystemdUnitText(config, restart), error))
        return false;
    std::string output;
    if (!Systemctl({QStringLiteral("daemon-reload")}, output, error))
        return false;
    // Only StartType 2 enables the unit; any other value disables it.
    const QString verb = config.StartType == 2 ? QStringLiteral("enable") : QStringLiteral("disable");
    return Systemctl({verb, UnitName(name)}, output, error);
}

bool SystemdServiceManager::CreateService(const std::string& name, const u3::ServiceConfig& config, std::string& error)
{
    return InstallUnit(name, config, false, error);
}

// Keeps the existing unit's restart flag. If reading fails, restart stays false and the install
// goes ahead anyway.
bool SystemdServiceManager::ChangeConfig(const std::string& name, const u3::ServiceConfig& config, std::string& error)
{
    u3::ServiceConfig current;
    bool restart = false;
    // A unit installed elsewhere gets ours in the user folder, which takes precedence.
    ReadUnit(name, current, restart, error);
    return InstallUnit(name, config, restart, error);
}

bool SystemdServiceManager::QueryStatus(const std::string& name, u3::ServiceState& state, std::string& error)
{
    if (!CheckName(name, error))
        return false;
    std::string output;
    if (!Systemctl({QStringLiteral("show"), QStringLiteral("-p"),
                    QStringLiteral("ActiveState,SubState,UnitFileState,Job"), UnitName(name)},
                   output, error))
        return false;
    std::istringstream lines(output);
    std::string line;
    std::string active;
    bool jobQueued = false;
    while (std::getline(lines, line)) {
        if (line.rfind("ActiveState=", 0) == 0)
            active = line.substr(12);
        else if (line.rfind("Job=", 0) == 0)
            jobQueued = line.size() > 4 && line.substr(4) != "0";
    }
    // States such as "inactive" or "failed" map to Stopped unless a job is queued.
    if (active == "active" || active == "reloading")
        state = u3::ServiceState::Running;
    else if (active == "activating")
        state = u3::ServiceState::StartPending;
    else if (active == "deactivating")
        state = u3::ServiceState::StopPending;
    else if (jobQueued)
        // A start with --no-block returns once its job is queued; until the
        // manager runs it, the unit still shows inactive.
        state = u3::ServiceState::StartPending;
    else
        state = u3::ServiceState::Stopped;
    return true;
}

bool SystemdServiceManager::Start(const std::string& name, std::string& error)
{
    std::string output;
    return CheckName(name, error) &&
        Systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), UnitName(name)}, output, error);
}

bool SystemdServiceManager::Stop(const std::string& name, std::string& error)
{
    std::string output;
    return CheckName(name, error) &&
        Systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), UnitName(name)}, output, error);
}

// Rewrites the unit with restart forced on, keeping the rest of its config. It only reloads and
// leaves the enabled state alone; a unit read through systemctl cat gets its rewritten copy in our
// folder.
bool SystemdServiceManager::SetFailureActions(const std::string& name, std::string& error)
{
    u3::ServiceConfig config;
    bool restart = false;
    if (!ReadUnit(name, config, restart, error))
        return false;
    if (!WriteUnitFile(UnitFilePath(name), u3::SystemdUnitText(config, true), error))
        return false;
    std::string output;
    return Systemctl({QStringLiteral("daemon-reload")}, output, error);
}

} // namespace platform
