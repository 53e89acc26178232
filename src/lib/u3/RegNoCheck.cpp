/*
 * Checks registration numbers of several national kinds, and e-mail addresses, given as UTF-8
 * text. The text is first decoded to code points, with a cap on length. SplitText then cuts it
 * into a number and a check part, either at the kind's separator or at fixed positions, and marks
 * the split ok only when both parts have the kind's form. CheckRegNo chooses a check-digit scheme
 * per kind (Luhn, weighted or cyclic mod 11, a mod 23 letter, weighted mod 100) and runs it on
 * that split. SplitRegNo hands the same split to callers, encoded back to UTF-8.
 */
#include "u3/RegNoCheck.h"
#include "u3/StrLib.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace u3 {

namespace {

// Split texts are decoded to at most 20 characters, so a longer input is cut before LengthFits
// counts it.
constexpr std::size_t MaxSplitChars = 20;
// E-mail addresses are checked on their first 255 characters only.
constexpr std::size_t MaxEMailChars = 255;

// Strict enough for the checks: a malformed byte stands for itself as an
// unknown character, so it can never pass for a digit or a separator.
std::u32string Decode(std::string_view text, std::size_t maxChars)
{
    // Each lead byte sets how many continuation bytes follow and keeps its payload bits; each
    // continuation byte adds six bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. A byte of
    // 0x80 or above outside C2 to F4 becomes U+FFFD on its own.
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < maxChars) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t c = b;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
        } else if (b >= 0x80) {
            c = 0xFFFD;
        }
        // A sequence cut short by the end of the text, or with a byte that is not 10xxxxxx, gives
        // U+FFFD and advances by one byte only, so the bytes after it are read again as fresh lead
        // bytes.
        bool ok = i + extra < text.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + k]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

std::string Encode(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

bool IsDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool AllDigits(std::u32string_view text)
{
    return std::all_of(text.begin(), text.end(), IsDigit);
}

// The caller must already have checked that the character is 0 to 9; any other character gives a
// value outside 0 to 9.
int DigitAt(std::u32string_view text, std::size_t i)
{
    return static_cast<int>(text[i] - U'0');
}

// The text as a signed integer; -1 for a text that is none (so that every
// caller's "not below 0" test refuses it).
int64_t IntegerValue(std::u32string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == U'-' || text[i] == U'+')) {
        negative = text[i] == U'-';
        ++i;
    }
    // An empty text or a lone sign is no number. A negative number comes out negative, so the
    // callers' "not below 0" tests refuse it as well.
    if (i == text.size())
        return -1;
    // Accumulates unsigned and stops before passing the int64_t maximum. With value
    // 922337203685477580 and digit 8, (limit − 8) / 10 = 922337203685477579 is below value, so the
    // text is refused; with digit 7 the result is exactly the maximum.
    uint64_t value = 0;
    constexpr uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return -1;
        const auto digit = static_cast<uint64_t>(text[i] - U'0');
        // Refuse before the product can wrap past 2^64 and come back small.
        if (value > (limit - digit) / 10)
            return -1;
        value = value * 10 + digit;
    }
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// Weights digits from the right, starting at 2 and rising by one per digit; cyclic wraps 9 back to
// 2. Both remainders 0 and 1 give check digit 0. Example: sum 21 gives 21 % 11 = 10, then 11 − 10
// = 1. A non-digit among the summed characters gives -1, which DigitMatches refuses.
int Mod11(std::u32string_view text, std::size_t count, bool cyclic)
{
    // A text shorter than count is summed over the characters it has.
    count = std::min(count, text.size());
    int sum = 0;
    int weight = 2;
    for (std::size_t i = count; i-- > 0;) {
        if (!IsDigit(text[i]))
            return -1;
        sum += DigitAt(text, i) * weight;
        ++weight;
        if (cyclic && weight > 9)
            weight = 2;
    }
    return (11 - sum % 11) % 11 % 10;
}

// The computed digit, written in decimal, against the character at that place.
bool DigitMatches(int digit, std::u32string_view text, std::size_t index)
{
    return digit >= 0 && index < text.size() && text[index] == static_cast<char32_t>(U'0' + digit);
}

// Result of SplitText. whole is always the decoded text; number and check stay empty when the
// length or separator test fails. ok is set only after every form test for the kind has passed.
struct Split {
    std::u32string whole;
    std::u32string number;
    std::u32string check;
    std::size_t separatorPos = 0; // 1-based, 0 when absent
    bool ok = false;
};

