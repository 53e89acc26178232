#include "client/road/PropertyPath.h"

#include "client/road/ClientCore.h"
#include "client/road/EngineContainer.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "e3/combos/ComboBox.h"
#include "e3/common/EngineImages.h"
#include "e3/common/NamedPages.h"
#include "e3/common/PathItems.h"
#include "framework/Collection.h"
#include "framework/Form.h"
#include "framework/Strings.h"
#include "u3/DateTime.h"
#include "u3/Exceptions.h"
#include "u3/Logger.h"
#include "u3/StrLib.h"
#include "u3/UserMessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace client {

using fw::Guard;
using fw::TComponent;
using fw::TObject;
using fw::TPropInfo;
using fw::TypeKind;
using fw::UpperCase;

namespace {

// --- the depth-first name search with its per-name cache --------------------

// The first component named upperName in the tree of root: root itself, then
// what it owns (recursively), then, for a windowed control, its children.
TComponent* SearchTree(TComponent* c, const std::string& upperName, size_t& visited, int depth = 0)
{
    if (!c || depth > 256)
        return nullptr;
    ++visited;
    if (UpperCase(c->GetName()) == upperName)
        return c;
    for (TComponent* owned : c->OwnedComponents())
        if (TComponent* hit = SearchTree(owned, upperName, visited, depth + 1))
            return hit;
    if (auto* win = dynamic_cast<fw::TWinControl*>(c))
        for (fw::TControl* child : win->ChildControls())
            if (TComponent* hit = SearchTree(child, upperName, visited, depth + 1))
                return hit;
    return nullptr;
}

struct CachedHit {
    Guard<TComponent> component;
    bool found = false;
    uint64_t generation = 0;
};

struct TreeCache {
    Guard<TComponent> root;
    std::unordered_map<std::string, CachedHit> hits;
    // Nodes visited by single-name searches since the last walk of the whole
    // tree, and the size of the tree at that walk.
    size_t searched = 0;
    size_t treeSize = 0;
};

// The same depth-first order as SearchTree, recording the first component of
// every name; a component met a second time (owned and also a child) adds no
// name that its first visit did not already record first.
void WalkTree(TComponent* c, TreeCache& cache, std::unordered_set<TComponent*>& seen, int depth = 0)
{
    if (!c || depth > 256 || !seen.insert(c).second)
        return;
    if (const std::string name = UpperCase(c->GetName()); !name.empty()) {
        auto [it, added] = cache.hits.try_emplace(name);
        if (added)
            it->second = CachedHit {c, true, fw::NameIndex::Generation(name)};
    }
    for (TComponent* owned : c->OwnedComponents())
        WalkTree(owned, cache, seen, depth + 1);
    if (auto* win = dynamic_cast<fw::TWinControl*>(c))
        for (fw::TControl* child : win->ChildControls())
            WalkTree(child, cache, seen, depth + 1);
}

TComponent* FindInTree(TComponent* root, const std::string& upperName)
{
    if (!root)
        return nullptr;
    static std::unordered_map<TComponent*, TreeCache> caches;
    if (!caches.contains(root)) {
        // A root seen for the first time: the caches of roots that are gone
        // go first, so that only living trees keep their names here.
        std::erase_if(caches, [](const auto& entry) { return !entry.second.root; });
    }
    TreeCache& cache = caches[root];
    if (cache.root.get() != root) {
        // A new root, or a dead one whose address came back.
        cache.root = root;
        cache.hits.clear();
        cache.searched = cache.treeSize = 0;
    }
    const uint64_t generation = fw::NameIndex::Generation(upperName);
    auto it = cache.hits.find(upperName);
    if (it != cache.hits.end() && it->second.generation == generation && (!it->second.found || it->second.component))
        return it->second.component.get();
    // Looking up every name of a fresh tree one by one would cost the square
    // of its size (a reply that sets every control of a new form). Once the
    // single-name searches have visited as many nodes as the tree holds, one
    // walk records every name at once; names changed since then miss again.
    if (cache.searched >= std::max<size_t>(cache.treeSize, 64)) {
        cache.hits.clear();
        std::unordered_set<TComponent*> seen;
        WalkTree(root, cache, seen);
        cache.treeSize = seen.size();
        cache.searched = 0;
        auto [entry, added] = cache.hits.try_emplace(upperName);
        if (added)
            entry->second = CachedHit {nullptr, false, generation};
        return entry->second.component.get();
    }
    size_t visited = 0;
    TComponent* hit = SearchTree(root, upperName, visited);
    cache.searched += visited;
    cache.hits[upperName] = CachedHit {hit, hit != nullptr, generation};
    return hit;
}

} // namespace

