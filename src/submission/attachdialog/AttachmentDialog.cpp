/*
 * Formats attachment verdicts and runs the checked open dialog. ExecuteAttachmentDialog adjusts
 * the dialog's filter, picks a start folder and hands the dialog a check that CheckAttachmentFile
 * performs on each chosen file. Failed files are shown through show, with their text passed
 * through FormatVerdictText.
 */
#include "submission/attachdialog/AttachmentDialog.h"

#include "e3/dialogs/FileDialogs.h"
#include "submission/attach/AttachmentCheck.h"
#include "u3/Files.h"

#include <QDir>

#include <filesystem>

namespace attach {

std::string FormatVerdictText(const std::string& text, const std::string& path)
{
    std::string out;
    out.reserve(text.size() + path.size());
    size_t start = 0;
    // The search goes on in text, not in out, so a "%s" inside path is never replaced again; "File
    // %s: %s" with path "a.pdf" gives "File a.pdf: a.pdf", and text without "%s" comes back
    // unchanged.
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", start)) {
        out.append(text, start, at - start);
        out += path;
        start = at + 2;
    }
    out.append(text, start, std::string::npos);
    return out;
}

namespace {

bool IsFolder(const std::string& path)
{
    std::error_code error;
    // The error_code overload never throws, so a missing or unreadable path simply counts as no
    // folder.
    return !path.empty() && std::filesystem::is_directory(u3::ToLocalPath(path), error);
}

} // namespace

bool ExecuteAttachmentDialog(e3::TOpenDialog& dialog, std::string& lastFolder, const LangText& lang,
                             const ShowVerdict& show)
{
    const std::string filter = AttachmentFilter(dialog.GetFilter());
    if (filter != dialog.GetFilter())
        dialog.SetFilter(filter);
    // Looks up the message's language key and uses its built-in default when no lang is given.
    auto text = [&lang](int number) {
        const std::string key = AttachmentMessageKey(number), fallback = AttachmentMessageDefault(number);
        return lang ? lang(key, fallback) : fallback;
    };
    e3::TOpenDialog::TCheckedRun run;
    run.startDir = IsFolder(lastFolder)    ? lastFolder
        : IsFolder(dialog.GetInitialDir()) ? dialog.GetInitialDir()
                                           : QDir::homePath().toStdString();
    // Each file is checked even after one fails, so the user sees every failing file in one pass;
    // returning false keeps the dialog open.
    run.acceptable = [&](const std::vector<std::string>& files) {
        bool valid = true;
        for (const std::string& path : files) {
            const AttachmentVerdict verdict = CheckAttachmentFile(path, filter, lang);
            if (verdict.passed)
                continue;
            valid = false;
            // A text from the PDF check takes precedence over the numbered message.
            const std::string message = verdict.pdfMessage.empty() ? text(verdict.messageNumber) : verdict.pdfMessage;
            if (show)
                show(text(verdict.titleNumber), FormatVerdictText(message, path));
        }
        return valid;
    };
    if (!dialog.ExecuteChecked(run) || dialog.Files().empty())
        return false;
    // lastFolder changes only after a successful choice, so a cancelled dialog keeps the earlier
    // folder.
    lastFolder = std::filesystem::path(dialog.Files().front()).parent_path().string();
    return true;
}

} // namespace attach