// Lengths count decoded characters including any separator: rnmUKAN's 10 is eight digits, a dot
// and one check digit. Kinds not listed accept any length.
bool LengthFits(TRegNoMode kind, std::size_t n)
{
    switch (kind) {
    case rnmESAN: return n == 11;
    case rnmESAC: return n == 6;
    case rnmESDNI: return n >= 3 && n <= 10;
    case rnmESPBC: return n == 11;
    case rnmUKAN: return n == 10;
    case rnmSEAN: return n == 9;
    case rnmBRCPF: return n >= 8 && n <= 11;
    case rnmBRCNPJ: return n == 14;
    case rnmBRVeskPI: return n == 8;
    case rnmBRVeskBR: return n == 13;
    case rnmBRVeskGRU: return n >= 12 && n <= 17;
    default: return true;
    }
}

// Kinds whose parts are found at the separator. The others use FixedPositions or, for kinds
// without fixed positions such as rnmCDS, leave both parts empty.
bool SplitsAtSeparator(TRegNoMode kind)
{
    switch (kind) {
    case rnmNone:
    case rnmESAN:
    case rnmESAC:
    case rnmESDNI:
    case rnmUKAN:
    case rnmSEAN: return true;
    default: return false;
    }
}

// Number and check part by fixed 1-based positions; kinds without fixed
// positions give {0, 0}.
struct FixedParts {
    std::size_t numberEnd = 0; // number: 1..numberEnd
    std::size_t checkEnd = 0;  // check part: numberEnd+1..checkEnd
};

// For rnmBRCNPJ, {12, 14} makes the first twelve characters the number and characters 13 and 14
// the check part.
FixedParts FixedPositions(TRegNoMode kind)
{
    switch (kind) {
    case rnmESPBC: return {9, 11};
    case rnmBRCPF: return {9, 11};
    case rnmBRCNPJ: return {12, 14};
    case rnmBRVeskPI: return {7, 8};
    case rnmBRVeskBR: return {12, 13};
    case rnmBRVeskGRU: return {15, 16};
    default: return {};
    }
}

// Takes [from, to) with 0-based ends. It clips to at the text's end and gives an empty result when
// from is past it, so a short rnmBRVeskGRU text yields a short or empty check part.
std::u32string Slice(const std::u32string& text, std::size_t from, std::size_t to)
{
    if (from >= text.size() || to <= from)
        return {};
    return text.substr(from, std::min(to, text.size()) - from);
}

Split SplitText(std::string_view text, TRegNoMode kind)
{
    Split s;
    s.whole = Decode(text, MaxSplitChars);
    const std::size_t length = s.whole.size();
    if (!LengthFits(kind, length))
        return s;
    const char32_t separator = RegNoSeparator(kind);
    // Only the first separator counts. A second one can only lie inside the number, where
    // AllDigits refuses it.
    if (separator != 0) {
        const std::size_t at = s.whole.find(separator);
        s.separatorPos = at == std::u32string::npos ? 0 : at + 1;
    }
    // The separator must sit just before the check part. For rnmESDNI, whose default check part is
    // one letter, "12345678-Z" has its '-' at position 9 of 10, giving number "12345678" and check
    // "Z". A separator that is missing (0) or in first place (1) is refused.
    if (SplitsAtSeparator(kind)) {
        const std::size_t checkLength = RegNoDefaultCheckDigit(kind).size();
        if (s.separatorPos <= 1 || s.separatorPos != length - checkLength)
            return s;
        s.number = s.whole.substr(0, s.separatorPos - 1);
        s.check = s.whole.substr(s.separatorPos, 1);
    } else if (const FixedParts fixed = FixedPositions(kind); fixed.numberEnd > 0) {
        s.number = Slice(s.whole, 0, fixed.numberEnd);
        s.check = Slice(s.whole, fixed.numberEnd, fixed.checkEnd);
    }
    if (!AllDigits(s.number))
        return s;
    // The check part may be digits or "X" for the two weighted mod-11 Spanish kinds, one letter
    // found in DniLetters for rnmESDNI, and digits otherwise.
    switch (kind) {
    case rnmESAN:
    case rnmESAC:
        if (!AllDigits(s.check) && s.check != U"X")
            return s;
        break;
    case rnmESDNI:
        if (s.check.size() != 1 || DniLetterIndex(s.check[0]) < 0)
            return s;
        break;
    default:
        if (!AllDigits(s.check))
            return s;
        break;
    }
    s.ok = true;
    return s;
}

