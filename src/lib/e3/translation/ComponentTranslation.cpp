/*
 * Keeps an ordered registry of classes and the names of their translatable properties, and uses it
 * to translate a component's texts between two dictionary languages. ChangeComponentLanguage
 * checks both languages and lets OnLangChangeBefore veto. It then hands the component and each
 * component it owns to TranslateComponent, which takes the first registry entry that matches the
 * component's class chain. Each listed string property or TStrings list is rewritten through
 * TranslateWord. FindItem looks a word up under the main language, and with DebugMode or
 * DebugDialog it writes trace blocks or opens the word dialog for a language that lacks the word.
 */
#include "e3/translation/ComponentTranslation.h"

#include "e3/dictionary/DictCodePage.h"
#include "e3/translation/MultiLanguage.h"

#include <algorithm>

namespace e3 {
namespace {

using Registry = std::vector<std::pair<std::string, TRegObj>>;

// Looks for the class itself, then each ancestor in chain order, among the registered keys, and
// the first hit decides. A hit on the class replaces its entry in place. A hit on an ancestor
// inserts the class just before that ancestor, and no hit appends it. In the defaults, TBitBtn
// finds TButton at position 4 and goes in there, pushing TButton to 5, so a TBitBtn matches its
// own entry first.
void Register(Registry& registry, const std::vector<std::string>& classChain, const std::vector<std::string>& names)
{
    TRegObj entry {classChain, names};
    for (const std::string& name : classChain) {
        const std::string key = fw::UpperCase(name);
        auto it = std::find_if(registry.begin(), registry.end(), [&](const auto& e) { return e.first == key; });
        if (it == registry.end())
            continue;
        // Compares addresses, not text, so only the chain's first element counts as the class
        // itself.
        if (&name == &classChain.front())
            it->second = std::move(entry);
        else
            registry.insert(it, {fw::UpperCase(classChain.front()), std::move(entry)});
        return;
    }
    registry.emplace_back(fw::UpperCase(classChain.front()), std::move(entry));
}

Registry MakeDefaultRegistry()
{
    // The usual framework classes, with the ancestors that decide their order.
    const std::pair<std::vector<std::string>, std::vector<std::string>> defaults[] = {
        {{"TForm"}, {"Caption", "Hint"}},
        {{"TMenuItem"}, {"Caption", "Hint"}},
        {{"TLabel"}, {"Caption", "Hint"}},
        {{"TMemo"}, {"Hint", "Lines"}},
        {{"TButton"}, {"Caption", "Hint"}},
        {{"TCheckBox"}, {"Caption", "Hint"}},
        {{"TRadioButton"}, {"Caption", "Hint"}},
        {{"TListBox"}, {"Items", "Hint"}},
        {{"TComboBox"}, {"Caption", "Hint", "Items"}},
        {{"TGroupBox"}, {"Caption", "Hint"}},
        {{"TRadioGroup"}, {"Caption", "Hint", "Items"}},
        {{"TPanel"}, {"Caption", "Hint"}},
        {{"TBitBtn", "TButton"}, {"Caption", "Hint"}},
        {{"TSpeedButton"}, {"Caption", "Hint"}},
        {{"TStringGrid", "TDrawGrid"}, {"Hint"}},
        {{"TDrawGrid"}, {"Hint"}},
        {{"TImage"}, {"Hint"}},
        {{"TScrollBox"}, {"Hint"}},
        {{"TSaveDialog", "TOpenDialog"}, {"Hint", "Title", "Filter"}},
        {{"TOpenDialog"}, {"Hint", "Title", "Filter"}},
        {{"TControl"}, {"Caption", "Hint"}},
    };
    // TStringGrid and TSaveDialog come before the ancestors they name, which are not registered
    // yet at that point. So they are appended and stay ahead when the ancestor is appended after
    // them. TControl, last, catches a control that no earlier entry matches.
    Registry registry;
    for (const auto& [chain, names] : defaults)
        Register(registry, chain, names);
    return registry;
}

Registry& MutableRegistry()
{
    static Registry registry = MakeDefaultRegistry();
    return registry;
}

// The framework classes whose registered list properties our controls
// publish under the same names.
const char* StandsFor(const std::string& className)
{
    // Matched by exact, case-sensitive name; a class deriving from one of these reaches the
    // framework name when ChainOf walks up to this base.
    static const std::pair<const char*, const char*> kinds[] = {
        {"Te3CustomMemo", "TMemo"},
        {"Te3CustomListBox", "TListBox"},
        {"Te3CustomComboBox", "TComboBox"},
        {"Te3CustomRadioGroup", "TRadioGroup"},
    };
    for (const auto& [ours, theirs] : kinds)
        if (className == ours)
            return theirs;
    return nullptr;
}

// Walks from the class up through every parent and adds the framework name right after one of our
// list controls, as in [..., "Te3CustomMemo", "TMemo", ...]. That way the TMemo entry matches
// although TMemo is not an ancestor.
std::vector<std::string> ChainOf(const fw::TClassInfo& classInfo)
{
    std::vector<std::string> chain;
    for (const fw::TClassInfo* c = &classInfo; c; c = c->Parent()) {
        chain.push_back(c->Name());
        if (const char* kind = StandsFor(c->Name()))
            chain.push_back(kind);
    }
    return chain;
}

// A property the translator reads and writes: a text with a reader and a
// writer, or a list of lines, whose lines are written in the list itself
// (the list object is published without a writer).
fw::TStrings* ListOf(const fw::TPropInfo& p, fw::TComponent& component)
{
    // Only readable object properties qualify; an object that is not a TStrings yields nullptr
    // through dynamic_cast.
    if (p.kind != fw::TypeKind::Class || !p.IsReadable())
        return nullptr;
    return dynamic_cast<fw::TStrings*>(std::get<fw::TObject*>(p.get(component)));
}

bool ListsName(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return fw::SameText(n, name); });
}

