/*
 * Checks the date helpers behind the date edit and the calendar: the names, placeholders and hints
 * of each language, month lengths, reading dotted and ISO texts, the long display form and reading
 * it back, the rules for typing one digit into a masked date, and the numeric edit format built
 * from a short date pattern. Every reading call gets 2026 as the current year, which fixes the
 * two-digit-year window. The grid layout is compared cell by cell with the output of a Python
 * script run through e3test::RunProgram.
 */
#include "../../u3/ProgramOutput.h"
#include "e3/dates/DateTexts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unistd.h>

using namespace e3;

namespace {

// ShortMonthName and Placeholder take the language value, while LongMonthName and DayName take its
// code, which LanguageCode gives. Day 1 is Sunday, as "So." shows, and day 7 is Saturday. Months
// outside 1 to 12 give an empty name.
TEST(DateTexts, LanguageTables)
{
    EXPECT_EQ(ShortMonthName(3, de), "M\u00e4rz");
    EXPECT_EQ(ShortMonthName(1, es), "En");
    EXPECT_EQ(ShortMonthName(8, pt), "Ago");
    EXPECT_EQ(LongMonthName(3, "pt"), "Mar\u00e7o");
    EXPECT_EQ(LongMonthName(11, "es"), "Noviembre");
    EXPECT_EQ(LongMonthName(2, "fr"), "f\u00e9vrier");
    EXPECT_EQ(DayName(1, "de"), "So.");
    EXPECT_EQ(DayName(7, "de"), "Sa.");
    EXPECT_EQ(DayName(4, "es"), "Mier");
    EXPECT_EQ(Placeholder(en), "dd.mm.aaaa");
    EXPECT_EQ(Placeholder(fr), "jj.mm.aaaa");
    EXPECT_EQ(Placeholder(de), "TT.MM.JJJJ");
    EXPECT_EQ(Placeholder(ru), "\u0434\u0434.\u043c\u043c.\u0433\u0433\u0433\u0433");
    EXPECT_EQ(CalendarHint(3, de), "N\u00e4chster Monat");
    EXPECT_EQ(CalendarHint(1, sys), "");
    // Every language has all its names; the system's come from the locale.
    for (int lang = en; lang <= sys; ++lang) {
        const auto l = static_cast<TDateLanguages>(lang);
        for (int m = 1; m <= 12; ++m) {
            EXPECT_FALSE(ShortMonthName(m, l).empty()) << lang << " " << m;
            EXPECT_FALSE(LongMonthName(m, LanguageCode(l)).empty()) << lang << " " << m;
        }
        for (int d = 1; d <= 7; ++d)
            EXPECT_FALSE(DayName(d, LanguageCode(l)).empty()) << lang << " " << d;
    }
    EXPECT_EQ(ShortMonthName(0, en), "");
    EXPECT_EQ(ShortMonthName(13, en), "");
}

// Gregorian leap rule: 2100 is divisible by 100 but not by 400, so its February has 28 days, while
// 2000 is divisible by 400 and has 29. Months 0 and 13 give 0.
TEST(DateTexts, DaysInMonth)
{
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2024, 4), 30);
    EXPECT_EQ(DaysInMonth(2024, 0), 0);
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

