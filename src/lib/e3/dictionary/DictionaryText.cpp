// The text form of a dictionary: one block per item, one "prefix>word" line
// per language, blocks separated by empty lines. It is also the form of the
// trace file of untranslated words, so that those can be translated and read
// back.
#include "e3/dictionary/DictCodePage.h"
#include "e3/dictionary/DictionaryFiles.h"
#include "e3/dictionary/ItemSession.h"
#include "u3/Files.h"
#include "u3/UserMessages.h"

#include <exception>

namespace e3 {
namespace {

// Every byte at or below the space character counts as blank. A line made only of spaces, tabs or
// control characters ends a block, just as an empty line does.
bool IsBlankLine(std::string_view line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// The parts are joined and closed with CR LF. AppendLine(out, {}) therefore writes only the empty
// line that separates two blocks.
void AppendLine(std::string& out, std::string_view a, std::string_view b = {}, std::string_view c = {})
{
    out.append(a);
    out.append(b);
    out.append(c);
    out.append("\r\n");
}

// Lines end at CR LF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // A CR directly followed by LF is one line end, so "a\r\nb" gives "a" and "b" with no
        // empty line between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A final line without a line end is still kept. A text that ends in a line end gets no empty
    // last line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

// Any message from ReplaceFileKeepingBackup becomes an exception, which the export methods catch
// and show.
void TItemSession::WriteTextExport(const std::string& fileName, const std::string& bytes)
{
    const std::string error = ReplaceFileKeepingBackup(PathBesideProgram(fileName), bytes);
    if (!error.empty())
        throw ELangException(error);
}

void TItemSession::ExportToText(const std::string& fileName)
{
    try {
        // The word lists hold code-page bytes, so the prefixes are converted once to the same
        // bytes. The output is then written without any further conversion.
        std::vector<std::string> prefixes;
        for (int i = 0; i < languages_.Count(); ++i)
            prefixes.push_back(Utf8ToCodePage(languages_[i]->Prefix));
        std::string out;
        for (const auto& item : items_) {
            // A column without a word adds no line, so blocks can have different lengths.
            // ExportLanguageToText instead writes every language.
            for (size_t column = 0; column < item->Indexes.size() && column < wordLists_.size(); ++column) {
                const int position = item->Indexes[column];
                if (position < 0)
                    continue;
                AppendLine(out, prefixes[column], ">", wordLists_[column]->GetWord(position));
            }
            AppendLine(out, {});
        }
        WriteTextExport(fileName, out);
    } catch (const std::exception& e) {
        u3::CurrentUserMessages().ShowError(e.what());
    }
}

// Goes through the chosen language's word list in its order and skips words that no item owns. For
// each owning item it writes one line per language, with "prefix>" and nothing after it where the
// item has no word.
void TItemSession::ExportLanguageToText(const std::string& fileName, const TLanguage* lang)
{
    try {
        const auto& list = *wordLists_[static_cast<size_t>(RequireColumn(lang, true))];
        std::vector<std::string> prefixes;
        for (int i = 0; i < languages_.Count(); ++i)
            prefixes.push_back(Utf8ToCodePage(languages_[i]->Prefix));
        std::string out;
        for (int i = 0; i < list.Count(); ++i) {
            const TLanguageItem* item = list.GetObject(i);
            if (!item)
                continue;
            for (size_t column = 0; column < prefixes.size(); ++column) {
                // Both a position of -1 and an index the item does not have give an empty word.
                const int position = column < item->Indexes.size() ? item->Indexes[column] : -1;
                const auto& words = *wordLists_[column];
                AppendLine(out, prefixes[column], ">",
                           position >= 0 && position < words.Count() ? std::string_view(words.GetWord(position))
                                                                     : std::string_view());
            }
            AppendLine(out, {});
        }
        WriteTextExport(fileName, out);
    } catch (const std::exception& e) {
        u3::CurrentUserMessages().ShowError(e.what());
    }
}

void TItemSession::ImportFromText(const std::string& fileName)
{
    try {
        const std::optional<std::string> data = ReadWholeFile(PathBesideProgram(fileName));
        if (!data)
            throw ELangException("Cannot open file \"" + fileName + "\".");
        ImportTextLines(*data);
    } catch (const std::exception& e) {
        u3::CurrentUserMessages().ShowError(e.what());
    }
}

// A block is a run of non-blank lines and yields one row. The row is reset at the block's first
// line and added at the next blank line or at the end of the text.
void TItemSession::ImportTextLines(const std::string& bytes)
{
    const std::string text = CodePageToUtf8(bytes);
    TLanguageWord row;
    bool inBlock = false;
    for (std::string_view line : SplitLines(text)) {
        if (IsBlankLine(line)) {
            if (inBlock)
                AddItem(row);
            inBlock = false;
            continue;
        }
        if (!inBlock) {
            // The row is sized to the current number of languages. Languages added inside the
            // block extend it through emplace_back, so its count stays equal to
            // languages_.Count(), as AddItem requires.
            row.Init(languages_.Count());
            inBlock = true;
        }
        for (;;) {
            int matched = -1;
            size_t wordStart = 0;
            // The languages are tried in column order, and the first whose prefix occurs anywhere
            // in the line takes it, even when a later prefix also occurs.
            for (int i = 0; i < languages_.Count() && matched < 0; ++i) {
                const std::string& prefix = languages_[i]->Prefix;
                if (prefix.empty())
                    continue;
                // The language's prefix anywhere in the line; its word is what
                // follows the first ">" after the prefix (none: no word).
                const size_t at = line.find(prefix);
                if (at != std::string_view::npos) {
                    matched = i;
                    const size_t gt = line.find('>', at + prefix.size());
                    wordStart = gt == std::string_view::npos ? line.size() : gt + 1;
                }
            }
            if (matched >= 0) {
                const std::string_view word = line.substr(wordStart);
                // An empty word leaves the value already in that column, so a later "prefix>" line
                // in the same block does not erase an earlier word.
                if (!word.empty())
                    row.Words[static_cast<size_t>(matched)] = std::string(word);
                break;
            }
            const size_t gt = line.find('>');
            // "-German:>Haus": prefix "-German:", name "German". A line whose
            // name would be empty, or names a column that exists under another
            // prefix, is skipped: reading it again would find no column either.
            if (gt == std::string_view::npos || gt < 3)
                break;
            auto lang = std::make_unique<TLanguage>();
            lang->Prefix = std::string(line.substr(0, gt));
            lang->Name = std::string(line.substr(1, gt - 2));
            lang->Caption = lang->Name;
            lang->Visible = true;
            lang->IsRemark = false;
            // AddLanguage refuses a name that is already registered, and the line is then dropped.
            if (!AddLanguage(lang))
                break;
            // The loop runs again, and this time the new prefix matches the line, so its word goes
            // into the new column.
            row.Words.emplace_back();
        }
    }
    // The last block is added even when the text does not end with a blank line.
    if (inBlock)
        AddItem(row);
}

void TItemSession::ExportToFile(const std::string& fileName, int format)
{
    // Format 2 writes a workbook, format 3 goes to SaveToFileWide, and any other value writes
    // text.
    if (format == 2)
        ExportToExcel(fileName);
    else if (format == 3)
        SaveToFileWide(fileName);
    else
        ExportToText(fileName);
}

void TItemSession::ImportFromFile(const std::string& fileName, int format)
{
    // Formats 1 and 2 read text and format 3 reads a workbook. Any other value imports nothing.
    if (format == 1 || format == 2)
        ImportFromText(fileName);
    else if (format == 3)
        ImportFromExcel(fileName);
}

} // namespace e3
