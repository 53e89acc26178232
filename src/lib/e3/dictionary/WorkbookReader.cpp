/*
 * Reads the first worksheet of a zipped spreadsheet workbook held in memory and turns its
 * non-empty cells into text keyed by row and column. The archive is opened through minizip with
 * callbacks over a byte view. The package relationships lead to the workbook part, whose first
 * sheet entry gives a relationship id. The workbook's own relationships then resolve that id to
 * the sheet part and also locate the shared-string table. Each inconsistency, size overrun or
 * malformed XML ends in an ELangException raised through Fail, and the file entry point reads the
 * bytes with POSIX calls before handing them to the same path.
 */
#include "e3/dictionary/WorkbookReader.h"

#include "e3/dictionary/ItemSession.h"

#include <minizip/unzip.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

namespace e3 {
namespace {

// Each format problem in this file ends here, so every message reads as "The file is not a
// readable workbook: " followed by the reason and a period.
[[noreturn]] void Fail(const std::string& why)
{
    throw ELangException("The file is not a readable workbook: " + why + ".");
}

// ---- the archive, read from memory ---------------------------------------------------

struct MemoryStream {
    // One instance serves as minizip's opaque pointer and as its stream handle, so every callback
    // reads and moves the same cursor over the same bytes.
    std::string_view data;
    uint64_t position = 0;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int mode)
{
    // Only read access is served; a request to write gets a null handle, so minizip's open fails.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto* stream = static_cast<MemoryStream*>(opaque);
    // Each open starts again from the first byte.
    stream->position = 0;
    return stream;
}

uLong ZCALLBACK MemRead(voidpf, voidpf s, void* buf, uLong size)
{
    auto* stream = static_cast<MemoryStream*>(s);
    if (stream->position >= stream->data.size())
        return 0;
    const uint64_t left = stream->data.size() - stream->position;
    // A read near the end returns only what is left: with 10 bytes left and 64 asked, 10 are
    // copied and the next call returns 0.
    const uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
    std::memcpy(buf, stream->data.data() + stream->position, n);
    stream->position += n;
    return n;
}

// Nothing is ever written; returning 0 reports every write as failed.
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf s)
{
    return static_cast<MemoryStream*>(s)->position;
}

long ZCALLBACK MemSeek(voidpf, voidpf s, ZPOS64_T offset, int origin)
{
    auto* stream = static_cast<MemoryStream*>(s);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = stream->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = stream->data.size(); break;
    default: return -1;
    }
    // Since both offset and base are at most the size, their sum cannot wrap. Seeking to the end
    // with offset 0 lands exactly on the size, while any positive offset from the end is refused.
    if (offset > stream->data.size() || base + offset > stream->data.size())
        return -1;
    stream->position = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK MemError(voidpf, voidpf)
{
    return 0;
}

// Owns the minizip handle, which holds the address of stream_; copying is deleted so that no
// second object can close the handle or point at a stale stream.
class Archive {
public:
    explicit Archive(std::string_view bytes)
    {
        stream_.data = bytes;
        zlib_filefunc64_def functions {};
        functions.zopen64_file = MemOpen;
        functions.zread_file = MemRead;
        functions.zwrite_file = MemWrite;
        functions.ztell64_file = MemTell;
        functions.zseek64_file = MemSeek;
        functions.zclose_file = MemClose;
        functions.zerror_file = MemError;
        functions.opaque = &stream_;
        // The name is only a label, since MemOpen ignores it and serves stream_.
        zip_ = unzOpen2_64("workbook", &functions);
        if (!zip_)
            Fail("no zip archive");
    }
    ~Archive() { unzClose(zip_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The entry's bytes, nullopt when the archive has no such entry. Part
    // names are compared without regard to case, as the package format does.
    std::optional<std::string> Read(const std::string& name)
    {
        if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK)
            return std::nullopt;
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            Fail("entry " + name + " cannot be opened");
        std::string out;
        // Entries are decompressed in 64 KiB chunks, and the size bound is checked before each
        // append.
        char buffer[65536];
        for (;;) {
            const int n = unzReadCurrentFile(zip_, buffer, sizeof buffer);
            if (n < 0) {
                unzCloseCurrentFile(zip_);
                Fail("entry " + name + " is damaged");
            }
            if (n == 0)
                break;
            // The sizes in the archive are not trusted: the bound holds for
            // what actually comes out of the decompressor.
            if (out.size() + static_cast<size_t>(n) > MaxWorkbookEntrySize) {
                unzCloseCurrentFile(zip_);
                Fail("entry " + name + " is too large");
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        if (unzCloseCurrentFile(zip_) != UNZ_OK)
            Fail("entry " + name + " fails its check sum");
        return out;
    }

    // Like Read, but an absent entry is a format fault.
    std::string Require(const std::string& name)
    {
        std::optional<std::string> data = Read(name);
        if (!data)
            Fail("entry " + name + " is missing");
        return std::move(*data);
    }

private:
    MemoryStream stream_;
    unzFile zip_ = nullptr;
};

// ---- part names ------------------------------------------------------------------------

std::string FolderOf(const std::string& part)
{
    // "xl/workbook.xml" gives "xl/", and a name without a slash gives "", so targets resolve from
    // the root.
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part;
// a target that climbs above the archive's root is refused.
std::string ResolvePart(const std::string& folder, const std::string& target)
{
    // A leading slash makes the target absolute from the archive root; otherwise it is appended to
    // the source folder. With folder "xl/", "worksheets/s1.xml" becomes "xl/worksheets/s1.xml" and
    // "../docProps/a.xml" becomes "docProps/a.xml".
    const std::string joined = !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> segments;
    size_t start = 0;
    // The "<=" lets the segment after the last slash be handled. Empty and "." segments are
    // dropped, so "a//./b" becomes "a/b".
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                Fail("a relationship points outside the archive");
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    if (out.empty())
        Fail("a relationship has no target");
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "book.xml" gives
// "_rels/book.xml.rels".
std::string RelationshipsOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// ---- XML -----------------------------------------------------------------------------------

QXmlStreamReader Reader(const std::string& bytes)
{
    // fromRawData does not copy, so the bytes must outlive the returned reader.
    return QXmlStreamReader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void CheckXml(const QXmlStreamReader& xml, const std::string& part)
{
    if (xml.hasError())
        Fail(part + " is no well-formed XML (" + xml.errorString().toStdString() + ")");
}

struct Relationship {
    std::string id, type, target;
};

std::vector<Relationship> ReadRelationships(const std::string& bytes, const std::string& part)
{
    std::vector<Relationship> out;
    QXmlStreamReader xml = Reader(bytes);
    // The loop stops at the first XML error, and CheckXml then turns that error into a failure.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto attrs = xml.attributes();
            // Relationships marked External point outside the package and are left out.
            if (attrs.value(QLatin1String("TargetMode")) != u"External")
                out.push_back({attrs.value(QLatin1String("Id")).toString().toStdString(),
                               attrs.value(QLatin1String("Type")).toString().toStdString(),
                               attrs.value(QLatin1String("Target")).toString().toStdString()});
        }
    }
    CheckXml(xml, part);
    return out;
}

bool EndsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Texts in cells escape characters XML cannot carry as "_xHHHH_".
QString DecodeEscapes(const QString& text)
{
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "_x0041_" becomes "A". The four characters in between must all be ASCII hex digits, or
        // the underscore is copied as it stands and scanning continues with the next character.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = true;
            for (qsizetype k = i + 2; k < i + 6; ++k)
                ok = ok && text[k].unicode() < 128 && std::isxdigit(text[k].unicode());
            const uint code = ok ? text.mid(i + 2, 4).toUInt(&ok, 16) : 0;
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): every <t>, without the phonetic
// runs. The reader stands on the item's start and ends on its end.
QString ReadStringItem(QXmlStreamReader& xml)
{
    QString text;
    // Depth counts the open elements below the item. A <t> is consumed whole by readElementText
    // and an <rPh> by skipCurrentElement, so neither changes the depth, and the loop ends on the
    // item's own end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"t")
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == u"rPh")
                xml.skipCurrentElement();
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return DecodeEscapes(text);
}

std::vector<std::string> ReadSharedStrings(const std::string& bytes, const std::string& part)
{
    std::vector<std::string> out;
    QXmlStreamReader xml = Reader(bytes);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            out.push_back(ReadStringItem(xml).toStdString());
    }
    CheckXml(xml, part);
    return out;
}

// "BC12" -> column 55, row 12; a missing part stays 0.
bool ParseCellReference(QStringView ref, int& column, int& row)
{
    column = 0;
    row = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t c = ref[i].toUpper().unicode();
        // At most three ASCII letters are accepted, and anything else that counts as a letter is
        // refused.
        if (c < u'A' || c > u'Z' || i >= 3)
            return false;
        column = column * 26 + (c - u'A' + 1);
    }
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        // The row is refused once it passes ten million, before the next multiplication could
        // overflow an int.
        if (c < u'0' || c > u'9' || row > 10000000)
            return false;
        row = row * 10 + (c - u'0');
    }
    return true;
}

// A number as short as it reads back ("0.1", not "0.10000000000000001").
std::string NumberText(const std::string& raw)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // Text that does not parse wholly as a double is returned unchanged.
    if (ec != std::errc() || end != raw.data() + raw.size())
        return raw;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void ReadSheet(const std::string& bytes, const std::string& part, const std::vector<std::string>& shared,
               WorkbookSheet& sheet)
{
    // These are the largest row and column numbers that a worksheet of this format can hold.
    constexpr int MaxRows = 1048576;
    constexpr int MaxColumns = 16384;
    size_t cells = 0;
    int row = 0;
    int column = 0;
    QXmlStreamReader xml = Reader(bytes);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const auto r = xml.attributes().value(QLatin1String("r"));
            bool ok = true;
            // A row without "r" follows the previous one, and a non-numeric "r" is refused by the
            // range check.
            row = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || row < 1 || row > MaxRows)
                Fail("a row number is out of range");
            // Columns restart with each row, so cells without a reference count from column 1.
            column = 0;
            continue;
        }
        if (xml.name() != u"c")
            continue;
        const auto attrs = xml.attributes();
        const QString type = attrs.value(QLatin1String("t")).toString();
        const auto ref = attrs.value(QLatin1String("r"));
        int refColumn = 0, refRow = 0;
        if (!ref.isEmpty() && !ParseCellReference(ref, refColumn, refRow))
            Fail("a cell reference is malformed");
        // A cell that appears before any <row> element is placed in row 1.
        if (row == 0)
            row = 1;
        if (refRow != 0 && refRow != row)
            Fail("a cell lies outside its row");
        // A cell without a reference takes the next column: after column 3 it lands in column 4.
        const int cellColumn = refColumn != 0 ? refColumn : column + 1;
        if (cellColumn > MaxColumns)
            Fail("a column number is out of range");
        column = cellColumn;

        QString value;
        bool hasValue = false;
        bool decoded = false; // a string item comes with its escapes decoded
        // This reads the children of <c> up to its end tag. When several <v> or <is> elements
        // appear, the last one wins.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
                decoded = false;
            } else if (xml.name() == u"is") {
                value = ReadStringItem(xml);
                hasValue = true;
                decoded = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        CheckXml(xml, part);
        // A cell without a value still advances the column but stores nothing.
        if (!hasValue)
            continue;
        std::string text;
        if (type == u"s") {
            bool ok = false;
            // For an "s" cell, the value is an index into the shared strings. Any index past the
            // end of that list, including every index when there is no list, fails the read.
            const qulonglong index = value.trimmed().toULongLong(&ok);
            if (!ok || index >= shared.size())
                Fail("a cell names a shared string that does not exist");
            text = shared[static_cast<size_t>(index)];
        } else if (type == u"b") {
            // A boolean cell reads "1" as TRUE; every other value gives FALSE.
            text = value.trimmed() == u"1" ? "TRUE" : "FALSE";
        } else if (type == u"inlineStr" || type == u"str") {
            // Decoding twice would turn a literal "_x0041_" (kept as
            // "_x005F_x0041_") into "A".
            text = (decoded ? value : DecodeEscapes(value)).toStdString();
        } else if (type == u"n" || type.isEmpty()) {
            text = NumberText(value.trimmed().toStdString());
        } else {
            text = value.toStdString();
        }
        // Empty texts are neither stored nor counted toward the cell limit.
        if (text.empty())
            continue;
        if (++cells > MaxWorkbookCells)
            Fail("the worksheet has too many cells");
        // RowCount and ColumnCount hold the largest stored indices, not the number of cells.
        sheet.Rows[row][cellColumn] = std::move(text);
        sheet.RowCount = std::max(sheet.RowCount, row);
        sheet.ColumnCount = std::max(sheet.ColumnCount, cellColumn);
    }
    CheckXml(xml, part);
}

} // namespace

