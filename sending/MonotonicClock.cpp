/*
 * The production MonotonicClock, backed by std::chrono::steady_clock.
 */
#include "sending/MonotonicClock.h"

namespace korvex {

namespace {

class SteadyClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace

const MonotonicClock& steadyClock()
{
    // The function-local static is built once, on the first call, and lives for the rest of the
    // program, so the returned reference stays valid.
    static const SteadyClock clock;
    return clock;
}

}  // namespace korvex
