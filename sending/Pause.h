#pragma once
// Spaces out what the sending routines write, keeping the window alive.

#include "sending/MonotonicClock.h"
#include "sending/SendView.h"

namespace korvex {

// Handles window events until delay seconds have passed. Between events it
// sleeps in handlePendingEvents with a timeout of the time still left, so a
// long pause costs next to no processor time. A delay of 0 or less (or not a
// number) returns at once without handling any event. Handlers that run
// inside (a click, a timer tick, a close request) run to their end first.
void Pause(SendView& view, float delay, const MonotonicClock& clock = steadyClock());

// What a sending routine does between tables and seats: reads the delay text
// the operator has now and pauses for it. A text that is not a number throws
// (see delayFromText) before any event is handled.
void pauseForOperatorDelay(SendView& view, const MonotonicClock& clock = steadyClock());

}  // namespace korvex
