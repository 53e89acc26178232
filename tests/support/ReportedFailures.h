#pragma once
// Takes the place of the application's failure handler for one test: the
// failures that reach the event loop are kept as their texts, and the handler
// is put back when the test ends, however it ends.
#include "framework/ApplicationException.h"

#include <string>
#include <vector>

namespace e3test {

class ReportedFailures {
public:
    ReportedFailures() : saved_(fw::ApplicationExceptionHandler)
    {
        Store().clear();
        fw::ApplicationExceptionHandler = [](const std::exception& e) { Store().emplace_back(e.what()); };
    }
    ~ReportedFailures() { fw::ApplicationExceptionHandler = saved_; }
    ReportedFailures(const ReportedFailures&) = delete;
    ReportedFailures& operator=(const ReportedFailures&) = delete;

    const std::vector<std::string>& Texts() const { return Store(); }
    void Clear() { Store().clear(); }

private:
    // The handler is a plain function, so what it keeps cannot be a member.
    static std::vector<std::string>& Store()
    {
        static std::vector<std::string> texts;
        return texts;
    }

    fw::TExceptionHandler saved_;
};

} // namespace e3test
