/*
 * String helpers: splitting a text into fields by a separator string, search and replace,
 * conversions between numbers, dates and text under the current format settings, file-name parts,
 * UTF-8 encoding and checking, and an append-only SOAP log. The field functions share ScanFields,
 * which hands each field's byte range to a callback that can stop the scan. The program arguments
 * live in one process-wide list guarded by a mutex, and writes to the SOAP log are serialised by
 * another. Case folding and blank tests touch ASCII bytes only.
 */
#include "u3/StrLib.h"

#include "u3/Files.h"
#include "u3/FormatSettings.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace u3 {
namespace {

// Calls onField(begin, end) for each field in order until it returns false.
// Every position is looked at a bounded number of times, so the scan is linear.
template <class OnField>
void ScanFields(std::string_view s, std::string_view separator, OnField onField)
{
    // An empty text has no fields at all, while an empty separator makes the whole text one field.
    if (s.empty())
        return;
    const std::size_t n = s.size();
    const std::size_t m = separator.size();
    if (m == 0) {
        onField(std::size_t {0}, n);
        return;
    }
    std::size_t fieldStart = 0;
    std::size_t p = 0;
    while (p < n) {
        // Jumps to the next occurrence of the separator's first byte, then compares the rest of it
        // byte by byte.
        p = s.find(separator[0], p);
        if (p == std::string_view::npos)
            break;
        std::size_t k = 1;
        while (k < m && p + k < n && s[p + k] == separator[k])
            ++k;
        if (k == m) {
            if (!onField(fieldStart, p))
                return;
            p += m;
            fieldStart = p;
        } else {
            // The mismatching character stays in the field and is not tried as
            // the start of a separator; running off the end ends the scan.
            p += k + 1;
        }
    }
    // The last field runs to the end, so a trailing separator yields an empty last field: "a,b,"
    // with "," gives "a", "b" and "".
    onField(fieldStart, n);
}

} // namespace

// Folds only ASCII letters, so all other bytes must match exactly; texts of different byte length
// never match.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

