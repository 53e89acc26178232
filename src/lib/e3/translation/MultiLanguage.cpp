/*
 * Translates the texts of an owner's components through dictionaries that live in one process-wide
 * TLangSession, found case-insensitively by file name and shared by every TMultiLanguage.
 * SetFileName or LoadDictionary opens or reuses a session, and TakeLanguagesFrom sets the main,
 * previous and current languages from it. ChangeLanguage translates the owner from the previous to
 * the new language, then the listed components through a per-property cache of dictionary items.
 * Cached items carry their session's serial and item epoch, so an item from a closed or changed
 * dictionary is dropped. Translate resolves one word, with a fallback column, backslash references
 * and default text.
 */
#include "e3/translation/MultiLanguage.h"

#include "e3/translation/ComponentTranslation.h"
#include "e3/dictionary/DictionaryFiles.h"
#include "u3/LanguageTable.h"

#include "framework/Rtti.h"
#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/StrLib.h"

#include <algorithm>
#include <optional>

namespace e3 {
namespace {

// The dictionary's trace names components only; any other object is none.
std::optional<TTraceSource> TraceSourceOf(const fw::TObject* object)
{
    // Only components carry the class name and name a trace needs, so plain objects give no
    // source.
    auto* component = dynamic_cast<const fw::TComponent*>(object);
    if (!component)
        return std::nullopt;
    return TTraceSource {component->ClassName(), component->GetName()};
}

// The pointer is valid only while the optional lives, so callers keep the optional in a local for
// the whole call.
const TTraceSource* OrNull(const std::optional<TTraceSource>& source)
{
    return source ? &*source : nullptr;
}

// An empty string counts as blank too, because all_of over no characters is true.
bool IsBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Reference chains longer than this are taken for loops.
constexpr size_t MaxReferenceDepth = 16;

// The program's INI file: its own name with ".ini" for any extension.
std::string ProgramIniName()
{
    // The extension is cut only when the last dot comes after the last slash. For example,
    // "prog.exe" gives "prog.ini", while "C:\app.d\prog" keeps its dot inside a folder name and
    // gives "C:\app.d\prog.ini".
    std::string name = u3::GetExeName();
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + ".ini";
}

std::vector<std::string> ReadNotTranslate()
{
    // Each line of the section gives the text after its first "=".
    return u3::IniFile(ProgramIniName()).ReadSectionValues("Not translate");
}

// The list of lines behind a list property (published without a writer:
// its lines are written in the list itself); none for anything else.
fw::TStrings* CachedList(const fw::TPropInfo& p, fw::TComponent& component)
{
    // Only readable properties of class type can hold a list; anything else, or an object that is
    // not a TStrings, gives null.
    if (p.kind != fw::TypeKind::Class || !p.IsReadable())
        return nullptr;
    return dynamic_cast<fw::TStrings*>(std::get<fw::TObject*>(p.get(component)));
}

} // namespace

// ---- TLangSession ------------------------------------------------------------------------

TLangSession& LangSession()
{
    // A function-local static, built on first use and shared by every component in the process.
    static TLangSession session;
    return session;
}

int TLangSession::IndexOf(const std::string& fileName) const
{
    // A linear, case-insensitive search, so "A.dic" and "a.DIC" name the same session.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (u3::SameText(entries_[i].first, fileName))
            return static_cast<int>(i);
    return -1;
}

int TLangSession::OpenSession(const std::string& fileName)
{
    // Returns -1 when the file is already open, and callers load a file only on a non-negative
    // result. An open session is reused as it is, without being read again.
    if (IndexOf(fileName) >= 0)
        return -1;
    entries_.emplace_back(fileName, std::make_unique<TItemSession>());
    return Count() - 1;
}

void TLangSession::CloseSession(const std::string& fileName)
{
    const int i = IndexOf(fileName);
    // Erasing shifts every later session down by one, so indexes taken before a close no longer
    // match.
    if (i >= 0)
        entries_.erase(entries_.begin() + i);
}

const std::string& TLangSession::FileNameAt(int index) const
{
    // There is no bounds check; index must lie in 0..Count()-1.
    return entries_[static_cast<size_t>(index)].first;
}

TItemSession* TLangSession::Find(const std::string& fileName) const
{
    const int i = IndexOf(fileName);
    return i < 0 ? nullptr : entries_[static_cast<size_t>(i)].second.get();
}

int TLangSession::GetFirstLanguageCount() const
{
    // Zero when no dictionary is open; otherwise the language count of the session opened first.
    return entries_.empty() ? 0 : entries_.front().second->GetLanguageCount();
}

// ---- TMultiLanguage: languages ---------------------------------------------------------------

const fw::TClassInfo& TCustomDesignerML::StaticClass()
{
    // A class with no published properties of its own; it only gives the designer hook a type for
    // the DesignerML property.
    static const fw::TClassInfo info {"TCustomDesignerML", &fw::TComponent::StaticClass(), {}};
    return info;
}

namespace {

// These tie the names of the event types to the handler types so the property table can publish
// the four events.
const fw::TEventType LangEventBeforeType {"TLangEventBefore", typeid(TMultiLanguage::TLangEventBefore)};
const fw::TEventType LangEventAfterType {"TLangEventAfter", typeid(TMultiLanguage::TLangEventAfter)};
const fw::TEventType WordEventBeforeType {"TWordEventBefore", typeid(TMultiLanguage::TWordEventBefore)};
const fw::TEventType WordEventAfterType {"TWordEventAfter", typeid(TMultiLanguage::TWordEventAfter)};

} // namespace

const fw::TClassInfo& TMultiLanguage::StaticClass()
{
    using C = TMultiLanguage;
    namespace p = fw::prop;
    // ListComponents has no setter: edits reach the component through the list's OnChange hook,
    // set in the constructor.
    static const fw::TClassInfo info {
        "TMultiLanguage",
        &fw::TComponent::StaticClass(),
        fw::TRows<TMultiLanguage> {
            p::Boolean("AllFind", &C::GetAllFind, &C::SetAllFind),
            p::Object("DesignerML", TCustomDesignerML::StaticClass(), &C::GetDesignerML, &C::SetDesignerML),
            p::String("FileName", &C::GetFileName, &C::SetFileName),
            p::String("LangMainName", &C::GetLangMainName, &C::SetLangMainName),
            p::Object("ListComponents", fw::TStrings::StaticClass(), &C::GetListComponentsStrings, nullptr),
            p::Integer("LangMainNumber", &C::GetLangMainNumber, &C::SetLangMainNumber),
            p::Boolean("TranslateForm", &C::GetTranslateForm, &C::SetTranslateForm),
            p::Event("OnLangChangeAfter", LangEventAfterType, &C::OnLangChangeAfter),
            p::Event("OnLangChangeBefore", LangEventBeforeType, &C::OnLangChangeBefore),
            p::Event("OnWordTranslateAfter", WordEventAfterType, &C::OnWordTranslateAfter),
            p::Event("OnWordTranslateBefore", WordEventBeforeType, &C::OnWordTranslateBefore),
        },
        fw::MakeFactory<TMultiLanguage>(),
    };
    return info;
}

// The debug flags come from the command line. The dialog also stays off once DebugDialogIgnored
// has been set, and the "Not translate" list is read from the program's INI file once, here.
TMultiLanguage::TMultiLanguage(fw::TComponent* owner)
    : TComponent(owner)
    , DebugMode(u3::ParamPresent("-MLDEBUG"))
    , DebugDialog(u3::ParamPresent("-MLDEBUGDLG") && !DebugDialogIgnored())
    , notTranslate_(ReadNotTranslate())
    , listComponentsStrings_(std::make_unique<fw::TStrings>())
{
    // Refreshing the published list copies the current names into it. Editing the list replaces
    // the names and drops the cache, through SetListComponents.
    listComponentsStrings_->OnRefresh = [this] { listComponentsStrings_->Load(listComponents_); };
    listComponentsStrings_->OnChange = [this] { SetListComponents(listComponentsStrings_->Lines()); };
}

TMultiLanguage::~TMultiLanguage()
{
    // Counts are saved only when statistics are on and the dictionary has a STATISTICS column.
    // Each open session is saved, not only this component's own.
    if (Statistics && statisticsColumn_ >= 0)
        for (int i = 0; i < LangSession().Count(); ++i) {
            // A dictionary read in part would take the columns and flags it
            // left out away from its file; its counts are lost instead.
            if (LangSession().GetSession(i)->ReadInPart())
                continue;
            // Counts that cannot be saved are lost; the other dictionaries still get theirs.
            try {
                LangSession().GetSession(i)->SaveToFile(LangSession().FileNameAt(i));
            } catch (const std::exception&) {
            }
        }
    // Without this, the designer hook would still hold a pointer to this freed component for its
    // free notice.
    if (designerML_)
        designerML_->RemoveFreeNotification(this);
}

bool& DebugDialogIgnored()
{
    // One flag for the whole process; callers get a reference so they can set it.
    static bool ignored = false;
    return ignored;
}

void TMultiLanguage::ChangeLanguageByName(const std::string& name)
{
    // If this component's dictionary is not open, nothing happens; a name missing from an open
    // dictionary throws instead.
    const TItemSession* dictionary = LangSession().Find(FileName);
    if (!dictionary)
        return;
    const TLanguage* lang = dictionary->GetLanguages().FindLanguage(name);
    if (!lang)
        throw ELangException("Language \"" + name + "\" is not registered.");
    ChangeLanguage(*lang);
}

void TMultiLanguage::ChangeLanguageByIndex(int index)
{
    const TItemSession* dictionary = LangSession().Find(FileName);
    if (!dictionary)
        return;
    // Same rule as by name: no open dictionary is a silent no-op, and an out-of-range index
    // throws.
    if (!dictionary->GetLanguages().IsValidIndex(index))
        throw ELangException("Language \"" + std::to_string(index) + "\" is not registered.");
    ChangeLanguage(*dictionary->GetLanguages()[index]);
}

void TMultiLanguage::ChangeLanguage(const TLanguage& lang)
{
    const TLanguage* target = &lang;
    // The before-handler can veto the change by clearing canChange or by setting target to null.
    bool canChange = true;
    if (OnLangChangeBefore)
        OnLangChangeBefore(this, &previous_, target, canChange);
    if (!canChange || !target)
        return;
    // The handler may hand over any object, even one this call replaces.
    TLanguage next;
    // target may be previous_ or current_, which are overwritten below, so the new language is
    // copied into next first.
    next.Assign(*target);
    // Only the current-language object itself is no change. A change to the
    // language that is already current (the dictionary's object of it) makes
    // it the previous language too: the texts on screen are in it now, and
    // translating them to the current language starts from there.
    if (target != &current_) {
        previous_.Assign(current_);
        current_.Assign(next);
        currentName_ = current_.Name;
        currentIndex_ = current_.Index;
        // Without an owner there is nothing on screen to translate.
        if (!Owner())
            return;
        // The whole owner is translated first; then the cache is rebuilt if the names changed, and
        // the listed components are translated from their cached items.
        if (TranslateForm)
            TranslateComponent(Owner(), &previous_, &next);
        if (cachePending_)
            BuildCache(Owner());
        TranslateCached(&next);
    }
    if (designerML_)
        designerML_->LanguageChanged(next.Index);
    if (OnLangChangeAfter)
        OnLangChangeAfter(this, &previous_, &next);
}

void TMultiLanguage::SetLanguage(const TLanguage& lang)
{
    // Passing main_ itself is ignored, because the Assign calls below would copy it onto itself.
    if (&lang == &main_)
        return;
    // While a form is designed or loaded, all three languages are just set, with no translation
    // and no events.
    if (HasState(fw::csDesigning | fw::csLoading)) {
        main_.Assign(lang);
        current_.Assign(lang);
        previous_.Assign(lang);
        return;
    }
    ChangeLanguage(lang);
}

// ---- TMultiLanguage: components on the owner -------------------------------------------------

void TMultiLanguage::SetListComponents(const std::vector<std::string>& names)
{
    // The cache matches the names by position, so new names drop it; the next language change
    // rebuilds it.
    listComponents_ = names;
    cache_.clear();
    cachePending_ = true;
}

void TMultiLanguage::PackListComponents(const fw::TComponent* owner)
{
    // An owner without a name is left alone, since its name is one of the accepted entries.
    if (listComponents_.empty() || !owner || owner->GetName().empty())
        return;
    // The cache is compacted together with the names only when it lines up with them one to one.
    const bool cached = cache_.size() == listComponents_.size();
    size_t kept = 0;
    for (size_t i = 0; i < listComponents_.size(); ++i) {
        const std::string& name = listComponents_[i];
        // Empty names, and names that are neither a component of owner nor owner itself, are
        // dropped. For example, ["A", "", "B"] with only A on the owner becomes ["A"].
        if (name.empty() || (!owner->FindComponent(name) && !fw::SameText(name, owner->GetName())))
            continue;
        if (cached && kept != i)
            cache_[kept] = std::move(cache_[i]);
        if (kept != i)
            listComponents_[kept] = std::move(listComponents_[i]);
        ++kept;
    }
    // Entries are moved forward in their order, so the list shrinks to the kept ones.
    listComponents_.resize(kept);
    if (cached)
        cache_.resize(kept);
}

void TMultiLanguage::SetDesignerML(TCustomDesignerML* value)
{
    if (value == designerML_)
        return;
    if (designerML_)
        designerML_->RemoveFreeNotification(this);
    designerML_ = value;
    if (value)
        value->FreeNotification(this);
}

void TMultiLanguage::Notification(fw::TComponent* component, fw::TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != fw::TOperation::opRemove)
        return;
    // A freed designer hook is forgotten at any time: it would be called on
    // the next language change.
    if (component == designerML_)
        designerML_ = nullptr;
    // The list of names is pruned only in the designer; at run time a freed component just stops
    // being found by name.
    if (!HasState(fw::csDesigning))
        return;
    // component may be half destroyed: only its address and name are used.
    const std::string name = component->GetName();
    // Only the first entry with the component's name is removed, together with the cache entry at
    // the same position.
    for (size_t i = 0; i < listComponents_.size(); ++i)
        if (!name.empty() && fw::SameText(listComponents_[i], name)) {
            listComponents_.erase(listComponents_.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < cache_.size())
                cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // The list is then packed against the removed component's own owner; with no owner the pack
    // does nothing.
    PackListComponents(component->Owner());
}

// ---- TMultiLanguage: the component cache ------------------------------------------------------

TMultiLanguage::CachedText TMultiLanguage::Remember(TLanguageItem* item) const
{
    // An item without a dictionary is kept as an empty entry, which Recall always turns into null.
    if (!item || !item->Owner())
        return CachedText {nullptr, 0, 0};
    // The dictionary's serial and its item epoch at this moment are what Recall checks before it
    // trusts the pointer.
    return CachedText {item, item->Owner()->Serial(), item->Owner()->ItemsEpoch()};
}

TLanguageItem* TMultiLanguage::Recall(const CachedText& text) const
{
    if (!text.item)
        return nullptr;
    // A dictionary closed since, or one that lost items, may have freed it.
    for (int i = 0; i < LangSession().Count(); ++i) {
        const TItemSession* session = LangSession().GetSession(i);
        // A matching serial with a changed epoch means the dictionary lost items since, so the
        // pointer is not used.
        if (session->Serial() == text.session)
            return session->ItemsEpoch() == text.epoch ? text.item : nullptr;
    }
    return nullptr;
}

void TMultiLanguage::BuildCache(fw::TComponent* owner)
{
    // Each name gets an entry, and a name not found on the owner keeps an empty one, so positions
    // stay aligned.
    cache_.assign(listComponents_.size(), ComponentCache {});
    for (size_t i = 0; i < listComponents_.size(); ++i)
        if (fw::TComponent* component = owner->FindComponent(listComponents_[i]))
            CacheComponent(owner, component, static_cast<int>(i));
    cachePending_ = false;
}

void TMultiLanguage::CacheComponent(fw::TComponent* owner, fw::TComponent* component, int position)
{
    if (!component || position < 0 || static_cast<size_t>(position) >= listComponents_.size())
        return;
    // Growing or shrinking the cache realigns it with the names before one position is filled.
    if (cache_.size() != listComponents_.size())
        cache_.resize(listComponents_.size());
    const int index = FindRegisteredClass(*component);
    ComponentCache& cache = cache_[static_cast<size_t>(position)];
    cache.clear();
    // Only classes found by FindRegisteredClass get properties cached; the entries of other
    // components stay empty.
    if (index >= 0)
        CacheProperties(owner, component, RegisteredClasses()[static_cast<size_t>(index)].second, cache);
}

void TMultiLanguage::CacheProperties(fw::TComponent* owner, fw::TComponent* component, const TRegObj& entry,
                                     ComponentCache& cache)
{
    // Only readable properties named, case-insensitively, in the registered entry's property list
    // are cached.
    for (const fw::TPropInfo* p : component->ClassType().AllProperties()) {
        if (!p->IsReadable() ||
            !std::any_of(entry.properties.begin(), entry.properties.end(),
                         [&](const std::string& n) { return fw::SameText(n, p->name); }))
            continue;
        CachedProperty property {p->name, {}};
        // A writable string gets one item, looked up with -1 where a list line passes its line
        // number.
        if (p->kind == fw::TypeKind::String && p->IsWritable()) {
            const std::string text = std::get<std::string>(p->get(*component));
            property.lines.push_back(Remember(FindItem(owner, component, -1, p->name, text, FileName)));
        } else if (fw::TStrings* lines = CachedList(*p, *component)) {
            // Each line's item, by its line number.
            const std::vector<std::string> texts = lines->Lines();
            for (size_t i = 0; i < texts.size(); ++i)
                property.lines.push_back(
                    Remember(FindItem(owner, component, static_cast<int>(i), p->name, texts[i], FileName)));
        } else {
            // Anything else, such as a read-only string or a class property that is not a list, is
            // left out of the cache.
            continue;
        }
        cache.push_back(std::move(property));
    }
}

void TMultiLanguage::TranslateCached(const TLanguage* lang)
{
    fw::TComponent* owner = Owner();
    if (!owner || !lang)
        return;
    // The loop stops at the shorter of names and cache. Each component is looked up again by name,
    // since it may be gone.
    for (size_t i = 0; i < listComponents_.size() && i < cache_.size(); ++i) {
        fw::TComponent* component = owner->FindComponent(listComponents_[i]);
        if (component && FindRegisteredClass(*component) >= 0)
            TranslateCachedComponent(component, cache_[i], lang);
    }
}

void TMultiLanguage::TranslateCachedComponent(fw::TComponent* component, const ComponentCache& cache,
                                              const TLanguage* lang)
{
    for (const CachedProperty& property : cache)
        TranslateCachedProperties(component, property, lang);
}

void TMultiLanguage::TranslateCachedProperties(fw::TComponent* component, const CachedProperty& property,
                                               const TLanguage* lang)
{
    // The property is looked up again by name on the component's current class, so a missing one
    // is skipped.
    const fw::TPropInfo* p = component->ClassType().FindProperty(property.name);
    if (!p || !p->IsReadable())
        return;
    std::string word;
    if (p->kind == fw::TypeKind::String) {
        // Only the first cached item of a string property is used. Without a word in the target
        // column the property is left as it is.
        if (p->IsWritable() && !property.lines.empty() &&
            GetCachedWord(Recall(property.lines[0]), lang, word) != TStatusTranslate::stNo)
            p->set(*component, word);
        return;
    }
    fw::TStrings* lines = CachedList(*p, *component);
    if (!lines)
        return;
    // Each cached line takes its item's word; the list is written once.
    std::vector<std::string> texts = lines->Lines();
    bool changed = false;
    // If the list now has fewer or more lines than were cached, only the lines present in both are
    // changed.
    for (size_t i = 0; i < property.lines.size() && i < texts.size(); ++i) {
        if (GetCachedWord(Recall(property.lines[i]), lang, word) == TStatusTranslate::stNo)
            continue;
        changed = changed || texts[i] != word;
        texts[i] = word;
    }
    // An unchanged list is not written, so its change handlers do not fire for nothing.
    if (!changed)
        return;
    try {
        lines->SetLines(std::move(texts));
    } catch (...) {
        // a list that refuses its lines keeps them as they were
    }
}

TStatusTranslate TMultiLanguage::GetCachedWord(const TLanguageItem* item, const TLanguage* lang, std::string& word)
{
    // word is cleared first, so on stNo the caller gets an empty string.
    word.clear();
    if (!item || !lang || !item->Owner())
        return TStatusTranslate::stNo;
    // lang may be a copy: find its column in the item's own dictionary.
    const TLanguage* column = item->Owner()->GetLanguages().FindLanguage(lang->Name);
    if (!column || item->GetWordIndex(column) < 0)
        return TStatusTranslate::stNo;
    // stOk is returned whenever the column holds the item, even if the word in it is empty.
    word = item->GetWord(column);
    return TStatusTranslate::stOk;
}

void TMultiLanguage::CountStatistics(TLanguageItem* item)
{
    // Items are counted only while statistics are on and the dictionary has a STATISTICS column.
    if (Statistics && statisticsColumn_ >= 0 && item && item->Owner())
        item->Owner()->IncStatistics(item);
}

// ---- TMultiLanguage: loading -----------------------------------------------------------------

void TMultiLanguage::LoadDictionaryLanguages(const std::string& fileName, int count,
                                             const std::vector<std::string>& names)
{
    // Unlike SetFileName, the name is used as given, not passed through PathBesideProgram.
    FileName = fileName;
    // Only a newly opened session reads the file, and then only count languages and the given
    // names; an already open session is used as it is.
    if (LangSession().OpenSession(FileName) >= 0)
        LangSession().Find(FileName)->LoadLanguagesFromFile(FileName, count, names);
    const TItemSession* dictionary = LangSession().Find(FileName);
    if (!dictionary)
        throw ELangException("No languages in dictionary.");
    TakeLanguagesFrom(*dictionary);
}

void TMultiLanguage::SetFileName(const std::string& value)
{
    // An empty name leaves the component without a dictionary; it does not
    // stand for the program's folder.
    const std::string resolved = value.empty() ? value : PathBesideProgram(value);
    if (resolved == FileName)
        return;
    FileName = resolved;
    // A form designer only records the name.
    if (!FileName.empty() && !HasState(fw::csDesigning))
        LoadDictionary();
}

void TMultiLanguage::LoadDictionary()
{
    // A newly opened session reads the file; one already open is shared as it was loaded.
    if (LangSession().OpenSession(FileName) >= 0)
        LangSession().Find(FileName)->LoadFromFile(FileName);
    const TItemSession* dictionary = LangSession().Find(FileName);
    // Statistics need a column named exactly "STATISTICS"; -1 turns counting off.
    statisticsColumn_ = dictionary ? dictionary->GetLanguages().IndexOf("STATISTICS") : -1;
    if (statisticsColumn_ >= 0 && Statistics) {
        // Counting needs every column, so that saving the counts keeps them all.
        LangSession().CloseSession(FileName);
        LangSession().OpenSession(FileName);
        LangSession().Find(FileName)->LoadFromFileFull(FileName);
        dictionary = LangSession().Find(FileName);
        // The column index is read again, because the full load may place columns differently.
        statisticsColumn_ = dictionary->GetLanguages().IndexOf("STATISTICS");
    }
    if (!dictionary)
        throw ELangException("No languages in dictionary.");
    TakeLanguagesFrom(*dictionary);
}

void TMultiLanguage::SetLangMainName(const std::string& value)
{
    if (value == LangMainName)
        return;
    LangMainName = value;
    // A nonempty name clears the number, so only one way of choosing the main language is set at a
    // time.
    if (!value.empty())
        LangMainNumber = -1;
}

void TMultiLanguage::SetLangMainNumber(int value)
{
    if (value == LangMainNumber)
        return;
    LangMainNumber = value;
    // Likewise, a real number clears the name; -1 means no number.
    if (value != -1)
        LangMainName.clear();
}

void TMultiLanguage::SetPreviousLanguage(const TLanguage& lang)
{
    previous_.Assign(lang);
}

void TMultiLanguage::TakeLanguagesFrom(const TItemSession& dictionary)
{
    const TLanguageList& langs = dictionary.GetLanguages();
    if (langs.Count() == 0)
        throw ELangException("No languages in dictionary.");
    // Column 0 is the main language unless a name or a number chooses another; a name or number
    // that does not exist throws.
    const TLanguage* main = langs[0];
    if (!LangMainName.empty()) {
        main = langs.FindLanguage(LangMainName);
        if (!main)
            throw ELangException("Language \"" + LangMainName + "\" does not exist.");
    }
    // The number is checked after the name, so if both were set the number wins.
    if (LangMainNumber != -1) {
        if (!langs.IsValidIndex(LangMainNumber))
            throw ELangException("Language \"" + std::to_string(LangMainNumber) + "\" does not exist.");
        main = langs[LangMainNumber];
    }
    // All three languages are reset to the main one, so no language change is pending after a
    // load.
    main_.Assign(*main);
    previous_.Assign(*main);
    current_.Assign(*main);
}

// ---- TMultiLanguage: translation -----------------------------------------------------------

void TMultiLanguage::TranslateWord(const fw::TObject* parent, const fw::TObject* component, const std::string& word,
                                   const std::string& defaultText, TStatusTranslate& status, const TLanguage* source,
                                   const TLanguage* target, std::string& result)
{
    ReferenceChain chain;
    // The starting word is in the chain, so a reference leading back to it is caught as a loop.
    chain.words.push_back(word);
    Translate(parent, component, word, defaultText, status, source, target, result, chain);
}

void TMultiLanguage::Translate(const fw::TObject* parent, const fw::TObject* component, const std::string& word,
                               const std::string& defaultText, TStatusTranslate& status, const TLanguage* source,
                               const TLanguage* target, std::string& result, ReferenceChain& chain)
{
    // If the before-handler vetoes, result stays the untouched word and status keeps whatever the
    // caller passed in.
    result = word;
    std::string w = word;
    bool canTranslate = true;
    if (OnWordTranslateBefore)
        OnWordTranslateBefore(component, target, w, canTranslate);
    if (!canTranslate)
        return;
    std::string t = w;
    // The optionals stay alive through the dictionary calls that get pointers into them through
    // OrNull.
    const std::optional<TTraceSource> traceParent = TraceSourceOf(parent);
    const std::optional<TTraceSource> traceComponent = TraceSourceOf(component);

    if (!AllFind) {
        // Without AllFind only this component's dictionary is asked; a blank name or an unopened
        // file leaves t as w and status unchanged.
        if (!IsBlank(FileName))
            if (TItemSession* dictionary = LangSession().Find(FileName)) {
                dictionary->TranslateWord(OrNull(traceParent), OrNull(traceComponent), w, status, source, target, t);
                if (Statistics && statisticsColumn_ >= 0)
                    if (const TLanguage* column = dictionary->GetLanguages().FindLanguage(source->Name))
                        CountStatistics(dictionary->FindItem(w, column));
            }
    } else {
        for (int i = 0; i < LangSession().Count(); ++i) {
            TItemSession* dictionary = LangSession().GetSession(i);
            // Each dictionary has its own language objects, so the two languages are matched by
            // name in each one.
            const TLanguage* s = dictionary->GetLanguages().FindLanguage(source->Name);
            const TLanguage* d = dictionary->GetLanguages().FindLanguage(target->Name);
            if (!s || !d)
                continue;
            dictionary->TranslateWord(OrNull(traceParent), OrNull(traceComponent), w, status, s, d, t);
            // The first dictionary that knows the word wins, and stOther marks that it was found
            // by searching all open dictionaries.
            if (status == TStatusTranslate::stOk) {
                status = TStatusTranslate::stOther;
                break;
            }
        }
    }

    if (OnWordTranslateAfter)
        OnWordTranslateAfter(component, target, w, t, status);
    result = t;

    const std::string& keyColumn = multilang::LanguageNames[multilang::UnilangNumber];
    const std::string& textColumn = multilang::LanguageNames[multilang::UnitextNumber];
    // The key column gets the raw result: no fallback, no reference following and no default text.
    if (target->Name == keyColumn)
        return;

    bool fellBack = false;
    // A word not found is looked up again from source into the text column. This inner call has
    // the text column as target, so it falls back no further.
    if (status == TStatusTranslate::stNo && target->Name != textColumn) {
        std::string fallback;
        TranslateByNames(parent, component, result, defaultText, status, source->Name, textColumn, fallback);
        result = fallback;
        fellBack = true;
    }

    // A result enclosed in backslashes, such as "\Save\", is a reference: that text is translated
    // again from source to target. A single "\" is too short to count.
    if (result.size() > 1 && result.front() == '\\' && result.back() == '\\' && target->Name != textColumn) {
        // A loop or an overlong chain of references ends at the last text, untranslated.
        if (std::find(chain.words.begin(), chain.words.end(), result) != chain.words.end() ||
            chain.words.size() > MaxReferenceDepth)
            chain.cut = true;
        if (chain.cut) {
            status = TStatusTranslate::stNo;
            return;
        }
        chain.words.push_back(result);
        const std::string reference = result;
        Translate(parent, component, reference, defaultText, status, source, target, result, chain);
        // A cut anywhere down the chain ends every level with stNo and the last reference text.
        if (chain.cut)
            return;
    } else if (fellBack) {
        // A fallback text that is not a reference is used, but the word is still reported as not
        // found.
        status = TStatusTranslate::stNo;
    }

    // A word that is still untranslated between two different languages becomes defaultText.
    // Without a fallback this also covers the outer level after a reference was followed.
    if (!fellBack && status == TStatusTranslate::stNo && source->Name != target->Name)
        result = defaultText;
}

void TMultiLanguage::TranslateFromMain(const fw::TObject* parent, const fw::TObject* component, const std::string& word,
                                       const std::string& defaultText, TStatusTranslate& status,
                                       const TLanguage* target, std::string& result)
{
    TranslateWord(parent, component, word, defaultText, status, &main_, target, result);
}

void TMultiLanguage::TranslateToCurrent(const fw::TObject* parent, const fw::TObject* component,
                                        const std::string& word, const std::string& defaultText,
                                        TStatusTranslate& status, std::string& result)
{
    std::string inMain;
    // Two steps: the on-screen text goes from the previous language to main, then from main to
    // current. For example, German on screen goes to main English, then to French. The status
    // reported is that of the second step.
    TranslateWord(parent, component, word, defaultText, status, &previous_, &main_, inMain);
    TranslateFromMain(parent, component, inMain, defaultText, status, &current_, result);
}

void TMultiLanguage::TranslateFromMainByName(const fw::TObject* parent, const fw::TObject* component,
                                             const std::string& word, const std::string& defaultText,
                                             TStatusTranslate& status, const std::string& targetName,
                                             std::string& result)
{
    TranslateByNames(parent, component, word, defaultText, status, main_.Name, targetName, result);
}

void TMultiLanguage::TranslateByNames(const fw::TObject* parent, const fw::TObject* component, const std::string& word,
                                      const std::string& defaultText, TStatusTranslate& status,
                                      const std::string& sourceName, const std::string& targetName, std::string& result)
{
    // The results are preset, so an unopened dictionary or an unknown language name returns
    // defaultText with stNo.
    result = defaultText;
    status = TStatusTranslate::stNo;
    const TLanguage* source = nullptr;
    const TLanguage* target = nullptr;
    if (!AllFind) {
        const TItemSession* dictionary = LangSession().Find(FileName);
        if (!dictionary)
            return;
        source = dictionary->GetLanguages().FindLanguage(sourceName);
        target = dictionary->GetLanguages().FindLanguage(targetName);
    } else {
        // With AllFind each name is taken from the first session that has it, so source and target
        // may come from different dictionaries. Translate matches them again by name in each
        // dictionary.
        for (int i = 0; i < LangSession().Count() && !(source && target); ++i) {
            const TLanguageList& langs = LangSession().GetSession(i)->GetLanguages();
            if (!source)
                source = langs.FindLanguage(sourceName);
            if (!target)
                target = langs.FindLanguage(targetName);
        }
    }
    if (source && target)
        TranslateWord(parent, component, word, defaultText, status, source, target, result);
    else
        result = defaultText;
}

} // namespace e3
