// Translation through a dictionary and the trace of words it does not hold.
#include "e3/dictionary/ItemSession.h"

#include "e3/dictionary/DictCodePage.h"
#include "u3/Files.h"
#include "u3/StrLib.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace e3 {

// WriteTrace reports this as the property being translated; while it is empty, the trace shows
// "Unknown".
std::string CurrentPropertyName;

namespace {

// Every trace line is kept in order in lines and, for membership tests, in seen. AddDebugLine
// fills both, so lines can hold a repeated line, such as each block's closing blank line, while
// seen holds it once.
struct TraceState {
    std::vector<std::string> lines;
    std::unordered_set<std::string> seen;
};

// A function-local static gives one trace per process, built on first use.
TraceState& Trace()
{
    static TraceState state;
    return state;
}

// Whether the whole text is a 32-bit integer as the runtime's text-to-number
// conversion reads one: leading blanks, a sign, then decimal digits or hex
// digits after "$", "x", "X", "0x" or "0X".
bool IsInteger32(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    // "-$1F" is read as negative hex with value 31, so it counts as an integer.
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size())
        return false;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? u3::HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // The bound is checked after every digit, so "4294967296" fails at its last digit before
        // the value can grow further.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    // Hex accepts the full unsigned range whatever the sign, so "$FFFFFFFF" and "-$FFFFFFFF" both
    // pass.
    if (hex)
        return true;
    // Decimal follows the signed range: "-2147483648" passes, while "2147483648" fails.
    return negative ? value <= 0x80000000ull : value <= 0x7FFFFFFFull;
}

} // namespace

const std::vector<std::string>& DebugLines()
{
    return Trace().lines;
}

bool DebugLinesHold(const std::string& line)
{
    return Trace().seen.count(line) != 0;
}

void AddDebugLine(const std::string& line)
{
    Trace().seen.insert(line);
    Trace().lines.push_back(line);
}

// Every exception is swallowed, and a file that cannot be opened drops the text silently. Binary
// append keeps the "\r\n" endings as written.
void AppendDebugLog(const std::string& text) noexcept
{
    try {
        const std::string path = u3::LogFilePath(DebugLogFileName);
        if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    } catch (...) {
    }
}

// ---- translation ------------------------------------------------------------------------

void TItemSession::TranslateWord(const TTraceSource* parent, const TTraceSource* component, const std::string& word,
                                 TStatusTranslate& status, const TLanguage* source, const TLanguage* target,
                                 std::string& result)
{
    // The status starts as stNo and the result starts as the input word, so each early return
    // without a status change reports the word untranslated.
    status = TStatusTranslate::stNo;
    const int sourceColumn = RequireColumn(source, false);
    const int targetColumn = RequireColumn(target, false);
    result = word;
    // Integer words return unchanged with stNo, and they are never traced.
    if (IsInteger32(word))
        return;
    if (word.empty() || sourceColumn == targetColumn) {
        status = TStatusTranslate::stOk;
        return;
    }
    // Both the hash table and the word lists hold words in the dictionary code page, so the key is
    // converted first.
    const std::string bytes = Utf8ToCodePage(word);
    const ColumnLookup& from = LookupFor(sourceColumn);
    const ColumnLookup& to = LookupFor(targetColumn);
    // When both columns have usable lookups, a hash probe is used; otherwise the word lists are
    // searched.
    if (from.usable && to.usable) {
        const uint32_t h = TOneLangList::HashOf(bytes);
        // The mask works because BuildLookup always sizes the table as a power of two.
        const size_t mask = from.table.size() - 1;
        int32_t row = -1;
        // This is a linear probe that stops at the first empty slot. BuildLookup keeps the table
        // under three-quarters full, plus one spare slot, so an empty slot is always reached.
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const LookupSlot& slot = from.table[i];
            if (slot.row == EmptyRow)
                break;
            if (slot.hash == h && slot.length == bytes.size() &&
                std::memcmp(from.arena.data() + slot.offset, bytes.data(), bytes.size()) == 0) {
                row = slot.row;
                break;
            }
        }
        // A word that no item claims (possible in files written elsewhere) is
        // as good as missing.
        if (row < 0) {
            TraceMissing(parent, component, sourceColumn, bytes);
            return;
        }
        // Rows beyond byRow, and items that name no word in the target column, return stNo without
        // a trace.
        const WordRef target =
            static_cast<size_t>(row) < to.byRow.size() ? to.byRow[static_cast<size_t>(row)] : WordRef {NoWord, 0};
        if (target.offset == NoWord)
            return;
        // A target word of zero length counts as no translation.
        if (target.length == 0) {
            status = TStatusTranslate::stNo;
            return;
        }
        status = TStatusTranslate::stOk;
        result = CodePageToUtf8(std::string_view(to.arena.data() + target.offset, target.length));
        // When conversion back to UTF-8 yields nothing, the input word is kept and the status is
        // stNo.
        if (result.empty()) {
            result = word;
            status = TStatusTranslate::stNo;
        }
        return;
    }
    const auto& sourceList = *wordLists_[static_cast<size_t>(sourceColumn)];
    const int position = sourceList.IndexOf(bytes);
    TLanguageItem* item = position < 0 ? nullptr : sourceList.GetObject(position);
    if (!item) {
        TraceMissing(parent, component, sourceColumn, bytes);
        return;
    }
    // Item indexes are kept per column, so the item's entry for the target column is its position
    // in the target list.
    const int targetPosition = item->Indexes[static_cast<size_t>(targetColumn)];
    const auto& targetList = *wordLists_[static_cast<size_t>(targetColumn)];
    if (targetPosition < 0 || targetPosition >= targetList.Count())
        return;
    status = TStatusTranslate::stOk;
    result = CodePageToUtf8(targetList.GetWord(targetPosition));
    if (result.empty()) {
        result = word;
        status = TStatusTranslate::stNo;
    }
}

