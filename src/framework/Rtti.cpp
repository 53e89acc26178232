/*
 * Implements the class tables that let properties be found by published name. The constructor
 * indexes a class's own rows by upper-cased name and rejects a name listed twice. On its first
 * search, FindProperty merges that index with every base class's index into one map, which answers
 * all later searches. AllProperties lists the whole chain with base rows first, and the
 * InheritsFrom checks walk the parent pointers up to the root class.
 */
#include "framework/Rtti.h"

#include "u3/StrLib.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace fw {

std::string UpperCase(const std::string& text)
{
    return u3::UpperCase(text);
}

bool SameText(const std::string& a, const std::string& b)
{
    return u3::SameText(a, b);
}

// A null class info gives false, so callers holding no class need no check of their own.
bool ClassInheritsFromName(const TClassInfo* classInfo, const std::string& className)
{
    return classInfo && classInfo->InheritsFromName(className);
}

// Linear search where the first match wins; for example, with names {"alNone", "alTop"}, "ALTOP"
// gives 1 and "alLeft" gives -1.
int TEnumType::OrdinalOf(const std::string& valueName) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], valueName))
            return static_cast<int>(i);
    return -1;
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, TRowList properties, ComponentFactory factory)
    : name_(std::move(name))
    , parent_(parent)
    , properties_(std::move(properties.rows_))
    , factory_(factory)
{
    // A name listed twice would leave one of the rows unreachable; a class
    // may list again what its base publishes, but not two rows of its own.
    for (size_t i = 0; i < properties_.size(); ++i)
        if (!index_.emplace(UpperCase(properties_[i].name), i).second)
            throw EPropertyError("Property " + properties_[i].name + " listed twice in class " + name_);
}

const TPropInfo* TClassInfo::FindProperty(const std::string& name) const
{
    // call_once builds the map once, even if the first searches run at the same time. The walk
    // starts at this class and emplace keeps the first key, so a republished name maps to the
    // derived row. The stored pointers stay valid because properties_ is written only in the
    // constructor.
    std::call_once(chainOnce_, [this] {
        // A class that publishes a name again answers it before its base.
        for (const TClassInfo* c = this; c; c = c->parent_)
            for (const auto& [key, position] : c->index_)
                chain_.emplace(key, &c->properties_[position]);
    });
    const auto it = chain_.find(UpperCase(name));
    return it != chain_.end() ? it->second : nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const
{
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->parent_)
        chain.push_back(c);
    std::vector<const TPropInfo*> out;
    std::unordered_set<std::string> seen;
    // Base rows come first and each name is counted once, but FindProperty returns the answering
    // row. If a base has Color and Font and the derived class republishes Color and adds Text, the
    // result is the derived Color, then Font, then Text.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& p : (*it)->properties_)
            if (seen.insert(UpperCase(p.name)).second)
                out.push_back(FindProperty(p.name));
    return out;
}

// Compares names exactly, unlike property look-ups, so "tcontrol" does not match "TControl".
bool TClassInfo::InheritsFromName(const std::string& className) const
{
    for (const TClassInfo* c = this; c; c = c->parent_)
        if (c->name_ == className)
            return true;
    return false;
}

// Compares by identity, so two separate tables that share a name never match each other.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    for (const TClassInfo* c = this; c; c = c->parent_)
        if (c == &other)
            return true;
    return false;
}

} // namespace fw
