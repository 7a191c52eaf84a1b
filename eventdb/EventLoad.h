#pragma once
// The load of the event that ends the start-up.
//
// TEMPORARY: the event file cannot be read yet (the engine and the event
// schedule come later). ReadDatabase only checks that the file can be opened
// and then reports that reading it is not built; Initialise carries on as it
// does after any failed load. This file is replaced by the real load.

#include <string>

namespace korvex {

class EventView;

// Shows db_name, loads the event, fills the section and round selectors and
// enables the two manual sending buttons.
void Initialise(EventView& view, const std::string& dbName);

// Loads the event named by dbName; reports its own failure and returns.
void ReadDatabase(EventView& view, const std::string& dbName);

}  // namespace korvex
