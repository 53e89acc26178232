#pragma once
// A bounded wait on the event loop for a condition a test then asserts: true
// as soon as the condition holds, false when the ceiling passes first. The
// ceiling is generous, so that only a hang reaches it on a loaded machine:
//
//     ASSERT_TRUE(e3test::WaitFor([&] { return edit->hasFocus(); })) << "the edit never got the focus";
#include <QTest>

#include <chrono>

namespace e3test {

inline constexpr std::chrono::milliseconds kEventCeiling {30000};

template <class Condition>
[[nodiscard]] bool WaitFor(Condition condition, std::chrono::milliseconds ceiling = kEventCeiling)
{
    return QTest::qWaitFor(condition, static_cast<int>(ceiling.count()));
}

} // namespace e3test
