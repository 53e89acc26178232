#pragma once
// Runs an open dialog for attachments: every chosen file is tested before the
// dialog closes, and each file that fails is told to the user while the
// dialog stays open for another choice.
#include "submission/attach/AnnexF.h"

#include <functional>
#include <string>

namespace e3 {
class TOpenDialog;
}

namespace attach {

// Shows one verdict to the user: a title and a text, with an OK button.
using ShowVerdict = std::function<void(const std::string& title, const std::string& text)>;

// The dialog's filter loses its ".spdf" masks (they become ".pdf"); then the
// dialog runs. It opens in lastFolder (the folder the user last took
// attachments from), else in the dialog's InitialDir, else in the home
// folder. A choice closes it only when every chosen file passes; a failed
// file shows its verdict ("%s" in the text stands for the file's path), the
// next file is still tested, and the dialog stays open. The result is whether
// the user chose files; then lastFolder is the folder of the first of them.
bool ExecuteAttachmentDialog(e3::TOpenDialog& dialog, std::string& lastFolder, const LangText& lang,
                             const ShowVerdict& show);

// text with every "%s" replaced by path.
std::string FormatVerdictText(const std::string& text, const std::string& path);

} // namespace attach
