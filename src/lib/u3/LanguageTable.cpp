/*
 * Holds the table of known languages, one row per language number with its name, code and caption,
 * and answers lookups by code or by number. The table is built during static initialisation, and
 * building it also fills LanguageNames. StopLanguageTable drops the table and StartLanguageTable
 * builds a new one. While the table is dropped, the code and number lookups throw, whereas
 * AvailableLanguages returns null.
 */
#include "u3/LanguageTable.h"

#include "u3/Exceptions.h"
#include "u3/StrLib.h"

namespace multilang {

// Indexed by language number. Each entry is that row's caption cut to at most 15 characters, for
// example "German:".
std::array<std::string, LanguageCount> LanguageNames;
uint8_t MainLanguage = UnilangNumber;
uint8_t CurrentLanguage = EnglishNumber;

namespace {

// Made when the program starts (after LanguageNames above, which it fills).
std::unique_ptr<TAvailableLanguageList> table = std::make_unique<TAvailableLanguageList>();

std::unique_ptr<TAvailableLanguageList>& Table()
{
    return table;
}

// The code and number lookups go through this, so a call made between StopLanguageTable and
// StartLanguageTable throws instead of dereferencing null.
TAvailableLanguageList& RequireTable()
{
    if (!Table())
        throw u3::Exception("AvailableLanguageList is not assigned");
    return *Table();
}

} // namespace

TAvailableLanguageList::TAvailableLanguageList()
{
    static const struct {
        const char* name;
        const char* code;
    } rows[LanguageCount] = {
        {"Unilang", ""},         {"Unitext", ""},     {"English", "en"},   {"German", "de"},     {"Russian", "ru"},
        {"French", "fr"},        {"Spanish", "es"},   {"Belarus", ""},     {"Israel", ""},       {"Italian", "it"},
        {"Chinese", "zh"},       {"Finnish", "fi"},   {"Japanese", "ja"},  {"Swedish", "sv"},    {"Czech", "cs"},
        {"remUser1", ""},        {"remUser2", ""},    {"Bulgarian", "bg"}, {"Danish", "da"},     {"Estonian", "et"},
        {"Greek", "el"},         {"Hungarian", "hu"}, {"Irish", "ga"},     {"Icelandic", "is"},  {"Lithuanian", "lt"},
        {"Luxembourgish", "lu"}, {"Dutch", "nl"},     {"Polish", "pl"},    {"Portuguese", "pt"}, {"Romanian", "ro"},
        {"Slovenian", "sl"},     {"Slovak", "sk"},    {"Turkish", "tr"},
    };
    // The row index doubles as the language number, so row i has number i and the FindByNumber
    // pass below finds every one of them.
    rows_.reserve(LanguageCount);
    for (int i = 0; i < LanguageCount; ++i)
        AddLanguage(rows[i].name, rows[i].code, static_cast<uint8_t>(i));
    for (int i = 0; i < LanguageCount; ++i)
        if (const TAvailableLanguage* row = FindByNumber(i))
            LanguageNames[static_cast<size_t>(i)] = row->Caption.substr(0, 15);
}

const TAvailableLanguage& TAvailableLanguageList::AddLanguage(const std::string& name, const std::string& code,
                                                              uint8_t number)
{
    // Caption is the name followed by a colon, so "Dutch" gives "Dutch:".
    rows_.push_back({number, name, code, name + ":"});
    return rows_.back();
}

// Linear search in which the first row whose code matches by SameText wins.
const TAvailableLanguage* TAvailableLanguageList::FindByCode(const std::string& code) const
{
    for (const auto& row : rows_)
        if (u3::SameText(row.Code, code))
            return &row;
    return nullptr;
}

const TAvailableLanguage* TAvailableLanguageList::FindByNumber(int number) const
{
    for (const auto& row : rows_)
        if (row.Number == number)
            return &row;
    return nullptr;
}

TAvailableLanguageList* AvailableLanguages()
{
    return Table().get();
}

void StartLanguageTable()
{
    // Does nothing while a table exists, so calling it twice keeps the first table and the rows it
    // returned.
    if (!Table())
        Table() = std::make_unique<TAvailableLanguageList>();
}

void StopLanguageTable()
{
    Table().reset();
}

// A code that has no row maps to UnitextNumber rather than failing.
uint8_t LanguageNumberByCode(const std::string& code)
{
    const TAvailableLanguage* row = RequireTable().FindByCode(code);
    return row ? row->Number : UnitextNumber;
}

// A number that has no row gives an empty code.
std::string LanguageCodeByNumber(int number)
{
    const TAvailableLanguage* row = RequireTable().FindByNumber(number);
    return row ? row->Code : std::string();
}

} // namespace multilang
