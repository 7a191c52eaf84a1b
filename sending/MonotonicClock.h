#pragma once
// The time source of the pauses: a clock that only moves forward, so that a
// pause is unaffected by midnight or by changes of the system time. Tests pass
// a clock of their own and move it on by hand.

#include <chrono>

namespace korvex {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Time since an arbitrary fixed point; never decreases.
    virtual std::chrono::nanoseconds now() const = 0;
};

// std::chrono::steady_clock.
const MonotonicClock& steadyClock();

}  // namespace korvex
