#pragma once
// Playing scores into ReceivedData, one row per board, walking the schedule
// the way the event is played: round by round, and within a round section by
// section and table by table, with a log line, the counter and a pause after
// each table's boards.

#include <cstdint>
#include <set>
#include <string>

#include "eventdb/EventSchedule.h"
#include "sending/MonotonicClock.h"
#include "sending/RandomSource.h"
#include "sending/SendView.h"

namespace korvex {

struct SendResultsRange {
    int firstRound = 1;  // round numbers, inclusive; a first above the last sends nothing
    int lastRound = 1;
    int firstSection = 1;  // section positions in the schedule, inclusive
    int lastSection = 1;
    // When not empty, only these section positions of the range are sent (the
    // console runner's choice of sections; the window always sends the range).
    std::set<int> onlySections;
};

// Reports its own failures with "SendResults of Form frmKorvex"; rows stored
// before a failure stay. Does nothing but show "Please set Section/Round
// values" when no load has filled the selectors.
void SendResults(SendView& view, const EventSchedule& schedule, const std::string& db_name,
                 const SendResultsRange& range, RandomSource& random, const MonotonicClock& clock = steadyClock());

}  // namespace korvex