namespace {

bool IsBlankOrControl(char c)
{
    // Any byte up to the space counts, control characters included; bytes from 0x80 up never do,
    // so UTF-8 letters are not trimmed.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

// An integer as a field of a dotted date may hold it: leading blanks, a sign
// and digits, nothing after them. 0 for anything else.
int FieldToIntOrZero(std::string_view s)
{
    // Only spaces are skipped; a "-" is left to from_chars, so negative fields parse.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return 0;
    return value;
}

std::mutex argumentsLock;
// The list is built on first use; every access holds argumentsLock.
std::vector<std::string>& ProgramArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

std::mutex soapLogLock;

} // namespace

// ---- fields and lists -------------------------------------------------------

int TokenCount(std::string_view s, std::string_view separator)
{
    // Counts fields: "a,b" and "a," each give 2 with ",", the empty text 0.
    int count = 0;
    ScanFields(s, separator, [&count](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

// The index is 0-based; a negative index or one past the last field gives an empty text, the same
// as an empty field.
std::string TokenAt(std::string_view s, int index, std::string_view separator)
{
    if (index < 0)
        return {};
    std::string result;
    int current = 0;
    ScanFields(s, separator, [&](std::size_t begin, std::size_t end) {
        if (current++ != index)
            return true;
        result.assign(s.substr(begin, end - begin));
        return false;
    });
    return result;
}

// Each "\r", "\n" or "\r\n" ends a line; empty lines between breaks are kept but nothing follows
// the last break: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> SplitTokens(std::string_view s, std::string_view separator)
{
    std::vector<std::string> fields;
    ScanFields(s, separator, [&](std::size_t begin, std::size_t end) {
        fields.emplace_back(s.substr(begin, end - begin));
        return true;
    });
    return fields;
}

// Fields are separated by "<|>". The default comes back only when the index is past the last
// field, so an empty field found stays empty; a negative index gives the default for an empty text
// and an empty string otherwise.
std::string ValueFieldDef(std::string_view s, int index, std::string_view defaultValue)
{
    if (index < 0)
        return s.empty() ? std::string(defaultValue) : std::string();
    bool found = false;
    std::string result;
    int current = 0;
    ScanFields(s, "<|>", [&](std::size_t begin, std::size_t end) {
        if (current++ != index)
            return true;
        found = true;
        result.assign(s.substr(begin, end - begin));
        return false;
    });
    return found ? result : std::string(defaultValue);
}

// Returns the text after the first startMark up to the next endMark after it, or to the end when
// endMark is empty or absent; empty when startMark is empty or absent.
std::string TextBetween(std::string_view startMark, std::string_view endMark, std::string_view s)
{
    if (startMark.empty())
        return {};
    const auto start = s.find(startMark);
    if (start == std::string_view::npos)
        return {};
    const std::string_view rest = s.substr(start + startMark.size());
    const auto end = endMark.empty() ? std::string_view::npos : rest.find(endMark);
    return std::string(rest.substr(0, end));
}

std::string TextBetweenDef(std::string_view startMark, std::string_view endMark, std::string_view s,
                           std::string_view defaultValue)
{
    // An empty text between the marks also gives the default.
    std::string result = TextBetween(startMark, endMark, s);
    return result.empty() ? std::string(defaultValue) : result;
}

int IndexInArray(std::string_view s, const std::vector<std::string>& values, bool caseSensitive)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (caseSensitive ? values[i] == s : SameText(values[i], s))
            return static_cast<int>(i);
    }
    return -1;
}

int IndexOfChar(char c, std::string_view chars)
{
    const auto pos = chars.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

void SetProgramArguments(std::vector<std::string> arguments)
{
    std::lock_guard<std::mutex> guard(argumentsLock);
    ProgramArguments() = std::move(arguments);
}

std::vector<std::string> ProgramParameters()
{
    std::lock_guard<std::mutex> guard(argumentsLock);
    // A copy of the list, taken under the lock.
    return ProgramArguments();
}

bool ParamPresent(std::string_view name)
{
    // Whole arguments are compared without ASCII case; a prefix or a value attached to the name
    // does not match.
    std::lock_guard<std::mutex> guard(argumentsLock);
    for (const auto& argument : ProgramArguments()) {
        if (SameText(argument, name))
            return true;
    }
    return false;
}

// ---- search and replacement ---------------------------------------------------

std::size_t LastPos(std::string_view subStr, std::string_view s)
{
    // A 1-based position of the last occurrence, 0 when absent or when subStr is empty: "b" in
    // "abab" gives 4.
    if (subStr.empty())
        return 0;
    const auto pos = s.rfind(subStr);
    return pos == std::string_view::npos ? 0 : pos + 1;
}

// Like LastPos, but only occurrences starting at 1-based positions up to offset count: "b" in
// "abab" with offset 3 gives 2.
std::size_t LastPosEx(std::string_view subStr, std::string_view s, std::size_t offset)
{
    if (subStr.empty() || offset == 0)
        return 0;
    const auto pos = s.rfind(subStr, offset - 1);
    return pos == std::string_view::npos ? 0 : pos + 1;
}

// Replaces non-overlapping occurrences left to right and resumes after each, so the inserted text
// is never searched: "aaa" with "aa" to "b" gives "ba". An empty oldText leaves the text as it is.
std::string ReplaceEvery(std::string_view s, std::string_view oldText, std::string_view newText)
{
    if (oldText.empty())
        return std::string(s);
    auto pos = s.find(oldText);
    if (pos == std::string_view::npos)
        return std::string(s);
    std::string result;
    result.reserve(s.size());
    std::size_t from = 0;
    while (pos != std::string_view::npos) {
        result.append(s.substr(from, pos - from));
        result.append(newText);
        from = pos + oldText.size();
        pos = s.find(oldText, from);
    }
    result.append(s.substr(from));
    return result;
}

std::string FastReplace(std::string_view s, std::string_view oldText, std::string_view newText)
{
    return ReplaceEvery(s, oldText, newText);
}

// Two-character patterns are replaced in place on a copy, matched left to right without overlap as
// ReplaceEvery matches them.
std::string ReplacePair(std::string_view s, std::string_view oldText, std::string_view newText)
{
    if (oldText.size() != 2 || newText.size() != 2)
        return ReplaceEvery(s, oldText, newText);
    std::string result(s);
    for (std::size_t i = 0; i + 1 < result.size();) {
        if (result[i] == oldText[0] && result[i + 1] == oldText[1]) {
            result[i] = newText[0];
            result[i + 1] = newText[1];
            i += 2;
        } else {
            ++i;
        }
    }
    return result;
}

// Trims bytes up to the blank at both ends and shortens each inner run of spaces to one; tabs and
// other control characters inside are kept.
std::string TrimCollapseBlanks(std::string_view s)
{
    s = TrimBlanks(s);
    std::string result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' && !result.empty() && result.back() == ' ')
            continue;
        result.push_back(s[i]);
    }
    return result;
}

void FixLineBreaks(std::string& s)
{
    // Counts every "\n" without a "\r" before it first, so the text is copied only when one exists
    // and the new size is known; each such "\n" then becomes "\r\n", and a lone "\r" stays.
    std::size_t lone = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            ++lone;
    }
    if (lone == 0)
        return;
    std::string result;
    result.reserve(s.size() + lone);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            result.push_back('\r');
        result.push_back(s[i]);
    }
    s.swap(result);
}

