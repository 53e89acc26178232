/*
 * Keeps one multi-language object and an optional trace file in function-local statics, and
 * exposes set-up, loading, clean-up and translation around them. The calls run in order:
 * InitMultiLanguage, then LoadDictionary, and DoneMultiLanguage closes the dictionary and restores
 * both language numbers. SetUpLocalTranslation runs the first two and swallows their exceptions.
 * Each translate function either returns the default at once or narrows to the next one and ends
 * in TranslateKeyByNames: TranslateSrc prefixes the key, TranslateKey supplies the main and
 * current numbers, and the number variant maps numbers to names through LanguageNames.
 */
#include "multilang/ClientTranslation.h"

#include "u3/LanguageTable.h"
#include "u3/Exceptions.h"
#include "u3/Files.h"
#include "u3/StrLib.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace multilang {
namespace {

// A function-local static is constructed on its first call, whatever the order in which other
// translation units start.
std::unique_ptr<e3::TMultiLanguage>& Instance()
{
    static std::unique_ptr<e3::TMultiLanguage> instance;
    return instance;
}

// Held open from set-up to clean-up while the program runs with the single
// parameter "ML"; a tester watches that it exists.
std::unique_ptr<std::ofstream>& TraceFile()
{
    static std::unique_ptr<std::ofstream> file;
    return file;
}

const std::string& Caption(int number)
{
    // at() checks the index, so a language number outside LanguageNames raises rather than reading
    // outside the table.
    return LanguageNames.at(static_cast<size_t>(number));
}

} // namespace

e3::TMultiLanguage* MultiLanguage()
{
    return Instance().get();
}

void InitMultiLanguage()
{
    // The old object is dropped first, so if any later step throws, MultiLanguage() returns null
    // rather than a stale object.
    Instance().reset();
    const std::vector<std::string> parameters = u3::ProgramParameters();
    // Only the exact single argument "ML" turns tracing on; "ML" together with other parameters
    // does not.
    if (parameters.size() == 1 && parameters.front() == "ML") {
        // A trace file left open by an earlier set-up is closed before the same name is truncated
        // and opened again.
        TraceFile().reset();
        auto file = std::make_unique<std::ofstream>(LanguageTraceFileName, std::ios::out | std::ios::trunc);
        if (!file->is_open())
            throw u3::Exception(std::string("Cannot create file \"") + LanguageTraceFileName + "\"");
        TraceFile() = std::move(file);
    }
    auto ml = std::make_unique<e3::TMultiLanguage>();
    ml->AllFind = true;
    ml->FileName.clear();
    ml->LangMainName = Caption(MainLanguage);
    // With no dictionary open yet this only checks that nothing is open under
    // the empty name; it raises before the object is published.
    ml->ChangeLanguageByName(Caption(CurrentLanguage));
    // The object is published only after every step above has succeeded.
    Instance() = std::move(ml);
}

e3::TMultiLanguage* LoadDictionary(const std::string& fileName)
{
    e3::TMultiLanguage* ml = MultiLanguage();
    if (!ml)
        return nullptr;
    std::vector<std::string> names;
    // When current equals main, that column would be listed twice, so two names are loaded; for
    // example current 3 and main 1 load three names: current, unitext, then main.
    if (CurrentLanguage == MainLanguage)
        names = {Caption(MainLanguage), Caption(UnitextNumber)};
    else
        names = {Caption(CurrentLanguage), Caption(UnitextNumber), Caption(MainLanguage)};
    ml->LoadDictionaryLanguages(fileName, static_cast<int>(names.size()), names);
    ml->ChangeLanguageByName(Caption(CurrentLanguage));
    return ml;
}

void DoneMultiLanguage()
{
    TraceFile().reset();
    if (auto& ml = Instance()) {
        // The dictionary is closed while the object still exists, because its own FileName names
        // what to close.
        ml->CloseDictionary(ml->FileName);
        ml.reset();
    }
    // The language numbers go back to English and Unilang, so the next set-up starts from those
    // numbers.
    CurrentLanguage = EnglishNumber;
    MainLanguage = UnilangNumber;
}

std::string LocalDictionaryFileName()
{
    std::filesystem::path path(u3::GetExeName());
    // For example "/opt/app/client" becomes "/opt/app/client.lgf", and "client.exe" becomes
    // "client.lgf".
    path.replace_extension(".lgf");
    return path.string();
}

std::string SetUpLocalTranslation()
{
    try {
        InitMultiLanguage();
        const std::string fileName = LocalDictionaryFileName();
        // With the error_code overload, a missing file or an unreadable folder gives false instead
        // of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(fileName, error))
            LoadDictionary(fileName);
    } catch (...) {
        // A dictionary that cannot be read leaves the texts marked or as
        // their defaults; the client works on in either case.
    }
    // This runs after the catch, so a text comes back even when set-up failed; without an object
    // it is the default text.
    return TranslateSrc("Client.ServerNotFound", "Connection to server lost. Please close and retry.");
}

std::string TranslateSrc(const std::string& key, const std::string& defaultText)
{
    return TranslateKey("SRC." + key, defaultText);
}

std::string TranslateKey(const std::string& key, const std::string& defaultText)
{
    // Without an object, no Caption lookup is made, so an unknown language number cannot throw
    // here.
    if (!MultiLanguage())
        return defaultText;
    return TranslateKeyBetween(key, defaultText, MainLanguage, CurrentLanguage);
}

std::string TranslateKeyBetween(const std::string& key, const std::string& defaultText, int fromNumber, int toNumber)
{
    e3::TStatusTranslate status = e3::TStatusTranslate::stNo;
    return TranslateKeyByNumbers(key, defaultText, status, fromNumber, toNumber);
}

std::string TranslateKeyByNumbers(const std::string& key, const std::string& defaultText, e3::TStatusTranslate& status,
                                  int fromNumber, int toNumber)
{
    return TranslateKeyByNames(key, defaultText, status, Caption(fromNumber), Caption(toNumber));
}

std::string TranslateKeyByNames(const std::string& key, const std::string& defaultText, e3::TStatusTranslate& status,
                                const std::string& fromName, const std::string& toName)
{
    std::string result = defaultText;
    e3::TMultiLanguage* ml = MultiLanguage();
    if (!ml)
        return result;
    ml->TranslateByNames(nullptr, nullptr, key, defaultText, status, fromName, toName, result);
    // A key reported as stNo returns the marked fallback; for example "Close" becomes "_Close".
    if (status == e3::TStatusTranslate::stNo)
        result = MarkUntranslated(result);
    // A default of "-" would be marked as "_-"; it is turned back into "-".
    if (result == "_-")
        result = "-";
    return result;
}

std::string MarkUntranslated(const std::string& text)
{
    std::string result = text;
    // "Save" becomes "_Save" and "Save file" becomes "Save_file"; an empty text stays empty, and
    // "_x" is not marked twice.
    if (result.find(' ') == std::string::npos) {
        if (!result.empty() && result.front() != '_')
            result.insert(result.begin(), '_');
    } else {
        std::replace(result.begin(), result.end(), ' ', '_');
    }
    return result;
}

} // namespace multilang