TComponent* FindInFrames(TClientCore& client, const std::string& upperName);

Guard<TComponent>& LoadingRoot()
{
    static Guard<TComponent> root;
    return root;
}

TComponent* FindInComponentTree(TComponent* root, const std::string& name)
{
    const std::string upper = UpperCase(u3::Trim(name));
    if (upper.empty() || upper == "NIL")
        return nullptr;
    return FindInTree(root, upper);
}

std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const size_t pos = PathSeparatorPos(path);
    if (pos == std::string::npos)
        return {path, std::string()};
    if (path[pos] == '[')
        return {path.substr(0, pos), path.substr(pos)};
    return {path.substr(0, pos), path.substr(pos + 1)};
}

void ReportClientError(const std::string& text)
{
    if (TClientCore* c = ClientCore(); c && c->Engine())
        c->Engine()->OnMessage("ClientError", text);
}

TComponent* FindComponentByName(TComponent* root, const std::string& name, bool report)
{
    const std::string upper = UpperCase(u3::Trim(name));
    if (upper.empty() || upper == "NIL")
        return nullptr;
    if (TComponent* hit = FindInTree(root, upper))
        return hit;
    TClientCore* client = ClientCore();
    if (client) {
        if (upper == "CLIENT")
            return client;
        if (TComponent* c = client->CreatedComponents().Find(name))
            return c;
        if (auto* form = client->Forms().Find(name))
            return form;
        if (auto* frame = client->Frames().Find(name))
            return frame;
        if (TComponent* hit = FindInFrames(*client, upper))
            return hit;
        for (const auto& item : client->Forms().Items())
            if (TComponent* hit = FindInTree(item.object, upper))
                return hit;
    }
    if (report && client && root == client->CurrentRoot())
        ReportClientError("Parent " + name + " not found.");
    return nullptr;
}

TComponent* FindInFrames(TClientCore& client, const std::string& upperName)
{
    // Which frame a name was last found in, for the program's life.
    static std::unordered_map<std::string, std::string> frameOfName;
    auto known = frameOfName.find(upperName);
    if (known != frameOfName.end()) {
        for (const auto& item : client.Frames().Items())
            if (item.object && fw::SameText(item.object->GetName(), known->second))
                return FindInTree(item.object, upperName);
    }
    auto remember = [&](TComponent* frame, TComponent* hit) {
        frameOfName.emplace(upperName, frame->GetName());
        return hit;
    };
    if (TComponent* building = client.CreationOwner(); dynamic_cast<IEngineFrame*>(building))
        if (TComponent* hit = FindInTree(building, upperName))
            return remember(building, hit);
    for (const auto& item : client.Frames().Items())
        if (item.object && item.object != client.CreationOwner())
            if (TComponent* hit = FindInTree(item.object, upperName))
                return remember(item.object, hit);
    return nullptr;
}

