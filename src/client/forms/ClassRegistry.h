#pragma once
// The classes the engine may create by name.
#include "e3/menus/Menus.h"
#include "framework/Component.h"
#include "u3/Exceptions.h"

#include <string>
#include <vector>

namespace client {

// The plain main menu the engine may name: a main menu that becomes its
// form's menu bar, without the engine's own commands of Te3_MainMenu.
class TMainMenu : public e3::Te3MainMenu {
    FW_CLASS()
public:
    using e3::Te3MainMenu::Te3MainMenu;
};

// Registering the same class again changes nothing.
void RegisterClass(const fw::TClassInfo& classInfo);
// Lookup without regard to case; nullptr when not registered.
const fw::TClassInfo* FindClass(const std::string& name);
// Every registered class, ordered by name.
std::vector<const fw::TClassInfo*> RegisteredClasses();
// The engine's class name as it is looked up: "Te3X" names the family's
// engine class "Te3_X", "TMenuItem" is "Te3MenuItem".
std::string MapEngineClassName(const std::string& className);
// An engine class name that no registered class answers.
class EClassNotFound : public u3::Exception {
public:
    using u3::Exception::Exception;
};

// Raises EClassNotFound, "Class name <mapped> not found.", for an unknown class.
fw::TComponent* CreateComponentByClassName(const std::string& className, fw::TComponent* owner);

} // namespace client
