/*
 * Turns a calendar date and a time of day into the day count and day fraction a Date/Time value
 * holds, checking every field first and throwing the overflow error for anything out of range.
 */
#include "jet/CalendarValue.h"

#include "jet/Error.h"

#include <cstdint>

namespace jet {

namespace {

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that a leap day falls at the end of the year; traced for
    // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468
    // gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr std::int64_t kDaysTo1970 = 25569;

}  // namespace

double daysOf(const DateOnly& date)
{
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February allows day 29 only when leap() holds: 1900-02-29 is refused, 2000-02-29 accepted.
    if (date.year < 100 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > kMonthDays[date.month - 1] + (date.month == 2 && leap(date.year) ? 1 : 0))
        throw Error(err::kOverflow, "overflow: not a valid date");
    // Shifts the count from 1970-01-01 to the zero date: 1970-01-01 becomes 0 + 25569 = 25569.
    return static_cast<double>(daysFromCivil(date.year, static_cast<unsigned>(date.month),
                                             static_cast<unsigned>(date.day)) + kDaysTo1970);
}

double dayFractionOf(const TimeOfDay& time)
{
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59)
        throw Error(err::kOverflow, "overflow: not a valid time of day");
    // For example 06:00:00 gives 21600 / 86400 = 0.25.
    return (time.hour * 3600.0 + time.minute * 60.0 + time.second) / 86400.0;
}

}  // namespace jet
