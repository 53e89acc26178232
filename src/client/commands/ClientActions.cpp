// The engine's commands to the client object and its file transfer.
#include "client/commands/Client.h"
#include "client/forms/InfoForms.h"
#include "client/forms/MessageDialog.h"

#include "client/commands/ClientCommands.h"
#include "client/forms/ClientForm.h"
#include "client/road/ClientSender.h"
#include "client/road/EventList.h"
#include "client/commands/FileTransfer.h"
#include "client/road/Globals.h"
#include "e3/datalist/DataListEvents.h"
#include "framework/MessagePump.h"
#include "platform/Shell.h"
#include "u3/AtomicFile.h"
#include "u3/CommandLine.h"
#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/Logger.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"
#include "u3/PrivateFolder.h"

#include <QApplication>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace client {

namespace {

// Separates the fields of a command's value. For example, in "a<|>b<|>c", Field(value, 1) is "b".
const char* const kSep = "<|>";

std::string Field(const std::string& value, int index)
{
    return u3::TokenAt(value, index, kSep);
}

// An integer field as the engine writes them anywhere (a sign, "$" or "0x"
// hexadecimal); fallback for any other text or a number beyond 32 bits.
int32_t IntegerOr(const std::string& text, int32_t fallback)
{
    int64_t v = 0;
    // The range check rejects values over 32 bits. For example, "$FFFFFFFF" parses to 4294967295,
    // which exceeds INT32_MAX, so fallback is returned. Note that MemoryTextStream's ParseInteger
    // would give -1 for the same text.
    return u3::TryStrToInt64(text, v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : fallback;
}

bool IsBlankText(const std::string& s)
{
    // Blank means every byte is a control character or a space; the empty string is blank. The
    // unsigned cast makes bytes from 0x80 upward count as text.
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// An INI file the engine asks for is read whole into memory, and a request for
// /dev/zero or a huge log must not take all of it.
constexpr int64_t kIniReadLimit = 64 * 1024 * 1024;

enum class FileRead { Done, Missing, TooLarge };

// Reads a regular file of at most limit bytes; anything else (a device, a FIFO,
// a folder) reads as missing, without waiting for a writer.
FileRead ReadRegularFileUpTo(const std::string& path, int64_t limit, std::string& text)
{
    text.clear();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. A path that cannot be opened
    // reads as missing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::Missing;
    struct stat st {};
    FileRead result = FileRead::Done;
    // An oversized file is reported from its stat size without reading a byte, because the loop
    // below runs only while the result is Done.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = FileRead::Missing;
    else if (st.st_size > limit)
        result = FileRead::TooLarge;
    char buffer[65536];
    while (result == FileRead::Done) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file. A read error also stops the loop, but keeps Done with whatever
        // was read up to that point.
        if (n <= 0)
            break;
        // The file may grow while it is read.
        if (static_cast<int64_t>(text.size()) + n > limit)
            result = FileRead::TooLarge;
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // After Missing or TooLarge, the caller never sees a partial text.
    if (result != FileRead::Done)
        text.clear();
    return result;
}

// The text with its lines ended by CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // Each CR, LF or CR LF becomes one CR LF, and the last line gets one too. For example,
    // "a\rb\n" and "a\nb" both become "a\r\nb\r\n". An empty text stays empty.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    return out;
}

bool IsLargerThan(const std::string& path, int64_t limit)
{
    struct stat st {};
    // A path that is missing or not a regular file is never "larger", so the caller goes on to its
    // normal read.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > limit;
}

void LogIniTooLarge(const std::string& path)
{
    u3::ApplicationLogger().Log(
        2, "INI file " + path + " not read: larger than " + std::to_string(kIniReadLimit) + " bytes");
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies source into a temporary file beside dest and renames it over dest,
// so that a failed copy leaves dest as it was. False when the copy failed.
bool CopyInto(int sourceFd, const std::string& dest)
{
    u3::AtomicFile out(dest);
    if (!out.IsOpen())
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(sourceFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Returning without Commit leaves dest as it was.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.Write(std::string_view(buffer, static_cast<size_t>(n))))
            return false;
    }
    struct stat st {};
    // Only the permission bits are copied, so set-id bits are dropped. If fstat fails, the mode
    // step is skipped and the commit still happens.
    if (::fstat(sourceFd, &st) == 0 && !out.SetMode(st.st_mode & 0777))
        return false;
    return out.Commit();
}

// The extension of a server path ("\" or "/" delimited), with its dot.
std::string ServerFileExtension(const std::string& serverPath)
{
    // The name is taken after the last "\" or "/", so a dot in a folder name is ignored. For
    // example, "dir.x/report" gives "", and "a\b.tar.gz" gives ".gz".
    const std::string name = u3::ExtractFileNameAny(serverPath);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

// --- file transfer --------------------------------------------------------------

int32_t TClient::SendFileToServer(const std::string& localPath, const std::string& serverPath)
{
    // Without an engine, the result is -1 and no transfer is attempted.
    return Engine() ? client::SendFileToServer(*Engine(), localPath, serverPath) : -1;
}

int32_t TClient::ReceiveFileFromServer(const std::string& localPath, const std::string& serverPath)
{
    return Engine() ? client::ReceiveFileFromServer(*Engine(), localPath, serverPath) : -1;
}

int32_t TClient::ReceiveWholeFile(const std::string& localPath, const std::string& serverPath)
{
    return Engine() ? client::ReceiveWholeFile(*Engine(), localPath, serverPath) : -1;
}

// --- plug-ins ------------------------------------------------------------------

void TClient::StartPlugin(const std::string& params, const std::string& extra)
{
    // The command line is built from the params, the extra text, this client's cookie and its own
    // executable name. A process is remembered only when it got a nonzero pid.
    const std::string commandLine = u3::JoinCommandLine(PluginArguments(params, extra, cookie_, u3::GetExeName()));
    const u3::StartedProcess started = u3::StartCommandLineProcess(commandLine);
    if (started.Pid != 0)
        plugins_.emplace_back(commandLine, started);
}

void TClient::KillPlugins()
{
    // A remembered process whose id now names another process is left alone.
    for (const auto& [commandLine, process] : plugins_)
        u3::TerminateProcessExecute(process, false);
}

// --- commands ----------------------------------------------------------------------

void TClient::IgnoreCommand(const std::string&) {}

void TClient::ShowMessageCommand(const std::string& value)
{
    // The dialog always shows. Its result goes back only when the request names a callback, and
    // PrepareCallback precedes each send in this file.
    const MessageRequest request = ParseShowMessage(value);
    const int pressed = MessageDialog(request.caption, request.text, request.buttons);
    if (request.callback.empty())
        return;
    PrepareCallback(request.callback);
    TEventList::SendModalResult(request.callback, pressed);
}

void TClient::ShowMessageCheckCommand(const std::string& value)
{
    const MessageRequest request = ParseShowMessageCheck(value);
    bool checked = false;
    // Starts unchecked; the dialog sets it from the user's choice.
    const int pressed =
        MessageDialogCheck(request.caption, request.text, request.checkCaption, checked, request.buttons);
    if (request.callback.empty())
        return;
    PrepareCallback(request.callback);
    TEventList::SendModalResultChecked(request.callback, pressed, checked);
}

void TClient::ShowInfoMessageCommand(const std::string& value)
{
    ShowInfoMessage(Field(value, 0), Field(value, 1));
}

void TClient::HideInfoMessageCommand(const std::string&)
{
    HideInfoMessage();
}

void TClient::ShowProgressInfoCommand(const std::string& value)
{
    ShowProgressInfo(Field(value, 0), Field(value, 1), Field(value, 2));
}

void TClient::HideProgressInfoCommand(const std::string&)
{
    HideProgressInfo();
}

void TClient::ShowInfoMessage(const std::string& caption, const std::string& text)
{
    // An existing information form is passed in for reuse (null when there is none yet). The form
    // returned is kept for the next call.
    auto* form = PrepareInfoMessage(dynamic_cast<TFormMessage*>(infoForm_.get()), caption, text);
    infoForm_ = form;
    form->Show();
    // One pending message is handled so that the window can appear before the command returns.
    fw::ProcessOneMessage();
}

void TClient::HideInfoMessage()
{
    if (auto* form = dynamic_cast<TFormMessage*>(infoForm_.get()))
        form->Hide();
}

void TClient::ShowProgressInfo(const std::string& caption, const std::string& text, const std::string& progressText)
{
    auto* form =
        PrepareProgressInfo(dynamic_cast<TFormProgressInfo*>(progressInfoForm_.get()), caption, text, progressText);
    progressInfoForm_ = form;
    form->Show();
    fw::ProcessOneMessage();
}

void TClient::HideProgressInfo()
{
    if (auto* form = dynamic_cast<TFormProgressInfo*>(progressInfoForm_.get()))
        form->Hide();
}

void TClient::CallbackCommand(const std::string& value)
{
    // Field 0 is the callback and field 1 the text sent back to it. Without a callback, nothing is
    // sent.
    const std::string callback = Field(value, 0);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendCallbackText(callback, Field(value, 1));
}

void TClient::ProcessMessagesCommand(const std::string&)
{
    fw::ProcessOneMessage();
}

void TClient::RestoreApplicationCommand(const std::string&)
{
    // Minimising and restoring brings the application's windows to the front
    // where the window manager would refuse a plain raise.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // The window is minimised and then set back to exactly the state it had before.
        const Qt::WindowStates state = w->windowState();
        w->setWindowState(state | Qt::WindowMinimized);
        w->setWindowState(state & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
    }
}

void TClient::CreateCommand(const std::string& value)
{
    CreateEngineComponent(Field(value, 0), Field(value, 1), Field(value, 2));
}

void TClient::CreateFormCommand(const std::string& value)
{
    const std::string alias = Field(value, 1);
    // Only a non-empty alias already in the form list stops creation; with an empty alias, no
    // check is made.
    if (!alias.empty() && Forms().Find(alias))
        return;
    CreateEngineForm(Field(value, 0), alias);
}

void TClient::CreateFormModalCommand(const std::string& value)
{
    const std::string alias = Field(value, 1);
    if (!alias.empty() && Forms().Find(alias))
        return;
    Te3_ClientForm* form = CreateEngineForm(Field(value, 0), alias);
    // The activation handler is set only when the form has none of its own.
    if (form && !form->OnActivate)
        form->OnActivate = &TEventList::ActivateClientForm;
}

void TClient::CreateFrameCommand(const std::string& value)
{
    CreateEngineFrame(Field(value, 0), Field(value, 1));
}

void TClient::ClearLangTextListsCommand(const std::string&)
{
    ClearLangTextLists();
}

void TClient::ForceDirectoriesCommand(const std::string& value)
{
    if (value.empty())
        return;
    // Errors are ignored, so a folder that cannot be made leaves no trace.
    std::error_code ignored;
    std::filesystem::create_directories(u3::ToLocalPath(value), ignored);
}

void TClient::EventFunctionCommand(const std::string& value)
{
    const std::string engineEvent = Field(value, 0);
    if (IsBlankText(engineEvent))
        return;
    // The fields after the first are joined with CR LF as paths. For example, "Ev<|>a<|>b" gives
    // the event "Ev" and the paths "a\r\nb".
    const std::vector<std::string> fields = u3::SplitTokens(value, kSep);
    std::string paths;
    for (size_t i = 1; i < fields.size(); ++i)
        paths += (i > 1 ? "\r\n" : "") + fields[i];

    // The holder maps some event to exactly this engine event.
    auto maps = [&](const TNameValueList& eventMap) {
        for (const auto& line : eventMap.Lines())
            if (SameName(line.value, engineEvent))
                return true;
        return false;
    };
    // The search order is: the current form, then other forms mapping the event, then the first
    // frame, then the first created data list with editable parameters. The first match wins.
    TNameValueList* params = nullptr;
    if (IEngineForm* form = CurrentForm(); form && maps(form->EventMap))
        params = &form->EventParams;
    if (!params)
        for (const auto& item : Forms().Items())
            if (auto* form = dynamic_cast<Te3_ClientForm*>(item.object); form && maps(form->EventMap)) {
                params = &form->EventParams;
                break;
            }
    if (!params)
        for (const auto& item : Frames().Items())
            if (auto* frame = dynamic_cast<IEngineFrame*>(item.object)) {
                params = &frame->EventParams;
                break;
            }
    if (!params)
        for (const auto& item : CreatedComponents().Items()) {
            auto* dataList = dynamic_cast<e3::IDataListEvents*>(item.object);
            if ((params = dataList ? dataList->EditableEventParams() : nullptr))
                break;
        }
    if (params)
        EditEventParams(*params, engineEvent, paths);
}

void TClient::FileExistsCommand(const std::string& value)
{
    const std::string callback = Field(value, 1);
    if (callback.empty())
        return;
    // Only a regular file counts as existing, so a folder answers "0".
    const bool exists = IsRegularFile(u3::ToLocalPath(Field(value, 0)));
    PrepareCallback(callback);
    TEventList::SendCallbackText(callback, exists ? "1" : "0");
}

void TClient::GetFileListCommand(const std::string& value)
{
    // The listing is made even when no callback is named. Field 1 is an integer option that
    // defaults to 0 when it does not parse.
    const FileListing listing = ListFiles(Field(value, 0), IntegerOr(Field(value, 1), 0));
    const std::string callback = Field(value, 2);
    if (callback.empty())
        return;
    std::string files;
    for (size_t i = 0; i < listing.paths.size(); ++i)
        files += (i ? "||" : "") + listing.paths[i];
    PrepareCallback(callback);
    TEventList::SendFileDialogResult(callback, true, files, 0, ClampToInt32(listing.totalSize));
}

void TClient::GetFileListSizeCommand(const std::string& value)
{
    const int64_t total = SumFileSizes(u3::ToLocalPath(Field(value, 0)));
    const std::string callback = Field(value, 1);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendFilesSize(callback, ClampToInt32(total));
}

void TClient::GetIniFileCommand(const std::string& value)
{
    const std::string file = u3::ToLocalPath(Field(value, 0));
    const std::string section = Field(value, 1);
    const std::string key = Field(value, 2);
    std::string text;
    // The size check comes first for every mode. A file that is too big answers with the default
    // from field 3.
    if (IsLargerThan(file, kIniReadLimit)) {
        LogIniTooLarge(file);
        text = Field(value, 3);
    } else if (!IsBlankText(key)) {
        text = u3::IniFile(file).ReadString(section, key, Field(value, 3));
    } else if (!IsBlankText(section)) {
        const u3::IniFile ini(file);
        for (const std::string& name : ini.ReadSection(section))
            text += name + "=" + ini.ReadString(section, name, "") + "\r\n";
    } else if (ReadRegularFileUpTo(file, kIniReadLimit, text) == FileRead::TooLarge) {
        LogIniTooLarge(file);
        text = Field(value, 3);
    } else {
        text = WithCrLf(text);
    }
    const std::string callback = Field(value, 4);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendCallbackText(callback, text);
}

void TClient::SetIniFileCommand(const std::string& value)
{
    // Fields are file, section, key and value, in that order.
    u3::IniFile(u3::ToLocalPath(Field(value, 0))).WriteString(Field(value, 1), Field(value, 2), Field(value, 3));
}

void TClient::GetValuesCommand(const std::string& value)
{
    const std::vector<std::string> fields = u3::SplitTokens(value, kSep);
    // Field 0 names the client for the sender, and the remaining fields become its parameter
    // paths. The request must be written before it is executed.
    if (fields.empty() || fields[0].empty())
        return;
    TClientSender sender = TClientSender::CreateForClient(fields[0]);
    sender.ParamPaths.assign(fields.begin() + 1, fields.end());
    sender.WriteRequest();
    sender.Execute();
}

void TClient::SendFileCommand(const std::string& value)
{
    // The callback gets the transfer result: 1 on success, -1 otherwise.
    const int32_t result = SendFileToServer(u3::ToLocalPath(Field(value, 0)), Field(value, 1));
    const std::string callback = Field(value, 2);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendModalResult(callback, result);
}

void TClient::ReceiveFileCommand(const std::string& value)
{
    const int32_t result = ReceiveFileFromServer(u3::ToLocalPath(Field(value, 0)), Field(value, 1));
    const std::string callback = Field(value, 2);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendModalResult(callback, result);
}

void TClient::CopyFileCommand(const std::string& value)
{
    const std::string source = u3::ToLocalPath(Field(value, 0));
    std::string dest = u3::ToLocalPath(Field(value, 1));
    // A source that is not a regular file throws before any callback is answered.
    const int fd = IsRegularFile(source) ? ::open(source.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        throw u3::Exception("Cannot open file " + source);
    bool copied = false;
    {
        const u3::ScopeExit closeSource {[fd] { ::close(fd); }};
        // A destination that is a folder, or ends in "/", gets the source's file name appended.
        if (u3::IsDirectory(dest) || (!dest.empty() && dest.back() == '/'))
            dest = u3::AppendPathDelimiter(dest) + u3::ExtractFileNameAny(source);
        const auto slash = dest.rfind('/');
        // `slash > 0` keeps a path directly under the root from trying to create "/".
        if (slash != std::string::npos && slash > 0) {
            std::error_code ignored;
            std::filesystem::create_directories(dest.substr(0, slash), ignored);
        }
        // An empty destination counts as a failed copy. The source descriptor is closed when this
        // block ends, before the callback.
        copied = !dest.empty() && CopyInto(fd, dest);
    }
    const std::string callback = Field(value, 2);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendModalResult(callback, copied ? 1 : 0);
}

void TClient::ShellExecuteCommand(const std::string& value)
{
    // Without a temporary folder, the command does nothing.
    if (TempFolder().empty())
        return;
    const std::string pdfFolder = TempFolder() + "/PDF";
    // Made here when the client did not make it at start (another engine's).
    u3::PrivateFolder::EnsurePrivateDirectory(TempFolder());
    ::mkdir(pdfFolder.c_str(), 0700);
    // The local name is numbered from the base "0" plus the server file's extension, in the
    // private "PDF" folder. The file is opened only when the download reports 1.
    const std::string local = u3::NextNumberedFileName(pdfFolder + "/0" + ServerFileExtension(value));
    if (ReceiveFileFromServer(local, value) == 1)
        platform::ShellExecuteFile(local, "", "");
}

void TClient::StartURLCommand(const std::string& value)
{
    platform::ShellExecuteFile(value, "", "");
}

void TClient::RunLiveUpdateCommand(const std::string& value)
{
    // Blocks until the program ends, then answers the callback with empty text.
    u3::RunCommandLineAndWait(Field(value, 0));
    const std::string callback = Field(value, 1);
    if (callback.empty())
        return;
    PrepareCallback(callback);
    TEventList::SendCallbackText(callback, "");
}

void TClient::StartGUIEngineCommand(const std::string& value)
{
    // Field 0 gives the params and field 2 the extra text; field 1 is not used.
    StartPlugin(Field(value, 0), Field(value, 2));
}

void TClient::StopRunningPluginsCommand(const std::string&)
{
    KillPlugins();
}

} // namespace client