namespace {

// A value the property cannot take: logged, never raised.
class EValueConversion : public u3::EConvertError {
public:
    using u3::EConvertError::EConvertError;
};

bool IsEngineContainer(TObject* o)
{
    return dynamic_cast<IEngineContainer*>(o);
}

bool ParseInt64(const std::string& text, int64_t& value)
{
    return u3::TryStrToInt64(u3::Trim(text), value);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string SetToText(const fw::TEnumType& type, int64_t bits)
{
    std::string out;
    for (int i = 0; i < type.Count() && i < 63; ++i)
        if (bits & (int64_t {1} << i)) {
            if (!out.empty())
                out += ",";
            out += type.names[static_cast<size_t>(i)];
        }
    return out;
}

int64_t TextToSet(const fw::TEnumType& type, const std::string& text, const std::string& value)
{
    std::string t = text;
    if (!t.empty() && t.front() == '[')
        t.erase(t.begin());
    if (!t.empty() && t.back() == ']')
        t.pop_back();
    int64_t bits = 0;
    size_t start = 0;
    while (start <= t.size()) {
        size_t comma = t.find(',', start);
        std::string name = t.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty()) {
            const int ordinal = type.OrdinalOf(name);
            if (ordinal < 0)
                throw EValueConversion("Invalid property value " + value);
            bits |= int64_t {1} << ordinal;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return bits;
}

// The text converted for the property's kind, as the engine writes values.
fw::PropValue ConvertValue(const TPropInfo& prop, const std::string& value)
{
    switch (prop.kind) {
    case TypeKind::Boolean: {
        if (value == "0")
            return int64_t {0};
        if (value == "1")
            return int64_t {1};
        const std::string lower = Lower(value);
        if (lower == "true")
            return int64_t {1};
        if (lower == "false")
            return int64_t {0};
        throw EValueConversion("Invalid property value " + value);
    }
    case TypeKind::Char: {
        if (value.empty())
            return int64_t {0};
        int64_t code = 0;
        if (ParseInt64(value, code) && (code >= 32 || code <= 0))
            return code;
        return static_cast<int64_t>(static_cast<unsigned char>(value[0]));
    }
    case TypeKind::Enumeration: {
        if (value.empty())
            return int64_t {0};
        int64_t ordinal = 0;
        if (!ParseInt64(value, ordinal)) {
            ordinal = prop.enumType ? prop.enumType->OrdinalOf(value) : -1;
            if (ordinal < 0)
                throw EValueConversion("Invalid property value " + value);
        }
        // An ordinal the type does not have would be garbage in the control.
        if (prop.enumType && (ordinal < 0 || ordinal >= prop.enumType->Count()))
            throw EValueConversion("Invalid property value " + value);
        return ordinal;
    }
    case TypeKind::Set: {
        if (value.empty())
            return int64_t {0};
        int64_t bits = 0;
        if (ParseInt64(value, bits)) {
            const int count = prop.enumType ? prop.enumType->Count() : 0;
            if (bits < 0 || (count < 63 && bits >= (int64_t {1} << count)))
                throw EValueConversion("Invalid property value " + value);
            return bits;
        }
        return TextToSet(*prop.enumType, value, value);
    }
    case TypeKind::Integer: {
        int64_t v = 0;
        if (!ParseInt64(value, v))
            throw EValueConversion("'" + value + "' is not a valid integer value");
        // A 32-bit property takes the low 32 bits of an unsigned hexadecimal
        // colour, but no number outside its range.
        if (v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX))
            v = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (v < INT32_MIN || v > INT32_MAX)
            throw EValueConversion("'" + value + "' is not a valid integer value");
        return v;
    }
    case TypeKind::Int64: {
        int64_t v = 0;
        if (!ParseInt64(value, v))
            throw EValueConversion("'" + value + "' is not a valid integer value");
        return v;
    }
    case TypeKind::Float: {
        try {
            const double d = u3::TextToFloat(value);
            return std::isfinite(d) ? d : 0.0;
        } catch (const u3::Exception&) {
            return 0.0;
        }
    }
    case TypeKind::String: return value;
    default: throw EValueConversion("Invalid property value " + value);
    }
}

std::string ValueToText(const TPropInfo& prop, const fw::PropValue& v)
{
    switch (prop.kind) {
    case TypeKind::Boolean: return std::get<int64_t>(v) ? "true" : "false";
    case TypeKind::Enumeration: {
        const int64_t ordinal = std::get<int64_t>(v);
        if (prop.enumType && ordinal >= 0 && ordinal < prop.enumType->Count())
            return prop.enumType->names[static_cast<size_t>(ordinal)];
        return std::to_string(ordinal);
    }
    case TypeKind::Set:
        return prop.enumType ? SetToText(*prop.enumType, std::get<int64_t>(v)) : std::to_string(std::get<int64_t>(v));
    case TypeKind::Char: {
        const int64_t code = std::get<int64_t>(v);
        return code > 0 && code < 256 ? std::string(1, static_cast<char>(code)) : std::string();
    }
    case TypeKind::Integer:
    case TypeKind::Int64: return std::to_string(std::get<int64_t>(v));
    case TypeKind::Float: return u3::FloatToDotText(std::get<double>(v));
    case TypeKind::String: return std::get<std::string>(v);
    default: return {};
    }
}

// One step of a path and the rest after it: "A.B" -> ("A", "B"), "[2].W" ->
// ("[2]", "W"), "A[2].W" -> ("A", "[2].W").
std::pair<std::string, std::string> NextStep(const std::string& path)
{
    if (!path.empty() && path[0] == '[') {
        size_t close = path.find(']');
        if (close == std::string::npos)
            return {path, std::string()};
        std::string rest = path.substr(close + 1);
        if (!rest.empty() && rest[0] == '.')
            rest.erase(rest.begin());
        return {path.substr(0, close + 1), rest};
    }
    return SplitPath(path);
}

bool IsComponentName(const std::string& upperStep)
{
    return upperStep == "ACTIVEPAGE" || upperStep == "CONTROLFIRST" || upperStep == "CONTROLSECOND";
}

TComponent* CurrentRoot()
{
    TClientCore* c = ClientCore();
    return c ? c->CurrentRoot() : nullptr;
}

} // namespace

TComponent* FindNamedComponent(const std::string& name, bool report)
{
    if (TComponent* own = FindInComponentTree(LoadingRoot().get(), name))
        return own;
    return FindComponentByName(CurrentRoot(), name, report);
}

namespace {

// A step that is no published property names a child inside an engine form or
// frame (for setting, inside any form).
TObject* ChildByStep(TObject* object, const std::string& step, bool forSetting)
{
    auto* component = object ? object->AsComponent() : nullptr;
    if (!component)
        return nullptr;
    const bool container = IsEngineContainer(object) || (forSetting && dynamic_cast<fw::TCustomForm*>(object));
    if (!container)
        return nullptr;
    return FindComponentByName(component, step, false);
}

void LogConversionFault(const std::string& value, const std::string& path, TObject* object)
{
    auto* control = object ? object->AsControl() : nullptr;
    u3::AppendSoapLog(u3::DateToDottedText(u3::Now()) + ": Cann't set value " + value + " of property " + path +
                          " for object " + (control ? control->GetName() : std::string()),
                      "");
}

// The decimal number of an item step "[i]".
bool ParseItemIndex(const std::string& step, int32_t& index)
{
    if (step.size() < 3 || step.back() != ']')
        return false;
    const char* first = step.data() + 1;
    const char* last = step.data() + step.size() - 1;
    const auto [end, error] = std::from_chars(first, last, index);
    return error == std::errc() && end == last;
}

enum class WalkPurpose { Set, Get, Bind, Probe };

struct WalkEnd {
    TObject* object = nullptr;
    const TPropInfo* prop = nullptr; // nullptr: the path ended in no property
    std::string step;                // upper-cased last step
};

// Walks to the last step of path. A step that names nothing ends the walk
// with no object: setting, binding and reading then do nothing. Only a
// position outside a collection raises (the collection's own error).
WalkEnd Walk(TObject* object, const std::string& path, WalkPurpose purpose)
{
    std::string rest = UpperCase(path);
    // Most paths are a plain name: that property of the object, if it has one.
    if (object && !rest.empty() && PathSeparatorPos(rest) == std::string::npos) {
        const TPropInfo* prop = object->ClassType().FindProperty(rest);
        return {object, prop, std::move(rest)};
    }
    TObject* current = object;
    for (int guard = 0; current && guard < 64; ++guard) {
        auto [step, after] = NextStep(rest);
        if (step.empty())
            break;
        if (step[0] == '[') {
            // An item of a collection; the walk goes on in the item.
            auto* collection = dynamic_cast<fw::TCollection*>(current);
            auto* items = collection ? nullptr : dynamic_cast<e3::IPathItems*>(current);
            int32_t index = 0;
            if ((!collection && !items) || !ParseItemIndex(step, index))
                return {};
            const bool strict = purpose == WalkPurpose::Set || purpose == WalkPurpose::Bind;
            if (strict) {
                // A collection that refuses the index (a grid's columns past
                // their bound) is reported to the engine.
                try {
                    current = collection ? collection->ItemAtPath(index) : items->PathItem(index);
                } catch (const fw::EListError& e) {
                    ReportClientError(std::string(e.what()) + " in " + path);
                    throw;
                } catch (const u3::EListError& e) {
                    ReportClientError(std::string(e.what()) + " in " + path);
                    throw;
                }
            } else {
                try {
                    current = collection ? collection->ItemAtPath(index) : items->PathItem(index);
                } catch (const fw::EListError&) {
                    return {};
                } catch (const u3::EListError&) {
                    return {};
                }
            }
            if (after.empty())
                return {current, nullptr, step};
            rest = after;
            continue;
        }
        const TPropInfo* prop = current->ClassType().FindProperty(step);
        if (after.empty())
            return {current, prop, step};
        if (prop && prop->kind == TypeKind::Class && prop->IsReadable()) {
            TObject* inner = std::get<TObject*>(prop->get(*current));
            if (!inner) {
                // An empty object property takes the component the value names.
                return {current, prop, step};
            }
            current = inner;
        } else if (!prop) {
            // Whether a reply entry binds is probed along the walk that binding
            // takes, so that both meet the same children.
            TObject* child = ChildByStep(current, step, purpose != WalkPurpose::Get);
            if (!child)
                return {};
            current = child;
        } else {
            return {};
        }
        rest = after;
    }
    return {};
}

TPropInfo const* EventListProperty(const std::string& name)
{
    TComponent* list = EventListObject();
    if (!list)
        throw fw::EPropertyError("Unknown property " + name);
    const TPropInfo* p = list->ClassType().FindProperty(name);
    if (!p || p->kind != TypeKind::Method)
        throw fw::EPropertyError("Unknown property " + name);
    return p;
}

// GLYPH and PICTURE as last step name an engine picture for a control that
// shows one; true when the step was taken that way.
bool SetEnginePicture(const WalkEnd& end, const std::string& value)
{
    TClientCore* client = ClientCore();
    if (end.step == "GLYPH") {
        if (auto* holder = dynamic_cast<e3::IGlyphHolder*>(end.object)) {
            holder->AssignGlyph(client ? client->GetImage(value) : QImage());
            return true;
        }
    } else if (end.step == "PICTURE") {
        if (auto* holder = dynamic_cast<e3::IPictureHolder*>(end.object)) {
            try {
                holder->AssignPicture(client ? client->GetImage(value) : QImage());
            } catch (const std::exception&) {
                // A picture that cannot be taken leaves the old one.
            }
            return true;
        }
    }
    return false;
}

// TEXT of a drop-down list combo box (style above csSimple) selects the item
// of that text through ItemIndex; a text that is no item changes nothing. True
// when the step was taken that way.
bool SetDropDownListText(const WalkEnd& end, const std::string& value)
{
    TObject* object = end.object;
    if (end.step != "TEXT" || !dynamic_cast<e3::Te3ComboBox*>(object))
        return false;
    const TPropInfo* style = object->ClassType().FindProperty("Style");
    const TPropInfo* items = object->ClassType().FindProperty("Items");
    const TPropInfo* index = object->ClassType().FindProperty("ItemIndex");
    if (!style || !items || !index || !style->IsReadable() || !items->IsReadable() || !index->IsWritable())
        return false;
    const fw::PropValue styleValue = style->get(*object);
    constexpr int64_t simpleStyle = 1;
    if (!std::holds_alternative<int64_t>(styleValue) || std::get<int64_t>(styleValue) <= simpleStyle)
        return false;
    const fw::PropValue listValue = items->get(*object);
    const auto* list = std::get_if<TObject*>(&listValue);
    const auto* strings = list ? dynamic_cast<fw::TStrings*>(*list) : nullptr;
    if (!strings)
        return false;
    const std::vector<std::string>& lines = strings->Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (u3::SameText(lines[i], value)) {
            index->set(*object, static_cast<int64_t>(i));
            break;
        }
    }
    return true;
}

void SetResolved(const WalkEnd& end, const std::string& value, const std::string& callerPath)
{
    TObject* object = end.object;
    const TPropInfo* prop = end.prop;
    if (SetEnginePicture(end, value) || SetDropDownListText(end, value))
        return;
    if (!prop) {
        if (end.step == "_FREE") {
            if (auto* c = object ? object->AsComponent() : nullptr)
                FreeEngineComponent(c);
        }
        // Any other step that is no property (a child's name, say) takes no value.
        return;
    }
    if (prop->kind == TypeKind::Class) {
        if (!prop->IsWritable())
            return;
        if (end.step == "PARENT" && dynamic_cast<IEngineFrame*>(object) && ClientCore())
            ClientCore()->SetOwnerComponent(static_cast<TComponent*>(static_cast<TObject*>(object)));
        TComponent* target = FindNamedComponent(value, !IsComponentName(end.step));
        try {
            prop->set(*object, static_cast<TObject*>(target));
        } catch (const fw::EPropertyError&) {
            throw EValueConversion("Invalid property value " + value);
        }
        return;
    }
    // Events are bound, never set from text; read-only properties keep their value.
    if (prop->kind == TypeKind::Method || !prop->IsWritable())
        return;
    prop->set(*object, ConvertValue(*prop, value));
    (void)callerPath;
}

} // namespace

