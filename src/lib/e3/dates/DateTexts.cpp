/*
 * Date logic for the date edit and its calendar, with no widget. Fixed name tables have one row
 * per TDateLanguages value from en to ru, and the system locale fills in for any other language.
 * The file parses and builds dotted, ISO, display and system-derived numeric texts, applies
 * key-by-key digit rules to the masked day and month fields, and does month-grid arithmetic. The
 * helpers FieldValue, IsDigits and ExpandYear serve every parser here, so signs and two-digit
 * years are handled the same way everywhere. NumericFormatOf or FieldFormatOf build a
 * NumericDateFormat, and its FieldsOf list drives Pattern, Mask, Text and Read, so these four
 * share the same field order and widths.
 */
#include "e3/dates/DateTexts.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace e3 {

namespace {

using Months = std::array<const char*, 12>;
using Days = std::array<const char*, 7>;
using Hints = std::array<const char*, 4>;

// Columns en, fr, de, es, pt, ru.
const std::array<Months, 6> shortMonths {{
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"Janvier", "F\u00e9vrier", "Mars", "Avril", "Mai", "Juin", "Juillet", "Ao\u00fbt", "Septembre", "Octobre",
     "Novembre", "D\u00e9cembre"},
    {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"En", "Feb", "Mar", "Abr", "Mayo", "Jun", "Jul", "Ag", "Sep", "Oct", "Nov", "Dic"},
    {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"},
    {"\u042f\u043d\u0432\u0430\u0440\u044c", "\u0424\u0435\u0432\u0440\u0430\u043b\u044c", "\u041c\u0430\u0440\u0442",
     "\u0410\u043f\u0440\u0435\u043b\u044c", "\u041c\u0430\u0439", "\u0418\u044e\u043d\u044c",
     "\u0418\u044e\u043b\u044c", "\u0410\u0432\u0433\u0443\u0441\u0442",
     "\u0421\u0435\u043d\u0442\u044f\u0431\u0440\u044c", "\u041e\u043a\u0442\u044f\u0431\u0440\u044c",
     "\u041d\u043e\u044f\u0431\u0440\u044c", "\u0414\u0435\u043a\u0430\u0431\u0440\u044c"},
}};

// Rows follow TDateLanguages from en to ru, so the enum value indexes the row directly; the ru row
// reuses the short table's row.
const std::array<Months, 6> longMonths {{
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"janvier", "f\u00e9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\u00fbt", "septembre", "octobre",
     "novembre", "d\u00e9cembre"},
    {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre", "Noviembre",
     "Diciembre"},
    {"Janeiro", "Fevereiro", "Mar\u00e7o", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro", "Outubro",
     "Novembro", "Dezembro"},
    shortMonths[5],
}};

