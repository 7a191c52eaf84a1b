#pragma once
// The scoring program asks for scores to be sent again by writing a round
// number into UpdateFromRound of the first row of Tables. UpdateRound takes
// that request: it reads the number and clears the field in one visit, so
// each request is answered once.

#include <cstdint>
#include <string>

#include "eventdb/EventView.h"

namespace korvex {

// The round asked for, as the remainder of division by 256; 0 means none.
// The field is cleared on every call, also when it held 0. Reports its own
// failures with "UpdateRound of Form frmKorvex" and then returns what it had
// read: 0 when the read failed (a negative request is an overflow and stays in
// place), the request when only the clear failed, so the next call sees it again.
std::uint8_t UpdateRound(EventView& view, const std::string& db_name);

}  // namespace korvex