size_t PathSeparatorPos(const std::string& path)
{
    return path.find_first_of(".[");
}

namespace {

// Sets the value where a walk for setting ended; a value the property cannot
// take is logged.
void SetAtEnd(const WalkEnd& end, TObject* object, const std::string& path, const std::string& value)
{
    try {
        if (end.object)
            SetResolved(end, value, path);
    } catch (const EValueConversion&) {
        LogConversionFault(value, path, object);
    }
}

// The text of the property where a walk ended; empty where it ended in no
// readable property, an object or an event.
std::string TextAtEnd(const WalkEnd& end)
{
    if (!end.object || !end.prop || !end.prop->IsReadable())
        return {};
    if (end.prop->kind == TypeKind::Class || end.prop->kind == TypeKind::Method)
        return {};
    return ValueToText(*end.prop, end.prop->get(*end.object));
}

} // namespace

void SetPropertyByPath(TObject* object, const std::string& path, const std::string& className, const std::string& value)
{
    (void)className;
    if (!object)
        return;
    try {
        SetAtEnd(Walk(object, path, WalkPurpose::Set), object, path, value);
    } catch (const EValueConversion&) {
        LogConversionFault(value, path, object);
    }
}

std::string GetPropertyText(const std::string& className, const std::string& path, TObject* object)
{
    (void)className;
    if (!object)
        return {};
    return TextAtEnd(Walk(object, path, WalkPurpose::Get));
}

