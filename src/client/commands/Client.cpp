/*
 * Defines the client object the engine addresses. Its class info publishes properties plus a
 * command table that maps each engine command name to a member. The constructor fills in the user
 * info and installs a dialog host and edit feedback as process-wide hooks; the destructor removes
 * them only if they are still this client's. CreateEngineForm and CreateEngineFrame fetch a
 * description text from the engine, parse it through a TMemoryTextStream, and register the result
 * under its alias or name. CreateEngineComponent creates a component by class name under a parent
 * looked up by name. SetLanguage rebuilds the language tables.
 */
#include "client/commands/Client.h"

#include "client/commands/DocumentViewer.h"
#include "client/forms/ClassRegistry.h"
#include "client/forms/ClientDialogs.h"
#include "client/forms/ClientForm.h"
#include "client/forms/FormReader.h"
#include "client/road/MemoryTextStream.h"
#include "client/road/PropertyPath.h"
#include "e3/datalist/DataListEvents.h"
#include "e3/dialogs/FileDialogs.h"
#include "framework/ApplicationTitle.h"
#include "multilang/ClientTranslation.h"
#include "multilang/LanguageTable.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"
#include "u3/SystemInfo.h"
#include "u3/ProgramEnd.h"

namespace client {

using fw::TComponent;

std::string TClient::ApplicationTitle()
{
    return fw::ApplicationTitle();
}

const fw::TClassInfo& TClientUserInfo::StaticClass()
{
    // Built once on first call, with TPersistent as parent and no published rows of its own.
    static const fw::TClassInfo info {"TClientUserInfo", &fw::TPersistent::StaticClass(), {}};
    return info;
}

const std::vector<TCommand<TClient>>& TClient::Commands()
{
    using enum CommandArgument;
    // Each row gives the engine's name, the argument kind and the member to call. Many names lead
    // to IgnoreCommand, so the engine can send them without effect. "_InitOpenSSL" is the one row
    // whose member is not a ...Command method. StaticClass passes this table to CommandRows.
    static const std::vector<TCommand<TClient>> table {
        {"_Callback", Text, &TClient::CallbackCommand},
        {"_Title", Text, &TClient::TitleCommand},
        {"_ProcessMessages", Text, &TClient::ProcessMessagesCommand},
        {"_RestoreApplication", Text, &TClient::RestoreApplicationCommand},
        {"_Create", Text, &TClient::CreateCommand},
        {"_CreateForm", Text, &TClient::CreateFormCommand},
        {"_CreateFormModal", Text, &TClient::CreateFormModalCommand},
        {"_CreateFrame", Text, &TClient::CreateFrameCommand},
        {"_ClearLangTextLists", Text, &TClient::ClearLangTextListsCommand},
        {"_ForceDirectories", Text, &TClient::ForceDirectoriesCommand},
        {"_EventFunction", Text, &TClient::EventFunctionCommand},
        {"_FileExists", Text, &TClient::FileExistsCommand},
        {"_GetFileList", Text, &TClient::GetFileListCommand},
        {"_GetFileListSize", Text, &TClient::GetFileListSizeCommand},
        {"_GetIniFile", Text, &TClient::GetIniFileCommand},
        {"_SetIniFile", Text, &TClient::SetIniFileCommand},
        {"_GetValues", Text, &TClient::GetValuesCommand},
        {"_SetVariable", Text, &TClient::SetVariableCommand},
        {"_SendFile", Text, &TClient::SendFileCommand},
        {"_ReceiveFile", Text, &TClient::ReceiveFileCommand},
        {"_CopyFile", Text, &TClient::CopyFileCommand},
        {"_ShellExecute", Text, &TClient::ShellExecuteCommand},
        {"_StartURL", Text, &TClient::StartURLCommand},
        {"_RunLiveUpdate", Text, &TClient::RunLiveUpdateCommand},
        {"_StartGUIEngine", Text, &TClient::StartGUIEngineCommand},
        {"_StopRunningPlugins", Text, &TClient::StopRunningPluginsCommand},
        {"_ShowMessage", Text, &TClient::ShowMessageCommand},
        {"_ShowMessageCheck", Text, &TClient::ShowMessageCheckCommand},
        {"_ShowInfoMessage", Text, &TClient::ShowInfoMessageCommand},
        {"_HideInfoMessage", Text, &TClient::HideInfoMessageCommand},
        {"_ShowProgressInfo", Text, &TClient::ShowProgressInfoCommand},
        {"_HideProgressInfo", Text, &TClient::HideProgressInfoCommand},
        {"_ViewPDF", Text, &TClient::ViewPDFCommand},
        {"_ViewPDFList", Text, &TClient::ViewPDFListCommand},
        {"_ViewPDFExt", Text, &TClient::ViewPDFExtCommand},
        {"_PrintPDF", Text, &TClient::PrintPDFCommand},
        {"_Message", Text, &TClient::MessageCommand},
        {"_AbstractCountWords", Text, &TClient::IgnoreCommand},
        {"_CurrentForm", Text, &TClient::IgnoreCommand},
        {"_DirectoryExists", Text, &TClient::IgnoreCommand},
        {"_EditAbstract", Text, &TClient::IgnoreCommand},
        {"_GetGUIEngine", Text, &TClient::IgnoreCommand},
        {"_InitOpenSSL", Text, &TClient::InitOpenSSL},
        {"_InitPKCS11", Text, &TClient::IgnoreCommand},
        {"_PreviewAbstract", Text, &TClient::IgnoreCommand},
        {"_PrintAbstract", Text, &TClient::IgnoreCommand},
        {"_PrintRTF", Text, &TClient::IgnoreCommand},
        {"_SetAbstractParams", Text, &TClient::IgnoreCommand},
        {"_ShowMessageImage", Text, &TClient::IgnoreCommand},
        {"_ViewRTFList", Text, &TClient::IgnoreCommand},
    };
    return table;
}

const fw::TClassInfo& TClient::StaticClass()
{
    // CADir has no getter, so it can only be written. ClientUserInfo has no setter: the engine
    // reads the object this client owns.
    static const fw::TClassInfo info {
        "TClient",
        &TComponent::StaticClass(),
        fw::TRows<TClient> {
            fw::prop::String("Language", &TClient::GetLanguage, &TClient::SetLanguage),
            fw::prop::String("TempDirForServer", &TClient::GetTempDirForServer, &TClient::SetTempDirForServer),
            fw::prop::String("FontSubstitution", &TClient::GetFontSubstitution, &TClient::SetFontSubstitution),
            fw::prop::Integer("LangCharSet", &TClient::GetLangCharSet, &TClient::SetLangCharSet),
            fw::prop::String<TClient>("CADir", nullptr, &TClient::SetCADir),
            fw::prop::Object("ClientUserInfo", TClientUserInfo::StaticClass(), &TClient::GetClientUserInfo, nullptr),
            CommandRows(Commands()),
        },
    };
    return info;
}

TClient::TClient(const std::string& engineName) : TClientCore(engineName)
{
    // The dialog host is built around this client, and both it and the edit feedback are
    // registered globally while this object owns them. That is why the destructor must unregister
    // them.
    userInfo_ = std::make_unique<TClientUserInfo>();
    userInfo_->UserName = u3::LoginName();
    userInfo_->UserDomain = u3::DnsDomain();
    dialogHost_ = MakeDialogHost(*this);
    e3::SetDialogHost(dialogHost_.get());
    editFeedback_ = MakeEditFeedback();
    e3::SetEditFeedback(editFeedback_.get());
}

TClient::~TClient()
{
    // Teardown order: leave the link, close an open viewer, then free the two information windows
    // this client made.
    UnregisterFromLink();
    if (documentViewer_)
        documentViewer_->CloseViewer();
    delete infoForm_.get();
    delete progressInfoForm_.get();
    // Cleared only while the global still points at this client's object, so a hook installed by
    // someone else afterwards is left in place.
    if (e3::DialogHost() == dialogHost_.get())
        e3::SetDialogHost(nullptr);
    if (&e3::CurrentEditFeedback() == editFeedback_.get())
        e3::SetEditFeedback(nullptr);
}

void TClient::SetVariableCommand(const std::string& value)
{
    // The value holds three fields separated by "<|>", passed to SetVariable in order. For
    // example, "a<|>b<|>c" calls SetVariable("a", "b", "c").
    SetVariable(u3::TokenAt(value, 0, "<|>"), u3::TokenAt(value, 1, "<|>"), u3::TokenAt(value, 2, "<|>"));
}

void TClient::TitleCommand(const std::string& value)
{
    fw::SetApplicationTitle(value);
}

Te3_ClientForm* TClient::CreateEngineForm(const std::string& formName, const std::string& alias)
{
    std::string text;
    // Up to three requests while the engine keeps returning empty text. Without an engine, every
    // attempt gives empty text.
    for (int attempt = 0; attempt < 3 && text.empty(); ++attempt)
        text = Engine() ? Engine()->GetFile(formName, "Form", "") : std::string();
    // Empty text, or "snil" after trimming, means the engine has no such form, and no form is
    // made.
    if (u3::Trim(text) == "snil" || text.empty())
        return nullptr;
    TMemoryTextStream stream(text);
    auto* form = dynamic_cast<Te3_ClientForm*>(LoadFormDescription(stream));
    if (!form)
        return nullptr;
    // With an empty alias, the form name serves as the key in the form list, as Alias and as the
    // component name.
    const std::string key = alias.empty() ? formName : alias;
    AddForm(key, form);
    form->Alias = key;
    form->FormName = formName;
    form->SetName(key);
    // The new form is made current only while OnCreate runs. The ScopeExit restores the previous
    // current form even when OnCreate throws.
    fw::Guard<Te3_ClientForm> previous(CurrentClientForm());
    SetCurrentForm(form);
    fw::Guard<Te3_ClientForm> guard(form);
    {
        const u3::ScopeExit restore {[this, &previous] { SetCurrentForm(previous.get()); }};
        if (form->OnCreate)
            form->OnCreate(form);
    }
    // Returns what the guard holds after OnCreate, not the raw pointer taken before it.
    return guard.get();
}

Te3_ClientFrame* TClient::CreateEngineFrame(const std::string& frameName, const std::string& alias)
{
    // Unlike forms, frames get a single request.
    const std::string text = Engine() ? Engine()->GetFile(frameName, "Form", "") : std::string();
    if (u3::Trim(text) == "snil" || text.empty())
        return nullptr;
    TMemoryTextStream stream(text);
    auto* frame = dynamic_cast<Te3_ClientFrame*>(LoadFormDescription(stream));
    if (!frame)
        return nullptr;
    AddFrame(alias.empty() ? frameName : alias, frame);
    return frame;
}

TComponent* TClient::CreateEngineComponent(const std::string& className, const std::string& parentName,
                                           const std::string& name)
{
    TComponent* parent = nullptr;
    // The parent is looked up from the current root unless the name is empty or "NIL" in any case.
    if (!parentName.empty() && !fw::SameText(parentName, "NIL"))
        parent = FindComponentByName(CurrentRoot(), parentName, true);
    // Without a parent, a name already among the created components means nothing is made and null
    // is returned. With a parent, there is no such check.
    if (!parent && CreatedComponents().Find(name))
        return nullptr;
    TComponent* component = CreateComponentByClassName(className, parent);
    // If naming throws, the new component is deleted before the exception goes on, so no unnamed
    // component remains.
    try {
        component->SetName(name);
    } catch (...) {
        delete component;
        throw;
    }
    // A data list's events go to the engine under the name it was created with.
    if (auto* dataList = dynamic_cast<e3::IDataListEvents*>(component))
        dataList->SetDataListEngineName(name);
    AddMenuItemToParent(parent, component);
    // Only components without a parent are tracked, and the duplicate check above looks at exactly
    // this list.
    if (!parent) {
        AddCreatedComponent(name, component);
    }
    return component;
}

} // namespace client

namespace client {

void SetUpLanguage(const std::string& code)
{
    // The old tables are shut down before new ones are started, so the switch starts from scratch.
    multilang::DoneMultiLanguage();
    multilang::StartLanguageTable();
    // A code the table does not know (number 0) falls back to English.
    const uint8_t number = multilang::LanguageNumberByCode(code);
    multilang::CurrentLanguage = number == 0 ? multilang::EnglishNumber : number;
    // The translation setup returns the text that becomes the message shown when the server cannot
    // be found.
    u3::SetServerNotFoundText(multilang::SetUpLocalTranslation());
}

void TClient::SetLanguage(const std::string& code)
{
    language_ = code;
    // The code is already stored, so GetLanguage reports it even when the setup below fails.
    try {
        SetUpLanguage(code);
    } catch (...) {
        // A language that cannot be set up leaves the texts as they come.
    }
}

} // namespace client
