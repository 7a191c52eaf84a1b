#pragma once
// The two kinds of date value a caller hands to a field, as Access stores them
// in a Date/Time column: a date is the day with time 0 (midnight); a time of
// day is the fraction of a day on the zero date 1899-12-30.

#include "jet/Value.h"

namespace jet {

struct DateOnly {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

inline constexpr double kMillisecondsPerDay = 86400000.0;

// Days since 1899-12-30; throws 6 for a date outside 100-01-01 .. 9999-12-31
// or a day the month does not have.
double daysOf(const DateOnly& date);
// Fraction of a day; throws 6 for a time outside 00:00:00 .. 23:59:59.
double dayFractionOf(const TimeOfDay& time);
// A day and a time of day as one stored value. Before 1899-12-30 the whole
// part counts back while the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00), so there the fraction is taken away.
inline double dateTimeOf(double days, double dayFraction) { return days < 0 ? days - dayFraction : days + dayFraction; }

inline Value dateValue(const DateOnly& date) { return Value::dateTime(daysOf(date)); }
inline Value timeValue(const TimeOfDay& time) { return Value::dateTime(dayFractionOf(time)); }

}  // namespace jet
