#pragma once
// Saves every process-wide hook the program lists (program::ProcessHooks) and
// puts each back when it goes, last saved first: a test sets what it needs
// and leaves the process as it found it. A test that uses it links
// e3clientprogram.
#include "client/program/ProcessHooks.h"

#include <functional>
#include <vector>

namespace e3test {

class ProcessHooksGuard {
public:
    ProcessHooksGuard()
    {
        for (const program::ProcessHook& hook : program::ProcessHooks())
            restores_.push_back(hook.save());
    }
    ~ProcessHooksGuard()
    {
        for (auto it = restores_.rbegin(); it != restores_.rend(); ++it)
            (*it)();
    }
    ProcessHooksGuard(const ProcessHooksGuard&) = delete;
    ProcessHooksGuard& operator=(const ProcessHooksGuard&) = delete;

private:
    std::vector<std::function<void()>> restores_;
};

} // namespace e3test