// Sets the global CurrentPropertyName while one property is translated and empties it when the
// scope ends, also when translation throws. It empties the name rather than restoring an earlier
// one. Copying is deleted so that no second object clears it.
class CurrentPropertyScope {
public:
    explicit CurrentPropertyScope(const std::string& name) { CurrentPropertyName = name; }
    ~CurrentPropertyScope() { CurrentPropertyName.clear(); }
    CurrentPropertyScope(const CurrentPropertyScope&) = delete;
    CurrentPropertyScope& operator=(const CurrentPropertyScope&) = delete;
};

std::string ComponentNameOr(const fw::TComponent* c, const char* none)
{
    return c ? Utf8ToCodePage(c->GetName()) : std::string(none);
}

} // namespace

// The reference stays valid, but an index found earlier can point elsewhere after a later
// registration inserts before it.
const std::vector<std::pair<std::string, TRegObj>>& RegisteredClasses()
{
    return MutableRegistry();
}

void RegisterTranslatableProperties(const fw::TClassInfo& classInfo, const std::vector<std::string>& names)
{
    Register(MutableRegistry(), ChainOf(classInfo), names);
}

void RegisterTranslatableProperties(const std::vector<std::string>& classChain, const std::vector<std::string>& names)
{
    // An empty chain is ignored because Register keys the entry by the chain's front.
    if (!classChain.empty())
        Register(MutableRegistry(), classChain, names);
}

// Entries are tried in registry order, and for each one every name of the component's chain. So
// the earliest matching entry wins, not the closest ancestor, which is why Register keeps
// descendants ahead.
int FindRegisteredClass(const fw::TComponent& component)
{
    const std::vector<std::string> chain = ChainOf(component.ClassType());
    const Registry& registry = RegisteredClasses();
    for (size_t i = 0; i < registry.size(); ++i)
        for (const std::string& name : chain)
            if (fw::UpperCase(name) == registry[i].first)
                return static_cast<int>(i);
    return -1;
}

// ---- TMultiLanguage: component texts ------------------------------------------------------------

void TMultiLanguage::ChangeComponentLanguage(fw::TComponent* component, const std::string& fromName,
                                             const std::string& toName)
{
    const TItemSession* dictionary = LangSession().Find(FileName);
    // Without a dictionary for FileName the call does nothing: no events, no designer notice.
    if (!dictionary)
        return;
    const TLanguageList& langs = dictionary->GetLanguages();
    // Both names are checked before any event fires, so an unknown language throws with nothing
    // changed.
    for (const std::string& name : {fromName, toName})
        if (!langs.Exists(name))
            throw ELangException("Language \"" + name + "\" is not registered.");
    const TLanguage* from = langs.FindLanguage(fromName);
    const TLanguage* to = langs.FindLanguage(toName);

    bool canChange = true;
    // The handler can set canChange to false to cancel the change.
    if (OnLangChangeBefore)
        OnLangChangeBefore(this, &previous_, to, canChange);
    if (!canChange || !to)
        return;
    if (TranslateForm && component) {
        TranslateComponent(component, from, to);
        // Only components owned directly are visited; what they own in turn is not, since
        // TranslateComponent does not recurse. The owned list is copied first, so the loop does
        // not walk the component's own list while texts change.
        for (fw::TComponent* owned : std::vector<fw::TComponent*>(component->OwnedComponents()))
            TranslateComponent(owned, from, to);
    }
    // The designer and OnLangChangeAfter are told even when TranslateForm is off or component is
    // null.
    if (designerML_)
        designerML_->LanguageChanged(to->Index);
    if (OnLangChangeAfter)
        OnLangChangeAfter(this, &previous_, to);
}

