/*
 * Stands in for a service manager that keeps one service in memory. Every operation first appends
 * a line to calls (the operation and service name, plus the config for create and change), then
 * fails with the text stored in failures under the operation's name, if any. Otherwise it acts on
 * that service: installed holds the config last created or changed, and state is what QueryStatus
 * reports. Start and Stop set state to stateAfterStart or stateAfterStop, and QueryStatus first
 * takes the next entry of upcoming, so a test can script a run of states.
 */
#include "support/FakeServiceManager.h"

namespace e3test {
namespace {

// Builds the text appended to a recorded call, such as " type=2 path=/p display=D deps=a,b"; no
// dependencies leaves "deps=" with nothing after it.
std::string Describe(const u3::ServiceConfig& config)
{
    std::string deps;
    for (const auto& dep : config.Dependencies)
        deps += (deps.empty() ? "" : ",") + dep;
    return " type=" + std::to_string(config.StartType) + " path=" + config.ProgramPath +
        " display=" + config.DisplayName + " deps=" + deps;
}

} // namespace

// Failures are keyed by operation only, so one entry fails that operation for every service name.
// The entry stays after use, so every later call fails too.
bool FakeServiceManager::Fails(const std::string& operation, std::string& error) const
{
    auto it = failures.find(operation);
    if (it == failures.end())
        return false;
    error = it->second;
    return true;
}

// Counts by prefix: "QueryStatus" counts status queries for any name, and an empty prefix counts
// every call.
int FakeServiceManager::CountCalls(const std::string& prefix) const
{
    int count = 0;
    for (const auto& call : calls)
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

bool FakeServiceManager::Connect(std::string& error)
{
    calls.push_back("Connect");
    return !Fails("Connect", error);
}

u3::OpenResult FakeServiceManager::OpenService(const std::string& name, std::string& error)
{
    calls.push_back("OpenService " + name);
    // A scripted failure wins over a missing service, giving Failed rather than Missing.
    if (Fails("OpenService", error))
        return u3::OpenResult::Failed;
    // With nothing installed, the service is reported Missing, along with the system's message for
    // that case.
    if (!installed) {
        error = "The specified service does not exist as an installed service.";
        return u3::OpenResult::Missing;
    }
    return u3::OpenResult::Opened;
}

bool FakeServiceManager::QueryConfig(const std::string& name, u3::ServiceConfig& config, std::string& error)
{
    calls.push_back("QueryConfig " + name);
    if (Fails("QueryConfig", error))
        return false;
    if (!installed) {
        error = "The specified service does not exist as an installed service.";
        return false;
    }
    config = *installed;
    return true;
}

bool FakeServiceManager::CreateService(const std::string& name, const u3::ServiceConfig& config, std::string& error)
{
    calls.push_back("CreateService " + name + Describe(config));
    if (Fails("CreateService", error))
        return false;
    // Replaces any config already installed, so a second create does not fail.
    installed = config;
    return true;
}

bool FakeServiceManager::ChangeConfig(const std::string& name, const u3::ServiceConfig& config, std::string& error)
{
    calls.push_back("ChangeConfig " + name + Describe(config));
    if (Fails("ChangeConfig", error))
        return false;
    installed = config;
    return true;
}

bool FakeServiceManager::QueryStatus(const std::string& name, u3::ServiceState& result, std::string& error)
{
    calls.push_back("QueryStatus " + name);
    if (Fails("QueryStatus", error))
        return false;
    // Once upcoming is empty, the last state taken or set by Start or Stop keeps being reported. A
    // queued state overrides what Start or Stop just set.
    if (!upcoming.empty()) {
        state = upcoming.front();
        upcoming.pop_front();
    }
    result = state;
    return true;
}

bool FakeServiceManager::Start(const std::string& name, std::string& error)
{
    calls.push_back("Start " + name);
    if (Fails("Start", error))
        return false;
    state = stateAfterStart;
    return true;
}

bool FakeServiceManager::Stop(const std::string& name, std::string& error)
{
    calls.push_back("Stop " + name);
    if (Fails("Stop", error))
        return false;
    state = stateAfterStop;
    return true;
}

bool FakeServiceManager::SetFailureActions(const std::string& name, std::string& error)
{
    calls.push_back("SetFailureActions " + name);
    return !Fails("SetFailureActions", error);
}

} // namespace e3test
