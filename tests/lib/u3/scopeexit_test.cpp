#include "u3/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Leaves its scope normally or by an exception, with a guard of each kind.
void Leave(bool fail, int& exits, int& fails)
{
    u3::ScopeExit exit {[&] { ++exits; }};
    u3::ScopeFail failed {[&] { ++fails; }};
    if (fail)
        throw std::runtime_error("leave");
}

// A destructor that runs while an exception unwinds and ends normally itself.
struct CleanupDuringUnwind {
    int& fails;
    ~CleanupDuringUnwind()
    {
        try {
            u3::ScopeFail failed {[this] { ++fails; }};
        } catch (...) {
        }
    }
};

} // namespace

TEST(ScopeExit, ExitRunsEitherWayFailOnlyOnException)
{
    struct Case {
        bool fail;
        int exits;
        int fails;
    };
    for (const Case c : {Case {false, 1, 0}, Case {true, 1, 1}}) {
        int exits = 0;
        int fails = 0;
        try {
            Leave(c.fail, exits, fails);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(exits, c.exits) << c.fail;
        EXPECT_EQ(fails, c.fails) << c.fail;
    }
}

TEST(ScopeExit, FailIgnoresAnExceptionAlreadyUnwindingWhenItWasMade)
{
    int fails = 0;
    try {
        CleanupDuringUnwind cleanup {fails};
        throw std::runtime_error("outer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fails, 0);
}