void TMultiLanguage::TranslateComponent(fw::TComponent* component, const TLanguage* from, const TLanguage* to)
{
    if (!component)
        return;
    const int index = FindRegisteredClass(*component);
    // A component whose class has no registry entry keeps its texts.
    if (index >= 0)
        TranslateProperties(component, RegisteredClasses()[static_cast<size_t>(index)].second, from, to);
}

void TMultiLanguage::TranslateProperties(fw::TComponent* component, const TRegObj& entry, const TLanguage* from,
                                         const TLanguage* to)
{
    for (const fw::TPropInfo* p : component->ClassType().AllProperties()) {
        if (!ListsName(entry.properties, p->name) || !p->IsReadable())
            continue;
        // A string property is read, translated and written back; a string without a writer is
        // skipped.
        if (p->kind == fw::TypeKind::String && p->IsWritable()) {
            CurrentPropertyScope scope(p->name);
            std::string text = std::get<std::string>(p->get(*component));
            TranslateString(component->Owner(), component, text, p->name, from, to);
            p->set(*component, text);
        } else if (p->kind == fw::TypeKind::Class) {
            CurrentPropertyScope scope(p->name);
            fw::TStrings* lines = ListOf(*p, *component);
            if (!lines)
                throw ELangException("Property is not TStrings: " + p->name + ".");
            // For list lines the component itself goes as the parent, with no object and no
            // property name for each line.
            TranslateStrings(component, *lines, from, to);
        }
    }
}

void TMultiLanguage::TranslateString(const fw::TObject* parent, const fw::TObject* component, std::string& text,
                                     const std::string& defaultText, const TLanguage* from, const TLanguage* to)
{
    // The status TranslateWord reports is discarded; text takes whatever TranslateWord left in
    // result.
    TStatusTranslate status = TStatusTranslate::stNo;
    std::string result;
    TranslateWord(parent, component, text, defaultText, status, from, to, result);
    text = result;
}

void TMultiLanguage::TranslateStrings(const fw::TComponent* parent, fw::TStrings& lines, const TLanguage* from,
                                      const TLanguage* to)
{
    // Line by line, written back in one go: the control redraws once.
    std::vector<std::string> translated = lines.Lines();
    for (std::string& line : translated)
        TranslateString(parent, nullptr, line, std::string(), from, to);
    // SetLines gets the whole list at once. An exception from it is swallowed and the list keeps
    // its old lines.
    try {
        lines.SetLines(std::move(translated));
    } catch (...) {
        // a list that refuses its lines keeps them as they were
    }
}

TLanguageItem* TMultiLanguage::FindItem(const fw::TComponent* parent, const fw::TComponent* component, int lineNumber,
                                        const std::string& propName, const std::string& word,
                                        const std::string& fileName)
{
    if (word.empty())
        return nullptr;
    TItemSession* home = LangSession().Find(fileName);
    TLanguageItem* item = nullptr;
    if (home)
        if (const TLanguage* main = home->GetLanguages().FindLanguage(main_.Name))
            item = home->FindItem(word, main);
    // With AllFind the sessions are searched in index order, and the first one that has the word
    // under its main language wins.
    if (!item && AllFind)
        for (int i = 0; i < LangSession().Count() && !item; ++i) {
            TItemSession* dictionary = LangSession().GetSession(i);
            if (const TLanguage* main = dictionary->GetLanguages().FindLanguage(main_.Name))
                item = dictionary->FindItem(word, main);
        }
    // Statistics are counted for hits and misses alike, before any debug step.
    CountStatistics(item);
    if (!DebugMode && !DebugDialog)
        return item;

    // A miss is reported only when the named dictionary exists, and then with no item, so every
    // language shows the word as asked.
    if (!item) {
        if (!home)
            return nullptr;
        return DebugWord(parent, component, home->GetLanguages(), nullptr, lineNumber, propName, word);
    }
    const TLanguageList& langs = item->Owner()->GetLanguages();
    // Only the first language, other than STATISTICS, that has no word for the item leads to
    // DebugWord, and the loop then stops. So one lookup asks at most once, and an item the dialog
    // returns replaces the one found.
    for (int i = 0; i < langs.Count(); ++i) {
        if (fw::SameText(langs[i]->Name, "STATISTICS") || item->GetWordIndex(langs[i]) >= 0)
            continue;
        if (TLanguageItem* asked = DebugWord(parent, component, langs, item, lineNumber, propName, word))
            item = asked;
        break;
    }
    return item;
}

