/*
 * Decides whether a chosen file may be attached and returns a verdict holding a title number and a
 * message number for the dialog, plus any text from the PDF check. CheckAttachmentFile runs its
 * checks in a fixed order and stops at the first failure, so the extension test comes before the
 * existence test and the content tests come last. AttachmentMessageKey and
 * AttachmentMessageDefault turn those numbers into a lookup key and a fallback text, and
 * AttachmentFilter adjusts the file-dialog filter.
 */
#include "submission/attach/AttachmentCheck.h"

#include "u3/Files.h"

#include <sys/stat.h>

namespace attach {
namespace {

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to)
{
    // The next search starts after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// From the last "." of the name on; empty when the name has none.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives code points:
// "é.pdf" is six bytes but five characters.
size_t CharacterCount(std::string_view utf8)
{
    size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    // ::stat follows symbolic links, so a link to a regular file counts as a file; directories and
    // missing paths do not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

AttachmentVerdict Fail(int title, int message)
{
    AttachmentVerdict v;
    v.passed = false;
    v.titleNumber = title;
    v.messageNumber = message;
    return v;
}

} // namespace

std::string AttachmentFilter(const std::string& filter)
{
    return filter.find(".spdf") == std::string::npos ? filter : ReplaceAll(filter, ".spdf", ".pdf");
}

std::string AttachmentMessageKey(int number)
{
    return "g3Dialog.pas.Message." + std::to_string(number);
}

std::string AttachmentMessageDefault(int number)
{
    switch (number) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 11:
    // The odd numbers are titles and share the text "Error"; 90 is the title used when the PDF
    // check supplies its own message.
    case 90: return "Error";
    case 2: return "Chosen %s file is invalid extension. Please choose another file.";
    case 4: return "File name is invalid.";
    case 6: return "File name is too long.";
    case 8: return "Chosen %s file is not ZIP file. Please choose another file.";
    case 12: return "Chosen %s file is not AnnexF compliant. Please choose another file.";
    case 13: return "Chosen %s file does not exist. Please choose another file.";
    default: return {};
    }
}

AttachmentVerdict CheckAttachmentFile(const std::string& path, const std::string& filter, const LangText& lang)
{
    const std::string name = FileNameOf(path);
    const std::string ext = Upper(ExtensionOf(name));
    const std::string upperFilter = Upper(filter);

    // Unless the filter allows everything with "*.*", the upper-cased extension must occur
    // somewhere in the upper-cased filter, so "x.pdf" passes a filter containing "*.PDF" and a
    // name without a dot fails.
    if (filter.find("*.*") == std::string::npos && (ext.empty() || upperFilter.find(ext) == std::string::npos))
        return Fail(1, 2);
    if (name.empty() || name[0] == '.')
        return Fail(3, 4);
    if (!IsFile(path))
        return Fail(3, 13);
    // The limit of 64 counts characters, not bytes.
    if (CharacterCount(name) > 64)
        return Fail(5, 6);
    // The extension is looked up inside ".ZIP"; a file that matches must also pass
    // u3::HasZipSignature.
    if (!ext.empty() && std::string_view(".ZIP").find(ext) != std::string_view::npos && !u3::HasZipSignature(path))
        return Fail(7, 8);

    // Positions in the joined list are 0 for .PDF, 4 for .JPG, 8 for .JPEG and 13 for .TIFF; any
    // other result reaches the default verdict at the end.
    const size_t kind = ext.empty() ? std::string::npos : std::string_view(".PDF.JPG.JPEG.TIFF").find(ext);
    if (kind == 0) {
        AttachmentVerdict v;
        std::string message;
        if (CheckPDFAnnexF(path, message, lang))
            return v;
        // A failed check that explains itself is reported under title 90 with message number 0 and
        // its text in pdfMessage.
        if (!message.empty()) {
            v = Fail(90, 0);
            v.pdfMessage = message;
            return v;
        }
        return Fail(11, 12);
    }
    if ((kind == 4 || kind == 8) && !CheckJPEGFile(path))
        return Fail(11, 12);
    if (kind == 13 && !CheckTIFFAnnexF(path))
        return Fail(11, 12);
    return {};
}

} // namespace attach
