#pragma once
// Where every random choice of the sending routines comes from. The window's
// routines use the process-wide generator (RandomGenerator.h); tests hand the
// draws a source that returns values of their choosing.

namespace korvex {

class RandomSource {
public:
    virtual ~RandomSource() = default;

    // The next value r, with 0 <= r < 1.
    virtual float next() = 0;

    // Mixes the current time into the state, so that the values that follow
    // differ from run to run.
    virtual void reseedFromClock() = 0;

    // Resets the state to the one fixed start (seed 123), so that the values
    // drawn after it are the same on every run, platform and compiler.
    virtual void fixedStart() = 0;
};

}  // namespace korvex
