/*
 * Reads the wall clock and splits it into a local date and time of day.
 */
#include "sending/LocalTime.h"

#include <ctime>

namespace korvex {

LocalDateTime localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0, hence the shifts.
    return LocalDateTime{DateOnly{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                         TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec}};
}

}  // namespace korvex
