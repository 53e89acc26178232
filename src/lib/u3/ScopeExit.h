#pragma once
// Work that must be done when a scope ends: put a flag or a hook back, stop a
// timer, free what a failed construction left. The function runs from a
// destructor, so it must not throw; work that may throw (a call into the
// engine) stays in the code path itself.
//
//   u3::ScopeExit restore {[&, old = flag_] { flag_ = old; }};
//   u3::ScopeFail undo {[&] { pending_ = false; }};  // only when an exception leaves
#include <exception>
#include <utility>

namespace u3 {

// Runs the function when the scope ends, however it ends.
template <class F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

// Runs the function only when the scope is left by an exception; a normal end
// leaves things as the scope made them.
template <class F>
class [[nodiscard]] ScopeFail {
public:
    explicit ScopeFail(F f) : f_(std::move(f)) {}
    ~ScopeFail()
    {
        if (std::uncaught_exceptions() > unwinding_)
            f_();
    }
    ScopeFail(const ScopeFail&) = delete;
    ScopeFail& operator=(const ScopeFail&) = delete;

private:
    F f_;
    int unwinding_ = std::uncaught_exceptions();
};

} // namespace u3
