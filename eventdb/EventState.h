#pragma once
// What the window keeps for the whole run and the routines use in place: the
// event file's path, the schedule loaded from it, and the program's folder
// (where the player database lives).

#include <filesystem>
#include <string>

#include "eventdb/EventSchedule.h"

namespace korvex {

struct EventState {
    std::string db_name;
    EventSchedule schedule;
    std::filesystem::path programFolder;
};

}  // namespace korvex