namespace {

// The block the trace file gets for one word: a line per language, then
// where the word was met.
std::string DebugBlock(const std::vector<std::string>& wordLines, const fw::TComponent* parent,
                       const fw::TComponent* component, const std::string& propName, int lineNumber, bool record)
{
    // Five location lines and a blank separator follow the word lines; a lineNumber of -1 prints
    // as "-Items:>Unknown".
    std::vector<std::string> block = wordLines;
    block.push_back("-ParentObject:>" + ComponentNameOr(parent, "Unknown"));
    block.push_back("-ClassObject:>" + (component ? Utf8ToCodePage(component->ClassName()) : std::string("Nil")));
    block.push_back("-PropertyName:>" + Utf8ToCodePage(propName));
    block.push_back("-ObjectName:>" + ComponentNameOr(component, "Nil"));
    block.push_back("-Items:>" + (lineNumber == -1 ? std::string("Unknown") : std::to_string(lineNumber)));
    block.push_back(std::string());
    std::string text;
    for (const std::string& line : block) {
        text += line;
        text += "\r\n";
        // With record set, each line also joins the debug lines that DebugLinesHold searches.
        if (record)
            AddDebugLine(line);
    }
    return text;
}

} // namespace

TLanguageItem* TMultiLanguage::DebugWord(const fw::TComponent* parent, const fw::TComponent* component,
                                         const TLanguageList& languages, const TLanguageItem* item, int lineNumber,
                                         const std::string& propName, const std::string& word)
{
    const std::string mainPrefix = Utf8ToCodePage(main_.Prefix);
    const std::string bytes = Utf8ToCodePage(word);
    // The item's word for a language, or empty when there is no item or the item lacks that
    // language.
    auto entry = [&](const TLanguage* lang) {
        if (!item || item->GetWordIndex(lang) < 0)
            return std::string();
        return item->GetWord(lang);
    };
    // The trace block is written only if its key (main prefix, '>' and the word) is not already
    // among the recorded debug lines. A language whose entry is empty shows the asked word.
    if (DebugMode && !word.empty() && !DebugLinesHold(mainPrefix + ">" + bytes)) {
        std::vector<std::string> lines;
        for (int i = 0; i < languages.Count(); ++i) {
            const std::string e = entry(languages[i]);
            lines.push_back(Utf8ToCodePage(languages[i]->Prefix) + ">" + (e.empty() ? bytes : Utf8ToCodePage(e)));
        }
        AppendDebugLog(DebugBlock(lines, parent, component, propName, lineNumber, true));
    }
    // The dialog checks a different key, the prefix joined straight to the word. Its row holds the
    // item's words, empty where missing, or the asked word in every column when there is no item.
    if (DebugDialog && !word.empty() && !DebugLinesHold(mainPrefix + bytes)) {
        TLanguageWord row;
        row.Init(languages.Count());
        for (int i = 0; i < languages.Count(); ++i)
            row.Words[static_cast<size_t>(i)] = item ? entry(languages[i]) : word;
        return ShowDebugDialog(parent, component, languages, lineNumber, propName, row);
    }
    return nullptr;
}

void AppendDebugRow(const TLanguageList& languages, const TLanguageWord& row, const fw::TComponent* parent,
                    const fw::TComponent* component, const std::string& propName, int lineNumber)
{
    std::vector<std::string> lines;
    // Only as many lines as both the languages and the row have.
    for (int i = 0; i < languages.Count() && i < row.Count(); ++i)
        lines.push_back(Utf8ToCodePage(languages[i]->Prefix) + ">" + Utf8ToCodePage(row.Words[static_cast<size_t>(i)]));
    // Not recorded, so these lines do not stop a later trace or dialog for the same word.
    AppendDebugLog(DebugBlock(lines, parent, component, propName, lineNumber, false));
}

} // namespace e3
