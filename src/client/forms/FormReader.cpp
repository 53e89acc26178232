#include "client/forms/FormReader.h"

#include "client/forms/ClassRegistry.h"
#include "client/road/ClientCore.h"
#include "client/forms/ClientForm.h"
#include "client/road/ClientSender.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "e3/collection/Collection.h"
#include "e3/common/EngineImages.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/common/NamedPages.h"
#include "e3/common/PathItems.h"
#include "u3/Exceptions.h"
#include "e3/menus/Menus.h"
#include "framework/Collection.h"
#include "framework/Form.h"
#include "framework/Strings.h"
#include "u3/DateTime.h"
#include "u3/Logger.h"
#include "u3/StrLib.h"
#include "u3/UserMessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace client {

using fw::Guard;
using fw::TComponent;
using fw::TObject;
using fw::TPropInfo;
using fw::TypeKind;
using fw::UpperCase;

// A menu item goes to the component the engine named as its parent: to the
// items of a menu, or under a menu item.
void AddMenuItemToParent(TComponent* parent, TComponent* created)
{
    e3::AddMenuItemTo(parent, created);
}

namespace {

struct LoadState {
    TabOrderList tabOrders;
    DeferredList deferred;
};

// The event list's picture handler (the client's images by name) becomes the
// control's OnGetImage.
void GivePictureHandler(TComponent* control)
{
    TComponent* list = EventListObject();
    const TPropInfo* from = list ? list->ClassType().FindProperty("OnGetImage") : nullptr;
    const TPropInfo* to = control->ClassType().FindProperty("OnGetImage");
    if (!from || !to || !from->IsReadable() || !to->IsWritable() || to->kind != TypeKind::Method)
        return;
    try {
        to->set(*control, from->get(*list));
    } catch (const std::bad_any_cast&) {
        // A handler of another signature is not the picture handler.
    }
}

// A collection panel's records grid takes the same handler as a grid of its own.
void GiveInnerGridPictureHandler(TComponent* control)
{
    const TPropInfo* p = control->ClassType().FindProperty("DrawGrid");
    if (!p || !p->IsReadable())
        return;
    const fw::PropValue value = p->get(*control);
    const auto* object = std::get_if<fw::TObject*>(&value);
    if (auto* grid = object && *object ? (*object)->AsComponent() : nullptr)
        GivePictureHandler(grid);
}

// made, when given, learns the component as soon as it exists, so that a
// section that breaks off does not lose it.
TComponent* ReadComponentSection(TMemoryTextStream& stream, LoadState& state, TComponent* owner,
                                 Guard<TComponent>* made = nullptr)
{
    stream.ReadBegin();
    stream.ReadString();
    const std::string className = stream.ReadString();
    const std::string upperClass = UpperCase(className);
    const std::string pairName = stream.ReadString();
    std::string parentName, popupName;
    if (fw::SameText(pairName, "Parent")) {
        parentName = stream.ReadString();
    } else {
        const std::string value = stream.ReadString();
        if (UpperCase(pairName) == "NAME" && upperClass == "TE3_POPUPMENU")
            popupName = value;
    }
    std::string pageName;
    if (className == "TPage") {
        stream.ReadString();
        pageName = stream.ReadString();
    }
    TComponent* parent = parentName.empty() ? nullptr : FindNamedComponent(parentName, true);
    TComponent* created = nullptr;
    if (className != "TPage") {
        // A control made to be placed at once takes its colour under its parent.
        std::optional<fw::TControl::ColourHold> colourHold;
        if (parent && parent->AsWinControl())
            colourHold.emplace();
        if (upperClass == "TE3_MAINMENU" || upperClass == "TE3_POPUPMENU")
            parent = ClientCore() ? ClientCore()->CurrentRoot() : nullptr;
        if (upperClass == "TE3_CLIENTFRAME") {
            created = new Te3_ClientFrame(owner);
        } else if (upperClass == "TE3_CLIENTFORM") {
            auto* form = new Te3_ClientForm(nullptr);
            if (!fw::TCustomForm::MainForm())
                fw::TCustomForm::SetMainForm(form);
            created = form;
        } else {
            created = CreateComponentByClassName(className, owner);
        }
        if (made)
            *made = created;
        created->BeginLoading();
        if (!popupName.empty())
            created->SetName(popupName);
        auto* control = created->AsControl();
        auto* parentControl = parent ? parent->AsWinControl() : nullptr;
        // A menu item is no control: only components that are not controls
        // are offered to a menu.
        if (control) {
            if (parentControl)
                control->SetParent(parentControl);
        } else {
            AddMenuItemToParent(parent, created);
        }
        if (dynamic_cast<e3::Te3_DLDrawGrid*>(created))
            GivePictureHandler(created);
        else if (dynamic_cast<e3::Te3_Collection*>(created))
            GiveInnerGridPictureHandler(created);
    } else if (auto* pages = dynamic_cast<e3::INamedPages*>(parent)) {
        created = pages->AddDescribedPage(pageName);
    }
    if (!created)
        ReportClientError("Not Create Control");
    bool apply = true;
    if (auto* form = dynamic_cast<fw::TCustomForm*>(owner))
        apply = form->GetScaled();
    while (!stream.IsToken("]")) {
        const std::string name = UpperCase(stream.ReadString());
        try {
            ReadAndSetProperty(className, name, created, &state.tabOrders, &state.deferred, apply, stream);
        } catch (const std::exception&) {
            // One pair's failure does not stop the section.
        }
    }
    stream.ReadEnd();
    if (created)
        created->Loaded();
    return created;
}

void ReadEventBinding(TComponent* root, TMemoryTextStream& stream, const std::string& rootName)
{
    const std::string path = stream.ReadString();
    const std::string engineEvent = stream.ReadString();
    stream.ReadString();
    // Only a path that begins with the root's name and "." is already keyed.
    const std::string prefix = UpperCase(rootName) + ".";
    const std::string key = UpperCase(path).compare(0, prefix.size(), prefix) == 0 ? path : rootName + "." + path;
    TNameValueList* map = nullptr;
    if (auto* form = dynamic_cast<Te3ClientForm*>(root))
        map = &form->EventMap;
    else if (auto* frame = dynamic_cast<Te3ClientFrame*>(root))
        map = &frame->EventMap;
    if (map && !map->Contains(path))
        map->Add(key, engineEvent);
    auto [componentName, rest] = SplitPath(path);
    if (TComponent* component = FindComponentByName(root, componentName, true))
        BindEventProperty(component->ClassName(), rest, component);
}

void ReadEventParams(TComponent* root, TMemoryTextStream& stream)
{
    const std::string engineEvent = stream.ReadString();
    stream.ReadBegin();
    std::string paths;
    bool first = true;
    while (!stream.IsToken("]")) {
        if (!first)
            paths += "\r\n";
        paths += stream.ReadString();
        first = false;
    }
    stream.ReadEnd();
    TNameValueList* params = nullptr;
    if (auto* form = dynamic_cast<Te3ClientForm*>(root))
        params = &form->EventParams;
    else if (auto* frame = dynamic_cast<Te3ClientFrame*>(root))
        params = &frame->EventParams;
    if (params && !params->Contains(engineEvent))
        params->Add(engineEvent, paths);
}

int64_t TabKey(const std::string& text)
{
    int64_t v = 0;
    return u3::TryStrToInt64(u3::Trim(text), v) ? v : 0;
}

void ApplyTabOrdersAndDeferred(LoadState& state)
{
    std::stable_sort(state.tabOrders.begin(), state.tabOrders.end(),
                     [](const auto& a, const auto& b) { return TabKey(a.first) < TabKey(b.first); });
    for (auto it = state.tabOrders.rbegin(); it != state.tabOrders.rend(); ++it)
        if (TComponent* c = it->second.get())
            SetPropertyByPath(c, "TABORDER", c->ClassName(), it->first);
    for (auto it = state.deferred.rbegin(); it != state.deferred.rend(); ++it) {
        TObject* object = it->second.get();
        if (!object)
            continue;
        const size_t eq = it->first.find('=');
        const std::string path = it->first.substr(0, eq);
        const std::string value = it->first.substr(eq + 1);
        if (UpperCase(path) == "FONT.SIZE")
            if (auto* form = dynamic_cast<fw::TCustomForm*>(object); form && !form->GetScaled())
                continue;
        SetPropertyByPath(object, path, object->ClassName(), value);
    }
}

} // namespace

