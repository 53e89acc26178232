/*
 * Tests StartService, StopService and GetServiceStartType against a fake service manager. The fake
 * records each call as a text line, fails named operations on demand and hands out scripted
 * states. The fixture wires in a temporary log capture and a fake poll clock, so waits cost no
 * real time and their elapsed time and sleep count can be checked. A start connects, opens or
 * creates the service, may reconfigure it, queries its status, starts it and polls until it runs.
 * Each failing step is logged with a fixed prefix and its own text.
 */
#include "u3/ServUtils.h"

#include "support/FakePollClock.h"
#include "support/FakeServiceManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using e3test::FakeServiceManager;
using u3::ServiceConfig;
using u3::ServiceState;
using Lines = std::vector<std::string>;

namespace {

// The fake gives this text when the service is not installed; it is reused to build the expected
// log line.
const std::string kMissing = "The specified service does not exist as an installed service.";

class ServUtilsTest : public ::testing::Test {
protected:
    // Fixes every argument except the start type and failure-action flag, so each test varies only
    // those.
    bool StartGate(int startType, bool failureActions = false)
    {
        return u3::StartService(manager, "gate", "Gate Server", "/srv/App/bin/gate", startType, failureActions,
                                {"db", "net"});
    }

    e3test::TempDir dir;
    // Built from dir's path, so dir must stay declared before it; members initialise in
    // declaration order.
    e3test::LogCapture log {dir.path()};
    // The waits in the service code advance this clock instead of sleeping, so elapsed time and
    // sleeps can be asserted.
    e3test::FakePollClock clock {std::chrono::microseconds(0)};
    FakeServiceManager manager;
};

TEST_F(ServUtilsTest, AMissingServiceIsCreatedOnDemandAndStarted)
{
    const int startType = u3::GetServiceStartType(manager, "gate");
    // With nothing installed, the start type is 3, and no log entry is written.
    EXPECT_EQ(startType, 3);
    // Clears the calls so the expected list below covers only the start.
    manager.calls.clear();

    manager.stateAfterStart = ServiceState::StartPending;
    // The first status query sees Stopped, which leads to Start. The next three see StartPending,
    // StartPending and Running, so the wait sleeps twice between its three polls.
    manager.upcoming = {ServiceState::Stopped, ServiceState::StartPending, ServiceState::StartPending,
                        ServiceState::Running};
    EXPECT_TRUE(StartGate(startType));

    EXPECT_EQ(manager.calls,
              (Lines {
                  "Connect",
                  "OpenService gate",
                  "CreateService gate type=3 path=/srv/App/bin/gate display=Gate Server deps=db,net",
                  "QueryStatus gate",
                  "Start gate",
                  "QueryStatus gate",
                  "QueryStatus gate",
                  "QueryStatus gate",
              }));
    EXPECT_EQ(clock.sleeps, 2);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServUtilsTest, ARunningServiceIsLeftAloneWithoutALogEntry)
{
    manager.installed = ServiceConfig {3, "/srv/App/bin/gate", "Gate Server", {}};
    manager.state = ServiceState::Running;

    // StartGate returns false here yet logs nothing, so false alone does not signal an error.
    EXPECT_FALSE(StartGate(3));
    EXPECT_EQ(manager.CountCalls("Start"), 0);
    EXPECT_EQ(manager.CountCalls("ChangeConfig"), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServUtilsTest, ReconfiguresOnlyForAnotherStartTypeOrAnotherPath)
{
    struct Case {
        ServiceConfig installed;
        bool changes;
    };
    // The first case differs from the wanted path only in letter case and in display name, and it
    // causes no change. The path comparison ignores case, and the name is not compared.
    const Case cases[] = {
        {{3, "/SRV/app/BIN/Gate", "Old Name", {}}, false},
        {{2, "/srv/App/bin/gate", "Old Name", {}}, true},
        {{3, "/srv/App/bin/gate2", "Old Name", {}}, true},
    };
    for (const Case& c : cases) {
        // A fresh fake keeps calls, state and failures from one case out of the next.
        manager = FakeServiceManager();
        manager.installed = c.installed;
        EXPECT_TRUE(StartGate(3)) << c.installed.ProgramPath;
        if (c.changes) {
            // The installation keeps its display name.
            EXPECT_EQ(
                manager.CountCalls("ChangeConfig gate type=3 path=/srv/App/bin/gate display=Old Name deps=db,net"), 1);
        } else {
            EXPECT_EQ(manager.CountCalls("ChangeConfig"), 0);
        }
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServUtilsTest, StartTypeMinusOneOnlyStartsWhatExists)
{
    // Opening the missing service fails and is logged under StartService, and no service is
    // created.
    EXPECT_FALSE(StartGate(-1));
    EXPECT_EQ(log.Entries(),
              Lines {"L1 An error occured in StartService. ServiceName gate. Message: Service opening: " + kMissing});
    EXPECT_EQ(manager.CountCalls("CreateService"), 0);

    manager = FakeServiceManager();
    manager.installed = ServiceConfig {4, "/other/path", "Other", {}};
    // An installed service with another start type and path is started as it is, without any query
    // or change of its config.
    EXPECT_TRUE(StartGate(-1));
    EXPECT_EQ(manager.CountCalls("QueryConfig"), 0);
    EXPECT_EQ(manager.CountCalls("ChangeConfig"), 0);
    EXPECT_EQ(manager.CountCalls("Start gate"), 1);
}

TEST_F(ServUtilsTest, ADisabledServiceIsNotStarted)
{
    manager.installed = ServiceConfig {4, "/srv/App/bin/gate", "Gate Server", {}};
    // Start type 4 ends the attempt quietly, without an entry.
    EXPECT_FALSE(StartGate(4));
    EXPECT_EQ(manager.CountCalls("Start"), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServUtilsTest, AServiceStuckStartingIsGivenUpAfterTheTimeout)
{
    manager.stateAfterStart = ServiceState::StartPending;
    // The state never leaves StartPending, so polling runs to the timeout. Elapsed time is at
    // least the timeout and less than one more poll interval past it.
    EXPECT_FALSE(StartGate(3));
    EXPECT_EQ(log.Entries(),
              Lines {"L1 An error occured in StartService. ServiceName gate. Message: Can't start "
                     "service gate. This service didsn't return any error."});
    EXPECT_GE(clock.elapsed, u3::kServiceWaitTimeout);
    EXPECT_LT(clock.elapsed, u3::kServiceWaitTimeout + u3::kPollInterval);

    // A start that ends in the stopped state is as much a failure.
    manager = FakeServiceManager();
    manager.stateAfterStart = ServiceState::Stopped;
    EXPECT_FALSE(StartGate(3));
    // The capture still holds the first failure's entry, so this failure makes two.
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(ServUtilsTest, EachFailingStepIsLoggedWithItsText)
{
    struct Case {
        const char* operation;
        bool installed;
        const char* message;
    };
    const Case cases[] = {
        {"Connect", false, "Can't connect to the service control manager."},
        {"OpenService", true, "Service opening: boom"},
        {"CreateService", false, "Can't create service: boom"},
        {"QueryConfig", true, "Request service configuration: boom"},
        {"ChangeConfig", true, "Changing service configuration: boom"},
        {"QueryStatus", true, "Status service request: boom"},
        {"Start", true, "Service starting: boom"},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory and capture, so only that case's entry is compared.
        e3test::TempDir scratch;
        e3test::LogCapture caseLog(scratch.path());
        manager = FakeServiceManager();
        // Installed cases reach the steps after the open. Their start type 2 differs from the
        // requested 3, so QueryConfig and ChangeConfig both run. Uninstalled cases fail at Connect
        // or CreateService.
        if (c.installed)
            manager.installed = ServiceConfig {2, "/srv/App/bin/gate", "Gate Server", {}};
        manager.failures[c.operation] = "boom";
        EXPECT_FALSE(StartGate(3)) << c.operation;
        EXPECT_EQ(caseLog.Entries(),
                  Lines {std::string("L1 An error occured in StartService. ServiceName gate. Message: ") + c.message});
    }
}

TEST_F(ServUtilsTest, AFailureToSetFailureActionsIsLoggedAndTheStartGoesOn)
{
    EXPECT_TRUE(StartGate(3, true));
    EXPECT_EQ(manager.CountCalls("SetFailureActions gate"), 1);
    EXPECT_TRUE(log.Entries().empty());

    manager = FakeServiceManager();
    manager.failures["SetFailureActions"] = "Access is denied.";
    // This failure has its own message without the StartService prefix, and the start still
    // succeeds.
    EXPECT_TRUE(StartGate(3, true));
    EXPECT_EQ(
        log.Entries(),
        Lines {"L1 The error is occurred while trying to set errorprocessing service action gate: Access is denied."});

    manager = FakeServiceManager();
    EXPECT_TRUE(StartGate(3, false));
    EXPECT_EQ(manager.CountCalls("SetFailureActions"), 0);
}

TEST_F(ServUtilsTest, StopWaitsUntilStopped)
{
    manager.installed = ServiceConfig {3, "/srv/App/bin/gate", "Gate Server", {}};
    manager.state = ServiceState::Running;
    manager.stateAfterStop = ServiceState::StopPending;
    // After Stop, the first two polls see StopPending and the third sees Stopped.
    manager.upcoming = {ServiceState::StopPending, ServiceState::StopPending, ServiceState::Stopped};

    u3::StopService(manager, "gate");

    EXPECT_EQ(manager.calls,
              (Lines {"Connect", "OpenService gate", "Stop gate", "QueryStatus gate", "QueryStatus gate",
                      "QueryStatus gate"}));
    // Two poll intervals for the sleeps between three polls, plus a further 100 ms, give the exact
    // elapsed time.
    EXPECT_EQ(clock.elapsed, 2 * u3::kPollInterval + std::chrono::milliseconds(100));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServUtilsTest, StopOutcomes)
{
    // Missing: nothing after the attempt to open it, and nothing logged.
    u3::StopService(manager, "gate");
    EXPECT_EQ(manager.calls, (Lines {"Connect", "OpenService gate"}));

    // Never stops: gives up after the timeout, without a log entry.
    manager = FakeServiceManager();
    // Any installed config, even an empty one, lets the open succeed so Stop is sent.
    manager.installed = ServiceConfig {};
    manager.stateAfterStop = ServiceState::StopPending;
    u3::StopService(manager, "gate");
    EXPECT_GE(clock.elapsed, u3::kServiceWaitTimeout);
    // The upper bound leaves room for the extra 100 ms seen in the normal stop.
    EXPECT_LT(clock.elapsed, u3::kServiceWaitTimeout + u3::kPollInterval + std::chrono::milliseconds(100));
    EXPECT_TRUE(log.Entries().empty());

    // A status query failing while waiting is logged with its text.
    manager = FakeServiceManager();
    manager.installed = ServiceConfig {};
    // The failing query stops the wait, and its text appears after the StopService prefix.
    manager.failures["QueryStatus"] = "The handle is invalid.";
    u3::StopService(manager, "gate");
    EXPECT_EQ(log.Entries(), Lines {"L1 An error occured in StopService. Message: The handle is invalid."});
}

TEST_F(ServUtilsTest, StartTypeOfTheInstalledService)
{
    // 3 is also the answer when the query or connection fails, below, each failure logging one
    // line.
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 3);
    EXPECT_TRUE(log.Entries().empty());

    manager.installed = ServiceConfig {2, "/srv/App/bin/gate", "Gate Server", {}};
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 2);
    // installed is edited in place, and the next query reads the new value.
    manager.installed->StartType = 4;
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 4);

    manager.failures["QueryConfig"] = "Access is denied.";
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 3);
    manager.failures = {{"Connect", "no bus"}};
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 3);
    EXPECT_EQ(log.Entries(),
              (Lines {"L1 An error occured in GetServiceStartType. Message: Access is denied.",
                      "L1 An error occured in GetServiceStartType. Message: Can't connect to the "
                      "service control manager."}));
}

} // namespace
