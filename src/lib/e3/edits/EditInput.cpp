/*
 * Decides which keys an edit of each EditType takes and what text a key, Delete, cut or paste
 * would leave, and reads and formats the number a float edit holds. Texts are decoded from UTF-8
 * into code points, so each selection is first clamped to the decoded text and positions count
 * characters. FilterKey is the entry point while typing: it rejects keys by type and, for the
 * number types, builds the resulting text with ResultingText and tests it with IsValidText.
 * CurrentNumber parses leniently, falls back to exponent forms, and clamps through HoldToRange;
 * TextOnLeaving formats that number with FormatFixed.
 */
#include "e3/edits/EditInput.h"

#include "e3/common/EditChars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace e3 {

namespace {

// These are copy, Backspace, Enter, paste, cut and undo; they pass the type filters, though
// FilterKey drops Enter at its end.
bool IsControlKey(char32_t c)
{
    return c == keys::CtrlC || c == keys::Backspace || c == keys::Enter || c == keys::CtrlV || c == keys::CtrlX ||
        c == keys::CtrlZ;
}

// The first character is not treated differently, so a text such as "1a" passes.
bool IsXmlNameChar(char32_t c)
{
    return IsLetterChar(c) || IsDigitChar(c) || c == U'-' || c == U'.' || c == U':' || c == U'_';
}

// EnumerationChar as a sorted set, so that testing a long text stays linear in
// its length times the logarithm of the set.
class CharSet {
public:
    // Decoded once and sorted, so contains can use a binary search; duplicate characters do no
    // harm.
    explicit CharSet(std::string_view chars) : chars_(DecodeUtf8(chars)) { std::sort(chars_.begin(), chars_.end()); }
    bool contains(char32_t c) const { return std::binary_search(chars_.begin(), chars_.end(), c); }
    bool blank() const
    {
        // all_of is true on an empty range, so an empty EnumerationChar also counts as blank.
        return std::all_of(chars_.begin(), chars_.end(), [](char32_t c) { return c == U' '; });
    }

private:
    std::u32string chars_;
};

struct Clamped {
    std::size_t start;
    std::size_t end;
};

// For example, text "abc" with selStart 5 and selLength 2 gives start 3 and end 3, an empty
// selection at the end.
Clamped ClampSelection(const std::u32string& text, const EditState& state)
{
    const std::size_t start = std::min(state.selStart, text.size());
    const std::size_t length = std::min(state.selLength, text.size() - start);
    return {start, start + length};
}

bool Fits(std::size_t length, int maxLength)
{
    // A maxLength of 0 or below means no limit.
    return maxLength <= 0 || length <= static_cast<std::size_t>(maxLength);
}

// A decimal text split at its decimal mark: the sign and digits before it, the
// digits after it. Exponents and thousands separators are no part of it.
struct DecimalParts {
    bool ok = false;
    bool hasMark = false;
    std::size_t charsBefore = 0; // sign included
    std::size_t charsAfter = 0;
    std::string ascii; // "[-]digits.digits" for from_chars
};

// For "-12,5" with the mark at 3: charsBefore 3, charsAfter 1, ascii "-12.5", ok. A non-digit
// anywhere returns early with ok still false.
DecimalParts SplitDecimal(const std::u32string& text, std::size_t mark)
{
    DecimalParts parts;
    parts.hasMark = mark != std::u32string::npos;
    const std::size_t beforeEnd = parts.hasMark ? mark : text.size();
    parts.charsBefore = beforeEnd;
    parts.charsAfter = parts.hasMark ? text.size() - mark - 1 : 0;

    std::size_t i = 0;
    // A plus sign is checked but not copied, because from_chars takes no leading "+".
    if (i < beforeEnd && (text[i] == U'-' || text[i] == U'+')) {
        if (text[i] == U'-')
            parts.ascii.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    for (; i < beforeEnd; ++i) {
        if (!IsDigitChar(text[i]))
            return parts;
        parts.ascii.push_back(static_cast<char>(text[i]));
        ++digits;
    }
    if (parts.hasMark) {
        // from_chars wants a digit before the point (".5", "-,5").
        if (digits == 0)
            parts.ascii.push_back('0');
        parts.ascii.push_back('.');
        for (std::size_t j = mark + 1; j < text.size(); ++j) {
            if (!IsDigitChar(text[j]))
                return parts;
            parts.ascii.push_back(static_cast<char>(text[j]));
            ++digits;
        }
    }
    // At least one digit on either side of the mark is needed, so "-", "," and "" are not ok.
    parts.ok = digits > 0;
    return parts;
}

// The first of "," and "." and the user's separator marks the decimals while
// typing; any further mark makes the text no number.
std::size_t FirstDecimalMark(const std::u32string& text, char32_t separator)
{
    // The earliest mark wins; a later mark of any kind then fails SplitDecimal as a non-digit,
    // e.g. "1.2,3".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U',' || text[i] == U'.' || text[i] == separator)
            return i;
    }
    return std::u32string::npos;
}

std::optional<double> ToDouble(const std::string& ascii)
{
    double value = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    // The fixed format takes no exponent, and ptr must reach the end, so any trailing character
    // makes the text no number.
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

// StrFloat writes very small and very large numbers as "1,5E-7" or "1E15"; the
// current number must read that text back rather than take it for no number.
std::optional<double> ToDoubleWithExponent(const std::u32string& text, std::size_t mark)
{
    std::string ascii;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The decimal mark becomes "." for from_chars; any non-ASCII character gives no number.
        const char32_t c = i == mark ? U'.' : text[i];
        if (c > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view v = ascii;
    bool negative = false;
    // The sign is removed because from_chars takes no "+", and it is applied again at the end.
    // Requiring a digit or "." first keeps out "inf", "nan" and a second sign.
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || !((v.front() >= '0' && v.front() <= '9') || v.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    if (ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

bool IsValidInteger(const std::u32string& text)
{
    std::string ascii;
    std::size_t i = 0;
    // text must not be empty; IsValidText returns before calling this for an empty text.
    if (text[0] == U'-' || text[0] == U'+') {
        if (text[0] == U'-')
            ascii.push_back('-');
        i = 1;
    }
    // A lone sign is no integer, unlike the float case, which accepts "-".
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!IsDigitChar(text[i]))
            return false;
        ascii.push_back(static_cast<char>(text[i]));
    }
    // The value must fit into 32 bits: "2147483648" fails with an out-of-range error.
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return ec == std::errc() && ptr == ascii.data() + ascii.size();
}

bool IsValidFloat(const EditInputRules& rules, const std::u32string& text)
{
    // A lone minus is let through so that a number can be typed starting with its sign.
    if (text == U"-")
        return true;
    const DecimalParts parts = SplitDecimal(text, FirstDecimalMark(text, rules.decimalSeparator));
    if (!parts.ok || !ToDouble(parts.ascii))
        return false;
    // IntegerPlaces 0 puts no limit on the part before the mark; the sign counts, so with 5 places
    // "-12345" fails.
    if (rules.integerPlaces != 0 && parts.charsBefore > static_cast<std::size_t>(std::max(rules.integerPlaces, 0)))
        return false;
    // A negative DecimalPlaces acts as 0.
    return parts.charsAfter <= static_cast<std::size_t>(std::max(rules.decimalPlaces, 0));
}

bool MinusAfterFirst(const std::string& text)
{
    // The search starts at 1, so only a minus at the very start is allowed.
    const std::size_t minus = text.find('-', 1);
    return minus != std::string::npos;
}

} // namespace

TEditTypes EffectiveEditType(TEditTypes editType, bool maskEmpty)
{
    return editType == etMasked && maskEmpty ? etString : editType;
}

std::optional<int> ForcedMaxLength(TEditTypes editType, int integerPlaces, int decimalPlaces,
                                   std::size_t maskInputPositions)
{
    switch (editType) {
    case etInteger: return integerPlaces;
    // With IntegerPlaces 5 and DecimalPlaces 2 the limit is 8: five digits, one separator, two
    // decimals.
    case etFloat: return integerPlaces > 0 && decimalPlaces > 0 ? integerPlaces + decimalPlaces + 1 : integerPlaces;
    case etMasked: return static_cast<int>(maskInputPositions);
    default: return std::nullopt;
    }
}

std::string ResultingText(const EditState& state, char32_t key, int maxLength)
{
    std::u32string text = DecodeUtf8(state.text);
    const Clamped sel = ClampSelection(text, state);
    // Backspace removes the selection, else the character before the caret, and nothing at the
    // start; it needs no length check.
    if (key == keys::Backspace) {
        if (sel.end > sel.start)
            text.erase(sel.start, sel.end - sel.start);
        else if (sel.start > 0)
            text.erase(sel.start - 1, 1);
        return EncodeUtf8(text);
    }
    // The new length is the text without the selection plus one; if that exceeds maxLength the
    // text is returned unchanged.
    if (!Fits(text.size() - (sel.end - sel.start) + 1, maxLength))
        return state.text;
    text.replace(sel.start, sel.end - sel.start, 1, key);
    return EncodeUtf8(text);
}

std::string ResultingTextForDelete(const EditState& state)
{
    std::u32string text = DecodeUtf8(state.text);
    const Clamped sel = ClampSelection(text, state);
    // Delete removes the selection, else the character after the caret, and nothing at the end.
    if (sel.end > sel.start)
        text.erase(sel.start, sel.end - sel.start);
    else if (sel.start < text.size())
        text.erase(sel.start, 1);
    return EncodeUtf8(text);
}

std::string TextWithoutSelection(const EditState& state)
{
    std::u32string text = DecodeUtf8(state.text);
    const Clamped sel = ClampSelection(text, state);
    text.erase(sel.start, sel.end - sel.start);
    return EncodeUtf8(text);
}

std::string TextAfterPaste(const EditState& state, std::string_view pasted, int maxLength)
{
    std::u32string text = DecodeUtf8(state.text);
    const Clamped sel = ClampSelection(text, state);
    std::u32string insert = DecodeUtf8(pasted);
    // For "abcd" with one character selected, maxLength 5 and "xyz" pasted: remaining 3, so only
    // "xy" is inserted. When remaining already reaches the limit nothing is inserted, but the
    // selection is still removed.
    const std::size_t remaining = text.size() - (sel.end - sel.start);
    if (maxLength > 0) {
        const auto limit = static_cast<std::size_t>(maxLength);
        insert.resize(remaining >= limit ? 0 : std::min(insert.size(), limit - remaining));
    }
    text.replace(sel.start, sel.end - sel.start, insert);
    return EncodeUtf8(text);
}

bool DecimalPartFits(const EditInputRules& rules, std::string_view text)
{
    const std::u32string t = DecodeUtf8(text);
    const std::size_t mark = FirstDecimalMark(t, rules.decimalSeparator);
    if (mark == std::u32string::npos)
        return true;
    // Only counts the characters after the first mark; whether they are digits is not tested.
    return t.size() - mark - 1 <= static_cast<std::size_t>(std::max(rules.decimalPlaces, 0));
}

bool IsValidText(const EditInputRules& rules, std::string_view text)
{
    // An empty text is valid for every type, so an edit can always be cleared.
    if (text.empty())
        return true;
    const std::u32string t = DecodeUtf8(text);
    switch (rules.editType) {
    case etInteger: return IsValidInteger(t);
    case etFloat: return IsValidFloat(rules, t);
    case etXMLName: return std::all_of(t.begin(), t.end(), IsXmlNameChar);
    case etEnumeration: {
        // A blank set lets every key through, so it must not make the text
        // that those keys typed undeletable either.
        const CharSet set(rules.enumerationChar);
        return set.blank() || std::all_of(t.begin(), t.end(), [&](char32_t c) { return set.contains(c); });
    }
    case etAlphaNumeric: {
        const CharSet set(rules.enumerationChar);
        return std::all_of(t.begin(), t.end(), [&](char32_t c) {
            // Spaces and control-key characters count as valid text here too, matching what
            // FilterKey lets through.
            return IsLetterChar(c) || IsDigitChar(c) || set.contains(c) || c == U' ' || IsControlKey(c);
        });
    }
    case etString:
    case etMasked: break;
    }
    return true;
}

KeyFilterResult FilterKey(const EditInputRules& rules, const EditState& state, char32_t key)
{
    KeyFilterResult result;
    result.state = state;
    result.key = key;
    const TEditTypes type = rules.editType;

    // The key then goes through the switch below; Escape is no digit, minus or control key, so
    // both number types also turn it into Rejected.
    if ((type == etInteger || type == etFloat) && key == keys::Escape)
        result.state = EditState {"0", 0, 0};

    switch (type) {
    case etInteger: {
        const bool digit = IsDigitChar(key);
        if (!digit && key != U'-' && !IsControlKey(key)) {
            result.key = keys::Rejected;
            break;
        }
        EditState& s = result.state;
        // Typing over a selection first takes it away, so the tests below see
        // the text the character really lands in. Only characters that insert
        // do so: copy, cut, paste and Backspace keep their usual meaning.
        if ((digit || key == U'-') && s.selLength > 0) {
            s.text = TextWithoutSelection(s);
            s.selLength = 0;
        }
        // Setting the selection to the whole text makes the digit replace it: "0" followed by "7"
        // gives "7", not "07", and with MaxLength 1 a second digit replaces the first instead of
        // being refused.
        if (digit && (s.text == "0" || rules.maxLength == 1)) {
            s.selStart = 0;
            s.selLength = DecodeUtf8(s.text).size();
        }
        // For "12" with the caret at 2, a minus would give "12-" and is rejected; at the caret
        // position 0 it gives "-12" and passes.
        if (key == U'-' && MinusAfterFirst(ResultingText(s, key, rules.maxLength)))
            result.key = keys::Rejected;
        break;
    }
    case etFloat: {
        if (!IsDigitChar(key) && key != U'-' && key != U',' && key != U'.' && !IsControlKey(key)) {
            result.key = keys::Rejected;
            break;
        }
        // Both marks become the user's separator before the test, so the resulting text contains
        // that separator.
        if (key == U',' || key == U'.')
            result.key = rules.decimalSeparator;
        const char32_t k = result.key;
        // Clipboard and undo keys pass untested; Backspace is still tested, because the text it
        // leaves may be invalid too.
        if (k == keys::CtrlC || k == keys::CtrlV || k == keys::CtrlX || k == keys::CtrlZ)
            break;
        const std::string resulting = ResultingText(result.state, k, rules.maxLength);
        // With DecimalPlaces 2, typing "3" at the end of "1,25" gives "1,253" with three decimals,
        // which is rejected.
        if (!IsValidText(rules, resulting) || MinusAfterFirst(resulting))
            result.key = keys::Rejected;
        break;
    }
    case etXMLName:
        if (!IsXmlNameChar(key) && !IsControlKey(key))
            result.key = keys::Dropped;
        break;
    case etEnumeration: {
        const CharSet set(rules.enumerationChar);
        if (!set.blank() && !set.contains(key) && !IsControlKey(key))
            result.key = keys::Dropped;
        break;
    }
    case etAlphaNumeric: {
        const CharSet set(rules.enumerationChar);
        if (!IsLetterChar(key) && !IsDigitChar(key) && !set.contains(key) && key != U' ' && !IsControlKey(key))
            result.key = keys::Dropped;
        break;
    }
    case etMasked:
        // Every key except copy, paste and cut, Backspace and undo included, is handed to the mask
        // and kept out of the edit itself.
        if (key != keys::CtrlC && key != keys::CtrlV && key != keys::CtrlX) {
            result.toMask = true;
            result.key = keys::Dropped;
        }
        break;
    case etString: break;
    }

    // Line breaks never reach the edit, whatever its type, even though IsControlKey lets Enter
    // through the type filters.
    if (result.key == keys::Enter || result.key == keys::LineFeed)
        result.key = keys::Dropped;
    return result;
}

double HoldToRange(double value, double minValue, double maxValue)
{
    // MinValue 10 with MaxValue 0 gives a lower bound only: 3 becomes 10. MinValue 0 with MaxValue
    // -5 caps the value at -5. Equal bounds, such as both 0, leave the value unchanged.
    if (minValue < maxValue)
        return std::clamp(value, minValue, maxValue);
    if (minValue > maxValue) {
        if (maxValue == 0)
            return std::max(value, minValue);
        if (minValue == 0)
            return std::min(value, maxValue);
    }
    return value;
}

double CurrentNumber(const EditInputRules& rules, std::string_view text)
{
    std::u32string t;
    for (char32_t c : DecodeUtf8(text)) {
        // Plain, no-break and narrow no-break spaces are removed; the thousands separator is
        // removed only when it differs from the decimal separator.
        const bool thousands = c == rules.thousandsSeparator && c != rules.decimalSeparator;
        if (c != U' ' && c != 0xA0 && c != 0x202F && !thousands)
            t.push_back(c);
    }
    // Unlike FirstDecimalMark, this takes "," first, then ".", then the user's separator. With
    // thousands "." and decimal ",", "1.234,5" becomes "1234,5" and reads as 1234.5.
    std::size_t mark = t.find(U',');
    if (mark == std::u32string::npos)
        mark = t.find(U'.');
    if (mark == std::u32string::npos)
        mark = t.find(rules.decimalSeparator);
    const DecimalParts parts = SplitDecimal(t, mark);
    std::optional<double> value = parts.ok ? ToDouble(parts.ascii) : std::nullopt;
    // The exponent form is tried only when the plain decimal form fails; if both fail, value_or
    // yields 0.
    if (!value)
        value = ToDoubleWithExponent(t, mark);
    return HoldToRange(value.value_or(0.0), rules.minValue, rules.maxValue);
}

std::string FormatFixed(double value, int decimals, char32_t decimalSeparator)
{
    // At most 60 decimals; the largest finite double has 309 digits before the point, so its fixed
    // form fits into the buffer. A failed conversion gives an empty string.
    decimals = std::clamp(decimals, 0, 60);
    value += 0.0; // no "-0.00" for a negative zero
    char buffer[400];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return {};
    std::string out;
    for (const char* p = buffer; p != ptr; ++p) {
        // The separator may take several UTF-8 bytes.
        if (*p == '.')
            AppendUtf8(out, decimalSeparator);
        else
            out.push_back(*p);
    }
    return out;
}

std::string TextOnLeaving(const EditInputRules& rules, std::string_view text)
{
    // For example, DecimalPlaces 2 and separator "," turn "3,5" into "3,50"; an empty text stays
    // empty.
    if (rules.editType != etFloat || text.empty())
        return std::string(text);
    return FormatFixed(CurrentNumber(rules, text), rules.decimalPlaces, rules.decimalSeparator);
}

} // namespace e3
