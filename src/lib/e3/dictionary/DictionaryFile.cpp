// Reading and writing dictionaries in the "MLstream" format: a sequence of
// values in the component-streaming value codes (code byte, little-endian
// integers). Files may come from anywhere, so the reader trusts no length or
// position in them: every length is checked against the bytes left and every
// word position against its list before anything is allocated or linked.
#include "e3/dictionary/DictCodePage.h"
#include "e3/dictionary/DictionaryFiles.h"
#include "e3/dictionary/FlagPicture.h"
#include "e3/dictionary/ItemSession.h"
#include "e3/dictionary/StreamValues.h"

#include "u3/Files.h"
#include "u3/Filer.h"
#include "u3/StrLib.h"
#include "u3/UserMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace e3 {
namespace {

using namespace u3::filer;
using dictstream::FormatFault;
using dictstream::ValueReader;

// Written first by WriteDictionary and required as the first value by ReadUnchecked.
constexpr const char* Tag = "MLstream";

std::string NotDictionaryMessage(const std::string& name)
{
    return "File " + name + " is not MultiLanguage dictinary.";
}

// ---- writing ------------------------------------------------------------------------

class TLGFWriter {
public:
    // out_ and values_ append to the same string, so bytes land in exactly the order the Write
    // calls are made; wide_ selects UTF-16 strings.
    TLGFWriter(std::string& out, bool wide) : out_(out), values_(out), wide_(wide) {}

    void WriteValue(unsigned char code) { out_ += static_cast<char>(code); }
    void WriteListBegin() { values_.WriteListBegin(); }
    void WriteListEnd() { values_.WriteListEnd(); }
    void WriteBoolean(bool b) { WriteValue(b ? vaTrue : vaFalse); }
    void WriteInteger(int32_t v) { values_.WriteInteger(v); }
    // bytes are in the dictionary code page.
    void WriteStr(std::string_view bytes)
    {
        // Wide form: the vaWString code, a 4-byte little-endian count of UTF-16 units, then each
        // unit in 2 bytes; for example "AB" gives the code, 02 00 00 00, 41 00 42 00.
        if (wide_) {
            const std::u16string text = CodePageToUtf16(bytes);
            WriteValue(vaWString);
            AppendLE(static_cast<uint32_t>(text.size()), 4);
            for (char16_t unit : text)
                AppendLE(unit, 2);
        } else {
            // Narrow form leaves the string encoding to TFilerWriter.
            values_.WriteString(bytes);
        }
    }
    // Appends with no code byte; used for picture streams that are kept as already-encoded bytes.
    void WriteRaw(std::string_view bytes) { out_ += bytes; }

private:
    // Writes the low n bytes of v, least significant first; 0x1234 with n = 2 gives 34 12.
    void AppendLE(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    std::string& out_;
    u3::TFilerWriter values_;
    bool wide_;
};

} // namespace

// Which file columns a reader keeps.
struct ColumnChoice {
    // Only the pointer matching kind is read; for ByName and ByNumber, count caps how many vector
    // entries are consulted.
    enum Kind { NonRemark, All, ByName, ByNumber } kind;
    // Points at the caller's vector, which must outlive the Read call.
    const std::vector<std::string>* names = nullptr;
    const std::vector<int>* numbers = nullptr;
    int count = 0;