TComponent* LoadFormDescription(TMemoryTextStream& stream, bool designing)
{
    TClientCore* client = ClientCore();
    Guard<Te3_ClientForm> previousForm(CurrentClientForm());
    Guard<TComponent> previousOwner(client ? client->CreationOwner() : nullptr);
    Guard<TComponent> previousLoadingRoot(LoadingRoot().get());
    LoadState state;
    Guard<TComponent> root;
    // What the sections after the first made while there was no root: they
    // belong to nobody, and go at the end like a root that nobody took.
    std::vector<Guard<TComponent>> sections;
    bool engineRoot = false;
    std::string refused;
    {
        fw::LayoutHold hold;
        try {
            stream.Seek(0, 0);
            stream.ReadString();
            if (!stream.IsToken("[")) {
                while (!stream.IsToken("}"))
                    stream.ReadString();
                stream.ReadString();
                stream.ReadString();
                stream.ReadString();
            }
            TComponent* made = ReadComponentSection(stream, state, nullptr, &root);
            root = made;
            LoadingRoot() = made;
            if (auto* form = dynamic_cast<Te3_ClientForm*>(made)) {
                engineRoot = true;
                if (client)
                    client->SetCurrentForm(form);
            } else if (auto* frame = dynamic_cast<Te3_ClientFrame*>(made)) {
                engineRoot = true;
                if (client)
                    client->SetOwnerComponent(frame);
            }
            if (designing && made)
                made->SetDesigning(true);
            while (stream.IsToken("["))
                ReadComponentSection(stream, state, root.get(), root ? nullptr : &sections.emplace_back());
            stream.ReadEnd();
            stream.ReadString();
            stream.ReadBegin();
            const std::string rootName = root ? root->GetName() : std::string();
            while (!stream.IsToken("}"))
                ReadEventBinding(root.get(), stream, rootName);
            stream.ReadEnd();
            stream.ReadString();
            stream.ReadBegin();
            while (!stream.IsToken("}"))
                ReadEventParams(root.get(), stream);
            stream.ReadEnd();
            ApplyTabOrdersAndDeferred(state);
        } catch (const fw::ETooManyControls& error) {
            refused = error.what();
        } catch (const EClassNotFound& error) {
            // The form stays as far as it was built, but neither the engine
            // nor whoever reads the log is left to guess why it is half empty.
            u3::ApplicationLogger().Log(1, error.what());
            ReportClientError(error.what());
        } catch (const std::exception&) {
            // What was built stays; the rest of the description is lost.
        }
        LoadingRoot() = previousLoadingRoot.get();
        if (client) {
            client->SetCurrentForm(previousForm.get());
            client->SetOwnerComponent(previousOwner.get());
        }
    }
    if (!refused.empty()) {
        // Shown in part, such a form would be a trap; shown whole, it would
        // take the program down while painting.
        const std::string name = root ? root->GetName() : std::string();
        delete root.get();
        const std::string text = "The form " + name + " cannot be shown. " + refused + ".";
        u3::ApplicationLogger().Log(1, text);
        u3::CurrentUserMessages().ShowMessage(text);
        return nullptr;
    }
    if (!engineRoot) {
        // Only a whole form or frame section reaches the caller. Any other root,
        // or one whose section broke off, that nobody took (no owner, no parent)
        // would otherwise stay behind as a hidden top-level window, with all
        // that was built under it, for as long as the program runs.
        auto deleteIfUntaken = [](TComponent* c) {
            if (fw::TControl* control = c ? c->AsControl() : nullptr;
                control && !control->Owner() && !control->Parent())
                delete control;
        };
        deleteIfUntaken(root.get());
        for (auto& made : sections)
            deleteIfUntaken(made.get());
        return nullptr;
    }
    if (auto* win = dynamic_cast<fw::TWinControl*>(root.get()))
        win->AlignTree();
    return root.get();
}

} // namespace client
