/*
 * Classifies viewer files by extension, turns the engine's file-list texts into entries with
 * captions, and turns raw text or XML bytes into UTF-8 for display. Both list parsers use the
 * ">|<" separator, between files and between fields, and fall back to ViewerCaption for a caption
 * when none is given. FormatXmlForDisplay flattens white space and re-indents through Qt's XML
 * stream classes. When the text does not parse, it falls back to DecodeTextForDisplay, which picks
 * UTF-16, UTF-8 or Windows-1252 from the bytes themselves.
 */
#include "submission/viewer/ViewerFiles.h"

#include "u3/StrLib.h"
#include "u3/XMLCodePage.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace viewer {
namespace {

const char* const kListSeparator = ">|<";

std::string LowerExtension(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    // A dot inside a folder name does not count: "dir.v2/readme" has no extension, while "a/b.PDF"
    // gives ".pdf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return u3::LowerCase(fileName.substr(dot));
}

bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces: 0 for ASCII, 1 for
        // 110xxxxx, 2 for 1110xxxx and 3 for 11110xxx. The value 9 marks a byte that cannot start
        // a character, such as a stray 10xxxxxx.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        // Lead bytes 0xC0, 0xC1 and those above 0xF4 are refused. The last test fails when the
        // announced continuation bytes run past the end: a lone 0xC3 in a one-byte string gives 0
        // + 1 >= 1. For ASCII that test is never true.
        if (n == 9 || (n == 1 && c < 0xC2) || (n == 3 && c > 0xF4) || i + n >= s.size() + (n ? 0 : 1))
            return false;
        // Each announced continuation byte must have the form 10xxxxxx.
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

} // namespace

int GetViewerFileType(const std::string& fileName)
{
    const std::string ext = LowerExtension(fileName);
    if (ext == ".pdf")
        return kViewPdf;
    if (ext == ".tif" || ext == ".tiff")
        return kViewTiff;
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe")
        return kViewJpeg;
    if (ext == ".txt" || ext == ".app")
        return kViewText;
    if (ext == ".xml")
        return kViewXml;
    return kViewNone;
}

std::string ViewerCaption(const std::string& fileReference)
{
    const size_t slash = fileReference.find_last_of("/\\");
    // Only the part after the last slash or backslash, less its last dot and what follows, is
    // kept: "C:\docs\report.v2.pdf" gives "report.v2".
    std::string name = slash == std::string::npos ? fileReference : fileReference.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

ViewerList ParseViewFileList(const std::string& listText)
{
    ViewerList list;
    // Separators become line breaks, so the line splitter yields one file reference per piece.
    for (const std::string& line : u3::SplitTextLines(u3::ReplaceEvery(listText, kListSeparator, "\r\n"))) {
        ViewerEntry e;
        e.file = line;
        e.caption = ViewerCaption(line);
        list.entries.push_back(std::move(e));
    }
    return list;
}

ViewerList ParseViewFileListExt(const std::string& text)
{
    ViewerList list;
    // Two-line display is on as soon as a separator occurs anywhere in the text, whatever the
    // field counts.
    list.twoLine = text.find(kListSeparator) != std::string::npos;
    for (const std::string& line : u3::SplitTextLines(text)) {
        const std::vector<std::string> f = u3::SplitTokens(line, kListSeparator);
        ViewerEntry e;
        // A FirstPreview line names the file to select and adds no entry.
        if (f.size() == 2 && f[0] == "FirstPreview") {
            list.firstPreview = f[1];
            continue;
        }
        if (f.size() <= 1) {
            e.file = line;
            e.caption = ViewerCaption(line);
        } else if (f.size() == 2) {
            e.caption = f[0];
            e.file = f[1];
        } else if (f.size() == 3) {
            e.caption = f[0];
            e.file = f[1];
            e.secondLine = f[1];
            e.startPage = f[2];
        } else {
            e.caption = f[0];
            e.file = f[1];
            e.secondLine = f[2];
            e.startPage = f[3];
        }
        list.entries.push_back(std::move(e));
    }
    return list;
}

std::string DecodeTextForDisplay(const std::string& bytes)
{
    // After the FF FE mark the text is little-endian UTF-16: each byte pair gives one code unit,
    // low byte first, so FF FE 41 00 decodes to "A". An odd last byte is dropped.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    }
    // After FE FF the text is decoded the same way but with the high byte first.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                           static_cast<unsigned char>(bytes[i + 1]));
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    }
    if (IsValidUtf8(bytes))
        return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    // Bytes that are not valid UTF-8 are read as Windows-1252.
    return u3::XMLCodePageToUtf8(bytes, u3::XMLCodePage::kCp1252);
}

std::string FormatXmlForDisplay(const std::string& bytes)
{
    // Runs of blanks, tabs and line breaks become one blank; blank text
    // between a tag's end and the next tag goes.
    std::string flat;
    flat.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // Every byte below '!' counts as blank, which covers space and control characters; a run
        // of them becomes one space.
        if (static_cast<unsigned char>(bytes[i]) < '!') {
            while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < '!')
                ++i;
            flat += ' ';
        } else {
            flat += bytes[i++];
        }
    }
    std::string normal;
    normal.reserve(flat.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        normal += flat[i];
        // The single space between '>' and '<' is dropped: "<a>\n  <b/>\n</a>" becomes "<a> <b/>
        // </a>" and then "<a><b/></a>".
        if (flat[i] == '>' && i + 2 < flat.size() && flat[i + 1] == ' ' && flat[i + 2] == '<')
            ++i;
    }

    QXmlStreamReader reader(QByteArray::fromStdString(normal));
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    // Each token is copied to the auto-formatting writer, which adds the line breaks and two-space
    // indents.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.tokenType() == QXmlStreamReader::StartDocument) {
            // The declaration is rewritten with the source's version, or 1.0 when the source gave
            // none.
            writer.writeStartDocument(reader.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                                         : reader.documentVersion().toString());
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    // On a parse error the partial output is discarded, and the flattened text is decoded as plain
    // text instead.
    if (reader.hasError())
        return DecodeTextForDisplay(normal);
    return out.toStdString();
}

} // namespace viewer
