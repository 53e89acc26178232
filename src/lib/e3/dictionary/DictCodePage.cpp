/*
 * Converts text between Unicode (UTF-8 and UTF-16) and one process-wide single-byte code page that
 * dictionary bytes are stored in. BuildTables asks iconv once for each of the 256 byte values and
 * keeps a byte-to-code-point array plus the reverse map. The current tables live in a shared_ptr
 * slot guarded by a mutex and start as CP1252 on first use. Each conversion copies that shared_ptr
 * under the lock and then works without it, so SetDictionaryCodePage can swap the slot while
 * conversions already running keep the tables they started with. Pure ASCII input to the UTF-8
 * conversions is copied without looking at the tables.
 */
#include "e3/dictionary/DictCodePage.h"

#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace e3 {
namespace {

// A single-byte code page as two tables, built once with iconv, so that the
// conversions of large dictionaries cost one lookup per character.
struct CodePageTables {
    std::string name;
    // Indexed by byte value; BuildTables fills every one of the 256 entries.
    std::array<char32_t, 256> toUnicode {};
    // Reverse of toUnicode; where two bytes share a code point, the lower byte is the one kept,
    // because the fill runs from byte 255 down to 0.
    std::unordered_map<char32_t, unsigned char> fromUnicode;
};

// Throws u3::Exception when iconv does not know the name, or when a byte converts to anything
// other than exactly one UTF-32 code point, or to nothing at all after partial output.
std::shared_ptr<const CodePageTables> BuildTables(const std::string& name)
{
    // UTF-32LE makes each converted byte exactly four output bytes in a fixed order, which the
    // assembly below relies on.
    iconv_t cd = ::iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw u3::Exception("Unknown code page \"" + name + "\".");
    auto tables = std::make_shared<CodePageTables>();
    tables->name = name;
    for (unsigned b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The reset just before this clears shift state, so a stateful encoding cannot carry
        // anything from one byte into the next.
        const size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        char32_t cp = b;
        // outLeft of 4 means exactly four of the eight output bytes were written, that is one code
        // point; for example byte 0x41 gives 41 00 00 00, assembled as 0x41.
        if (rc != static_cast<size_t>(-1) && outLeft == 4) {
            cp = static_cast<char32_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
                                       static_cast<unsigned char>(out[2]) << 16 |
                                       static_cast<unsigned char>(out[3]) << 24);
        } else if (rc != static_cast<size_t>(-1) || outLeft != sizeof out) {
            ::iconv_close(cd);
            throw u3::Exception("Code page \"" + name + "\" is not a single-byte code page.");
        }
        // A byte iconv cannot map keeps its own value as a code point. glibc's
        // CP1252 has no mapping for 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they become
        // the C1 controls of the same value, so every byte survives a round trip.
        tables->toUnicode[b] = cp;
    }
    ::iconv_close(cd);
    // The `b-- > 0` loop visits 255 down to 0, so lower bytes overwrite higher ones for duplicate
    // code points.
    for (unsigned b = 256; b-- > 0;)
        tables->fromUnicode[tables->toUnicode[b]] = static_cast<unsigned char>(b);
    return tables;
}

std::mutex& TablesMutex()
{
    // Function-local static, so it is created once, safely, on first call, whatever the order of
    // static initialisation.
    static std::mutex m;
    return m;
}

std::shared_ptr<const CodePageTables>& CurrentTablesSlot()
{
    // Built on the first call; if BuildTables throws, that call throws.
    static std::shared_ptr<const CodePageTables> tables = BuildTables("CP1252");
    return tables;
}

std::shared_ptr<const CodePageTables> Tables()
{
    // Returns a copy of the pointer, so the caller keeps its tables alive even if
    // SetDictionaryCodePage replaces them afterwards.
    std::lock_guard lock(TablesMutex());
    return CurrentTablesSlot();
}

char FromUnicode(const CodePageTables& t, char32_t cp)
{
    // Fast path for ASCII code points that map to themselves; anything else goes through the
    // reverse map, and a code point with no byte becomes '?'.
    if (cp < 0x80 && t.toUnicode[cp] == cp)
        return static_cast<char>(cp);
    auto it = t.fromUnicode.find(cp);
    return it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second);
}

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

void SetDictionaryCodePage(const std::string& iconvName)
{
    // Built before taking the lock: a bad name throws and leaves the current code page in place,
    // and the slow iconv work never holds the mutex.
    auto tables = BuildTables(iconvName);
    std::lock_guard lock(TablesMutex());
    CurrentTablesSlot() = std::move(tables);
}

std::string DictionaryCodePage()
{
    return Tables()->name;
}

std::string Utf8ToCodePage(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    const auto tables = Tables();
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        // Lead byte classes: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, 11110xxx four;
        // any other lead byte (a stray continuation or F8-FF) becomes one '?' and is skipped
        // alone.
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out += '?';
            ++i;
            continue;
        }
        bool ok = true;
        size_t j = 1;
        // Each following byte must be 10xxxxxx and adds six bits; for example C3 A9 gives (0x03 <<
        // 6) | 0x29 = 0xE9.
        for (; ok && j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= utf8.size() || (static_cast<unsigned char>(utf8[i + j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        }
        if (!ok) {
            out += '?';
            // j stops at the bad or missing byte, so the lead and the good continuations before it
            // are consumed as one '?' and the bad byte starts the next round; for example E2 82 41
            // gives '?' and then 'A'.
            i += j;
            continue;
        }
        // A character spelt in more bytes than it needs would slip past
        // checks on its plain form ("/" as C0 AF, a zero byte as E0 80 80).
        static constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
        // Values above 0x10FFFF, reachable through an F4-F7 lead, are also turned into '?'.
        if (cp < shortest[extra] || cp > 0x10FFFF)
            cp = U'?';
        out += FromUnicode(*tables, cp);
        i += 1 + static_cast<size_t>(extra);
    }
    return out;
}

std::string CodePageToUtf8(std::string_view bytes)
{
    if (IsAscii(bytes))
        return std::string(bytes);
    const auto tables = Tables();
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        u3::AppendUtf8(out, tables->toUnicode[static_cast<unsigned char>(c)]);
    return out;
}

std::string Utf16ToCodePage(std::u16string_view text)
{
    const auto tables = Tables();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one is combined; for example D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            out += '?';
            continue;
        }
        out += FromUnicode(*tables, cp);
    }
    return out;
}

std::u16string CodePageToUtf16(std::string_view bytes)
{
    const auto tables = Tables();
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const char32_t cp = tables->toUnicode[static_cast<unsigned char>(c)];
        // Only table entries of 0x10000 or more need a surrogate pair; each one becomes two
        // char16_t units.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace e3
