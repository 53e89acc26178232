/*
 * Keeps one case-insensitive table that maps an upper-cased class name to its class info. The
 * table is built on first use from the client's form, frame and main-menu classes plus the
 * engine's control classes, and RegisterClass adds to it later. FindClass and RegisteredClasses
 * read the table. CreateComponentByClassName first rewrites an engine name through
 * MapEngineClassName, then looks it up and calls the found class's factory with the owner.
 */
#include "client/forms/ClassRegistry.h"

#include "client/forms/ClientForm.h"
#include "e3/ControlClasses.h"
#include "framework/Rtti.h"

#include <algorithm>
#include <unordered_map>

namespace client {

const fw::TClassInfo& TMainMenu::StaticClass()
{
    static const fw::TClassInfo info {"TMainMenu", &e3::Te3MainMenu::StaticClass(), {}, fw::MakeFactory<TMainMenu>()};
    return info;
}

namespace {

std::unordered_map<std::string, const fw::TClassInfo*>& Registry()
{
    // The lambda runs once, on the first call. Because emplace keeps the first entry for a name, a
    // control class whose name matches a client class listed earlier is not added.
    static std::unordered_map<std::string, const fw::TClassInfo*> registry = [] {
        std::unordered_map<std::string, const fw::TClassInfo*> r;
        for (const fw::TClassInfo* c : {
                 &Te3_ClientForm::StaticClass(),
                 &Te3_ClientFrame::StaticClass(),
                 &TMainMenu::StaticClass(),
             })
            r.emplace(fw::UpperCase(c->Name()), c);
        for (const fw::TClassInfo* c : e3::ControlClasses())
            r.emplace(fw::UpperCase(c->Name()), c);
        return r;
    }();
    return registry;
}

} // namespace

void RegisterClass(const fw::TClassInfo& classInfo)
{
    Registry().emplace(fw::UpperCase(classInfo.Name()), &classInfo);
}

const fw::TClassInfo* FindClass(const std::string& name)
{
    auto it = Registry().find(fw::UpperCase(name));
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const fw::TClassInfo*> RegisteredClasses()
{
    std::vector<const fw::TClassInfo*> classes;
    classes.reserve(Registry().size());
    for (const auto& [name, c] : Registry())
        classes.push_back(c);
    std::sort(classes.begin(), classes.end(),
              [](const fw::TClassInfo* a, const fw::TClassInfo* b) { return a->Name() < b->Name(); });
    return classes;
}

std::string MapEngineClassName(const std::string& className)
{
    std::string name = className;
    const std::string upper = fw::UpperCase(name);
    // Example: "Te3Edit" becomes "Te3_Edit", while "Te3_Edit" and "Te3TabSheet" stay as they are.
    // The prefix test ignores case, but the rest of the name keeps the case it was given.
    if (upper.compare(0, 3, "TE3") == 0 && upper.compare(0, 4, "TE3_") != 0 && upper != "TE3TABSHEET")
        name = "Te3_" + name.substr(3);
    if (fw::SameText(name, "TMenuItem"))
        name = "Te3MenuItem";
    return name;
}

fw::TComponent* CreateComponentByClassName(const std::string& className, fw::TComponent* owner)
{
    const std::string name = MapEngineClassName(className);
    const fw::TClassInfo* c = FindClass(name);
    if (!c || !c->Factory())
        throw EClassNotFound("Class name " + name + " not found.");
    return c->Factory()(owner);
}

} // namespace client
