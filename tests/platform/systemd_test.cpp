/*
 * Checks the systemd unit text writer and parser, and the service logic in SystemdServiceManager
 * as driven by u3::StartService, StopService and GetServiceStartType. Unit text is compared with a
 * golden file and parsed back for several configurations. The manager tests point at a shell
 * script in place of systemctl. The script appends each argument list to a "calls" file and
 * answers from the files "state", "job", "queue", "manager" and "elsewhere.service", so each test
 * sets up a situation by writing files and then checks the exact calls made and the log. A last
 * test runs a real unit under the user's systemd manager and skips itself when none is running.
 */
#include "platform/SystemdServiceManager.h"
#include "u3/ServUtils.h"
#include "u3/SystemdUnit.h"

#include "support/FakePollClock.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The path holds a space, '$' and '%', all of which systemd treats specially in ExecStart lines,
// so the unit text must quote or escape them.
const std::string kGatePath = "/srv/my app/gate$ 100%";

std::vector<std::string> ReadLines(const std::string& path)
{
    // Splits on '\n' without keeping a final empty line: "a\nb\n" gives {"a", "b"}, and "a\nb"
    // gives the same.
    std::vector<std::string> lines;
    std::string text = e3test::ReadWholeFile(path);
    size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(SystemdUnitTest, TextMatchesTheGoldenFile)
{
    // Fields are start type, program path, description and dependency names; the second argument
    // of SystemdUnitText selects restart on failure.
    const u3::ServiceConfig config {2, kGatePath, "V-ARKOSTEN gate Server", {"db", "net", "bad name"}};
    EXPECT_EQ(u3::SystemdUnitText(config, true), e3test::ReadWholeFile(E3_TEST_DATA_DIR "/gate.service"));
}

TEST(SystemdUnitTest, ReadsBackWhatItWrites)
{
    const u3::ServiceConfig cases[] = {
        {2, kGatePath, "V-ARKOSTEN gate Server", {"db", "net"}},
        {3, "/opt/x/srv", "On demand 50%", {}},
        {4, "/opt/\"quoted\"\\back\tslash", "Disabled", {"a"}},
    };
    for (const auto& config : cases) {
        for (bool restart : {false, true}) {
            u3::ServiceConfig parsed;
            // Starts opposite to the expected value, so the check below proves the parser sets it.
            bool restartParsed = !restart;
            ASSERT_TRUE(u3::ParseSystemdUnit(u3::SystemdUnitText(config, restart), parsed, restartParsed));
            EXPECT_EQ(parsed, config) << config.ProgramPath;
            EXPECT_EQ(restartParsed, restart);
        }
    }
    // For start type 4, the text must refuse manual starts and have no [Install] section and no
    // Requires line, even with a dependency given.
    const std::string disabled = u3::SystemdUnitText(cases[2], false);
    EXPECT_NE(disabled.find("RefuseManualStart=yes"), std::string::npos);
    EXPECT_EQ(disabled.find("[Install]"), std::string::npos);
    EXPECT_EQ(disabled.find("Requires"), std::string::npos);
}

// Runs the service logic against a stand-in systemctl that records its
// arguments and keeps the unit's state in a file. With a file "queue", a start
// only queues its job, and the unit is seen inactive with that job once.
class SystemdManagerTest : public ::testing::Test {
protected:
    SystemdManagerTest()
    {
        // The script dispatches on $2 because $1 is always --user. A show asking for LoadState
        // reports "loaded" only while elsewhere.service exists. Any other show reports a queued
        // job once and then marks the unit active.
        const std::string script = dir.write(
            "bin/systemctl",
            "#!/bin/sh\n"
            "d='" +
                dir.str() +
                "'\n"
                "printf '%s\\n' \"$*\" >> \"$d/calls\"\n"
                "case \"$2\" in\n"
                "  is-system-running) cat \"$d/manager\" 2>/dev/null || echo running ;;\n"
                "  show) case \"$*\" in\n"
                "      *LoadState*) if [ -f \"$d/elsewhere.service\" ]; then echo loaded; else echo not-found; fi ;;\n"
                "      *) if [ -f \"$d/job\" ]; then\n"
                "           echo ActiveState=inactive; echo SubState=dead; echo \"Job=$(cat \"$d/job\")\"\n"
                "           rm \"$d/job\"; echo active > \"$d/state\"\n"
                "         else echo \"ActiveState=$(cat \"$d/state\" 2>/dev/null || echo inactive)\"\n"
                "           echo SubState=dead; echo UnitFileState=disabled; fi ;;\n"
                "    esac ;;\n"
                "  cat) if [ -f \"$d/elsewhere.service\" ]; then echo \"# $d/elsewhere.service\"; cat "
                "\"$d/elsewhere.service\";\n"
                "       else echo \"No files found for $3.\" >&2; exit 1; fi ;;\n"
                "  start) if [ -f \"$d/queue\" ]; then echo 7 > \"$d/job\"; else echo active > \"$d/state\"; fi ;;\n"
                "  stop) echo inactive > \"$d/state\" ;;\n"
                "esac\n");
        ::chmod(script.c_str(), 0700);
        systemctl = script;
    }

    // Each line is one systemctl argument list, in call order; tests delete the file to start a
    // fresh record.
    Lines Calls() const { return ReadLines((dir.path() / "calls").string()); }

    e3test::TempDir dir;
    e3test::LogCapture log {dir.path()};
    e3test::FakePollClock clock {std::chrono::microseconds(0)};
    std::string systemctl;
    // Unit folder handed to the manager, below the scratch folder, so nothing is written to the
    // real user folder.
    std::string units = (dir.path() / "config" / "systemd" / "user").string();
};

TEST_F(SystemdManagerTest, InstallsStartsAndStopsAUnit)
{
    platform::SystemdServiceManager manager(units, systemctl);
    // Start type 2 with restart set. The calls show the LoadState query and enable happening
    // before the start, and a status query both before and after start --no-block.
    ASSERT_TRUE(u3::StartService(manager, "gate", "V-ARKOSTEN gate Server", kGatePath, 2, true, {"db", "net"}));
    EXPECT_EQ(e3test::ReadWholeFile(units + "/gate.service"), e3test::ReadWholeFile(E3_TEST_DATA_DIR "/gate.service"));
    EXPECT_EQ(Calls(),
              (Lines {
                  "--user is-system-running",
                  "--user show -p LoadState --value gate.service",
                  "--user daemon-reload",
                  "--user enable gate.service",
                  "--user daemon-reload",
                  "--user show -p ActiveState,SubState,UnitFileState,Job gate.service",
                  "--user start --no-block gate.service",
                  "--user show -p ActiveState,SubState,UnitFileState,Job gate.service",
              }));
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 2);

    // On demand from now on: rewritten and disabled, failure actions kept; it
    // runs already, so it is not started again.
    fs::remove(dir.path() / "calls");
    // Start type 3 on a running unit gives false. The new description is not used, and the unit is
    // disabled but not started again.
    EXPECT_FALSE(u3::StartService(manager, "gate", "ignored", kGatePath, 3, false, {}));
    const std::string unit = e3test::ReadWholeFile(units + "/gate.service");
    EXPECT_NE(unit.find("Restart=on-failure"), std::string::npos);
    EXPECT_NE(unit.find("Description=V-ARKOSTEN gate Server"), std::string::npos);
    EXPECT_EQ(unit.find("WantedBy"), std::string::npos);
    // No LoadState query appears now that gate.service exists in the units folder.
    EXPECT_EQ(Calls(),
              (Lines {"--user is-system-running", "--user daemon-reload", "--user disable gate.service",
                      "--user show -p ActiveState,SubState,UnitFileState,Job gate.service"}));
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 3);

    fs::remove(dir.path() / "calls");
    u3::StopService(manager, "gate");
    EXPECT_EQ(Calls(),
              (Lines {
                  "--user is-system-running",
                  "--user stop --no-block gate.service",
                  "--user show -p ActiveState,SubState,UnitFileState,Job gate.service",
              }));
    EXPECT_TRUE(log.Entries().empty());
}

