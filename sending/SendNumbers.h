#pragma once
// Filling in the player number of every seat that the scoring program listed
// in PlayerNumbers, as players entering their numbers at the tables would.

#include <filesystem>
#include <string>

#include "eventdb/EventSchedule.h"
#include "sending/MonotonicClock.h"
#include "sending/RandomSource.h"
#include "sending/SendView.h"

namespace korvex {

inline constexpr int kMaxPlayers = 60000;
inline constexpr const char* kNoPlayerDatabaseMessage = "Pls set NBO Database (BMplayerDB.mdb) in install folder";

// The player database in the folder, its name matched without regard to case;
// empty when there is none.
std::filesystem::path findPlayerDatabase(const std::filesystem::path& folder);

// Numbers come from the player database in programFolder when the event's
// Settings say so, else from the event's own PlayerNames, in the source's
// order or, with "Random Player Numbers" ticked, drawn after the generator's
// fixed start. Reports its own failures with "SendNumbers of Form frmKorvex";
// numbers stored before a failure stay.
void SendNumbers(SendView& view, const EventSchedule& schedule, const std::string& db_name,
                 const std::filesystem::path& programFolder, RandomSource& random,
                 const MonotonicClock& clock = steadyClock());

}  // namespace korvex
