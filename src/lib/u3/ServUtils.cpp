/*
 * Starts, stops and inspects services through a ServiceManager, whose calls report failure as
 * false plus an error text. The internal steps turn those failures into std::runtime_error, and
 * the public functions catch every std::exception, log it and return a plain value, so none of
 * them throws. Starting and stopping wait on the service by polling its status with the current
 * PollClock until the state settles or kServiceWaitTimeout runs out.
 */
#include "u3/ServUtils.h"

#include "u3/Logger.h"
#include "u3/PollClock.h"
#include "u3/StrLib.h"

#include <stdexcept>

namespace u3 {
namespace {

const char* const kCannotConnect = "Can't connect to the service control manager.";

// Throws the prefix followed by the manager's error text.
[[noreturn]] void Fail(const std::string& prefix, const std::string& error)
{
    throw std::runtime_error(prefix + error);
}

ServiceState QueryStatusOrThrow(ServiceManager& manager, const std::string& name, const char* prefix)
{
    // Only a placeholder: a failed query throws instead of returning it.
    ServiceState state = ServiceState::Stopped;
    std::string error;
    if (!manager.QueryStatus(name, state, error))
        Fail(prefix, error);
    return state;
}

// Connects, opens the service and creates it when missing; startType -1 means the service must
// already exist and its configuration is left alone. Returns true only when this call started the
// service and it reached Running; false when it was already running or startType is not 2, 3 or
// -1.
bool StartServiceSteps(ServiceManager& manager, const std::string& name, const std::string& displayName,
                       const std::string& programPath, int startType, bool setFailureActions,
                       const std::vector<std::string>& dependencies)
{
    std::string error;
    if (!manager.Connect(error))
        throw std::runtime_error(kCannotConnect);

    const OpenResult opened = manager.OpenService(name, error);
    // With startType -1 a missing service cannot be created, so it fails like an open error.
    if (opened == OpenResult::Failed || (opened == OpenResult::Missing && startType == -1))
        Fail("Service opening: ", error);
    if (opened == OpenResult::Missing) {
        const ServiceConfig config {startType, programPath, displayName, dependencies};
        if (!manager.CreateService(name, config, error))
            Fail("Can't create service: ", error);
    } else if (startType != -1) {
        ServiceConfig current;
        if (!manager.QueryConfig(name, current, error))
            Fail("Request service configuration: ", error);
        // The configuration is rewritten only when the start type or the program path, compared
        // without ASCII case, differs; other dependencies alone never cause a change.
        if (current.StartType != startType || !SameText(current.ProgramPath, programPath)) {
            // The display name stays as the installation has it.
            const ServiceConfig changed {startType, programPath, current.DisplayName, dependencies};
            if (!manager.ChangeConfig(name, changed, error))
                Fail("Changing service configuration: ", error);
        }
    }

    // A failure here is only logged; the start goes on.
    if (setFailureActions && !manager.SetFailureActions(name, error)) {
        ApplicationLogger().Log(
            1, "The error is occurred while trying to set errorprocessing service action " + name + ": " + error);
    }

    ServiceState state = QueryStatusOrThrow(manager, name, "Status service request: ");
    // Already running, or a start type outside 2, 3 and -1: nothing is started and the result is
    // false.
    if (state == ServiceState::Running || !(startType == 2 || startType == 3 || startType == -1))
        return false;
    if (!manager.Start(name, error))
        Fail("Service starting: ", error);
    PollClock& clock = CurrentPollClock();
    const auto deadline = clock.Now() + kServiceWaitTimeout;
    state = QueryStatusOrThrow(manager, name, "Status service request: ");
    // Waits only while the service reports StartPending; any other state or the deadline ends the
    // wait, and only Running counts as success.
    while (state == ServiceState::StartPending && clock.Now() < deadline) {
        clock.Sleep(kPollInterval);
        state = QueryStatusOrThrow(manager, name, "Status service request: ");
    }
    if (state != ServiceState::Running)
        throw std::runtime_error("Can't start service " + name + ". This service didsn't return any error.");
    return true;
}

} // namespace

// Any std::exception from the steps is logged with the service name and becomes false, the same
// value as "nothing started".
bool StartService(ServiceManager& manager, const std::string& name, const std::string& displayName,
                  const std::string& programPath, int startType, bool setFailureActions,
                  const std::vector<std::string>& dependencies)
{
    try {
        return StartServiceSteps(manager, name, displayName, programPath, startType, setFailureActions, dependencies);
    } catch (const std::exception& e) {
        ApplicationLogger().Log(1, "An error occured in StartService. ServiceName " + name + ". Message: " + e.what());
        return false;
    }
}

// Stops an opened service and waits up to kServiceWaitTimeout for Stopped; a service that cannot
// be opened or stopped is left alone without a log entry, while connection and status failures are
// logged.
void StopService(ServiceManager& manager, const std::string& name)
{
    try {
        std::string error;
        if (!manager.Connect(error))
            throw std::runtime_error(kCannotConnect);
        if (manager.OpenService(name, error) != OpenResult::Opened)
            return;
        if (!manager.Stop(name, error))
            return;
        PollClock& clock = CurrentPollClock();
        const auto deadline = clock.Now() + kServiceWaitTimeout;
        while (QueryStatusOrThrow(manager, name, "") != ServiceState::Stopped && clock.Now() < deadline)
            clock.Sleep(kPollInterval);
        // Gives the server's process a moment to leave after it reported stopped.
        clock.Sleep(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
        LogErrorIn("StopService", e.what());
    }
}

// Returns the configured start type; a missing service or any failure gives 3.
int GetServiceStartType(ServiceManager& manager, const std::string& name)
{
    try {
        std::string error;
        if (!manager.Connect(error))
            throw std::runtime_error(kCannotConnect);
        const OpenResult opened = manager.OpenService(name, error);
        if (opened == OpenResult::Missing)
            return 3;
        if (opened == OpenResult::Failed)
            throw std::runtime_error(error);
        ServiceConfig config;
        if (!manager.QueryConfig(name, config, error))
            throw std::runtime_error(error);
        return config.StartType;
    } catch (const std::exception& e) {
        LogErrorIn("GetServiceStartType", e.what());
        return 3;
    }
}

} // namespace u3