// Doubles every second digit from the right, starting with the rightmost; product % 10 + 1 equals
// the digit sum for products 10 to 18. Example: 7992739871 sums to 67, so "7992739871.3" checks,
// since (10 − 7) % 10 = 3.
bool CheckLuhnSplit(const Split& s)
{
    if (!s.ok)
        return false;
    int sum = 0;
    int weight = 2;
    for (std::size_t i = s.number.size(); i-- > 0;) {
        const int product = DigitAt(s.number, i) * weight;
        sum += product >= 10 ? product % 10 + 1 : product;
        weight = weight == 2 ? 1 : 2;
    }
    const int64_t check = IntegerValue(s.check);
    return check >= 0 && (10 - sum % 10) % 10 == check;
}

// Weighted mod 11 with "X" standing for 10, as the Spanish kinds write it.
bool CheckWeightedMod11(const Split& s, const std::array<int, 9>& weights, std::size_t count)
{
    // The number must have exactly count digits, because the weights are applied from the left.
    // rnmESAC passes four weights, so the rest of the array is zero.
    if (!s.ok || s.number.size() != count)
        return false;
    const int64_t check = s.check == U"X" ? 10 : IntegerValue(s.check);
    if (check < 0)
        return false;
    int sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += DigitAt(s.number, i) * weights[i];
    // A remainder of 0 gives 11, which is folded to 0; a remainder of 1 gives 10, which only a
    // check of "X" can match.
    int r = 11 - sum % 11;
    if (r == 11)
        r = 0;
    return r == check;
}

// Luhn over a fixed count of digits: the weight of position i (1-based) is
// oddWeight at odd positions and the other one at even ones.
bool CheckDigitSum(const Split& s, std::size_t count, int oddWeight)
{
    if (!s.ok || s.number.size() != count)
        return false;
    const int64_t check = IntegerValue(s.check);
    if (check < 0)
        return false;
    // product / 10 + product % 10 is the digit sum, since a product is at most 18. rnmUKAN
    // (oddWeight 1) doubles the digits at positions 2, 4, 6 and 8; rnmSEAN (oddWeight 2) doubles
    // those at 1, 3, 5 and 7.
    const int evenWeight = oddWeight == 1 ? 2 : 1;
    int sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int product = DigitAt(s.number, i) * ((i + 1) % 2 == 1 ? oddWeight : evenWeight);
        sum += product / 10 + product % 10;
    }
    int r = 10 - sum % 10;
    if (r == 10)
        r = 0;
    return r == check;
}

bool CheckESPBC(std::string_view text)
{
    // Fixed positions give nine digits and a two-digit check part, which is compared with the last
    // two digits of the weighted sum.
    const Split s = SplitText(text, rnmESPBC);
    // A text that is not of the kind's form is no number of the kind.
    if (!s.ok || s.number.size() != 9)
        return false;
    const int64_t check = IntegerValue(s.check);
    if (check <= 0)
        return true;
    static constexpr std::array<int, 9> weights {7, 41, 31, 23, 17, 19, 7, 11, 13};
    int sum = 0;
    for (std::size_t i = 0; i < 9; ++i)
        sum += DigitAt(s.number, i) * weights[i];
    return sum % 100 == check;
}

// Works on the whole text of 8 to 11 digits. The digit at n − 2 is Mod11 of the digits before it;
// the last digit is Mod11 of everything before it, so the first check digit is part of the second
// sum.
bool CheckCPF(std::string_view text)
{
    const Split s = SplitText(text, rnmBRCPF);
    if (!s.ok)
        return false;
    const std::u32string& t = s.whole;
    // Refuses a text of one repeated digit first; all zeros, for one, gives sums of 0 and check
    // digits 0 and would pass both sums.
    if (std::all_of(t.begin(), t.end(), [&](char32_t c) { return c == t.front(); }))
        return false;
    const std::size_t n = t.size();
    return DigitMatches(Mod11(t, n - 2, false), t, n - 2) && DigitMatches(Mod11(t, n - 1, false), t, n - 1);
}

