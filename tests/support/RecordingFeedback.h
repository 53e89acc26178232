#pragma once
// Stands in for the program's message boxes while it lives: the edits' error
// boxes are recorded as "title|text" instead of shown.
#include "e3/edits/Edit.h"

#include <string>
#include <vector>

namespace e3test {

class RecordingFeedback final : public e3::EditFeedback {
public:
    RecordingFeedback() { e3::SetEditFeedback(this); }
    ~RecordingFeedback() override { e3::SetEditFeedback(nullptr); }
    void Beep() override {}
    void ShowWarning(const std::string& title, const std::string& text) override
    {
        boxes.push_back(title + "|" + text);
    }
    std::vector<std::string> boxes;
};

} // namespace e3test
