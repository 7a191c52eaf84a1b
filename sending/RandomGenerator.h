#pragma once
// The generator behind every random choice of the process: SplitMix64
// (Steele, Lea and Flood, "Fast splittable pseudorandom number generators",
// 2014), chosen because its whole definition fits in a few lines of 64-bit
// integer arithmetic and so gives the same sequence everywhere:
//
//   state = state + 0x9E3779B97F4A7C15              (all arithmetic mod 2^64)
//   z = state
//   z = (z xor (z >> 30)) * 0xBF58476D1CE4E5B9
//   z = (z xor (z >> 27)) * 0x94D049BB133111EB
//   raw = z xor (z >> 31)
//   r = (raw >> 40) * 2^-24
//
// r keeps the top 24 bits of raw, so it is a multiple of 2^-24 below 1: exactly
// representable as a float, and at most 1 - 2^-24. No library distribution is
// involved, so the sequence after fixedStart() (state = 123) is fixed.
//
// Reseeding replaces the state by finalize(state xor finalize(entropy)), where
// finalize(x) is the z and raw lines above applied to z = x; the entropy is the
// clock in nanosecond ticks, or, in seeded mode, the run's seed plus the number
// of reseeds so far. Seeded mode lets a console run repeat itself draw for
// draw, score draws included, while the window keeps reseeding from the clock.
// A fixed start restarts from 123 in either mode; the reseed count carries on,
// so a seeded run's score draws after it still depend on the seed.
//
// The process has one thread; the generator is not guarded against
// concurrent use.

#include <cstdint>
#include <functional>

#include "sending/RandomSource.h"

namespace korvex {

class RandomGenerator : public RandomSource {
public:
    using TickSource = std::function<std::uint64_t()>;

    // Starts from the fixed start; reseeds read the system clock.
    RandomGenerator();
    // Reseeds read ticks from the given source (tests use a fake one).
    explicit RandomGenerator(TickSource clockTicks);

    float next() override;
    void reseedFromClock() override;
    void fixedStart() override;

    // The full 64-bit output behind next(); advances the state the same way.
    std::uint64_t nextRaw();

    // From now on reseeds ignore the clock and mix in seed + reseed count
    // instead; the state restarts from seed. There is no way back: the mode
    // is meant to last for the whole process.
    void enterSeededMode(std::uint64_t seed);
    bool seeded() const { return m_seeded; }

    static constexpr std::uint64_t kFixedSeed = 123;

private:
    std::uint64_t m_state = kFixedSeed;
    TickSource m_clockTicks;
    bool m_seeded = false;
    std::uint64_t m_seed = 0;
    std::uint64_t m_reseeds = 0;
};

// The one generator that every routine of the process shares: a fixed start
// or a reseed by one routine affects the draws of the next.
RandomGenerator& processRandom();

}  // namespace korvex