    // filePosition is the column's zero-based place in the file's column list; ByName compares
    // against the name after conversion to UTF-8.
    bool Keeps(const TLanguage& lang, int filePosition) const
    {
        switch (kind) {
        case NonRemark: return !lang.IsRemark;
        case All: return true;
        case ByName:
            for (int i = 0; i < count && i < static_cast<int>(names->size()); ++i)
                if ((*names)[static_cast<size_t>(i)] == lang.Name)
                    return true;
            return false;
        case ByNumber:
            for (int i = 0; i < count && i < static_cast<int>(numbers->size()); ++i)
                if ((*numbers)[static_cast<size_t>(i)] == filePosition)
                    return true;
            return false;
        }
        return false;
    }
};

class DictionaryReader {
public:
    static void Read(TItemSession& session, std::string_view data, const ColumnChoice& choice, bool pictures)
    {
        // Whole only once a reader that keeps everything has read to the end.
        const bool wasInPart = session.readInPart_;
        // Marked partial before reading, so a read that fails or drops anything leaves the session
        // partial; the earlier value comes back only when ReadUnchecked reports everything kept.
        session.readInPart_ = true;
        try {
            if (ReadUnchecked(session, data, choice, pictures))
                session.readInPart_ = wasInPart;
        } catch (const FormatFault&) {
            session.ClearItems();
            throw ELangException(NotDictionaryMessage(std::string()));
        } catch (const ELangException&) {
            session.ClearItems();
            throw;
        }
    }

private:
    // True when every column and every flag picture of the stream was kept.
    static bool ReadUnchecked(TItemSession& session, std::string_view data, const ColumnChoice& choice, bool pictures)
    {
        ValueReader r(data);
        if (r.ReadString() != Tag)
            throw FormatFault {};

        // Columns: the dictionary column each file column went to, -1 when dropped.
        std::vector<int> target;
        // By file position: the session's TLanguage for a kept column, null for a dropped one;
        // ReadPictures uses it to attach pictures.
        std::vector<TLanguage*> fileColumns;
        r.ReadListBegin();
        while (!r.EndOfList()) {
            // Every field is read even for a column that will be dropped, so the reader stays
            // aligned; the order must match WriteDictionary's.
            auto lang = std::make_unique<TLanguage>();
            lang->Name = CodePageToUtf8(r.ReadString());
            lang->Caption = CodePageToUtf8(r.ReadString());
            lang->Prefix = CodePageToUtf8(r.ReadString());
            lang->Index = r.ReadInteger();
            lang->Visible = r.ReadBoolean();
            lang->IsRemark = r.ReadBoolean();
            lang->ReservedInt = r.ReadInteger();
            lang->ReservedFlag = r.ReadBoolean();
            TLanguage* placed = nullptr;
            if (choice.Keeps(*lang, static_cast<int>(target.size())))
                placed = session.AddLanguage(lang);
            // A null result from AddLanguage counts as a dropped column.
            target.push_back(placed ? session.ColumnOf(placed) : -1);
            fileColumns.push_back(placed);
        }
        r.ReadListEnd();

        // columns counts every session column, including ones from earlier reads; base keeps each
        // word list's current length so file-relative positions can be shifted in the linking
        // step.
        const size_t columns = static_cast<size_t>(session.languages_.Count());
        std::vector<int> base(columns, 0);
        for (size_t c = 0; c < columns; ++c)
            base[c] = session.wordLists_[c]->Count();

        // Items, with their positions relative to the file's word lists.
        const size_t firstNewItem = session.items_.size();
        r.ReadListBegin();
        while (!r.EndOfList()) {
            auto item = std::make_unique<TLanguageItem>(&session);
            item->InitIndexes(static_cast<int>(columns));
            r.ReadListBegin();
            // p is the file column; positions for dropped columns, or beyond the header's column
            // count, are read and ignored; -1 means no word, lower values are rejected, and the
            // upper bound is checked while linking.
            for (size_t p = 0; !r.EndOfList(); ++p) {
                const int32_t position = r.ReadInteger();
                if (p < target.size() && target[p] >= 0) {
                    if (position < -1)
                        throw FormatFault {};
                    item->Indexes[static_cast<size_t>(target[p])] = position;
                }
            }
            r.ReadListEnd();
            session.items_.push_back(std::move(item));
        }
        r.ReadListEnd();

        // Word lists; the partial readers stop behind the last column they keep.
        size_t lastKept = 0;
        bool anyKept = false;
        for (size_t p = 0; p < target.size(); ++p)
            if (target[p] >= 0) {
                lastKept = p;
                anyKept = true;
            }
        // The full reader reads every list so it reaches the picture list after them; partial
        // readers stop after the last kept column, for example target {-1, 0, -1} reads two lists,
        // and none when nothing is kept.
        const size_t listsToRead = pictures ? target.size() : (anyKept ? lastKept + 1 : 0);
        for (size_t p = 0; p < listsToRead; ++p) {
            r.ReadListBegin();
            if (target[p] >= 0) {
                TOneLangList& list = *session.wordLists_[static_cast<size_t>(target[p])];
                while (!r.EndOfList())
                    list.Append(r.ReadString(), nullptr);
            } else {
                while (!r.EndOfList())
                    r.SkipString();
            }
            r.ReadListEnd();
        }

        // Link the words to their items. A later claim of a word wins and the
        // earlier item loses that word, so each word has one owner.
        for (size_t i = firstNewItem; i < session.items_.size(); ++i) {
            TLanguageItem* item = session.items_[i].get();
            for (size_t c = 0; c < columns; ++c) {
                // A reference, so the file-relative position is rewritten in place as an absolute
                // one.
                int& position = item->Indexes[c];
                if (position < 0)
                    continue;
                TOneLangList& list = *session.wordLists_[c];
                // Summed in 64 bits so the addition cannot overflow int; for example position 5
                // with base 10 becomes 15, which must be below the list's count.
                const int64_t absolute = static_cast<int64_t>(position) + base[c];
                if (absolute >= list.Count())
                    throw FormatFault {};
                position = static_cast<int>(absolute);
                if (TLanguageItem* earlier = list.GetObject(position))
                    earlier->Indexes[c] = -1;
                list.SetObject(position, item);
            }
        }

        // Partial readers never report the session as whole.
        if (!pictures)
            return false;
        // ReadPictures runs first, so the picture list is consumed even when a dropped column
        // already rules out a whole read.
        return ReadPictures(r, fileColumns) && std::find(target.begin(), target.end(), -1) == target.end();
    }