void WritePropertyValue(TMemoryTextStream& stream, const std::string& className, const std::string& path,
                        TObject* object)
{
    stream.WriteString(GetPropertyText(className, path, object));
}

bool PathEndsInEvent(const std::string& className, const std::string& path, TObject* object)
{
    (void)className;
    if (!object)
        return false;
    try {
        const WalkEnd end = Walk(object, path, WalkPurpose::Probe);
        if (end.prop)
            return end.prop->kind == TypeKind::Method;
        // An event the object does not publish is still a binding, so that a
        // name the event list does not know either is reported.
        return end.object && end.step.size() > 2 && end.step.compare(0, 2, "ON") == 0;
    } catch (const u3::Exception&) {
        return false;
    }
}

void BindEventProperty(const std::string& className, const std::string& path, TObject* object)
{
    (void)className;
    if (!object)
        return;
    const WalkEnd end = Walk(object, path, WalkPurpose::Bind);
    if (!end.object)
        return;
    // A name the event list does not publish raises; an event the object does
    // not publish is left alone.
    const TPropInfo* handlerProp = EventListProperty(end.step);
    if (!end.prop || end.prop->kind != TypeKind::Method || !end.prop->IsWritable())
        return;
    TComponent* listObject = EventListObject();
    std::any handler = std::get<std::any>(handlerProp->get(*listObject));
    // An event whose arguments differ from those of the list's handler of that
    // name (a tree's OnChange, a menu's OnChange, a grid's OnCancelEdit) is
    // bound through an adapter; one that no adapter fits is refused aloud.
    if (end.prop->eventType && handler.type() != end.prop->eventType->handlerType) {
        auto* list = dynamic_cast<TEventList*>(listObject);
        handler = list ? list->HandlerFor(end.step, *end.prop->eventType) : std::any();
    }
    bool bound = handler.has_value();
    if (bound) {
        try {
            end.prop->set(*end.object, handler);
        } catch (const std::bad_any_cast&) {
            bound = false;
        }
    }
    if (!bound) {
        auto* component = end.object->AsComponent() ? end.object->AsComponent() : object->AsComponent();
        const std::string text = "Event " + (component ? component->GetName() + "." : std::string()) + end.prop->name +
            " is not bound: the event list's " + end.prop->name + " has other arguments";
        u3::ApplicationLogger().Log(1, text);
        ReportClientError(text);
    }
}