// A unit that the administrator or a package installed outside the user's
// unit folder is known to systemd; its configuration comes from systemd.
TEST_F(SystemdManagerTest, AUnitInstalledElsewhereIsReadThroughSystemd)
{
    dir.write("elsewhere.service",
              "[Unit]\nDescription=Gate from the package\n\n[Service]\n"
              "ExecStart=/opt/gate/bin/gate -x\n\n[Install]\nWantedBy=default.target\n");
    platform::SystemdServiceManager manager(units, systemctl);
    // The installed unit has a WantedBy line under [Install], and the start type read through
    // systemctl cat is 2.
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 2);
    ASSERT_TRUE(u3::StartService(manager, "gate", "V-ARKOSTEN gate Server", "/opt/gate/bin/gate", 2, false, {}));
    // Same program and start type as the installed unit, so no copy is written to the user folder.
    EXPECT_FALSE(fs::exists(units + "/gate.service")) << "an unchanged installation is left as it is";
    EXPECT_EQ(Calls().back(), "--user show -p ActiveState,SubState,UnitFileState,Job gate.service");
    EXPECT_TRUE(log.Entries().empty());

    // Another program: ours goes into the user folder, which takes precedence.
    fs::remove(dir.path() / "state");
    ASSERT_TRUE(u3::StartService(manager, "gate", "ignored", "/srv/gate", 2, false, {}));
    u3::ServiceConfig written;
    bool restart = true;
    ASSERT_TRUE(u3::ParseSystemdUnit(e3test::ReadWholeFile(units + "/gate.service"), written, restart));
    // The description comes from the installed unit, not the "ignored" passed in, and restart
    // stays off.
    EXPECT_EQ(written, (u3::ServiceConfig {2, "/srv/gate", "Gate from the package", {}}));
    EXPECT_FALSE(restart);
    EXPECT_TRUE(log.Entries().empty());
}

