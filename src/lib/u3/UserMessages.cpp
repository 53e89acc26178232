/*
 * Holds the process-wide UserMessages pointer and falls back to a file-static implementation that
 * prints each text to standard error when none is set.
 */
#include "u3/UserMessages.h"

#include <cstdio>

namespace u3 {
namespace {

class StandardErrorMessages final : public UserMessages {
public:
    void ShowInformation(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    // Answers Cancel without printing the question, so an unattended run never blocks.
    QuestionAnswer AskYesNoCancel(const std::string&, const std::string&) override { return QuestionAnswer::Cancel; }
};

StandardErrorMessages defaultMessages;
UserMessages* installed = nullptr;

} // namespace

UserMessages& CurrentUserMessages()
{
    return installed ? *installed : defaultMessages;
}

void SetUserMessages(UserMessages* messages)
{
    installed = messages;
}

UserMessages* InstalledUserMessages()
{
    return installed;
}

} // namespace u3
