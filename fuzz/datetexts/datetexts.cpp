// Texts a date edit reads: what is typed or pasted into the two fixed formats,
// a display form with a month name, and the system's short date format the
// numeric format is taken from. The first byte picks the language, the caret
// and the digit typed; the rest is the text. Every date read back must be a
// real date, and every date the numeric format writes must read back as itself.
#include "e3/dates/DateTexts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void RequireRealDate(const e3::DateParts& d)
{
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > e3::DaysInMonth(d.year, d.month))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pick = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto language = static_cast<e3::TDateLanguages>(pick % e3::DateLanguageCount);
    constexpr int currentYear = 2026;

    for (const std::string_view format : {e3::DottedFormat, e3::IsoFormat}) {
        if (const auto date = e3::CompleteDate(text, format, currentYear))
            RequireRealDate(*date);
        // A refused digit leaves text and caret as they were; an accepted one
        // keeps the text the length of the format and the caret inside it.
        const int caret = pick % 16;
        const auto typed = e3::TypeDateDigit(format, text, caret, static_cast<char>('0' + pick % 10));
        if (!typed.accepted && (typed.text != text || typed.caret != caret))
            std::abort();
        if (typed.accepted &&
            (typed.text.size() != format.size() || typed.caret < 0 || typed.caret > static_cast<int>(format.size())))
            std::abort();
    }
    (void)e3::CompleteIsoText(text);

    if (const auto date = e3::ParseDisplayForm(text, language)) {
        RequireRealDate(*date);
        const auto again = e3::ParseDisplayForm(e3::DisplayForm(*date, language), language);
        if (language != e3::sys &&
            (!again || again->year != date->year || again->month != date->month || again->day != date->day))
            std::abort();
    }

    const e3::NumericDateFormat numeric = e3::NumericFormatOf(text);
    if (numeric.separator.empty())
        std::abort();
    (void)numeric.Mask("_");
    if (const auto date = numeric.Read(text, currentYear)) {
        RequireRealDate(*date);
        const auto again = numeric.Read(numeric.Text(*date), currentYear);
        if (!again || again->month != date->month || again->day != date->day)
            std::abort();
    }
    return 0;
}
