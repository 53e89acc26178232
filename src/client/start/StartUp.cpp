/*
 * Reads the launch string and the program's INI file into the shared start-up globals, chooses
 * between CORBA and SOAP and the server address, and starts a local server program or service when
 * the engine runs on this machine. ReadEngineName and ReadConnectionSettings both set LaunchString
 * from the first parameter, and ReadConnectionSettings may replace it with an "APPL=" field so
 * that StartLocalServer starts the local program. The ServiceStarted and ProgramStarted flags set
 * there are what StopLocalEngine and AddLocalEngineEndStep later read to decide what to stop.
 * Number format, language and path helpers complete the start-up.
 */
#include "client/start/StartUp.h"

#include "client/commands/Client.h"

#include "client/forms/FrmIP.h"
#include "multilang/ClientTranslation.h"
#include "multilang/LanguageTable.h"
#include "u3/CommandLine.h"
#include "u3/FormatSettings.h"
#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/LocalServer.h"
#include "u3/Logger.h"
#include "u3/PollClock.h"
#include "u3/ProcUtils.h"
#include "u3/ProgramEnd.h"
#include "u3/ServUtils.h"
#include "u3/StrLib.h"
#include "u3/SystemInfo.h"

#include <QLocale>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>

namespace client {

std::string LaunchString;
std::string EngineName;
bool UseCORBA = false;
int ConnectRetries = 5;
bool Silent = false;
std::string LocalServerPath;
bool ServiceStarted = false;
bool ProgramStarted = false;

namespace {

// Separates the launch string's fields, as in "GUIEngine=X||ORBBINDADDR=inet:h:1"; a field's value
// runs from its key to the next separator.
constexpr const char* kFieldSeparator = "||";
// Also a marker: a launch string whose address equals it, or that has none, gets the INI file's
// address instead.
constexpr const char* kDefaultCorbaAddress = "inet:localhost:11000";
constexpr const char* kDefaultSoapAddress = "inet:localhost:21000";
// The local server's service needs the database service that it works on.
constexpr const char* kServerDatabaseService = "FirebirdServerVesk";
// The server is given five times five seconds to end after the stop request,
// but it usually ends within a moment, so it is looked at far more often.
constexpr std::chrono::milliseconds kStopWait {5 * 5000};
// With 100 ms between checks, the 25 s wait allows about 250 looks at the process list.
constexpr std::chrono::milliseconds kStopCheckInterval {100};

// No parameters read as an empty launch string, so every field lookup falls back to its default.
std::string FirstParam(const std::vector<std::string>& params)
{
    return params.empty() ? std::string() : params.front();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A directory or a path that stat cannot reach counts as no file.
bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutableFile(const std::string& path)
{
    return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

bool HasExeSuffix(const std::string& name)
{
    // The size must exceed 4, so a bare ".exe" has no name left to strip; the comparison ignores
    // case, so "Tolmfm.EXE" matches too.
    return name.size() > 4 && u3::SameText(name.substr(name.size() - 4), ".exe");
}

// The SOAP transport takes the host and port from the "ORBBINDADDR=" field of
// the launch string as it was given, even where the INI address replaced it.
// Only that field is read: other fields ("APPL=/srv/x:1") hold colons too.
void TakeSoapAddressFromLaunchString(const std::string& firstParam)
{
    const std::string upper = u3::UpperCase(firstParam);
    // Only a launch string that names an engine overrides the address ReadConnectionSettings
    // derived.
    if (!Contains(upper, "GUIENGINE="))
        return;
    const std::string key = "ORBBINDADDR=";
    // The key is found in the upper-cased copy, but the value is cut from firstParam so the host
    // keeps its case.
    const auto keyAt = upper.find(key);
    if (keyAt == std::string::npos)
        return;
    const auto start = keyAt + key.size();
    const auto end = firstParam.find(kFieldSeparator, start);
    const std::string field = firstParam.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string scheme = "INET:";
    if (u3::UpperCase(field.substr(0, scheme.size())) != scheme)
        return;
    const std::string address = field.substr(scheme.size());
    // Example: "inet:srv:21000" gives host "srv" and port "21000"; with several colons the port is
    // what follows the last one; with none, the whole address is the host and ServerPort keeps its
    // earlier value.
    const auto colon = address.find(':');
    ServerHost = address.substr(0, colon);
    if (colon != std::string::npos)
        ServerPort = address.substr(address.rfind(':') + 1);
}

void StartLocalServer(const std::vector<std::string>& params, u3::ServiceManager* services)
{
    const std::string upper = u3::UpperCase(LaunchString);
    // A "SERVICE=" field wins over an "APPL=" field when both are present.
    if (Contains(upper, "SERVICE=")) {
        const std::string named = u3::TextBetween("SERVICE=", kFieldSeparator, LaunchString);
        LocalServerPath = FindLocalProgram(named);
        // A name not found is kept as given, so the log and stop steps still have it; both flags
        // stay false, so nothing is stopped later.
        if (LocalServerPath.empty()) {
            LocalServerPath = named;
            return;
        }
        // Without a service manager or an executable file, nothing is started and ServiceStarted
        // stays false.
        if (!services || !IsExecutableFile(LocalServerPath))
            return;
        const std::string name = u3::GetServiceName(LocalServerPath);
        // The service is made dependent on the database service, so that service is started with
        // it.
        ServiceStarted = u3::StartService(*services, name, u3::GetServiceDisplayName(LocalServerPath), LocalServerPath,
                                          u3::GetServiceStartType(*services, name), false, {kServerDatabaseService});
        if (ServiceStarted)
            StartUpLog("Local server service " + name + " started");
    } else if (Contains(upper, "APPL=")) {
        const std::string named = u3::TextBetween("APPL=", kFieldSeparator, LaunchString);
        LocalServerPath = FindLocalProgram(named);
        if (LocalServerPath.empty()) {
            LocalServerPath = named;
            return;
        }
        ProgramStarted = u3::StartProcessHidden(LocalServerPath, "/a", !params.empty());
        if (ProgramStarted)
            StartUpLog("Local server program " + LocalServerPath + " started");
    }
}

} // namespace

void ReadEngineName(const std::vector<std::string>& params)
{
    LaunchString = FirstParam(params);
    // Example: "GUIEngine=Main||ORBBINDADDR=..." gives "Main"; without the field it is
    // kDefaultEngineName.
    EngineName = u3::TextBetweenDef("GUIEngine=", kFieldSeparator, LaunchString, kDefaultEngineName);
}

bool SilentParameters(const std::vector<std::string>& params)
{
    for (const std::string& param : params) {
        if (u3::SameText(param, "-silent"))
            return true;
    }
    // Besides "-silent" anywhere, exactly two parameters whose second contains "accessrights=hi"
    // in any case also count.
    return params.size() == 2 && Contains(u3::UpperCase(params[1]), "ACCESSRIGHTS=HI");
}

void ReadConnectionSettings(const std::vector<std::string>& params, u3::ServiceManager* services)
{
    LaunchString = FirstParam(params);
    // A missing ORBBINDADDR field yields the default, which the check below then replaces with the
    // INI address.
    OrbBindAddr = u3::TextBetweenDef("ORBBINDADDR=", kFieldSeparator, LaunchString, kDefaultCorbaAddress);

    const u3::IniFile ini(ProgramIniFileName());
    // CORBA stays on unless the INI file sets CORBA to a value other than 1.
    UseCORBA = ini.ReadInteger("Common", "CORBA", 1) == 1;
    ConnectRetries = ini.ReadInteger("Common", "RetryConnect", 5);
    const std::string fmExeName = ini.ReadString("Location", "FMExeName", "Tolmfm.exe");

    if (u3::SameText(OrbBindAddr, kDefaultCorbaAddress)) {
        OrbBindAddr = UseCORBA ? ini.ReadString("CORBA", "ORBBINDADDR", kDefaultCorbaAddress)
                               : ini.ReadString("SOAP", "ORBBINDADDR", kDefaultSoapAddress);
    }

    // Example: "inet:srv:11000" gives host "srv" and port "11000"; an address without "inet:"
    // gives host "localhost", and when "localhost:" is not in it either the port is empty.
    ServerHost = u3::TextBetweenDef("inet:", ":", OrbBindAddr, "localhost");
    const auto hostAt = OrbBindAddr.find(ServerHost + ":");
    ServerPort = hostAt == std::string::npos ? std::string() : OrbBindAddr.substr(hostAt + ServerHost.size() + 1);

    const bool localHost = u3::SameText(ServerHost, "localhost") || u3::SameText(ServerHost, u3::HostAddress());
    // On this machine with the default engine name, the launch string becomes "APPL=" plus the FM
    // program name, replacing any "SERVICE=" or "APPL=" field it held, so the local FM program is
    // the one started.
    if (localHost && u3::SameText(EngineName, kDefaultEngineName))
        LaunchString = "APPL=" + fmExeName;

    // Reset so the flags reflect only what this call starts.
    ServiceStarted = false;
    ProgramStarted = false;
    try {
        StartLocalServer(params, services);
    } catch (...) {
        // The engine may run anyway (started by hand or by another client):
        // the connect loop tells.
        StartUpLog("Local server not started: " + ErrorText(std::current_exception()));
    }

    if (!UseCORBA)
        TakeSoapAddressFromLaunchString(FirstParam(params));
}

void StopLocalEngine(u3::ServiceManager* services)
{
    try {
        // A service is stopped through the service manager; a program is asked to stop by running
        // it again with "/s".
        if (ServiceStarted) {
            if (services)
                u3::StopService(*services, u3::GetServiceName(LocalServerPath));
        } else if (ProgramStarted) {
            u3::StartCommandLine(u3::JoinCommandLine({LocalServerPath, "/s"}));
        }
        // Nothing was started, so there is nothing to wait for.
        if (!ServiceStarted && !ProgramStarted)
            return;
        u3::PollClock& clock = u3::CurrentPollClock();
        const auto deadline = clock.Now() + kStopWait;
        for (;;) {
            // A result of 0 is taken as no such process running.
            if (u3::FindRunningProcess(LocalServerPath) == 0) {
                StartUpLog("Local server " + LocalServerPath + " stopped");
                return;
            }
            // The process is looked at before the deadline test, so at least one look happens
            // after the stop request.
            if (clock.Now() >= deadline)
                break;
            clock.Sleep(kStopCheckInterval);
        }
        StartUpLog("Local server " + LocalServerPath + " still runs after the stop request");
    } catch (...) {
        StartUpLog("Stopping the local server failed: " + ErrorText(std::current_exception()));
    }
}

int AddLocalEngineEndStep(u3::ServiceManager* services)
{
    if (!ServiceStarted && !ProgramStarted)
        return -1;
    // The step keeps the services pointer, so that manager must still exist when the step runs.
    return u3::AddProgramEndStep("stop the local server", [services] { StopLocalEngine(services); });
}

void UseLocaleNumberFormat()
{
    const QLocale locale;
    u3::FormatSettings settings;
    settings.DecimalSeparator = locale.decimalPoint().toStdString();
    // A locale that does not group digits has no thousands separator.
    settings.ThousandSeparator = locale.numberOptions().testFlag(QLocale::OmitGroupSeparator)
        ? std::string()
        : locale.groupSeparator().toStdString();
    // An empty decimal separator leaves the existing format settings untouched.
    if (!settings.DecimalSeparator.empty())
        u3::SetFormatSettings(settings);
}

void LoadLanguageSettings()
{
    try {
        // A missing key gives an empty language, which SetUpLanguage receives as is.
        SetUpLanguage(u3::IniFile(ProgramIniFileName()).ReadString("Common", "Default language", ""));
    } catch (...) {
        StartUpLog("Language settings not loaded: " + ErrorText(std::current_exception()));
    }
}

std::string FindLocalProgram(const std::string& name)
{
    if (name.empty())
        return {};
    // A name holding "/" is used as a path as given; any other lies beside the client. Example:
    // "Tolmfm.exe" is tried as "<dir>/Tolmfm.exe", then as "<dir>/Tolmfm".
    const std::string path =
        name.find('/') != std::string::npos ? name : u3::AppendPathDelimiter(ClientDirectory()) + name;
    if (IsRegularFile(path))
        return path;
    if (HasExeSuffix(path)) {
        const std::string bare = path.substr(0, path.size() - 4);
        if (IsRegularFile(bare))
            return bare;
    }
    return {};
}

std::string ClientCommandLine(const std::vector<std::string>& params)
{
    std::string line;
    auto append = [&line](const std::string& part) {
        if (!line.empty())
            line += ' ';
        // Only a blank causes quoting. Example: the program path and {"GUIEngine=A", "x y"} give
        // the program path, then GUIEngine=A "x y".
        if (Contains(part, " "))
            line += '"' + part + '"';
        else
            line += part;
    };
    append(u3::GetExeName());
    for (const std::string& param : params)
        append(param);
    return line;
}

std::string ClientDirectory()
{
    std::string folder = u3::ExtractFilePathAny(u3::GetExeName());
    // The size test keeps a root "/" from being stripped to nothing.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

void StartUpLog(const std::string& text)
{
    // Every start-up line goes to the application logger at level 2.
    u3::ApplicationLogger().Log(2, text);
}

std::string ErrorText(const std::exception_ptr& error)
{
    // Rethrowing is how the message is recovered from the opaque pointer; an exception not derived
    // from std::exception gives "unknown error".
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace client