// CompleteDate gives a date only for a fully typed text naming a real day. Underscores count as
// untyped, the ISO format refuses dots, and single-digit fields pass in the dotted form. With 2026
// as the current year, "24" reads as 2024 and "80" as 1980.
TEST(DateTexts, CompleteDates)
{
    const struct {
        const char* text;
        std::string_view format;
        bool complete;
        int y, m, d;
    } cases[] = {
        {"05.03.2024", DottedFormat, true, 2024, 3, 5},
        {"29.02.2024", DottedFormat, true, 2024, 2, 29},
        {"29.02.2023", DottedFormat, false, 0, 0, 0},
        {"31.04.2024", DottedFormat, false, 0, 0, 0},
        {"__.__.____", DottedFormat, false, 0, 0, 0},
        {"5.3.24", DottedFormat, true, 2024, 3, 5}, // two-digit years by the century window
        {"5.3.80", DottedFormat, true, 1980, 3, 5},
        {"2024-02-10", IsoFormat, true, 2024, 2, 10},
        {"2024-02-__", IsoFormat, false, 0, 0, 0},
        {"2024.02.10", IsoFormat, false, 0, 0, 0},
        {"00.01.2024", DottedFormat, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto date = CompleteDate(c.text, c.format, 2026);
        ASSERT_EQ(date.has_value(), c.complete) << c.text;
        if (date) {
            EXPECT_EQ(date->year, c.y) << c.text;
            EXPECT_EQ(date->month, c.m) << c.text;
            EXPECT_EQ(date->day, c.d) << c.text;
        }
    }
}

// The day comes first, followed by a dot in German and Portuguese, then the month name, then the
// year. Every language, sys included, must read its own output back to the same date, and the 1999
// and 2000 cases cross a century.
TEST(DateTexts, DisplayFormBothWays)
{
    EXPECT_EQ(DisplayForm({2024, 3, 5}, en), "5 March 2024");
    EXPECT_EQ(DisplayForm({2024, 3, 5}, de), "5. M\u00e4rz 2024");
    EXPECT_EQ(DisplayForm({2024, 8, 15}, pt), "15. Ago 2024");
    EXPECT_EQ(DisplayForm({2024, 8, 15}, fr), "15 Ao\u00fbt 2024");
    for (int lang = en; lang <= sys; ++lang) {
        const auto l = static_cast<TDateLanguages>(lang);
        for (const DateParts d : {DateParts {2024, 3, 5}, DateParts {1999, 12, 31}, DateParts {2000, 1, 1}}) {
            const auto back = ParseDisplayForm(DisplayForm(d, l), l);
            ASSERT_TRUE(back.has_value()) << DisplayForm(d, l);
            EXPECT_EQ(back->year, d.year);
            EXPECT_EQ(back->month, d.month);
            EXPECT_EQ(back->day, d.day);
        }
    }
    // A month name of another language is no month.
    EXPECT_FALSE(ParseDisplayForm("5 M\u00e4rz 2024", en).has_value());
    EXPECT_FALSE(ParseDisplayForm("31 February 2024", en).has_value());
    EXPECT_FALSE(ParseDisplayForm("", en).has_value());
}

// Digits typed into the masked text at a caret: refused, or the text they
// leave with the caret after them.
struct TypedCase {
    std::string_view format;
    const char* before;
    // The caret indexes the text with separators counted, so in "12.__.____" caret 2 stands on the
    // dot and the digit lands at 3.
    int caret;
    char digit;
    bool accepted;
    const char* after;
};

// The text is compared on refusal too, where it must come back unchanged.
void ExpectTyped(const TypedCase& c, bool keepOtherFields)
{
    const TypedDigit typed = TypeDateDigit(c.format, c.before, c.caret, c.digit, keepOtherFields);
    EXPECT_EQ(typed.accepted, c.accepted) << c.before << " @" << c.caret << " " << c.digit;
    EXPECT_EQ(typed.text, c.after) << c.before << " @" << c.caret << " " << c.digit;
}

// Within one field, a digit that can start no valid pair is refused: 4 as the first day digit, 2
// as the first month digit. A first digit typed over a second digit that no longer fits clears
// that digit. Across fields, a finished day too large for the month is cut to the month's last
// day: 31 with April gives 30, and with February of an untyped year gives 29. A day that rules out
// an already typed month clears the month instead.
TEST(DateTexts, TypedDigitsFollowTheDayAndMonthRules)
{
    const TypedCase cases[] = {
        {DottedFormat, "__.__.____", 0, '4', false, "__.__.____"},
        {DottedFormat, "__.__.____", 0, '3', true, "3_.__.____"},
        {DottedFormat, "_5.__.____", 0, '3', true, "3_.__.____"}, // 35 is no day
        // The day given up as 35 is "3_" now, which January can still hold:
        // its month stays.
        {DottedFormat, "_5.01.2024", 0, '3', true, "3_.01.2024"},
        {DottedFormat, "_9.02.2024", 0, '3', true, "3_.02.2024"},
        {DottedFormat, "3_.__.____", 1, '2', false, "3_.__.____"},
        {DottedFormat, "0_.__.____", 1, '0', false, "0_.__.____"},
        {DottedFormat, "3_.02.2024", 1, '1', true, "31.__.2024"}, // 31 February: the month goes
        {DottedFormat, "31.__.2024", 3, '2', false, "31.__.2024"},
        {DottedFormat, "31.__.2024", 3, '0', true, "31.0_.2024"},
        {DottedFormat, "31.0_.2024", 4, '4', true, "30.04.2024"}, // April has 30 days
        {DottedFormat, "29.02.202_", 9, '3', true, "29.02.2023"}, // not a leap year: left for the check
        {DottedFormat, "31.__.____", 3, '0', true, "31.0_.____"},
        {DottedFormat, "31.0_.____", 4, '2', true, "29.02.____"}, // February of a year not yet typed
        {DottedFormat, "30.04.202_", 9, '4', true, "30.04.2024"},
        {DottedFormat, "__.__.____", 3, '1', true, "__.1_.____"},
        {DottedFormat, "__._5.____", 3, '1', true, "__.1_.____"}, // 15 is no month
        {DottedFormat, "__.1_.____", 4, '3', false, "__.1_.____"},
        {DottedFormat, "12.__.____", 2, '0', true, "12.0_.____"}, // on the separator: skipped
        // While the month is no month yet the day is left alone.
        {DottedFormat, "3_.__.____", 1, '1', true, "31.__.____"},
        {DottedFormat, "3_.00.2024", 1, '1', true, "31.00.2024"},
        {DottedFormat, "31.1_.2024", 4, '9', false, "31.1_.2024"},
        {IsoFormat, "2024-__-31", 5, '0', true, "2024-0_-31"},
        {IsoFormat, "2024-0_-31", 6, '2', true, "2024-02-29"},
        {IsoFormat, "2024-02-__", 8, '4', false, "2024-02-__"},
    };
    for (const TypedCase& c : cases)
        ExpectTyped(c, false);
    // Called without keepOtherFields. After the second day digit, the caret jumps over the
    // separator from 1 to 3.
    const TypedDigit typed = TypeDateDigit(DottedFormat, "1_.__.____", 1, '2');
    EXPECT_EQ(typed.caret, 3); // past the separator

    // A field with its own error text for an impossible date: day and month
    // stay as typed, the rules inside one field still hold.
    const TypedCase keeping[] = {
        {DottedFormat, "31.0_.____", 4, '2', true, "31.02.____"},
        {DottedFormat, "31.0_.2024", 4, '4', true, "31.04.2024"},
        {DottedFormat, "3_.02.2024", 1, '1', true, "31.02.2024"},
        {DottedFormat, "_5.02.2024", 0, '3', true, "3_.02.2024"},
        {DottedFormat, "31.__.2024", 3, '2', false, "31.__.2024"},
        {DottedFormat, "31.__.2024", 3, '1', true, "31.1_.2024"},
        {DottedFormat, "31.1_.2024", 4, '3', false, "31.1_.2024"},
        {DottedFormat, "__._5.____", 3, '1', true, "__.1_.____"},
        {IsoFormat, "2024-0_-31", 6, '2', true, "2024-02-31"},
    };
    for (const TypedCase& c : keeping)
        ExpectTyped(c, true);
}

// The untyped day becomes the month's last day by the same leap rule as DaysInMonth, and without a
// year or month nothing is completed. A complete text comes back unchanged.
TEST(DateTexts, IsoTextsAreCompletedToTheLastDay)
{
    EXPECT_EQ(CompleteIsoText("2024-02-__"), "2024-02-29");
    EXPECT_EQ(CompleteIsoText("2023-02-__"), "2023-02-28");
    EXPECT_EQ(CompleteIsoText("2100-02-__"), "2100-02-28");
    EXPECT_EQ(CompleteIsoText("2000-02-__"), "2000-02-29");
    EXPECT_EQ(CompleteIsoText("2024-02-10"), "2024-02-10");
    EXPECT_FALSE(CompleteIsoText("____-02-__").has_value());
    EXPECT_FALSE(CompleteIsoText("2024-__-__").has_value());
}

// The numeric edit format taken from the system's short date format: the
// order of the first field, the year's width and the separator.
TEST(DateTexts, NumericFormatOfTheSystemsShortFormat)
{
    // Each short pattern yields a field order, a year width and one separator. Mask writes "!", a
    // 9 per digit with the separators between, then ";1;" and the blank passed in. In the mask ':'
    // is escaped with a backslash, while '/', '.', '-' and the middle dot are not. An empty
    // pattern falls back to month, day and a two-digit year.
    const struct {
        const char* shortFormat;
        const char* pattern;
        const char* mask;
        const char* march5;
    } cases[] = {
        {"dd/MM/yyyy", "DD/MM/YYYY", "!99/99/9999;1;_", "05/03/2024"},
        {"M/d/yy", "MM/DD/YY", "!99/99/99;1;_", "03/05/24"},
        {"d MMM yyyy", "DD/MM/YYYY", "!99/99/9999;1;_", "05/03/2024"},    // names and blanks: "/"
        {"yyyy. MM. dd.", "YYYY.MM.DD", "!9999.99.99;1;_", "2024.03.05"}, // the first mark after the year
        {"yyyy-MM-dd", "YYYY-MM-DD", "!9999-99-99;1;_", "2024-03-05"},
        {"dd.MM.yy", "DD.MM.YY", "!99.99.99;1;_", "05.03.24"},
        {"d\u200f/M\u200f/yyyy", "DD/MM/YYYY", "!99/99/9999;1;_", "05/03/2024"}, // direction marks skipped
        {"'le' d:MM:yyyy", "DD:MM:YYYY", "!99\\:99\\:9999;1;_", "05:03:2024"},   // quoted text; an escaped mark
        {"dd\u00b7MM\u00b7yyyy", "DD\u00b7MM\u00b7YYYY", "!99\u00b799\u00b79999;1;_", "05\u00b703\u00b72024"},
        {"", "MM/DD/YY", "!99/99/99;1;_", "03/05/24"},
    };
    for (const auto& c : cases) {
        const NumericDateFormat format = NumericFormatOf(c.shortFormat);
        EXPECT_EQ(format.Pattern(), c.pattern) << c.shortFormat;
        EXPECT_EQ(format.Mask("_"), c.mask) << c.shortFormat;
        // Text pads day and month to two digits, and Read must turn that text back into 5 March
        // 2024.
        EXPECT_EQ(format.Text({2024, 3, 5}), c.march5) << c.shortFormat;
        const auto back = format.Read(c.march5, 2026);
        ASSERT_TRUE(back.has_value()) << c.shortFormat;
        EXPECT_EQ(back->year, 2024);
        EXPECT_EQ(back->month, 3);
        EXPECT_EQ(back->day, 5);
    }
}

// Read wants exactly the field widths and the format's separator, with no blanks. A leading blank,
// a five- or three-digit year, year 0000, day 00 and month 13 all fail.
TEST(DateTexts, NumericTextsThatAreNoDate)
{
    NumericDateFormat dmy = NumericFormatOf("dd/MM/yyyy");
    const struct {
        const char* text;
        bool date;
    } cases[] = {
        {"05/03/2024", true},   {"29/02/2024", true},  {"29/02/2023", false}, {"31/04/2024", false},
        {"00/03/2024", false},  {"05/13/2024", false}, {"05/03/0000", false}, {"05/03/    ", false}, // partly typed
        {" 5/03/2024", false},  {"  /  /    ", false}, {"05.03.2024", false}, // another separator
        {"05/03/20245", false}, {"05/03/202", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dmy.Read(c.text, 2026).has_value(), c.date) << c.text;

    // Two-digit years fall in the century window around 2026.
    dmy.fourDigitYear = false;
    for (const auto& [text, year] :
         {std::pair {"05/03/99", 1999}, {"05/03/76", 1976}, {"05/03/75", 2075}, {"05/03/00", 2000}}) {
        const auto d = dmy.Read(text, 2026);
        ASSERT_TRUE(d.has_value()) << text;
        EXPECT_EQ(d->year, year) << text;
    }
    EXPECT_EQ(dmy.Text({1999, 12, 31}), "31/12/99");
    EXPECT_EQ(dmy.Mask(" "), "!99/99/99;1; ");
}

// DayOfWeek counts Sunday as 1. In CalendarCellDay the third argument picks the first weekday, 1
// for Monday and 0 for Sunday, the fourth and fifth give the column and the day row, and an empty
// cell gives 0.
TEST(DateTexts, CalendarGridPlacesTheFirstDay)
{
    // September 2024 begins on a Sunday: with Monday first it stands last.
    EXPECT_EQ(DayOfWeek(2024, 9, 1), 1);
    EXPECT_EQ(CalendarCellDay(2024, 9, 1, 6, 1), 1);
    EXPECT_EQ(CalendarCellDay(2024, 9, 1, 0, 1), 0);
    EXPECT_EQ(CalendarCellDay(2024, 9, 0, 0, 1), 1);
}

// Every month of 1900 to 2100 with every first weekday, cell by cell, against
// Python's calendar module.
TEST(DateTexts, CalendarGridAgreesWithPython)
{
    // Uses /usr/bin/python3 when it is executable, and otherwise leaves the name to the search
    // path.
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string output = e3test::RunProgram({python, std::string(E3_TEST_DATA_DIR) + "/calendar_layout.py"});
    std::istringstream lines(output);
    std::string line;
    int months = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int year = 0, month = 0, start = 0;
        // Each line holds the year, the month and the first weekday, then 42 day numbers for rows
        // 1 to 6, columns 0 to 6 in turn.
        fields >> year >> month >> start;
        for (int row = 1; row <= 6; ++row) {
            for (int col = 0; col < 7; ++col) {
                int expected = -1;
                fields >> expected;
                ASSERT_EQ(CalendarCellDay(year, month, start, col, row), expected)
                    << year << "-" << month << " start " << start << " cell " << col << "," << row;
            }
        }
        ++months;
    }
    // 201 years from 1900 to 2100, times 12 months and 7 first weekdays, gives 16884 lines. Output
    // that stops early fails here even if every line read matched.
    EXPECT_EQ(months, 201 * 12 * 7);
}

} // namespace
