#pragma once
// Translation of component texts: a registry of classes with the names of
// their translatable properties, most derived classes first. A list property
// (a memo's Lines, the Items of list boxes, combo boxes and radio groups) is
// the control's fw::TStrings, translated line by line.
#include "framework/Component.h"

#include <string>
#include <vector>

namespace e3 {

struct TRegObj {
    // The class's name and its ancestors' names, the class first.
    std::vector<std::string> classChain;
    std::vector<std::string> properties;
};

// Upper-cased class name to entry; filled with the default classes on first use.
const std::vector<std::pair<std::string, TRegObj>>& RegisteredClasses();

// Adds the class or replaces its entry; a class goes right before its nearest
// registered ancestor, so the first match for a component is the most derived.
void RegisterTranslatableProperties(const fw::TClassInfo& classInfo, const std::vector<std::string>& names);
// The same for a class known by its name chain only (the class first).
void RegisterTranslatableProperties(const std::vector<std::string>& classChain, const std::vector<std::string>& names);
// Position of the first entry whose class the component belongs to, -1 when none.
// Our memo, list box, combo box and radio group classes belong to TMemo,
// TListBox, TComboBox and TRadioGroup, whose list properties they publish.
int FindRegisteredClass(const fw::TComponent& component);

class TLanguageList;
class TLanguageWord;
// Appends a row of the debug dialog to the trace file, a line per language.
void AppendDebugRow(const TLanguageList& languages, const TLanguageWord& row, const fw::TComponent* parent,
                    const fw::TComponent* component, const std::string& propName, int lineNumber);

} // namespace e3
