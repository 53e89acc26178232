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
    static const fw::TClassInfo info {"TClientUserInfo", &fw::TPersistent::StaticClass(), {}};
    return info;
}

const fw::TClassInfo& TClient::StaticClass()
{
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
            fw::prop::StringAction("_Callback", &TClient::_Callback),
            fw::prop::StringAction("_Title", &TClient::_Title),
            fw::prop::StringAction("_ProcessMessages", &TClient::_ProcessMessages),
            fw::prop::StringAction("_RestoreApplication", &TClient::_RestoreApplication),
            fw::prop::StringAction("_Create", &TClient::_Create),
            fw::prop::StringAction("_CreateForm", &TClient::_CreateForm),
            fw::prop::StringAction("_CreateFormModal", &TClient::_CreateFormModal),
            fw::prop::StringAction("_CreateFrame", &TClient::_CreateFrame),
            fw::prop::StringAction("_ClearLangTextLists", &TClient::_ClearLangTextLists),
            fw::prop::StringAction("_ForceDirectories", &TClient::_ForceDirectories),
            fw::prop::StringAction("_EventFunction", &TClient::_EventFunction),
            fw::prop::StringAction("_FileExists", &TClient::_FileExists),
            fw::prop::StringAction("_GetFileList", &TClient::_GetFileList),
            fw::prop::StringAction("_GetFileListSize", &TClient::_GetFileListSize),
            fw::prop::StringAction("_GetIniFile", &TClient::_GetIniFile),
            fw::prop::StringAction("_SetIniFile", &TClient::_SetIniFile),
            fw::prop::StringAction("_GetValues", &TClient::_GetValues),
            fw::prop::StringAction("_SetVariable", &TClient::_SetVariable),
            fw::prop::StringAction("_SendFile", &TClient::_SendFile),
            fw::prop::StringAction("_ReceiveFile", &TClient::_ReceiveFile),
            fw::prop::StringAction("_CopyFile", &TClient::_CopyFile),
            fw::prop::StringAction("_ShellExecute", &TClient::_ShellExecute),
            fw::prop::StringAction("_StartURL", &TClient::_StartURL),
            fw::prop::StringAction("_RunLiveUpdate", &TClient::_RunLiveUpdate),
            fw::prop::StringAction("_StartGUIEngine", &TClient::_StartGUIEngine),
            fw::prop::StringAction("_StopRunningPlugins", &TClient::_StopRunningPlugins),
            fw::prop::StringAction("_ShowMessage", &TClient::_ShowMessage),
            fw::prop::StringAction("_ShowMessageCheck", &TClient::_ShowMessageCheck),
            fw::prop::StringAction("_ShowInfoMessage", &TClient::_ShowInfoMessage),
            fw::prop::StringAction("_HideInfoMessage", &TClient::_HideInfoMessage),
            fw::prop::StringAction("_ShowProgressInfo", &TClient::_ShowProgressInfo),
            fw::prop::StringAction("_HideProgressInfo", &TClient::_HideProgressInfo),
            fw::prop::StringAction("_ViewPDF", &TClient::_ViewPDF),
            fw::prop::StringAction("_ViewPDFList", &TClient::_ViewPDFList),
            fw::prop::StringAction("_ViewPDFExt", &TClient::_ViewPDFExt),
            fw::prop::StringAction("_PrintPDF", &TClient::_PrintPDF),
            fw::prop::StringAction("_Message", &TClient::_Message),
            fw::prop::StringAction("_AbstractCountWords", &TClient::IgnoreCommand),
            fw::prop::StringAction("_CurrentForm", &TClient::IgnoreCommand),
            fw::prop::StringAction("_DirectoryExists", &TClient::IgnoreCommand),
            fw::prop::StringAction("_EditAbstract", &TClient::IgnoreCommand),
            fw::prop::StringAction("_GetGUIEngine", &TClient::IgnoreCommand),
            fw::prop::StringAction("_InitOpenSSL", &TClient::InitOpenSSL),
            fw::prop::StringAction("_InitPKCS11", &TClient::IgnoreCommand),
            fw::prop::StringAction("_PreviewAbstract", &TClient::IgnoreCommand),
            fw::prop::StringAction("_PrintAbstract", &TClient::IgnoreCommand),
            fw::prop::StringAction("_PrintRTF", &TClient::IgnoreCommand),
            fw::prop::StringAction("_SetAbstractParams", &TClient::IgnoreCommand),
            fw::prop::StringAction("_ShowMessageImage", &TClient::IgnoreCommand),
            fw::prop::StringAction("_ViewRTFList", &TClient::IgnoreCommand),
        },
    };
    return info;
}

TClient::TClient(const std::string& engineName)
    : TClientCore(engineName)
{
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
    UnregisterFromLink();
    if (documentViewer_)
        documentViewer_->CloseViewer();
    delete infoForm_.get();
    delete progressInfoForm_.get();
    if (e3::DialogHost() == dialogHost_.get())
        e3::SetDialogHost(nullptr);
    if (&e3::CurrentEditFeedback() == editFeedback_.get())
        e3::SetEditFeedback(nullptr);
}

void TClient::_SetVariable(const std::string& value)
{
    SetVariable(u3::TokenAt(value, 0, "<|>"), u3::TokenAt(value, 1, "<|>"), u3::TokenAt(value, 2, "<|>"));
}

void TClient::_Title(const std::string& value)
{
    fw::SetApplicationTitle(value);
}

Te3_ClientForm* TClient::CreateEngineForm(const std::string& formName, const std::string& alias)
{
    std::string text;
    for (int attempt = 0; attempt < 3 && text.empty(); ++attempt)
        text = Engine() ? Engine()->GetFile(formName, "Form", "") : std::string();
    if (u3::Trim(text) == "snil" || text.empty())
        return nullptr;
    TMemoryTextStream stream(text);
    auto* form = dynamic_cast<Te3_ClientForm*>(LoadFormDescription(stream));
    if (!form)
        return nullptr;
    const std::string key = alias.empty() ? formName : alias;
    AddForm(key, form);
    form->Alias = key;
    form->FormName = formName;
    form->SetName(key);
    fw::Guard<Te3_ClientForm> previous(CurrentClientForm());
    SetCurrentForm(form);
    fw::Guard<Te3_ClientForm> guard(form);
    try {
        if (form->OnCreate)
            form->OnCreate(form);
    } catch (...) {
        SetCurrentForm(previous.get());
        throw;
    }
    SetCurrentForm(previous.get());
    return guard.get();
}

Te3_ClientFrame* TClient::CreateEngineFrame(const std::string& frameName, const std::string& alias)
{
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
    if (!parentName.empty() && !fw::SameText(parentName, "NIL"))
        parent = FindComponentByName(CurrentRoot(), parentName, true);
    if (!parent && CreatedComponents().Find(name))
        return nullptr;
    TComponent* component = CreateComponentByClassName(className, parent);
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
    if (!parent) {
        AddCreatedComponent(name, component);
    }
    return component;
}

} // namespace client

namespace client {

void SetUpLanguage(const std::string& code)
{
    multilang::DoneMultiLanguage();
    multilang::StartLanguageTable();
    const uint8_t number = multilang::LanguageNumberByCode(code);
    multilang::CurrentLanguage = number == 0 ? multilang::EnglishNumber : number;
    u3::SetServerNotFoundText(multilang::SetUpLocalTranslation());
}

void TClient::SetLanguage(const std::string& code)
{
    language_ = code;
    try {
        SetUpLanguage(code);
    } catch (...) {
        // A language that cannot be set up leaves the texts as they come.
    }
}

} // namespace client
