#pragma once
// The operator's one action and what follows it: "Do a Normal  Run" plays the
// whole event into the file (player numbers, then every round of every
// section), then the resend timer answers the scoring program's requests to
// send scores again from a round, for as long as the program runs. Also the
// handlers of the manual sending buttons.

#include "eventdb/EventState.h"
#include "sending/MonotonicClock.h"
#include "sending/RandomSource.h"
#include "sending/SendView.h"

namespace korvex {

// BMTimer, as the routines see it.
class ResendTimer {
public:
    virtual ~ResendTimer() = default;
    virtual void setIntervalMs(int intervalMs) = 0;
    virtual void setEnabled(bool enabled) = 0;
};

inline constexpr int kResendIntervalMs = 500;

struct RunServices {
    RandomSource& random;
    const MonotonicClock& clock;
};

// Numbers, reload, every score; then starts the timer, also when a step failed
// (each step reports its own failures).
void cmdAutoRun_Click(SendView& view, EventState& state, ResendTimer& timer, const RunServices& services);

// One tick: takes the scoring program's request and, for a round other than
// 0, reloads and sends every section from that round on with the timer off,
// so that resends never overlap.
void BMTimer_Tick(SendView& view, EventState& state, ResendTimer& timer, const RunServices& services);

// "Send Results ": the selected section and round, or all of either.
void cmdSendResults_Click(SendView& view, const EventState& state, const RunServices& services);

// "Send Player Numbers".
void cmdSendNumbers_Click(SendView& view, const EventState& state, const RunServices& services);

}  // namespace korvex
