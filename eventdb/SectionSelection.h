#pragma once
// The section selector's click handler. It also runs whenever the program sets
// the selector's position, so every load ends with cboRound refilled.

#include "eventdb/EventSchedule.h"
#include "eventdb/EventView.h"

namespace korvex {

// Refills cboRound with "All" and "1".."n" for the section selected, and
// selects "All". Reports its own failures.
void cboSection_Click(EventView& view, const EventSchedule& schedule);

}  // namespace korvex
