#pragma once
// What the event road and the forms need of the one object the engine
// addresses as "Client": the engine link of the current pass, the forms,
// frames and components the engine made, the current form (the root of every
// name lookup), the client variables, the picture cache, the cache of message
// texts and the temporary folders. The client object itself, with the
// engine's commands, is TClient (client/commands/Client.h).
#include "engineapi/GUIEngine.h"
#include "client/road/NameValueList.h"
#include "client/road/VariableList.h"
#include "framework/Component.h"
#include "framework/Form.h"

#include <QImage>

#include <map>
#include <memory>
#include <string>

namespace u3 {
class PrivateFolder;
}

namespace client {

class IEngineForm;

class TClientCore : public fw::TComponent {
public:
    ~TClientCore() override;

    IClientGUIEngine* Engine() const { return engine_; }
    void SetEngine(IClientGUIEngine* engine) { engine_ = engine; }
    const std::string& EngineName() const { return engineName_; }

    IEngineForm* CurrentForm() const;
    // The current form as the root of name lookups; null while there is none.
    fw::TComponent* CurrentRoot() const { return currentForm_.get(); }
    void SetCurrentForm(IEngineForm* form);
    fw::TComponent* CreationOwner() const;
    void SetOwnerComponent(fw::TComponent* component);

    // The engine's forms and the client's own forms the engine reaches by
    // name (the splash); walks that need engine forms skip the others.
    const TNamedObjectList<fw::TCustomForm>& Forms() const { return forms_; }
    // The engine's frames (each an IEngineFrame).
    const TNamedObjectList<fw::TComponent>& Frames() const { return frames_; }
    const TNamedObjectList<fw::TComponent>& CreatedComponents() const { return created_; }
    // Lists a component; it leaves the list when it is freed.
    void AddForm(const std::string& alias, fw::TCustomForm* form);
    void AddFrame(const std::string& alias, fw::TComponent* frame);
    void AddCreatedComponent(const std::string& name, fw::TComponent* component);
    TNameValueList PlainEventMap;
    TNameValueList PlainEventParams;
    TVariableList& Variables() { return variables_; }
    void SetVariable(const std::string& name, const std::string& value1, const std::string& value2);

    // A picture the engine delivers as Base64 of a PNG; null when there is none.
    QImage GetImage(const std::string& name);
    // The translated message text, cached by its default text.
    std::string GetLangText(const std::string& key, const std::string& defaultText);
    void ClearLangTextLists();

    // Takes the component off the lists of forms, frames and created
    // components; the current form or creation owner it was stops being one.
    void Forget(fw::TComponent* component);

    // Before a callback is sent: the current form maps the callback name to
    // itself unless it maps it already.
    void PrepareCallback(const std::string& callback);

    // The client's temporary folder (private to the user) and its "Server"
    // subfolder.
    const std::string& TempFolder() const { return tempFolder_; }
    std::string GetTempDirForServer() const { return tempDirForServer_; }
    void SetTempDirForServer(const std::string& v) { tempDirForServer_ = v; }

    // The folder the user last took attachments from in this session; the
    // attachment dialog opens there. Empty before the first.
    const std::string& AttachmentFolder() const { return attachmentFolder_; }
    void SetAttachmentFolder(const std::string& v) { attachmentFolder_ = v; }

    std::string GetFontSubstitution() const { return fontSubstitution_; }
    void SetFontSubstitution(const std::string& v) { fontSubstitution_ = v; }
    int32_t GetLangCharSet() const { return langCharSet_; }
    void SetLangCharSet(int32_t v) { langCharSet_ = v; }

protected:
    explicit TClientCore(const std::string& engineName);
    void Notification(fw::TComponent* component, fw::TOperation operation) override;

private:
    IClientGUIEngine* engine_ = nullptr;
    std::string engineName_;
    fw::Guard<fw::TComponent> currentForm_;
    IEngineForm* currentEngineForm_ = nullptr;
    fw::Guard<fw::TComponent> creationOwner_;
    TNamedObjectList<fw::TCustomForm> forms_;
    TNamedObjectList<fw::TComponent> frames_;
    TNamedObjectList<fw::TComponent> created_;
    TVariableList variables_;
    std::map<std::string, QImage> images_; // upper-cased name
    TNameValueList langTexts_;             // default text -> translation
    std::unique_ptr<u3::PrivateFolder> privateTemp_;
    std::string tempFolder_;
    std::string attachmentFolder_;
    std::string tempDirForServer_;
    std::string fontSubstitution_;
    int32_t langCharSet_ = 1;
};

// The engine's answer to "Client.OnDictionaryWord", or defaultText.
std::string GetDictionaryWord(const std::string& key, const std::string& defaultText);

} // namespace client
