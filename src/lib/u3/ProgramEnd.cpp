#include "u3/ProgramEnd.h"

#include "u3/Logger.h"
#include "u3/UserMessages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstdio>
#include <exception>
#include <unistd.h>
#include <utility>
#include <vector>

namespace u3 {
namespace {

struct Step {
    int id;
    std::string name;
    ProgramEndStep run;
    ProgramEndOrder order;
};

std::vector<Step>& Steps()
{
    static std::vector<Step> steps;
    return steps;
}

std::function<void(int)>& ExitOverride()
{
    static std::function<void(int)> exitFunction;
    return exitFunction;
}

int nextId = 1;

std::string& NotFoundText()
{
    static std::string text = "Connection to server lost. Please close and retry.";
    return text;
}

std::mutex& StepLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

const std::string& ServerNotFoundText()
{
    return NotFoundText();
}

void SetServerNotFoundText(std::string text)
{
    NotFoundText() = std::move(text);
}

int AddProgramEndStep(std::string name, ProgramEndStep step, ProgramEndOrder order)
{
    const std::lock_guard<std::mutex> guard(StepLock());
    Steps().push_back({nextId, std::move(name), std::move(step), order});
    return nextId++;
}

void RemoveProgramEndStep(int id)
{
    const std::lock_guard<std::mutex> guard(StepLock());
    auto& steps = Steps();
    steps.erase(std::remove_if(steps.begin(), steps.end(), [id](const Step& s) { return s.id == id; }), steps.end());
}

namespace {

void RunSteps(const std::vector<Step>& steps, ProgramEndOrder order, const std::string& reason)
{
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->order != order)
            continue;
        try {
            it->run();
            ApplicationLogger().Log(1, reason + ": " + it->name + " done");
        } catch (const std::exception& e) {
            ApplicationLogger().Log(1, reason + ": " + it->name + " failed: " + e.what());
        } catch (...) {
            ApplicationLogger().Log(1, reason + ": " + it->name + " failed");
        }
    }
}

// The one ending of the process. A second thread that gets here while the
// first one runs the steps waits for the process to end, so that nothing
// cuts the steps short; the thread that runs them may come here again (a step
// that loses the link), and then finds no steps left.
[[noreturn]] void EndProgramWith(const std::string& reason, const std::string& message, int exitCode)
{
    static std::atomic<std::thread::id> endingThread {};
    std::thread::id none {};
    if (!endingThread.compare_exchange_strong(none, std::this_thread::get_id()) && none != std::this_thread::get_id()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // Taken out first, so that a step that loses the link again cannot recurse
    // into the same steps.
    std::vector<Step> steps;
    {
        const std::lock_guard<std::mutex> guard(StepLock());
        steps = std::move(Steps());
        Steps().clear();
    }
    RunSteps(steps, ProgramEndOrder::BeforeMessage, reason);
    if (!message.empty()) {
        try {
            CurrentUserMessages().ShowMessage(message);
        } catch (...) {
        }
    }
    RunSteps(steps, ProgramEndOrder::AfterMessage, reason);
    ApplicationLogger().Log(1, reason + ": the program ends with code " + std::to_string(exitCode));
    if (auto& override = ExitOverride()) {
        endingThread = std::thread::id {};
        override(exitCode);
        std::terminate(); // the replacement must not return
    }
    std::fflush(nullptr);
    _exit(exitCode);
}

} // namespace

void EndProgramAfterLostLink(const std::string& message, int exitCode)
{
    EndProgramWith("Engine link lost", message, exitCode);
}

void EndProgram(const std::string& reason, int exitCode)
{
    EndProgramWith(reason, "", exitCode);
}

void SetProgramExitForTests(std::function<void(int)> exitFunction)
{
    ExitOverride() = std::move(exitFunction);
}

std::function<void(int)> ProgramExitForTests()
{
    return ExitOverride();
}

} // namespace u3
