#pragma once
// The one object the engine addresses as "Client": the state the road and the
// forms share (TClientCore), the link between clients, the programs started
// for the engine, the document viewer and the information windows. Its
// published "_" properties are the engine's commands.
#include "client/road/ClientCore.h"
#include "client/road/CommandTable.h"
#include "client/road/Globals.h"
#include "platform/GUICOMClient.h"
#include "u3/ProcUtils.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace e3 {
class IDialogHost;
class EditFeedback;
class TOpenDialog;
} // namespace e3

namespace client {

class IDocumentViewer;
class Te3_ClientForm;
class Te3_ClientFrame;

// Who uses this client: four texts, of which the second is the login name and
// the third the DNS domain; the first and the fourth stay empty.
class TClientUserInfo : public fw::TPersistent {
    FW_CLASS()
public:
    std::string Field1;
    std::string UserName;
    std::string UserDomain;
    std::string Field4;
};

class TClient : public TClientCore {
    FW_CLASS()
public:
    explicit TClient(const std::string& engineName);
    ~TClient() override;

    std::string GetLanguage() const { return language_; }
    // Stores the code, then sets the language up again: the local dictionary
    // is read anew and the connection-lost text translated again. Not written
    // to the INI file.
    void SetLanguage(const std::string& code);
    TClientUserInfo* GetClientUserInfo() const { return userInfo_.get(); }
    // The folder of trusted certificates for the server check of submissions.
    void SetCADir(const std::string& folder);
    // Prepares the SSL layer for submissions: the verification switch from
    // [Common] SSLVerify (a warning when it is off), then the library and its
    // context for the method name ("SSLv3" when empty).
    void InitOpenSSL(const std::string& methodName);

    Te3_ClientForm* CreateEngineForm(const std::string& formName, const std::string& alias);
    Te3_ClientFrame* CreateEngineFrame(const std::string& frameName, const std::string& alias);
    fw::TComponent* CreateEngineComponent(const std::string& className, const std::string& parentName,
                                          const std::string& name);

    // The link between clients (none when it could not be created) and the
    // cookie of this client's registration (-1 while none is registered).
    platform::IGUICOMClient* COMClient() const { return comClient_.get(); }
    void SetCOMClient(std::unique_ptr<platform::IGUICOMClient> link);
    int32_t Cookie() const { return cookie_; }
    void SetCookie(int32_t cookie);
    // Broadcasts through the link when there is one; failures are only logged.
    void BroadcastMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                          const std::string& mid, const std::string& mString, const std::string& mType);
    void MessageCommand(const std::string& value);

    // Starts a program for the engine (its command line is built from Params
    // and Extra) and remembers it; KillPlugins ends those still running.
    void StartPlugin(const std::string& params, const std::string& extra);
    void KillPlugins();
    // Command line -> the process started for it.
    const std::vector<std::pair<std::string, u3::StartedProcess>>& Plugins() const { return plugins_; }

    // File transfer with the engine: 1 on success, -1 otherwise.
    int32_t SendFileToServer(const std::string& localPath, const std::string& serverPath);
    int32_t ReceiveFileFromServer(const std::string& localPath, const std::string& serverPath);
    int32_t ReceiveWholeFile(const std::string& localPath, const std::string& serverPath);
    // The viewer's download of a list entry: the next numbered name in the
    // "PDF" folder with the server file's extension; XML comes in one piece.
    bool FetchViewerFile(const std::string& serverPath, std::string& localPath);

    // The document viewer (not owned; null: none). The client closes an open
    // viewer when it is freed.
    void SetDocumentViewer(IDocumentViewer* viewer) { documentViewer_ = viewer; }
    IDocumentViewer* DocumentViewer() const { return documentViewer_; }

    // The engine's commands; the table in Client.cpp publishes them.
    void SetVariableCommand(const std::string& value);
    void TitleCommand(const std::string& value);
    void CallbackCommand(const std::string& value);
    void ProcessMessagesCommand(const std::string& value);
    void RestoreApplicationCommand(const std::string& value);
    void CreateCommand(const std::string& value);
    void CreateFormCommand(const std::string& value);
    void CreateFormModalCommand(const std::string& value);
    void CreateFrameCommand(const std::string& value);
    void ClearLangTextListsCommand(const std::string& value);
    void ForceDirectoriesCommand(const std::string& value);
    void EventFunctionCommand(const std::string& value);
    void FileExistsCommand(const std::string& value);
    void GetFileListCommand(const std::string& value);
    void GetFileListSizeCommand(const std::string& value);
    void GetIniFileCommand(const std::string& value);
    void SetIniFileCommand(const std::string& value);
    void GetValuesCommand(const std::string& value);
    void SendFileCommand(const std::string& value);
    void ReceiveFileCommand(const std::string& value);
    void CopyFileCommand(const std::string& value);
    void ShellExecuteCommand(const std::string& value);
    void StartURLCommand(const std::string& value);
    void RunLiveUpdateCommand(const std::string& value);
    void StartGUIEngineCommand(const std::string& value);
    void StopRunningPluginsCommand(const std::string& value);
    void ShowMessageCommand(const std::string& value);
    void ShowMessageCheckCommand(const std::string& value);
    void ShowInfoMessageCommand(const std::string& value);
    void HideInfoMessageCommand(const std::string& value);
    void ShowProgressInfoCommand(const std::string& value);
    void HideProgressInfoCommand(const std::string& value);
    void ViewPDFCommand(const std::string& value);
    void ViewPDFListCommand(const std::string& value);
    void ViewPDFExtCommand(const std::string& value);
    void PrintPDFCommand(const std::string& value);

    // The information and progress-information windows: made on first use,
    // shown without waiting; hiding only hides (the same form serves again).
    void ShowInfoMessage(const std::string& caption, const std::string& text);
    void HideInfoMessage();
    void ShowProgressInfo(const std::string& caption, const std::string& text, const std::string& progressText);
    void HideProgressInfo();
    // Commands the engine sends that have no effect in this client.
    void IgnoreCommand(const std::string& value);
    // The engine's commands of the client, one row each.
    static const std::vector<TCommand<TClient>>& Commands();

    // The application title `_Title` set (message boxes take it as caption).
    static std::string ApplicationTitle();

private:
    std::unique_ptr<TClientUserInfo> userInfo_;
    std::unique_ptr<e3::IDialogHost> dialogHost_;
    std::unique_ptr<e3::EditFeedback> editFeedback_;
    fw::Guard<fw::TComponent> infoForm_;
    fw::Guard<fw::TComponent> progressInfoForm_;
    std::string language_;
    void UnregisterFromLink();
    std::unique_ptr<platform::IGUICOMClient> comClient_;
    int32_t cookie_ = -1;
    std::vector<std::pair<std::string, u3::StartedProcess>> plugins_;
    IDocumentViewer* documentViewer_ = nullptr;

    // A local name for a download to view or print.
    std::string NextPDFFolderName(const std::string& extension);
    int ViewFileListCommand(const std::string& value, bool ext);
};

// The client object (null while there is none).
inline TClient* Client()
{
    return static_cast<TClient*>(ClientCore());
}

// Sets the language of a two-letter code up from scratch (the empty code is
// English, an unknown one the default-text column): the local translation, its
// dictionary read anew, and the connection-lost text in that language.
void SetUpLanguage(const std::string& code);

} // namespace client
