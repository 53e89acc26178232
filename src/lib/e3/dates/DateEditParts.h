/*
 * Inline helpers the date edit uses on both its display and typing sides: ASCII upper-casing,
 * today's year, conversion between DateParts and u3::TDateTime, fixed dotted or ISO formatting, a
 * test for mask input places, and a guard that holds an update counter raised for its own scope.
 */
#pragma once
// Small helpers the date edit's display side and its typed input share.
#include "e3/dates/DateEdit.h"
#include "e3/dates/DateTexts.h"
#include "u3/DateTime.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace e3::date_edit {

inline std::string Upper(std::string text)
{
    // Only ASCII a-z change, so the bytes of UTF-8 letters such as 'é' pass through as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

inline int CurrentYear()
{
    int y = 0, m = 0, d = 0;
    u3::DecodeDate(DateEditToday(), y, m, d);
    return y;
}

inline u3::TDateTime Encode(const DateParts& d)
{
    u3::TDateTime result = 0;
    // A date TryEncodeDate rejects gives 0.
    return u3::TryEncodeDate(d.year, d.month, d.day, result) ? result : 0;
}

inline DateParts Decode(u3::TDateTime value)
{
    DateParts d;
    u3::DecodeDate(value, d.year, d.month, d.day);
    return d;
}

inline std::string Formatted(const DateParts& d, bool iso)
{
    char text[40];
    // %.4d pads the year: {2024,3,5} gives "2024-03-05" or "05.03.2024".
    if (iso)
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", d.day, d.month, d.year);
    return text;
}

inline bool IsInputPlace(std::string_view format, int at)
{
    // An index outside the format is no input place.
    if (at < 0 || at >= static_cast<int>(format.size()))
        return false;
    const char c = format[static_cast<std::size_t>(at)];
    return c == 'D' || c == 'M' || c == 'Y';
}

// Holds the update counter up while the edit rewrites its own text.
struct Updating {
    int& count;
    // The destructor lowers the count on every exit from the scope, exceptions included; the
    // referenced int must outlive the guard.
    explicit Updating(int& c) : count(c) { ++count; }
    ~Updating() { --count; }
};

} // namespace e3::date_edit