void TItemSession::TraceMissing(const TTraceSource* parent, const TTraceSource* component, int sourceColumn,
                                const std::string& bytes)
{
    // Tracing happens only in debug mode. A word already traced is recognised by the line that
    // WriteTrace wrote under the source language's prefix, so each missing word is logged once.
    if (!DebugMode)
        return;
    const std::string prefix = Utf8ToCodePage(languages_[sourceColumn]->Prefix);
    if (!Trace().seen.count(prefix + ">" + bytes))
        WriteTrace(parent, component, bytes);
}

const TItemSession::ColumnLookup& TItemSession::LookupFor(int column) const
{
    const size_t c = static_cast<size_t>(column);
    // The lookups vector grows or shrinks to track the number of word lists before a column is
    // addressed.
    if (lookups_.size() != wordLists_.size())
        lookups_.resize(wordLists_.size());
    ColumnLookup& lookup = lookups_[c];
    const TOneLangList* list = wordLists_[c].get();
    // The cache is rebuilt whenever the list object, its generation, the items epoch or the layout
    // has changed since the last build.
    if (lookup.list != list || lookup.generation != list->Generation() || lookup.itemsEpoch != itemsEpoch_ ||
        lookup.layout != layout_)
        BuildLookup(column, lookup);
    return lookup;
}

