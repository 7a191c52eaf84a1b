#include "sending/Pause.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "sending/DelayText.h"

namespace korvex {

void Pause(SendView& view, float delay, const MonotonicClock& clock)
{
    if (!(delay > 0.0f)) {
        return;
    }
    // Kept in double seconds: the float delay may be as large as 3.4e38 s,
    // which no duration type holds.
    const double delaySeconds = delay;
    const auto start = clock.now();
    for (;;) {
        const double elapsed = std::chrono::duration<double>(clock.now() - start).count();
        if (elapsed >= delaySeconds) {
            return;
        }
        // Rounded up, so that the wait does not end a fraction of a
        // millisecond early and then spin with zero timeouts.
        const double leftMs = std::ceil((delaySeconds - elapsed) * 1000.0);
        const int waitMs = leftMs >= INT_MAX ? INT_MAX : (leftMs < 1.0 ? 1 : static_cast<int>(leftMs));
        view.handlePendingEvents(waitMs);
    }
}

void pauseForOperatorDelay(SendView& view, const MonotonicClock& clock)
{
    Pause(view, delayFromText(view.delayText()), clock);
}

}  // namespace korvex