// ---- conversions --------------------------------------------------------------

std::string BoolToText(bool b)
{
    return b ? "true" : "false";
}

std::string VariantToText(const Variant& v)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return BoolToText(b); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return FloatToDotText(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor {}, v);
}

std::string DateToDottedText(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    char text[32];
    // Day and month get at least two digits, the year all of its digits with at least two: day 5
    // and month 3 give "05.03." followed by the year.
    std::snprintf(text, sizeof(text), "%.2d.%.2d.%.2d", day, month, year);
    return text;
}

TDateTime DottedTextToDate(std::string_view s)
{
    // Day, month and year come from the first three dot-separated fields; a blank text, a field
    // that is not a plain integer or an impossible date give 0, and fields after the year are
    // ignored.
    if (TrimBlanks(s).empty())
        return 0;
    // The fields come from the untrimmed text: a trailing blank spoils the year.
    const int day = FieldToIntOrZero(TokenAt(s, 0, "."));
    const int month = FieldToIntOrZero(TokenAt(s, 1, "."));
    const int year = FieldToIntOrZero(TokenAt(s, 2, "."));
    TDateTime result = 0;
    return TryEncodeDate(year, month, day, result) ? result : 0;
}

// Maps every "," and "." to the decimal separator of the current format settings and drops the
// thousands separator. Example with "," as decimal and " " as thousands separator: "1 234.5"
// becomes "1234,5". When both separators are the same, points and commas are dropped instead.
std::string NormalizeDecimalText(std::string_view s)
{
    const FormatSettings settings = GetFormatSettings();
    const std::string& decimal = settings.DecimalSeparator;
    const std::string& thousand = settings.ThousandSeparator;
    // A "," or "." first becomes the decimal separator and only then is
    // compared with the thousands separator, so "," or "." as thousands
    // separator is never dropped. Each character is handled on its own, so the
    // order of the walk does not matter.
    const bool decimalIsThousand = !thousand.empty() && decimal == thousand;
    std::string result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ',' || s[i] == '.') {
            if (!decimalIsThousand)
                result.append(decimal);
            ++i;
        } else if (!thousand.empty() && s.compare(i, thousand.size(), thousand) == 0) {
            i += thousand.size();
        } else {
            result.push_back(s[i]);
            ++i;
        }
    }
    return result;
}

