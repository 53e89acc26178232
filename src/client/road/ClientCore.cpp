/*
 * Holds one client's state for its engine: the temporary folders, registries of engine-made forms,
 * frames and components, the current form and creation owner, and caches of engine images and
 * translated texts. Registered components get a free notification, so when one is freed,
 * Notification calls Forget and it drops out of every list and pointer. The constructor makes the
 * client the source of engine images, and the destructor removes that source before it deletes the
 * unowned forms and frames.
 */
#include "client/road/ClientCore.h"

#include "client/road/ClientSender.h"
#include "client/road/EngineContainer.h"
#include "client/road/Globals.h"
#include "e3/common/EngineImages.h"
#include "u3/Base64.h"
#include "u3/Files.h"
#include "u3/PrivateFolder.h"
#include "u3/StrLib.h"

#include <sys/stat.h>

#include <vector>

namespace client {

using fw::TComponent;

namespace {

// The mkdir result is ignored, so an existing folder is kept; mode 0700 limits it to the user,
// subject to the umask.
void EnsureFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
}

} // namespace

// Asks the engine through a Client.OnDictionaryWord request. The answer is trimmed, and the
// default comes back unchanged when there is no LangText result.
std::string GetDictionaryWord(const std::string& key, const std::string& defaultText)
{
    TClientSender sender = TClientSender::CreateForClient("Client.OnDictionaryWord");
    sender.WriteRequest();
    sender.WriteEntry("Unilang", key);
    sender.WriteEntry("Unitext", defaultText);
    sender.Execute();
    return sender.HasResult("LangText") ? u3::Trim(sender.Result("LangText")) : defaultText;
}

TClientCore::TClientCore(const std::string& engineName) : TComponent(nullptr), engineName_(engineName)
{
    // One folder per user, private to it; the folders that instances share
    // are emptied only by an instance that is alone. Only the GUI engine's
    // client makes them; for any other engine they are only named.
    if (engineName_ == "GUIEngine") {
        privateTemp_ = std::make_unique<u3::PrivateFolder>(u3::PrivateFolder::TempBase(), "GUIEngine");
        tempFolder_ = privateTemp_->path();
    } else {
        tempFolder_ = u3::PrivateFolder::PathFor(u3::PrivateFolder::TempBase(), "GUIEngine");
    }
    // With no folder path, tempDirForServer_ stays empty and the folder steps below are skipped.
    if (!tempFolder_.empty())
        tempDirForServer_ = tempFolder_ + "/Server";
    // Both folders are ensured before they are emptied. Certs is made after the emptying so that
    // it exists afterwards.
    if (privateTemp_ && !tempFolder_.empty()) {
        const std::string pdf = tempFolder_ + "/PDF";
        EnsureFolder(pdf);
        EnsureFolder(tempDirForServer_);
        if (privateTemp_->IsSoleUser()) {
            u3::DeleteDirectoryTree(pdf, false);
            u3::DeleteDirectoryTree(tempDirForServer_, false);
        }
        EnsureFolder(tempDirForServer_ + "/Certs");
    }
    // Share comes after the IsSoleUser check and the emptying above.
    if (privateTemp_)
        privateTemp_->Share();
    // Controls that show engine pictures by name take them from this client.
    e3::SetEngineImageSource([this](const std::string& name) { return GetImage(name); });
}

// Orphans are gathered into guards before the lists are cleared. A component is deleted only if
// its guard still yields it at that point.
TClientCore::~TClientCore()
{
    // The forms and frames the engine made and nobody owns end with the client.
    std::vector<fw::Guard<TComponent>> orphans;
    for (const auto& item : forms_.Items())
        if (item.object && !item.object->Owner())
            orphans.emplace_back(item.object);
    for (const auto& item : frames_.Items())
        if (item.object && !item.object->Owner())
            orphans.emplace_back(item.object);
    // Removed first, because the installed lambda captures this.
    e3::SetEngineImageSource({});
    forms_.Clear();
    frames_.Clear();
    created_.Clear();
    for (auto& g : orphans)
        if (TComponent* c = g.get())
            delete c;
    if (ClientCore() == this)
        SetClient(nullptr);
}