    // False when a broken picture list was given up.
    static bool ReadPictures(ValueReader& r, const std::vector<TLanguage*>& fileColumns)
    {
        try {
            r.ReadListBegin();
            // "Y" entries are followed by a TPF0 component; any other marker has nothing after it.
            for (size_t p = 0; !r.EndOfList(); ++p) {
                if (r.ReadString() != "Y")
                    continue;
                // Taken before the signature, so the kept picture includes "TPF0" and WriteRaw can
                // write it back as is.
                const size_t start = r.Position();
                if (r.Take(4) != "TPF0")
                    throw FormatFault {};
                r.SkipComponent();
                // The stream's own bytes, so that a save writes them back unchanged.
                if (p < fileColumns.size() && fileColumns[p])
                    fileColumns[p]->Picture = std::string(r.Since(start));
            }
            r.ReadListEnd();
        } catch (const FormatFault&) {
            // A broken picture costs the picture, never the dictionary.
            return false;
        }
        return true;
    }
};

// ---- TItemSession: streams ------------------------------------------------------------

namespace {

// Writes the layout ReadUnchecked expects: tag, columns, items, word lists, then one picture entry
// per column.
void WriteDictionary(const TItemSession& session, std::string& out, bool wide)
{
    TLGFWriter w(out, wide);
    w.WriteStr(Tag);
    const TLanguageList& langs = session.GetLanguages();
    w.WriteListBegin();
    for (int c = 0; c < langs.Count(); ++c) {
        const TLanguage& lang = *langs[c];
        // Column strings are held as UTF-8 and stored in the code page, the reverse of
        // CodePageToUtf8 in the reader.
        w.WriteStr(Utf8ToCodePage(lang.Name));
        w.WriteStr(Utf8ToCodePage(lang.Caption));
        w.WriteStr(Utf8ToCodePage(lang.Prefix));
        w.WriteInteger(lang.Index);
        w.WriteBoolean(lang.Visible);
        w.WriteBoolean(lang.IsRemark);
        w.WriteInteger(lang.ReservedInt);
        w.WriteBoolean(lang.ReservedFlag);
    }
    w.WriteListEnd();
    w.WriteListBegin();
    for (int i = 0; i < session.GetItemCount(); ++i) {
        w.WriteListBegin();
        // Positions are written as the session holds them; read into a session with empty word
        // lists, base is zero, so they come back unchanged.
        for (int position : session.GetItem(i)->Indexes)
            w.WriteInteger(position);
        w.WriteListEnd();
    }
    w.WriteListEnd();
    for (int c = 0; c < langs.Count(); ++c) {
        const TOneLangList& list = session.GetWordList(langs[c]);
        w.WriteListBegin();
        for (int i = 0; i < list.Count(); ++i)
            w.WriteStr(list.GetWord(i));
        w.WriteListEnd();
    }
    w.WriteListBegin();
    for (int c = 0; c < langs.Count(); ++c) {
        const TLanguage& lang = *langs[c];
        // Remark columns get "N" and no picture; others get "Y" followed by picture bytes.
        if (lang.IsRemark) {
            w.WriteStr("N");
        } else {
            w.WriteStr("Y");
            // A column without a picture of its own has the empty picture control.
            w.WriteRaw(lang.Picture.empty() ? WriteFlagPictureStream({}) : lang.Picture);
        }
    }
    w.WriteListEnd();
}

} // namespace

void TItemSession::SaveToStream(std::string& out) const
{
    WriteDictionary(*this, out, false);
}

void TItemSession::SaveToStreamWide(std::string& out) const
{
    WriteDictionary(*this, out, true);
}

void TItemSession::LoadFromStream(std::string_view data)
{
    // Non-remark columns without pictures, so the session stays marked partial.
    DictionaryReader::Read(*this, data, ColumnChoice {ColumnChoice::NonRemark}, false);
}

void TItemSession::LoadFromStreamFull(std::string_view data)
{
    // All columns with pictures; the only load that can leave the session marked whole.
    DictionaryReader::Read(*this, data, ColumnChoice {ColumnChoice::All}, true);
}

void TItemSession::LoadLanguagesFromStream(std::string_view data, int count, const std::vector<std::string>& names)
{
    ColumnChoice choice {ColumnChoice::ByName};
    choice.names = &names;
    choice.count = count;
    DictionaryReader::Read(*this, data, choice, false);
}

void TItemSession::LoadLanguageNumbersFromStream(std::string_view data, int count, const std::vector<int>& numbers)
{
    ColumnChoice choice {ColumnChoice::ByNumber};
    choice.numbers = &numbers;
    choice.count = count;
    DictionaryReader::Read(*this, data, choice, false);
}

// ---- TItemSession: files -------------------------------------------------------------------

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links; only a regular file counts as found.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Tries the given path if it has a folder part, then its name part beside the program, then that
// name relative to the current folder; fileName becomes the path found and is left unchanged when
// nothing matches.
bool LocateDictionaryFile(std::string& fileName)
{
    if (fileName.empty())
        return false;
    if (HasFolderPart(fileName)) {
        const std::string local = u3::ToLocalPath(fileName);
        if (IsRegularFile(local)) {
            fileName = local;
            return true;
        }
    }
    const std::string bare = u3::ExtractFileNameAny(fileName);
    if (bare.empty())
        return false;
    const std::string besideProgram = u3::AppendPathDelimiter(ProgramFolder()) + bare;
    if (IsRegularFile(besideProgram)) {
        fileName = besideProgram;
        return true;
    }
    if (IsRegularFile(bare)) {
        fileName = bare;
        return true;
    }
    return false;
}

// Returns false without touching the session when the file is not found; once found, the session
// is cleared, and every std::exception from reading becomes an ELangException naming the located
// path.
template <class Reader>
bool TItemSession::LoadFile(const std::string& fileName, Reader read)
{
    std::string located = fileName;
    if (!LocateDictionaryFile(located))
        return false;
    Clear();
    try {
        const std::optional<std::string> data = ReadWholeFile(located);
        // A file that cannot be read is reported as not a dictionary.
        if (!data)
            throw ELangException(NotDictionaryMessage(located));
        read(*data);
    } catch (const std::exception&) {
        ClearItems();
        throw ELangException(NotDictionaryMessage(located));
    }
    // Reached only after a successful read; a failed one leaves Modified as Clear left it.
    Modified = false;
    return true;
}

bool TItemSession::LoadFromFile(const std::string& fileName)
{
    return LoadFile(fileName, [this](std::string_view data) { LoadFromStream(data); });
}

bool TItemSession::LoadFromFileFull(const std::string& fileName)
{
    return LoadFile(fileName, [this](std::string_view data) { LoadFromStreamFull(data); });
}

bool TItemSession::LoadLanguagesFromFile(const std::string& fileName, int count, const std::vector<std::string>& names)
{
    return LoadFile(fileName, [&, this](std::string_view data) { LoadLanguagesFromStream(data, count, names); });
}

bool TItemSession::LoadLanguageNumbersFromFile(const std::string& fileName, int count, const std::vector<int>& numbers)
{
    return LoadFile(fileName,
                    [&, this](std::string_view data) { LoadLanguageNumbersFromStream(data, count, numbers); });
}

// The new contents go to a temporary file in the same folder first; only when
// that is complete does the old file become the backup and the new one take
// its name, so a failed save never costs the dictionary on disk.
bool TItemSession::SaveFile(const std::string& fileName, bool wide)
{
    // A name without a folder part is saved beside the program, one of the places
    // LocateDictionaryFile searches.
    const std::string path = PathBesideProgram(fileName);
    std::string bytes;
    if (wide)
        SaveToStreamWide(bytes);
    else
        SaveToStream(bytes);
    // An empty result means success; any text is the error shown to the user, and Modified then
    // stays as it was.
    const std::string error = ReplaceFileKeepingBackup(path, bytes);
    if (!error.empty()) {
        u3::CurrentUserMessages().ShowInformation(error);
        return false;
    }
    Modified = false;
    return true;
}

bool TItemSession::SaveToFile(const std::string& fileName)
{
    return SaveFile(fileName, false);
}

bool TItemSession::SaveToFileWide(const std::string& fileName)
{
    return SaveFile(fileName, true);
}

} // namespace e3