bool CheckCyclic(std::string_view text, TRegNoMode kind)
{
    // Uses weights 2 to 9, repeating. rnmBRCNPJ checks two digits the way CheckCPF does; each of
    // the other kinds checks only its last character against all the characters before it.
    const Split s = SplitText(text, kind);
    if (!s.ok)
        return false;
    const std::u32string& t = s.whole;
    switch (kind) {
    case rnmBRCNPJ: return DigitMatches(Mod11(t, 12, true), t, 12) && DigitMatches(Mod11(t, 13, true), t, 13);
    case rnmBRVeskPI: return DigitMatches(Mod11(t, 7, true), t, 7);
    case rnmBRVeskBR: return DigitMatches(Mod11(t, 12, true), t, 12);
    case rnmBRVeskGRU: return DigitMatches(Mod11(t, t.size() - 1, true), t, t.size() - 1);
    default: return false;
    }
}

// Characters an address may not contain anywhere, compared by code point after decoding.
bool IsRefusedEMailChar(char32_t c)
{
    static constexpr std::u32string_view refused =
        U"!#$%&()*+,/"
        U":;<=>?[]^`{|}~\u00A2\u00A3\u00A7\u00A8\u00AA\u00AC\u00B0\u00B2\u00B3\u00B4\u00B9\u00BA\u00C7\u00E7";
    return refused.find(c) != std::u32string_view::npos;
}

} // namespace

const char* RegNoModeName(TRegNoMode mode)
{
    static constexpr std::array<const char*, RegNoModeCount> names {
        "rnmNone",  "rnmCDS",    "rnmESAN",     "rnmESAC",     "rnmESDNI",     "rnmESPBC", "rnmUKAN", "rnmSEAN",
        "rnmBRCPF", "rnmBRCNPJ", "rnmBRVeskPI", "rnmBRVeskBR", "rnmBRVeskGRU", "rnmEMAIL", "rnmOther"};
    const int i = static_cast<int>(mode);
    // Values out of range give an empty name rather than a null pointer.
    return i >= 0 && i < RegNoModeCount ? names[static_cast<std::size_t>(i)] : "";
}

char32_t RegNoSeparator(TRegNoMode kind)
{
    switch (kind) {
    case rnmNone:
    case rnmCDS:
    case rnmESAN:
    case rnmESAC:
    case rnmUKAN: return U'.';
    case rnmESDNI:
    case rnmSEAN: return U'-';
    // The Brazilian 13-digit kind is split at fixed places and shown without a
    // check digit, so a separator would only be a character the edit refuses.
    default: return 0;
    }
}

std::string RegNoDefaultCheckDigit(TRegNoMode kind)
{
    switch (kind) {
    case rnmESDNI: return "T";
    case rnmBRCPF:
    case rnmBRCNPJ:
    case rnmBRVeskPI:
    case rnmBRVeskGRU:
    case rnmEMAIL: return {};
    default: return "0";
    }
}

// Gives "0.0" for rnmUKAN and "0-T" for rnmESDNI. A kind without a separator gets only its default
// check digit, so rnmBRCPF gets "".
std::string RegNoZeroText(TRegNoMode kind)
{
    const char32_t separator = RegNoSeparator(kind);
    if (separator == 0)
        return RegNoDefaultCheckDigit(kind);
    std::string text = "0";
    text += Encode(std::u32string(1, separator));
    text += RegNoDefaultCheckDigit(kind);
    return text;
}

void SplitRegNo(std::string_view text, TRegNoMode kind, TRegNoParts& parts)
{
    const Split s = SplitText(text, kind);
    // The parts are filled even when Ok is false, so callers test Ok before using Number and
    // CheckPart. Length counts decoded characters, not bytes.
    parts.Length = static_cast<int>(s.whole.size());
    parts.Whole = Encode(s.whole);
    parts.Number = Encode(s.number);
    parts.CheckPart = Encode(s.check);
    parts.SeparatorPos = static_cast<int>(s.separatorPos);
    parts.Ok = s.ok;
}

