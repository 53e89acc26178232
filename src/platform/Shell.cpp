/*
 * Opens files and URLs through the desktop: ShellExecuteFile first treats its argument as a local
 * path after ToLocalPath, and only when no such file exists parses it as a URL. Every open goes
 * through OpenWithDesktop, which calls the opener installed by SetUrlOpener, or QDesktopServices
 * when none is. Results are the shell codes of the header; BrowseForFolder forwards to the current
 * dialog seam.
 */
#include "platform/Shell.h"

#include "platform/Dialogs.h"
#include "u3/Files.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace platform {
namespace {

UrlOpener& Opener()
{
    static UrlOpener opener;
    return opener;
}

bool OpenWithDesktop(const QUrl& url)
{
    return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

bool LocalFileExists(const std::string& path)
{
    struct stat st {};
    // Any path that stat accepts counts, directories included.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

int OpenLocal(const std::string& path)
{
    if (!LocalFileExists(path))
        return kShellFileNotFound;
    // QFileInfo resolves a relative path against the current directory, because the file URL needs
    // an absolute path.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    return OpenWithDesktop(QUrl::fromLocalFile(absolute)) ? kShellOpened : kShellNoAssociation;
}

} // namespace

int ShellExecuteFile(const std::string& fileName, const std::string& /*params*/, const std::string& /*dir*/,
                     ShowState /*showState*/)
{
    const std::string local = u3::ToLocalPath(fileName);
    if (LocalFileExists(local))
        return OpenLocal(local);
    // Not a file here: a URL when it names a scheme of its own ("mailto:",
    // "https://"); anything else is a file that does not exist.
    const QUrl url(QString::fromStdString(fileName), QUrl::StrictMode);
    // A one-letter scheme is refused: "c:/x" parses with scheme "c" and yields kShellFileNotFound.
    if (!url.isValid() || url.scheme().size() < 2)
        return kShellFileNotFound;
    // A file: URL is turned back into a path and checked for existence like a plain path.
    if (url.isLocalFile())
        return OpenLocal(url.toLocalFile().toStdString());
    return OpenWithDesktop(url) ? kShellOpened : kShellNoAssociation;
}

bool BrowseForFolder(std::string& dir, const std::string& title, QWidget* owner)
{
    const auto chosen = CurrentDialogs().ChooseFolder(u3::ToLocalPath(dir), title, owner);
    if (!chosen)
        return false;
    dir = *chosen;
    return true;
}

void SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

UrlOpener InstalledUrlOpener()
{
    return Opener();
}

} // namespace platform