void FreeEngineComponent(TComponent* component)
{
    if (!component)
        return;
    TClientCore* client = ClientCore();
    if (component == client) {
        ReportClientError("The client object cannot be freed");
        return;
    }
    if (client)
        client->Forget(component);
    component->Release();
}

namespace {

bool EndsInFree(const std::string& upperPath)
{
    const size_t separator = upperPath.find_last_of(".]");
    return upperPath.substr(separator == std::string::npos ? 0 : separator + 1) == "_FREE";
}

} // namespace

void ReadAndSetProperty(const std::string& className, const std::string& path, TObject* object, TabOrderList* tabOrders,
                        DeferredList* deferred, bool apply, TMemoryTextStream& stream)
{
    const std::string value = stream.ReadString();
    if (!object)
        return;
    const std::string upper = UpperCase(path);
    if (upper == "FONT.SIZE") {
        if (dynamic_cast<fw::TCustomForm*>(object)) {
            if (deferred)
                deferred->emplace_back("FONT.SIZE=" + value, Guard<TObject>(object));
            else if (apply)
                SetPropertyByPath(object, path, className, value);
        } else if (apply) {
            SetPropertyByPath(object, path, className, value);
        }
        return;
    }
    // A plain property name is one step, the same for setting and reading:
    // its walk is taken once for both.
    const bool oneStep = !upper.empty() && PathSeparatorPos(upper) == std::string::npos;
    std::optional<WalkEnd> end;
    auto remember = [&] {
        if (upper == "TABORDER" && tabOrders) {
            if (auto* c = object ? object->AsComponent() : nullptr)
                tabOrders->emplace_back(value, Guard<TComponent>(c));
        } else if (deferred && !EndsInFree(upper)) {
            // A freed component must not be freed again at the end: by then
            // its name may stand for a component built after it. Nor does an
            // action run again, or a property be written again that cannot be
            // read: what they read back tells nothing of whether the write
            // held, and a second run would repeat its work (a node added
            // twice, a list cleared after the items that followed).
            const WalkEnd at = end ? *end : Walk(object, path, WalkPurpose::Get);
            if (at.prop && (at.prop->IsAction() || !at.prop->IsReadable()))
                return;
            const std::string now = TextAtEnd(at);
            if (now != value || std::string_view(" PAGEINDEX ").find(upper) != std::string_view::npos)
                deferred->emplace_back(path + "=" + value, Guard<TObject>(object));
        }
    };
    try {
        if (oneStep) {
            // The step Walk takes for a plain name, with the name upper-cased
            // and checked above.
            end = WalkEnd {object, object->ClassType().FindProperty(upper), upper};
            SetAtEnd(*end, object, path, value);
        } else {
            SetPropertyByPath(object, path, className, value);
        }
    } catch (...) {
        remember();
        throw;
    }
    remember();
}

} // namespace client