// A cell that was never stored reads as an empty string.
std::string WorkbookSheet::Cell(int row, int column) const
{
    const auto r = Rows.find(row);
    if (r == Rows.end())
        return {};
    const auto c = r->second.find(column);
    return c == r->second.end() ? std::string() : c->second;
}

WorkbookSheet ReadFirstWorksheet(std::string_view zipBytes)
{
    // The size is checked before the archive is opened.
    if (zipBytes.size() > MaxWorkbookFileSize)
        Fail("the file is too large");
    Archive archive(zipBytes);

    // This default part name is used when the package relationships are absent or name no
    // officeDocument part.
    std::string workbookPart = "xl/workbook.xml";
    if (const auto rels = archive.Read("_rels/.rels"))
        for (const auto& r : ReadRelationships(*rels, "_rels/.rels"))
            if (EndsWith(r.type, "/officeDocument")) {
                workbookPart = ResolvePart("", r.target);
                break;
            }

    // The first sheet in the workbook's list is the first tab.
    std::string sheetId;
    {
        const std::string bytes = archive.Require(workbookPart);
        QXmlStreamReader xml = Reader(bytes);
        // The scan stops at the first <sheet> that has a namespaced "id" attribute. Its value is
        // the relationship id, not the sheet's own number.
        while (!xml.atEnd() && !xml.hasError() && sheetId.empty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet")
                for (const auto& a : xml.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        sheetId = a.value().toString().toStdString();
        }
        CheckXml(xml, workbookPart);
    }
    if (sheetId.empty())
        Fail("the workbook has no worksheet");

    const std::string relsPart = RelationshipsOf(workbookPart);
    const auto relationships = ReadRelationships(archive.Require(relsPart), relsPart);
    std::string sheetPart, sharedPart;
    // Only the first sharedStrings relationship is kept.
    for (const auto& r : relationships) {
        if (r.id == sheetId)
            sheetPart = ResolvePart(FolderOf(workbookPart), r.target);
        else if (EndsWith(r.type, "/sharedStrings") && sharedPart.empty())
            sharedPart = ResolvePart(FolderOf(workbookPart), r.target);
    }
    if (sheetPart.empty())
        Fail("the first worksheet has no part");

    std::vector<std::string> shared;
    // Shared strings are optional; without them, the list stays empty.
    if (!sharedPart.empty())
        if (const auto bytes = archive.Read(sharedPart))
            shared = ReadSharedStrings(*bytes, sharedPart);

    WorkbookSheet sheet;
    ReadSheet(archive.Require(sheetPart), sheetPart, shared, sheet);
    return sheet;
}

WorkbookSheet ReadFirstWorksheetFromFile(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor from leaking into child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ELangException("Cannot open file \"" + path + "\". " + std::strerror(errno));
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved first, because close may overwrite it.
            const int err = errno;
            ::close(fd);
            throw ELangException("Cannot read file \"" + path + "\". " + std::strerror(err));
        }
        if (n == 0)
            break;
        // The bound is enforced while reading, so an oversized file is never loaded whole.
        if (data.size() + static_cast<size_t>(n) > MaxWorkbookFileSize) {
            ::close(fd);
            Fail("the file is too large");
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadFirstWorksheet(data);
}

} // namespace e3
