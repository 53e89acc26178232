#pragma once
// Timing and memory measures the transport benchmarks share. Every time is
// taken on the monotonic clock.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace benchtiming {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// How long one run of op takes.
template <typename F>
double SecondsOf(F&& op)
{
    const auto start = Clock::now();
    op();
    return Seconds(Clock::now() - start);
}

// How much processor time the calling thread spends in one run of op: on a
// loaded machine the time the thread waits for a processor is left out.
template <typename F>
double CpuSecondsOf(F&& op)
{
    timespec start {}, end {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    op();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// The fastest of runs runs: the one least disturbed by the rest of the machine.
template <typename F>
double BestSeconds(int runs, F&& op)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, SecondsOf(op));
    return best;
}

// The fastest runs of two operations measured in turn (a, b, a, b, ...), so
// that a change in the machine's load falls on both alike.
template <typename A, typename B>
std::pair<double, double> BestSecondsInTurn(int runs, A&& a, B&& b)
{
    double bestA = 1e30, bestB = 1e30;
    for (int i = 0; i < runs; ++i) {
        bestA = std::min(bestA, SecondsOf(a));
        bestB = std::min(bestB, SecondsOf(b));
    }
    return {bestA, bestB};
}

// A kB figure of /proc/self/status ("VmRSS:", "VmHWM:"); -1 when absent.
inline long StatusKB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

// Runs op once and returns how far the resident set rose above its level
// before, in bytes. Free heap is handed back first, so that the figure does
// not depend on what the runs before left behind.
template <typename F>
double PeakGrowthBytes(F&& op)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // restarts the high-water mark
    const long before = StatusKB("VmRSS:");
    op();
    const long peak = StatusKB("VmHWM:");
    return double(peak - before) * 1024.0;
}

// The targets a benchmark checks. Each check prints its figure beside the
// target; a missed one is remembered, so that the program's exit status lists
// every miss and scripts/bench.sh can name it.
class Targets {
public:
    // value must be at most limit.
    void AtMost(const char* what, double value, double limit) { Check(what, value, limit, value <= limit, "<="); }
    // value must be at least limit.
    void AtLeast(const char* what, double value, double limit) { Check(what, value, limit, value >= limit, ">="); }
    // 0 when every target was met, else 1 after naming the misses.
    int ExitStatus() const
    {
        for (const std::string& m : missed_)
            std::printf("target missed: %s\n", m.c_str());
        return missed_.empty() ? 0 : 1;
    }

private:
    void Check(const char* what, double value, double limit, bool met, const char* op)
    {
        std::printf("  %s: %.2f (target %s %.2f)%s\n", what, value, op, limit, met ? "" : "  MISSED");
        if (!met)
            missed_.push_back(what);
    }
    std::vector<std::string> missed_;
};

} // namespace benchtiming