bool IsAllDigits(std::string_view text)
{
    // Tests bytes, not decoded characters, and gives true for an empty text.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DniLetterIndex(char32_t ch)
{
    // Code points above ASCII are refused before the narrowing cast, which would otherwise map,
    // say, 0x141 onto the letter 'A'.
    if (ch > 0x7F)
        return -1;
    const std::size_t at = DniLetters.find(static_cast<char>(ch));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int Mod11CheckDigit(std::string_view text, int count)
{
    // Decodes only the first count characters, so the decoded text and the summed span agree. A
    // negative count is treated as 0, which sums nothing and gives 0.
    return Mod11(Decode(text, static_cast<std::size_t>(std::max(count, 0))),
                 static_cast<std::size_t>(std::max(count, 0)), false);
}

int Mod11CheckDigitCyclic(std::string_view text, int count)
{
    return Mod11(Decode(text, static_cast<std::size_t>(std::max(count, 0))),
                 static_cast<std::size_t>(std::max(count, 0)), true);
}

bool IsValidEMail(std::string_view text)
{
    const std::u32string t = Decode(text, MaxEMailChars);
    // An empty address counts as valid.
    if (t.empty())
        return true;
    const std::size_t at = t.find(U'@');
    const std::size_t dot = t.find(U'.');
    const std::size_t last = t.size() - 1;
    if (at == std::u32string::npos || dot == std::u32string::npos)
        return false;
    // Because at is neither 0 nor last, t[at − 1] and t[at + 1] below stay within the text.
    if (at == 0 || at == last || dot == 0 || dot == last)
        return false;
    if (t.find(U' ') != std::u32string::npos)
        return false;
    // Only the first dot is compared with the '@' here; a dot next to the '@' further along is
    // caught by badNeighbour below.
    if (at + 1 == dot || dot + 1 == at)
        return false;

    bool valid = true;
    if (std::any_of(t.begin(), t.end(), IsRefusedEMailChar))
        valid = false;
    if (t.find(U"..") != std::u32string::npos)
        valid = false;
    // A second '@' anywhere after the first refuses the address.
    if (t.find(U'@', at + 1) != std::u32string::npos)
        valid = false;
    if (t.back() == U'.')
        valid = false;
    if (t.front() == U'.' || t.front() == U'_' || t.front() == U'-')
        valid = false;
    // Neither side of "@" may be a dot, hyphen or underscore. Looking at the
    // two characters themselves, rather than where such a character first
    // occurs, keeps host names that merely begin with a word (tom@company.com)
    // and still refuses "a.b@.c" or "a_b_@c.d".
    const auto badNeighbour = [](char32_t c) { return c == U'.' || c == U'-' || c == U'_'; };
    if (badNeighbour(t[at - 1]) || badNeighbour(t[at + 1]))
        valid = false;
    return valid;
}

bool CheckRegNo(std::string_view text, TRegNoMode kind)
{
    switch (kind) {
    case rnmNone: return CheckLuhnSplit(SplitText(text, rnmNone));
    case rnmCDS:
        // rnmCDS with a dot is checked as a Luhn number with a separator. Without a dot, any
        // integer above 0 passes: "42" does, "0" does not.
        if (text.find('.') != std::string_view::npos)
            return CheckLuhnSplit(SplitText(text, rnmNone));
        // Decoding up to text.size() characters takes in the whole text, since each character uses
        // at least one byte.
        return IntegerValue(Decode(text, text.size())) > 0;
    case rnmESAN: return CheckWeightedMod11(SplitText(text, kind), {10, 9, 8, 7, 6, 5, 4, 3, 2}, 9);
    case rnmESAC: return CheckWeightedMod11(SplitText(text, kind), {2, 3, 4, 5}, 4);
    case rnmESDNI: {
        const Split s = SplitText(text, kind);
        if (!s.ok)
            return false;
        const int letter = DniLetterIndex(s.check[0]);
        const int64_t number = IntegerValue(s.number);
        return letter >= 0 && number >= 0 && number % 23 == letter;
    }
    case rnmESPBC: return CheckESPBC(text);
    case rnmUKAN: return CheckDigitSum(SplitText(text, kind), 8, 1);
    case rnmSEAN: return CheckDigitSum(SplitText(text, kind), 7, 2);
    case rnmBRCPF: return CheckCPF(text);
    case rnmBRCNPJ:
    case rnmBRVeskPI:
    case rnmBRVeskBR:
    case rnmBRVeskGRU: return CheckCyclic(text, kind);
    case rnmEMAIL: return IsValidEMail(text);
    // Any integer of 0 or more passes, with an optional '+'; "" and "-3" do not.
    case rnmOther: return IntegerValue(Decode(text, text.size())) >= 0;
    }
    return false;
}

} // namespace u3
