#pragma once
// The date and time of day written with every score row.

#include "eventdb/EventDatabase.h"

namespace korvex {

struct LocalDateTime {
    DateOnly date;
    TimeOfDay time;
};

// The computer's local date and time, to the second.
LocalDateTime localNow();

}  // namespace korvex
