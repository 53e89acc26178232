/*
 * Converts between calendar dates and times and TDateTime, a floating-point count of days from an
 * 1899 epoch whose fraction is the time of day. Dates go through a Unix-based day count from the
 * civil-date algorithms and are then moved by unixEpochDay. Encoding checks its fields and throws
 * DateTimeError; decoding clamps instead, so any input gives some date. Now builds its value from
 * the local time by adding EncodeDate and EncodeTime.
 */
#include "u3/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

namespace u3 {
namespace {

// 1970-01-01 as a day number of the 1899 epoch.
constexpr int64_t unixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so that a leap day falls at the end of the counting year.
    y -= m <= 2;
    // Floors the division for negative years, so each era spans exactly 400 years (146097 days).
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080; 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    // The reverse of DaysFromCivil: day 0 comes back as 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int year)
{
    // 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; TryEncodeDate checks that before it calls this.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // 1970-01-01 becomes 0 + 25569 = 25569.
    result = static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                    unixEpochDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw DateTimeError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                            std::to_string(day));
    return result;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day)
{
    // Values far outside years 1..9999 would overflow the day count; clamp so
    // that garbage in gives a wrong date, never undefined behaviour.
    const double whole = std::trunc(std::isfinite(date) ? date : 0.0);
    // The clamp keeps the cast to int64_t and the era arithmetic within range; NaN and infinity
    // have already been turned into 0.
    const double clamped = whole < -1e7 ? -1e7 : (whole > 1e7 ? 1e7 : whole);
    CivilFromDays(static_cast<int64_t>(clamped) - unixEpochDay, year, month, day);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw DateTimeError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                            std::to_string(second) + "." + std::to_string(millisecond));
    const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    // Example: 12:00:00.000 is 43200000 ms, which gives 0.5.
    return static_cast<TDateTime>(ms) / 86400000.0;
}

TDateTime Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The remainder is negative for a clock before 1970, and the guard below turns that into 0.
    const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local {};
    localtime_r(&seconds, &local);
    // tm_sec can be 60 for a leap second, which EncodeTime would refuse, so it is clamped to 59.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
        EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, millis < 0 ? 0 : millis);
}

} // namespace u3