IEngineForm* TClientCore::CurrentForm() const
{
    // While the container component is freed, its guard yields null, so the engine form reads as
    // absent even though currentEngineForm_ is still set.
    return currentForm_.get() ? currentEngineForm_ : nullptr;
}

void TClientCore::SetCurrentForm(IEngineForm* form)
{
    currentEngineForm_ = form;
    currentForm_ = form ? form->ContainerComponent() : nullptr;
}

TComponent* TClientCore::CreationOwner() const
{
    return creationOwner_.get();
}

void TClientCore::SetOwnerComponent(TComponent* component)
{
    creationOwner_ = component;
}

void TClientCore::SetVariable(const std::string& name, const std::string& value1, const std::string& value2)
{
    variables_.SetVariable(name, value1, value2);
}

void TClientCore::AddForm(const std::string& alias, fw::TCustomForm* form)
{
    forms_.Add(alias, form);
    // FreeNotification makes Notification receive opRemove when the form is freed, so Forget drops
    // it. The same applies to frames and created components.
    FreeNotification(form);
}

void TClientCore::AddFrame(const std::string& alias, TComponent* frame)
{
    frames_.Add(alias, frame);
    FreeNotification(frame);
}

void TClientCore::AddCreatedComponent(const std::string& name, TComponent* component)
{
    created_.Add(name, component);
    FreeNotification(component);
}

void TClientCore::Forget(TComponent* component)
{
    // Compared by address only: a component that is being destroyed no longer
    // has its full type.
    const void* address = component;
    forms_.RemoveObject(address);
    frames_.RemoveObject(address);
    created_.RemoveObject(address);
    // Both current-form pointers are cleared together, so CurrentForm cannot return a form whose
    // container has gone.
    if (static_cast<const void*>(currentForm_.get()) == address) {
        currentForm_ = nullptr;
        currentEngineForm_ = nullptr;
    }
    if (static_cast<const void*>(creationOwner_.get()) == address)
        creationOwner_ = nullptr;
}

void TClientCore::Notification(TComponent* component, fw::TOperation operation)
{
    // The base class handles the notification first.
    TComponent::Notification(component, operation);
    if (operation == fw::TOperation::opRemove)
        Forget(component);
}

void TClientCore::PrepareCallback(const std::string& callback)
{
    // Maps the callback to itself only if the current form lacks it. With no current form, nothing
    // happens.
    if (IEngineForm* form = CurrentForm(); form && !form->EventMap.Contains(callback))
        form->EventMap.Add(callback, callback);
}

QImage TClientCore::GetImage(const std::string& name)
{
    if (name.empty())
        return {};
    // Keys are upper-cased, so "Logo" and "LOGO" share one cache entry. Failures are not cached,
    // so a missing image asks the engine again on the next call.
    const std::string key = fw::UpperCase(name);
    if (auto it = images_.find(key); it != images_.end())
        return it->second;
    if (!engine_)
        return {};
    try {
        const std::string answer = engine_->GetFile(name, "Image", "");
        // The engine answers "snil" for an image it cannot give, and that yields an empty image.
        if (answer == "snil")
            return {};
        const std::string bytes = u3::Base64ToString(answer);
        QImage image;
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"))
            return {};
        images_[key] = image;
        return image;
    } catch (const std::exception&) {
        return {};
    }
}

std::string TClientCore::GetLangText(const std::string& key, const std::string& defaultText)
{
    // The cache is looked up by the default text, not by the key.
    const int i = langTexts_.IndexOfName(defaultText);
    if (i >= 0)
        return langTexts_.At(i).value;
    const std::string answer = GetDictionaryWord(key, defaultText);
    langTexts_.Add(defaultText, answer);
    return answer;
}

void TClientCore::ClearLangTextLists()
{
    // After this, every text is asked of the engine again on first use.
    langTexts_.Clear();
}

} // namespace client
