/*
 * Tests the program-end registry. Registered steps run once, newest first, when
 * EndProgramAfterLostLink is called, and then the exit hook ends the program. The fixture swaps
 * the exit for a hook that throws ProgramExited, so each test can catch the end and inspect what
 * ran. TearDown removes every id the test pushed and clears the hook. A step that throws does not
 * stop the others. Steps marked BeforeMessage run before the user message is shown, and the rest
 * run after it.
 */
#include "u3/ProgramEnd.h"

#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Thrown by the test exit hook in place of ending the process. It carries the code passed to the
// exit, so a test can catch it and check that code.
struct ProgramExited {
    int code;
};

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Throwing unwinds out of the end call, so nothing after it runs, and a test that sees the
        // call return fails.
        u3::SetProgramExitForTests([](int code) { throw ProgramExited {code}; });
    }
    void TearDown() override
    {
        // Every pushed id is removed, including one the test already removed itself, so no step
        // stays registered for later tests.
        for (int id : ids)
            u3::RemoveProgramEndStep(id);
        u3::SetProgramExitForTests(nullptr);
    }

    std::vector<int> ids;
};

TEST_F(ProgramEndTest, StepsRunInReverseOrderEvenWhenOneFailsThenTheProgramEnds)
{
    e3test::RecordingUserMessages messages;
    std::vector<std::string> ran;
    ids.push_back(u3::AddProgramEndStep("stop server", [&] { ran.push_back("server"); }));
    ids.push_back(u3::AddProgramEndStep("broken", [&] {
        ran.push_back("broken");
        throw std::runtime_error("no");
    }));
    ids.push_back(u3::AddProgramEndStep("close checker", [&] { ran.push_back("checker"); }));
    // Removing the newest step leaves server and broken, so the expected order below is broken,
    // then server.
    u3::RemoveProgramEndStep(ids.back());

    try {
        u3::EndProgramAfterLostLink("Connection to server lost. Please close and retry.", 1);
        FAIL() << "returned";
    } catch (const ProgramExited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    // Broken threw when it ran first, yet server still ran after it.
    EXPECT_EQ(ran, (std::vector<std::string> {"broken", "server"}));
    EXPECT_EQ(messages.plain, std::vector<std::string> {"Connection to server lost. Please close and retry."});

    // The steps are used up: a second loss does not run them again.
    ran.clear();
    // An empty text still ends the program but finds no steps left to run.
    EXPECT_THROW(u3::EndProgramAfterLostLink("", 1), ProgramExited);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(messages.plain.size(), 1u) << "an empty message shows no box";
}

TEST_F(ProgramEndTest, StepsThatWouldHideTheMessageRunBeforeIt)
{
    e3test::RecordingUserMessages messages;
    std::vector<std::string> ran;
    // Each step records whether a message had already been shown when it ran.
    auto note = [&](const char* name) {
        return [&ran, &messages, name] {
            ran.push_back(std::string(name) + (messages.plain.empty() ? " before" : " after"));
        };
    };
    ids.push_back(u3::AddProgramEndStep("stop server", note("server")));
    ids.push_back(u3::AddProgramEndStep("progress form", note("progress"), u3::ProgramEndOrder::BeforeMessage));
    ids.push_back(u3::AddProgramEndStep("close checker", note("checker")));
    EXPECT_THROW(u3::EndProgramAfterLostLink("lost", 1), ProgramExited);
    // Progress is marked BeforeMessage, so it runs before the message; checker and server still
    // run newest first after it.
    EXPECT_EQ(ran, (std::vector<std::string> {"progress before", "checker after", "server after"}));
}

TEST_F(ProgramEndTest, ConnectionLostTextCanBeReplacedByItsTranslation)
{
    EXPECT_EQ(u3::ServerNotFoundText(), "Connection to server lost. Please close and retry.");
    u3::SetServerNotFoundText("Verbindung verloren.");
    EXPECT_EQ(u3::ServerNotFoundText(), "Verbindung verloren.");
    // Restores the English text so later tests see it.
    u3::SetServerNotFoundText("Connection to server lost. Please close and retry.");
}

} // namespace