// "start --no-block" returns once the job is queued; the unit may still be
// inactive when it is looked at next, and that is a start in progress.
TEST_F(SystemdManagerTest, AStartJobStillQueuedCountsAsStarting)
{
    // With the queue file, start only records job 7. The first status query sees the unit inactive
    // with that job, and the second sees it active.
    dir.write("queue", "");
    platform::SystemdServiceManager manager(units, systemctl);
    EXPECT_TRUE(u3::StartService(manager, "gate", "V-ARKOSTEN gate Server", "/srv/gate", 3, false, {}));
    const Lines calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Lines(calls.end() - 3, calls.end()),
              (Lines {
                  "--user start --no-block gate.service",
                  "--user show -p ActiveState,SubState,UnitFileState,Job gate.service",
                  "--user show -p ActiveState,SubState,UnitFileState,Job gate.service",
              }));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SystemdManagerTest, RefusesUnsafeNamesAndReportsAMissingManager)
{
    platform::SystemdServiceManager manager(units, systemctl);
    // A name containing "../" is rejected before any file is written, and the exact message is
    // logged once.
    EXPECT_FALSE(u3::StartService(manager, "../evil", "x", "/bin/true", 3, false, {}));
    EXPECT_FALSE(fs::exists(dir.path() / "config" / "systemd" / "evil.service"));
    EXPECT_EQ(log.Entries(),
              Lines {"L1 An error occured in StartService. ServiceName ../evil. Message: Service "
                     "opening: Invalid service name: ../evil"});

    // is-system-running now prints "offline". GetServiceStartType then logs that no connection
    // could be made and returns 3.
    dir.write("manager", "offline\n");
    EXPECT_EQ(u3::GetServiceStartType(manager, "gate"), 3);
    EXPECT_EQ(log.Entries().back(),
              "L1 An error occured in GetServiceStartType. Message: Can't connect to the service control manager.");

    // A systemctl path that does not exist makes Connect fail with a non-empty error.
    platform::SystemdServiceManager absent(units, (dir.path() / "no-such-systemctl").string());
    std::string error;
    EXPECT_FALSE(absent.Connect(error));
    EXPECT_FALSE(error.empty());
}

TEST(SystemdLiveTest, RunsAUnitUnderTheUserManager)
{
    QProcess probe;
    probe.start(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("is-system-running")});
    probe.waitForFinished(10000);
    const std::string state = probe.readAllStandardOutput().trimmed().toStdString();
    // Only "running" or "degraded" count as a usable user manager; any other answer, including
    // none, skips the test.
    if (state != "running" && state != "degraded")
        GTEST_SKIP() << "no systemd user manager here (state \"" << state << "\")";

    // The pid in the name keeps runs on the same machine from sharing a unit.
    const std::string name = "e3test-" + std::to_string(::getpid());
    platform::SystemdServiceManager manager;
    ASSERT_TRUE(u3::StartService(manager, name, "e3 live test", "/bin/sleep", 3, false, {}));
    u3::StopService(manager, name);
    u3::ServiceState status = u3::ServiceState::Running;
    std::string error;
    EXPECT_TRUE(manager.QueryStatus(name, status, error)) << error;
    EXPECT_EQ(status, u3::ServiceState::Stopped);
    // Removes the unit file and reloads the manager so the test leaves no unit behind.
    fs::remove(manager.UnitFilePath(name));
    QProcess::execute(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("daemon-reload")});
}

} // namespace