double TextToFloat(std::string_view s)
{
    if (s.empty())
        return 0;
    const std::string normalized = NormalizeDecimalText(s);
    const FormatSettings settings = GetFormatSettings();
    // The normalised text carries the locale's decimal separator, which from_chars does not read,
    // so it is turned back into a point.
    std::string text = settings.DecimalSeparator == "." || settings.DecimalSeparator.empty()
        ? normalized
        : ReplaceEvery(normalized, settings.DecimalSeparator, ".");
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // Only digits or a point may start the number: no "inf", "nan" or a second sign.
    const bool startsWell = !t.empty() && ((t.front() >= '0' && t.front() <= '9') || t.front() == '.');
    double value = 0;
    if (startsWell) {
        // The rest must be consumed whole: "1.5x" or "1 .5" throw ConvertError, as does a text of
        // spaces only; only the empty text gives 0 unchecked.
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
        if (ec == std::errc() && end == t.data() + t.size())
            return negative ? -value : value;
    }
    throw ConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

// Writes at most 15 significant digits with a "." point and no trailing zeros; exponents from -5
// to 14 are written out in full, others as mantissa, "E" and exponent. Examples: 1234.5 gives
// "1234.5", 0.00012 gives "0.00012", 1e-6 gives "1E-6".
std::string FloatToDotText(double x)
{
    char text[64];
    if (!std::isfinite(x)) {
        // Infinities and NaN keep the spelling to_chars gives them.
        const auto [end, ec] = std::to_chars(text, text + sizeof(text), x, std::chars_format::general);
        return ec == std::errc() ? std::string(text, end) : std::string();
    }
    if (x == 0)
        return "0";
    // Round to 15 significant digits first: the rounded exponent decides the notation,
    // so 999999999999999.9 becomes "1E15", not a 16-digit integer.
    const auto [end, ec] = std::to_chars(text, text + sizeof(text), x, std::chars_format::scientific, 14);
    if (ec != std::errc())
        return {};
    std::string_view s(text, std::size_t(end - text));
    const bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    const auto e = s.find('e');
    int exponent = 0;
    std::string_view expText = s.substr(e + 1);
    if (!expText.empty() && expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    // The mantissa digits without the point: "1.23450000000000" becomes "12345" once the trailing
    // zeros are dropped.
    std::string digits(1, s.front());
    digits.append(s.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            // A negative exponent n needs -n-1 zeros after "0.": exponent -4 with digits "12"
            // gives "0.00012".
            out.append(std::size_t(-exponent - 1), '0');
            out += digits;
        } else {
            const std::size_t intDigits = std::size_t(exponent) + 1;
            // When the digits stop before the point, zeros fill up to it: digits "12" with
            // exponent 3 give "1200".
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out.append(digits, 0, intDigits);
                out += '.';
                out.append(digits, intDigits);
            }
        }
    } else {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

std::string PadZeros8(std::string_view s)
{
    // Texts of eight bytes or more are returned as they are; shorter ones get "0" on the left up
    // to eight.
    if (s.size() >= 8)
        return std::string(s);
    return std::string(8 - s.size(), '0').append(s);
}

// ---- file-name texts ------------------------------------------------------------

std::string RemoveFileExt(std::string_view fileName)
{
    // The extension is cut only when the last of ".", "\\", "/" and ":" is a dot, so a dot in a
    // directory name is left alone: "dir.d/file" stays whole.
    const auto pos = fileName.find_last_of(".\\/:");
    if (pos == std::string_view::npos || fileName[pos] != '.')
        return std::string(fileName);
    return std::string(fileName.substr(0, pos));
}

std::string ExtractFileNameAny(std::string_view path)
{
    // A backslash, a slash or a drive colon ends the directory part; the name is what follows the
    // last of them, and ExtractFilePathAny returns the part up to and including it.
    const auto pos = path.find_last_of(":\\/");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string ExtractFilePathAny(std::string_view path)
{
    const auto pos = path.find_last_of(":\\/");
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

// ---- logging and time -----------------------------------------------------------

void AppendSoapLog(std::string_view text, std::string_view tag)
{
    try {
        std::string entry;
        entry.reserve(text.size() + 4);
        // Two CRLF pairs before each entry set it apart from the previous one in the file.
        entry.append("\r\n\r\n").append(text);

        // Held over the whole open, write and close, so entries from threads of this process never
        // interleave.
        std::lock_guard<std::mutex> guard(soapLogLock);
        // The log is named after the executable without its extension, plus "_SOAP", the tag and
        // ".log", passed through LogFilePath.
        const std::string program = RemoveFileExt(ExtractFileNameAny(GetExeName()));
        const std::string path = LogFilePath(program + "_SOAP" + std::string(tag) + ".log");
        // O_APPEND: the entry lands at the end even when another process
        // writes to the same log.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const char* data = entry.data();
        std::size_t left = entry.size();
        // Loops because one write may take only part of the entry.
        while (left > 0) {
            const ssize_t written = ::write(fd, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break; // a log entry that cannot be written is lost
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::close(fd);
    } catch (...) {
        // Logging must never fail its caller.
    }
}

// Returns b minus a in whole seconds, TDateTime counting days; NaN gives 0. The rounding works on
// the magnitude, so the sign only flips the result: b - a of -1.5 days gives -129600.
int64_t SignedSecondsDiff(TDateTime a, TDateTime b)
{
    const double diff = b - a;
    if (std::isnan(diff))
        return 0;
    const double d = std::fabs(diff);
    // Beyond any date the protocol can carry; saturate instead of overflowing.
    constexpr double maxDays = 1e13;
    if (d >= maxDays)
        return diff < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    const double days = std::floor(d);
    // The time of day is rounded to the millisecond first, then the
    // milliseconds are dropped: 1.9996 s counts as 2, 1.5 s as 1.
    const int64_t millis = std::llround((d - days) * 86400000.0);
    const int64_t seconds = static_cast<int64_t>(days) * 86400 + millis / 1000;
    return diff < 0 ? -seconds : seconds;
}

std::string LowerCase(std::string_view s)
{
    // Folds ASCII letters only; every other byte, UTF-8 sequences included, stays as it is.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Trim(std::string_view s)
{
    // Same trimming as TrimBlanks, returning an owned string.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// Accepts an optional sign, then decimal digits, or hexadecimal ones after "$" or "0x"; the whole
// text must be the number and fit int64_t, down to -9223372036854775808. On failure value is left
// unchanged.
bool TryStrToInt64(std::string_view s, int64_t& value)
{
    const char* first = s.data();
    const char* last = first + s.size();
    bool negative = false;
    if (first != last && (*first == '-' || *first == '+')) {
        negative = *first == '-';
        ++first;
    }
    int base = 10;
    if (first != last && *first == '$') {
        base = 16;
        ++first;
    } else if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        base = 16;
        first += 2;
    }
    if (first == last)
        return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(first, last, magnitude, base);
    if (ec != std::errc() || end != last)
        return false;
    if (negative) {
        if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1)
            return false;
        // 0 - magnitude wraps in unsigned arithmetic, so the most negative value is reached
        // without a signed overflow.
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(INT64_MAX))
            return false;
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

int HexDigitValue(char c)
{
    // Returns 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Values above U+10FFFF and surrogates are written as U+FFFD; every other code point takes one
    // to four bytes, U+20AC for example E2 82 AC.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Length of the well-formed sequence at pos, 0 when it is malformed or cut off by the end; pos
// must lie inside text. The narrowed second-byte ranges reject overlong forms after E0 and F0,
// surrogates after ED and values past U+10FFFF after F4; C0, C1, F5 to FF and stray continuation
// bytes are never leads.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return 1;
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (pos + k >= text.size())
            return 0;
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
    }
    return need + 1;
}

namespace {

// The bytes of the broken sequence at text[pos] that one U+FFFD stands for:
// the lead byte and those continuation bytes that could still have followed it.
std::size_t BrokenSequenceLength(std::string_view text, std::size_t pos)
{
    // Same lead ranges as Utf8SequenceLength, but counts the bytes that did match: "\xE2\x82"
    // followed by "A" gives 2, so one U+FFFD replaces both bytes and the "A" survives. An invalid
    // lead counts as 1.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t length = 1;
    for (std::size_t k = 1; k <= need && pos + k < text.size(); ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if (next < low || next > high)
            break;
        ++length;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

namespace {

// How many bytes from pos on are plain ASCII; file texts (Base64) are all
// ASCII, so they are looked at sixteen bytes at a time.
std::size_t AsciiRun(std::string_view text, std::size_t pos)
{
    const std::size_t start = pos;
#if defined(__SSE2__)
    // Looks at 16 bytes at a time; movemask gathers their high bits, and the lowest set bit marks
    // the first non-ASCII byte.
    while (text.size() - pos >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
        if (high != 0)
            return pos - start + static_cast<std::size_t>(std::countr_zero(high));
        pos += 16;
    }
#endif
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    return pos - start;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    // ASCII runs are skipped in bulk, every other sequence must pass Utf8SequenceLength; the empty
    // text is valid.
    for (std::size_t pos = 0; pos < text.size();) {
        pos += AsciiRun(text, pos);
        if (pos == text.size())
            break;
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

bool MakeValidUtf8(std::string& text)
{
    // The first pass only finds the first bad byte; when there is none the text is left untouched
    // and the result is false.
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += AsciiRun(text, pos);
        if (pos == text.size())
            break;
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0)
            break;
        pos += length;
    }
    if (pos == text.size())
        return false;
    std::string out;
    out.reserve(text.size() + 16);
    // The valid prefix is copied as it is and the rebuild starts at the first bad byte, replacing
    // each broken sequence by one U+FFFD.
    out.append(text, 0, pos);
    while (pos < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length != 0) {
            out.append(text, pos, length);
            pos += length;
        } else {
            out += "\xEF\xBF\xBD";
            pos += BrokenSequenceLength(text, pos);
        }
    }
    text.swap(out);
    return true;
}

} // namespace u3
