#pragma once
// Loading the event: ReadDatabase fills the schedule from the event file and
// shows the player-name source; Initialise runs that load at start-up and after
// another file was chosen, then refills the selectors.

#include <string>

#include "eventdb/EventSchedule.h"
#include "eventdb/EventView.h"

namespace korvex {

inline constexpr const char* kNameSourceNbo = "(NBO Database) BMPlayerDb.mdb";
inline constexpr const char* kNameSourceTable = "Player Names Table";

// Reports its own failures and returns false after one. The schedule is
// replaced only by a complete load of sections and round rows; a load that
// fails part-way leaves the previous one in place.
bool ReadDatabase(EventView& view, const std::string& db_name, EventSchedule& schedule);

// Shows db_name, loads the event, fills cboSection with "All" and the section
// letters, selects "All" (which refills cboRound) and enables the sending
// buttons. Reports its own failures.
void Initialise(EventView& view, const std::string& db_name, EventSchedule& schedule);

}  // namespace korvex