void TItemSession::BuildLookup(int column, ColumnLookup& lookup) const
{
    const size_t c = static_cast<size_t>(column);
    const TOneLangList& list = *wordLists_[c];
    lookup.list = &list;
    lookup.generation = list.Generation();
    lookup.itemsEpoch = itemsEpoch_;
    lookup.layout = layout_;
    // The lookup stays unusable until the end of the build, so an early return leaves
    // TranslateWord on the list search.
    lookup.usable = false;
    lookup.arena.clear();
    lookup.table.clear();
    lookup.byRow.clear();

    const size_t count = static_cast<size_t>(list.Count());
    size_t bytes = 0;
    for (size_t p = 0; p < count; ++p)
        bytes += list.GetWord(static_cast<int>(p)).size();
    // These limits keep offsets, lengths and rows within the 32-bit fields of WordRef and
    // LookupSlot.
    if (bytes >= NoWord || count >= static_cast<size_t>(INT32_MAX) || items_.size() >= static_cast<size_t>(INT32_MAX))
        return;

    // The arena is every word laid end to end, and offsets[p] is where word p starts. For the
    // words "ab" and "c", the arena is "abc" and the offsets are 0 and 2.
    std::vector<uint32_t> offsets(count);
    lookup.arena.reserve(bytes);
    for (size_t p = 0; p < count; ++p) {
        offsets[p] = static_cast<uint32_t>(lookup.arena.size());
        lookup.arena += list.GetWord(static_cast<int>(p));
    }

    // Rows follow the items' own positions, as a translation through the
    // items would; each position's owner gets the row that names it.
    std::vector<int32_t> ownerRow(count, -1);
    // byRow[r] is the word that item r names in this column, or NoWord when it names none.
    lookup.byRow.assign(items_.size(), WordRef {NoWord, 0});
    bool ownersFound = true;
    for (size_t r = 0; r < items_.size(); ++r) {
        const TLanguageItem& item = *items_[r];
        const int p = c < item.Indexes.size() ? item.Indexes[c] : -1;
        if (p < 0 || static_cast<size_t>(p) >= count)
            continue;
        lookup.byRow[r] = WordRef {offsets[static_cast<size_t>(p)], static_cast<uint32_t>(list.GetWord(p).size())};
        // Position p's owner is the list's object at p; the row of the item that is that object is
        // recorded here.
        if (list.GetObject(p) == &item)
            ownerRow[static_cast<size_t>(p)] = static_cast<int32_t>(r);
    }
    // Each position that has an object must have received a row, or the slower search by address
    // below runs.
    for (size_t p = 0; p < count && ownersFound; ++p)
        ownersFound = !list.GetObject(static_cast<int>(p)) || ownerRow[p] >= 0;
    if (!ownersFound) {
        // Owners whose own entry points elsewhere: look their rows up by address.
        std::unordered_map<const TLanguageItem*, int32_t> rowOf;
        rowOf.reserve(items_.size());
        for (size_t r = 0; r < items_.size(); ++r)
            rowOf.emplace(items_[r].get(), static_cast<int32_t>(r));
        for (size_t p = 0; p < count; ++p)
            if (ownerRow[p] < 0)
                if (const TLanguageItem* owner = list.GetObject(static_cast<int>(p))) {
                    const auto it = rowOf.find(owner);
                    ownerRow[p] = it == rowOf.end() ? -1 : it->second;
                }
    }

    // The capacity is the smallest power of two, from 16 up, with 3·capacity ≥ 4·(count+1). For
    // 100 words, the sizes 16 through 128 fall short of 404, so the table gets 256 slots.
    size_t capacity = 16;
    while (3 * capacity < 4 * (count + 1))
        capacity *= 2;
    lookup.table.assign(capacity, LookupSlot {0, 0, 0, EmptyRow});
    const size_t mask = capacity - 1;
    // Ascending positions: the first of equal words keeps its slot, owned or not.
    for (size_t p = 0; p < count; ++p) {
        const std::string& word = list.GetWord(static_cast<int>(p));
        const uint32_t h = TOneLangList::HashOf(word);
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            LookupSlot& slot = lookup.table[i];
            if (slot.row == EmptyRow) {
                // An unowned word gets row -1, which TranslateWord treats as missing.
                slot = LookupSlot {h, offsets[p], static_cast<uint32_t>(word.size()), ownerRow[p]};
                break;
            }
            // A later copy of a word already in the table is skipped.
            if (slot.hash == h && slot.length == word.size() &&
                std::memcmp(lookup.arena.data() + slot.offset, word.data(), word.size()) == 0)
                break;
        }
    }
    lookup.usable = true;
}

void TItemSession::WriteTrace(const TTraceSource* parent, const TTraceSource* component, const std::string& word)
{
    // A block is one line per language prefix followed by the word, then the context lines, then a
    // blank line. Each line is written to the log ending in "\r\n" and is also added to the
    // in-memory trace.
    std::vector<std::string> block;
    for (int i = 0; i < languages_.Count(); ++i)
        block.push_back(Utf8ToCodePage(languages_[i]->Prefix) + ">" + word);
    block.push_back("-ParentObject:>" + (parent ? Utf8ToCodePage(parent->name) : std::string("Unknown")));
    block.push_back("-ClassObject:>" + (component ? Utf8ToCodePage(component->className) : std::string("Nil")));
    block.push_back("-ObjectName:>" + (component ? Utf8ToCodePage(component->name) : std::string("Nil")));
    block.push_back("-PropertyName:>" +
                    (CurrentPropertyName.empty() ? std::string("Unknown") : Utf8ToCodePage(CurrentPropertyName)));
    block.push_back("-Items:>Unknown");
    block.push_back(std::string());

    std::string text;
    for (const auto& line : block) {
        text += line;
        text += "\r\n";
        AddDebugLine(line);
    }
    AppendDebugLog(text);
}

} // namespace e3