// Each row starts with Sunday, matching DayName's numbering where 1 is Sunday.
const std::array<Days, 6> dayNames {{
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam"},
    {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."},
    {"Dom", "Lun", "Mar", "Mier", "Jue", "Vier", "Sap"},
    {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"},
    {"\u0412\u0441", "\u041f\u043d", "\u0412\u0442", "\u0421\u0440", "\u0427\u0442", "\u041f\u0442", "\u0421\u0431"},
}};

// Entries are in CalendarHint's index order 1..4.
const std::array<Hints, 6> hints {{
    {"Previous Year", "Previous Month", "Next Month", "Next Year"},
    {"Pr\u00e9c\u00e9dent Ann\u00e9e", "Pr\u00e9c\u00e9dent Mois", "Suivant Mois", "Suivant Ann\u00e9e"},
    {"Vorhergehendes Jahr", "Vorhergehender Monat", "N\u00e4chster Monat", "N\u00e4chstes Jahr"},
    {"Precedente A\u00f1o", "Precedente Mes", "Siguiente Mes", "Siguiente A\u00f1o"},
    {"Ano Anterior", "M\u00eas Anterior", "Pr\u00f3ximo M\u00eas", "Pr\u00f3ximo Ano"},
    {"\u041f\u0440\u0435\u0434\u044b\u0434\u0443\u0449\u0438\u0439 \u0433\u043e\u0434",
     "\u041f\u0440\u0435\u0434\u044b\u0434\u0443\u0449\u0438\u0439 \u043c\u0435\u0441\u044f\u0446",
     "\u0421\u043b\u0435\u0434\u0443\u044e\u0449\u0438\u0439 \u043c\u0435\u0441\u044f\u0446",
     "\u0421\u043b\u0435\u0434\u0443\u044e\u0449\u0438\u0439 \u0433\u043e\u0434"},
}};

// Seven entries, one more than the tables, so the sys value 6 has its own entry; Placeholder also
// falls back to the last entry.
const std::array<const char*, 7> placeholders {"dd.mm.aaaa", "jj.mm.aaaa",
                                               "TT.MM.JJJJ", "dd.mm.aaaa",
                                               "dd.mm.aaaa", "\u0434\u0434.\u043c\u043c.\u0433\u0433\u0433\u0433",
                                               "dd.mm.aaaa"};

bool HasTable(TDateLanguages language)
{
    // sys and any value outside 0..5 have no table row; callers then ask the system locale or
    // return empty text.
    return language >= en && language <= ru;
}

bool IsDigits(std::string_view s)
{
    // Empty text is false, so an empty field never counts as a number.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An integer field as the edit reads it: an optional sign and digits.
std::optional<int> FieldValue(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // At most nine digits, so the value fits an int. A lone sign leaves nothing behind and fails
    // here. Examples: "-07" gives -7 and "+12" gives 12.
    if (!IsDigits(s) || s.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// A masked field: all digits, else 0.
int MaskedFieldValue(std::string_view s)
{
    // A blank place makes the whole field 0, so "_5" and "__" both read 0; TypeDateDigit treats 0
    // as not typed yet.
    return IsDigits(s) ? *FieldValue(s) : 0;
}

bool IsLeap(int year)
{
    // 2000 and 2024 are leap years, 1900 is not; year 0 counts as leap.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Where the fields lie in a masked text of the format.
struct FieldPlaces {
    int dayAt, monthAt, yearAt;
};

FieldPlaces PlacesOf(std::string_view format)
{
    // Offsets of each field's first character. IsoFormat puts the year at 0, the month at 5 and
    // the day at 8. Every other format is read as dotted: day at 0, month at 3, year at 6.
    return format == IsoFormat ? FieldPlaces {8, 5, 0} : FieldPlaces {0, 3, 6};
}

} // namespace

std::string LanguageCode(TDateLanguages language)
{
    static constexpr std::array<const char*, 7> codes {"en", "fr", "de", "es", "pt", "ru", ""};
    // sys maps to index 6, whose code is empty; any value outside en..sys also gives empty text.
    return language >= en && language <= sys ? codes[static_cast<std::size_t>(language)] : "";
}

TDateLanguages LanguageOfCode(std::string_view code)
{
    // Only en..ru are compared, so an empty code and any unknown text fall through to sys.
    for (int i = en; i <= ru; ++i) {
        if (code == LanguageCode(static_cast<TDateLanguages>(i)))
            return static_cast<TDateLanguages>(i);
    }
    return sys;
}

std::string ShortMonthName(int month, TDateLanguages language)
{
    if (month < 1 || month > 12)
        return {};
    // A language without a row gets the system locale's long month name.
    if (!HasTable(language))
        return QLocale::system().monthName(month, QLocale::LongFormat).toStdString();
    return shortMonths[static_cast<std::size_t>(language)][static_cast<std::size_t>(month - 1)];
}

std::string LongMonthName(int month, std::string_view languageCode)
{
    if (month < 1 || month > 12)
        return {};
    const TDateLanguages language = LanguageOfCode(languageCode);
    // The language comes from its code, so an unknown or empty code uses the system locale.
    if (!HasTable(language))
        return QLocale::system().monthName(month, QLocale::LongFormat).toStdString();
    return longMonths[static_cast<std::size_t>(language)][static_cast<std::size_t>(month - 1)];
}

std::string DayName(int day, std::string_view languageCode)
{
    // A day outside 1..7 gives empty text.
    if (day < 1 || day > 7)
        return {};
    const TDateLanguages language = LanguageOfCode(languageCode);
    if (!HasTable(language)) {
        // QLocale counts Monday as 1 and Sunday as 7.
        return QLocale::system().dayName(day == 1 ? 7 : day - 1, QLocale::ShortFormat).toStdString();
    }
    return dayNames[static_cast<std::size_t>(language)][static_cast<std::size_t>(day - 1)];
}

std::string Placeholder(TDateLanguages language)
{
    // An out-of-range value falls back to the sys entry.
    return language >= en && language <= sys ? placeholders[static_cast<std::size_t>(language)] : placeholders[6];
}

std::string CalendarHint(int index, TDateLanguages language)
{
    // Empty for sys, and for any index outside 1..4.
    if (index < 1 || index > 4 || !HasTable(language))
        return {};
    return hints[static_cast<std::size_t>(language)][static_cast<std::size_t>(index - 1)];
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // February 2024 gives 29 and February 1900 gives 28. A month outside 1..12 gives 0, which
    // TypeDateDigit reads as no limit.
    return month == 2 && IsLeap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

int ExpandYear(int year, int currentYear)
{
    // The century window of the system's date conversions: 50 years.
    constexpr int window = 50;
    // With currentYear 2024 the window starts at 1974, and the base century is 1974/100*100 =
    // 1900. Year 24 gives 1924, which is below 1974, so it becomes 2024. Year 80 gives 1980. Year
    // 73 gives 1973, which becomes 2073.
    int expanded = year + (currentYear - window) / 100 * 100;
    if (expanded < currentYear - window)
        expanded += 100;
    return expanded;
}

std::optional<DateParts> CompleteDate(std::string_view text, std::string_view format, int currentYear)
{
    // Any format other than IsoFormat is read as dotted.
    const char separator = format == IsoFormat ? '-' : '.';
    const std::size_t first = text.find(separator);
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = text.find(separator, first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view a = text.substr(0, first);
    const std::string_view b = text.substr(first + 1, second - first - 1);
    // c runs to the end of the text, so any third separator stays in c and FieldValue rejects it.
    const std::string_view c = text.substr(second + 1);
    const auto fa = FieldValue(a), fb = FieldValue(b), fc = FieldValue(c);
    if (!fa || !fb || !fc)
        return std::nullopt;
    DateParts d;
    if (format == IsoFormat)
        d = {*fa, *fb, *fc};
    else
        d = {*fc, *fb, *fa};
    // Any year value from 0 to 99 counts as two-digit, so "0024" is expanded just like "24". With
    // currentYear 2024, "5.3.24" gives 2024-03-05.
    if (d.year >= 0 && d.year < 100)
        d.year = ExpandYear(d.year, currentYear);
    // Zero and negative years are refused before TryEncodeDate runs.
    if (d.year <= 0 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
        return std::nullopt;
    u3::TDateTime ignored = 0;
    // The range test above bounds each field on its own; TryEncodeDate judges the date as a whole.
    if (!u3::TryEncodeDate(d.year, d.month, d.day, ignored))
        return std::nullopt;
    return d;
}

std::string DisplayForm(const DateParts& date, TDateLanguages language)
{
    // {2024,3,5} in en gives "5", then " March", then " 2024".
    std::string text = std::to_string(date.day);
    if (language == de || language == pt)
        text += '.';
    char year[16];
    // The year is padded to four digits, so 987 becomes "0987"; ParseDisplayForm reads exactly the
    // last four characters.
    std::snprintf(year, sizeof year, "%.4d", date.year);
    return text + ' ' + ShortMonthName(date.month, language) + ' ' + year;
}

std::optional<DateParts> ParseDisplayForm(std::string_view text, TDateLanguages language)
{
    const bool dotted = language == de || language == pt;
    // For de and pt the day ends at the '.', so the month text keeps the blank that follows the
    // dot.
    const std::size_t separator = text.find(dotted ? '.' : ' ');
    if (separator == std::string_view::npos || text.size() < 4)
        return std::nullopt;
    const auto day = FieldValue(text.substr(0, separator));
    // The year must be exactly the last four characters.
    const auto year = FieldValue(text.substr(text.size() - 4));
    if (!day || !year)
        return std::nullopt;
    // Between the separator and the blank before the year.
    const std::size_t from = separator + 1;
    // Five characters are left off the end for the blank and the year digits. For "5 March 2024",
    // which is 12 bytes long, from is 2 and to is 7, so the month text is "March".
    const std::size_t to = text.size() >= 5 ? text.size() - 5 : 0;
    if (to < from)
        return std::nullopt;
    const std::string_view monthText = text.substr(from, to - from);
    int month = 0;
    // A month given as a number is also taken, as in "5 3 2024".
    if (const auto number = FieldValue(monthText)) {
        month = *number;
    } else {
        for (int m = 1; m <= 12; ++m) {
            // "5. März 2024" gives the month text " März", so for dotted forms the name is
            // compared with a leading blank.
            const std::string name = (dotted ? " " : "") + ShortMonthName(m, language);
            if (monthText == name) {
                month = m;
                break;
            }
        }
    }
    u3::TDateTime ignored = 0;
    // If no name matched, month is still 0 when TryEncodeDate judges the date.
    if (!u3::TryEncodeDate(*year, month, *day, ignored))
        return std::nullopt;
    return DateParts {*year, month, *day};
}

TypedDigit TypeDateDigit(std::string_view format, std::string_view text, int caret, char digit, bool keepOtherFields)
{
    TypedDigit result;
    result.text = std::string(text);
    result.caret = caret;
    const int length = static_cast<int>(format.size());
    // Text of the wrong length, a negative caret or a non-digit returns the text and caret
    // unchanged, with accepted false.
    if (static_cast<int>(text.size()) != length || caret < 0 || digit < '0' || digit > '9')
        return result;
    // Any index past the end reads as a blank place.
    auto fieldChar = [&](int at) { return at < length ? result.text[static_cast<std::size_t>(at)] : '_'; };

    // The rule under the caret.
    if (caret < length) {
        const char letter = format[static_cast<std::size_t>(caret)];
        // True at the start of a run of the same letter, such as 0 or 3 in "DD.MM.YYYY".
        const bool firstOfField = caret == 0 || format[static_cast<std::size_t>(caret - 1)] != letter;
        // No day starts above 3, so typing '4' at caret 0 of "__.__.____" is refused.
        if (letter == 'D' && firstOfField && digit > '3')
            return result;
        if (letter == 'D' && !firstOfField) {
            const char before = fieldChar(caret - 1);
            // A 0 after a 0, or after a blank, would make day 00, so it is refused.
            if ((before == '0' || before == '_') && digit == '0')
                return result;
            // After a 3, only 0 or 1 can follow.
            if (before == '3' && digit > '1')
                return result;
        }
        // A month starts only with 0 or 1.
        if (letter == 'M' && firstOfField && digit > '1')
            return result;
        if (letter == 'M' && !firstOfField) {
            const char before = fieldChar(caret - 1);
            if ((before == '0' || before == '_') && digit == '0')
                return result;
            // After a 1, only 10..12 are months.
            if (before == '1' && digit > '2')
                return result;
        }
    }
    // The mask writes the digit at the next input place and moves past it.
    int at = caret;
    // Separators are skipped, so a caret of 2 on the '.' writes at 3, the first month place.
    while (at < length && format[static_cast<std::size_t>(at)] != 'D' && format[static_cast<std::size_t>(at)] != 'M' &&
           format[static_cast<std::size_t>(at)] != 'Y')
        ++at;
    // A caret past the last input place writes nothing.
    if (at >= length)
        return result;
    result.text[static_cast<std::size_t>(at)] = digit;
    int next = at + 1;
    while (next < length && format[static_cast<std::size_t>(next)] != 'D' &&
           format[static_cast<std::size_t>(next)] != 'M' && format[static_cast<std::size_t>(next)] != 'Y')
        ++next;
    // The caret also passes the separators that follow: writing at 1 in the dotted format leaves
    // the caret at 3.
    result.caret = next;
    result.accepted = true;

    const FieldPlaces places = PlacesOf(format);
    auto field = [&](int from, int count) {
        return std::string_view(result.text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    };
    int day = MaskedFieldValue(field(places.dayAt, 2));
    const int month = MaskedFieldValue(field(places.monthAt, 2));
    const int year = MaskedFieldValue(field(places.yearAt, 4));
    const char letter = format[static_cast<std::size_t>(at)];
    const bool firstOfField = at == 0 || format[static_cast<std::size_t>(at - 1)] != letter;
    // While the month is no month yet (blank, 00, 13..19) no day count
    // applies, so the day is left as typed; nor does one where the field
    // reports an impossible day itself.
    const int days = keepOtherFields ? 0 : DaysInMonth(year, month);

    // This applies even with keepOtherFields. Typing '3' over the 0 of "05" makes 35, so the
    // second place is blanked and "3_" is left.
    if (letter == 'D' && firstOfField && day >= 32 && day <= 39) {
        result.text[static_cast<std::size_t>(at + 1)] = '_';
        // The day is half typed now: no month is too short for it yet.
        day = 0;
    }
    // In "__.02.2023", typing "30" gives a day above 28, so both month places are blanked for the
    // month to be typed again.
    if (letter == 'D' && days > 0 && day > days) {
        result.text[static_cast<std::size_t>(places.monthAt)] = '_';
        result.text[static_cast<std::size_t>(places.monthAt + 1)] = '_';
    }
    // A 1 typed before an existing 5 makes 15, so the second month place is blanked.
    if (letter == 'M' && firstOfField && month >= 13 && month <= 19)
        result.text[static_cast<std::size_t>(at + 1)] = '_';
    // A month too short for the day typed before it takes the day down to its
    // last one. The year only decides whether a 29 February can be: a day the
    // completed year makes impossible stays as typed, for the date check to
    // report, rather than being changed behind the user's back.
    if (letter == 'M' && days > 0 && day > days) {
        // "31.0_.2024" with '4' typed at caret 4 makes April, which has 30 days; the day becomes
        // "30" and the caret moves to 6.
        char twoDigits[16];
        std::snprintf(twoDigits, sizeof twoDigits, "%.2d", days);
        result.text[static_cast<std::size_t>(places.dayAt)] = twoDigits[0];
        result.text[static_cast<std::size_t>(places.dayAt + 1)] = twoDigits[1];
    }
    return result;
}

std::optional<std::string> CompleteIsoText(std::string_view text)
{
    if (text.size() < 7)
        return std::nullopt;
    // Fixed positions: year at 0..3 and month at 5..6; the separators are not checked.
    const auto year = FieldValue(text.substr(0, 4));
    const auto month = FieldValue(text.substr(5, 2));
    if (!year || !month)
        return std::nullopt;
    // The day is read only when ten characters are present. "2024-02" and "2024-02-__" both give
    // "2024-02-29".
    std::optional<int> day = text.size() >= 10 ? FieldValue(text.substr(8, 2)) : std::nullopt;
    if (!day)
        day = DaysInMonth(*year, *month);
    char out[40];
    std::snprintf(out, sizeof out, "%.4d-%.2d-%.2d", *year, *month, *day);
    return std::string(out);
}

namespace {

// The digit groups of the pattern, in order, with the letter each stands for.
struct NumericField {
    char letter; // 'D', 'M' or 'Y'
    std::size_t width;
};

std::vector<NumericField> FieldsOf(const NumericDateFormat& format)
{
    // Day and month are always two wide; the year width follows fourDigitYear.
    const NumericField day {'D', 2}, month {'M', 2}, year {'Y', format.fourDigitYear ? 4u : 2u};
    if (!format.fields.empty()) {
        std::vector<NumericField> fields;
        for (char letter : format.fields)
            fields.push_back(letter == 'D' ? day : letter == 'M' ? month : year);
        return fields;
    }
    switch (format.order) {
    case DateOrder::DMY: return {day, month, year};
    case DateOrder::YMD: return {year, month, day};
    // MDY leaves the switch and takes the return below.
    case DateOrder::MDY: break;
    }
    return {month, day, year};
}

// A separator the mask would read as a mask character is escaped.
std::string MaskLiteral(const std::string& separator)
{
    // Only one-byte separators are checked. ':' becomes "\:", while '/' stays as it is.
    if (separator.size() == 1 && std::string_view("09#LlAaCc!<>\\:;").find(separator[0]) != std::string_view::npos)
        return "\\" + separator;
    return separator;
}

} // namespace

std::string NumericDateFormat::Pattern() const
{
    std::string text;
    for (const NumericField& field : FieldsOf(*this)) {
        if (!text.empty())
            text += separator;
        // DMY with a four-digit year and "/" gives "DD/MM/YYYY".
        text.append(field.width, field.letter);
    }
    return text;
}

std::string NumericDateFormat::Mask(std::string_view blank) const
{
    std::string text = "!";
    bool first = true;
    for (const NumericField& field : FieldsOf(*this)) {
        if (!first)
            text += MaskLiteral(separator);
        first = false;
        text.append(field.width, '9');
    }
    // The same format with blank "_" gives "!99/99/9999;1;_".
    return text + ";1;" + std::string(blank);
}

std::string NumericDateFormat::Text(const DateParts& date) const
{
    std::string text;
    for (const NumericField& field : FieldsOf(*this)) {
        if (!text.empty())
            text += separator;
        const int value = field.letter == 'D' ? date.day : field.letter == 'M' ? date.month : date.year;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%.*d", static_cast<int>(field.width),
                      field.width == 2 ? value % 100 : value);
        text += digits;
    }
    return text;
}

std::optional<DateParts> NumericDateFormat::Read(std::string_view text, int currentYear) const
{
    // These starting values fill any field the format lacks.
    DateParts d {currentYear, 1, 1};
    std::size_t at = 0;
    bool first = true;
    for (const NumericField& field : FieldsOf(*this)) {
        if (!first) {
            // The separator must match exactly, byte for byte.
            if (text.substr(at, separator.size()) != separator)
                return std::nullopt;
            at += separator.size();
        }
        first = false;
        // substr throws when its start is past the end, so this case is turned away first.
        if (at > text.size())
            return std::nullopt;
        const std::string_view digits = text.substr(at, field.width);
        // Each field must be exactly its width in digits, so "5/3/24" fails the DMY pattern.
        if (digits.size() != field.width || !IsDigits(digits))
            return std::nullopt;
        at += field.width;
        const int value = *FieldValue(digits);
        (field.letter == 'D' ? d.day : field.letter == 'M' ? d.month : d.year) = value;
    }
    // Text left over after the last field is refused.
    if (at != text.size())
        return std::nullopt;
    if (!fourDigitYear && (fields.empty() || fields.find('Y') != std::string::npos))
        d.year = ExpandYear(d.year, currentYear);
    u3::TDateTime ignored = 0;
    if (d.year < 1 || !u3::TryEncodeDate(d.year, d.month, d.day, ignored))
        return std::nullopt;
    return d;
}

NumericDateFormat NumericFormatOf(std::string_view shortFormat)
{
    // Quoted text (and its quotes) counts as blanks: it holds no field.
    QString format = QString::fromUtf8(shortFormat.data(), static_cast<qsizetype>(shortFormat.size()));
    bool quoted = false;
    for (QChar& c : format) {
        const bool quote = c == u'\'';
        if (quote)
            quoted = !quoted;
        if (quote || quoted)
            c = u' ';
    }
    NumericDateFormat result;
    // This is set before the search below, so the defaults returned at 567 carry it too.
    result.fourDigitYear = format.contains(QStringLiteral("yyyy"));
    qsizetype first = 0;
    while (first < format.size() && format[first] != u'd' && format[first] != u'M' && format[first] != u'y')
        ++first;
    // Without any d, M or y, the default order and separator are kept.
    if (first == format.size())
        return result;
    const QChar letter = format[first];
    // "dd/MM/yyyy" gives DMY, "yyyy. MM. dd." gives YMD, and "M/d/yy" gives MDY.
    result.order = letter == u'd' ? DateOrder::DMY : letter == u'y' ? DateOrder::YMD : DateOrder::MDY;
    qsizetype at = first;
    while (at < format.size() && format[at] == letter)
        ++at;
    // Letters, blanks and invisible marks (the direction marks of some
    // locales) are no separator.
    while (at < format.size() &&
           (format[at].isLetter() || format[at].isSpace() || format[at].category() == QChar::Other_Format))
        ++at;
    // "d MMM yyyy" has only letters and blanks after its first field, so the separator stays "/".
    if (at < format.size()) {
        // A character outside the Basic Multilingual Plane takes two UTF-16 units; toStdString
        // then turns it into UTF-8.
        const qsizetype length = format[at].isHighSurrogate() && at + 1 < format.size() ? 2 : 1;
        result.separator = format.mid(at, length).toStdString();
    }
    return result;
}

std::optional<NumericDateFormat> FieldFormatOf(std::string_view format)
{
    NumericDateFormat result;
    std::size_t at = 0;
    while (at < format.size()) {
        // "MM.YYYY" reads MM, then takes '.' as the separator, then reads YYYY, which gives fields
        // "MY" with a four-digit year.
        if (!result.fields.empty()) {
            const std::string separator(1, format[at]);
            // Fields written together, as in "DDMM", have no separator between them. "DD.MM-YY" is
            // refused at the '-', which differs from the first separator.
            if (std::string_view("DMY").find(format[at]) != std::string_view::npos ||
                (result.fields.size() > 1 && separator != result.separator))
                return std::nullopt;
            result.separator = separator;
            ++at;
        }
        // A format that ends right after a separator gives '\0', a run of width 0, and so it is
        // refused below.
        const char letter = at < format.size() ? format[at] : '\0';
        std::size_t width = 0;
        while (at + width < format.size() && format[at + width] == letter)
            ++width;
        // Another letter, or a run of the wrong width such as "D" or "YYY", is refused.
        const bool whole = letter == 'Y' ? width == 2 || width == 4 : (letter == 'D' || letter == 'M') && width == 2;
        if (!whole || result.fields.find(letter) != std::string::npos)
            return std::nullopt;
        result.fields += letter;
        if (letter == 'Y')
            result.fourDigitYear = width == 4;
        at += width;
    }
    // An empty format is refused.
    if (result.fields.empty())
        return std::nullopt;
    return result;
}

int DayOfWeek(int year, int month, int day)
{
    // Days from 1970-01-01 (a Thursday) in the proleptic Gregorian calendar.
    const int y = month <= 2 ? year - 1 : year;
    // Rounds toward minus infinity, so negative years get the right 400-year era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of a year that starts in March: the formula gives 0 for 1 March and 306 for 1 January.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y is 1969, era 4, yoe 369, doy 306 and doe 135080. That gives 584388 +
    // 135080 - 719468 = 0.
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    // Adding 7 keeps the result non-negative when days is negative; day 0 gives 4, Thursday.
    const long weekday = ((days % 7) + 7 + 4) % 7; // 0 = Sunday
    return static_cast<int>(weekday) + 1;
}

int CalendarOffset(int year, int month, int startOfWeek)
{
    const int w = DayOfWeek(year, month, 1);
    // The offset equals 1 minus the column of day 1. In March 2024, day 1 is a Friday, so w is 6;
    // with startOfWeek 0 the offset is 2 - 6 = -4, which puts day 1 in col 5.
    int offset = 2 - ((w - startOfWeek + 7) % 7);
    // When day 1 falls in the last column, the mod gives 0 and the formula gives 2; -5 puts day 1
    // in col 6. Example: June 2024 with startOfWeek 0.
    if (offset == 2)
        offset = -5;
    return offset;
}

int CalendarCellDay(int year, int month, int startOfWeek, int col, int row)
{
    // Rows start at 1. In March 2024 with startOfWeek 0, row 2, col 0 gives 0 - 4 + 7 = 3. Cells
    // before day 1 or after the month's last day give 0.
    const int day = col + CalendarOffset(year, month, startOfWeek) + 7 * (row - 1);
    return day >= 1 && day <= DaysInMonth(year, month) ? day : 0;
}

} // namespace e3
