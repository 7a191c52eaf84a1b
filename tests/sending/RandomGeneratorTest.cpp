/*
 * Checks RandomGenerator, a SplitMix64 generator whose clock ticks come from an injected
 * TickSource. The tests cover its raw outputs after the fixed start and next() as multiples of
 * 2^-24 below one. They also cover reseeding that mixes the ticks into the state, a seeded mode
 * whose draws do not depend on the ticks, and the single process-wide instance that the
 * two-argument Rand draws from. Fixed or scripted tick sources make each reseed repeatable, so the
 * expected values here are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sending/Rand.h"
#include "sending/RandomGenerator.h"

namespace {

using korvex::RandomGenerator;

// The first outputs of SplitMix64 from state 123, worked out independently of
// this code from the algorithm written in RandomGenerator.h. Any platform or
// compiler must produce exactly these.
constexpr std::array<std::uint64_t, 4> kRawAfterFixedStart = {
    0xb4dc9bd462de412bULL, 0xfa023ce9f06fb77cULL, 0xdc12d311d371cbe8ULL, 0xafd2040c909881ffULL};
// Their top 24 bits, the numerators of r over 2^24.
constexpr std::array<std::uint32_t, 4> kTopBitsAfterFixedStart = {11852955, 16384572, 14422739, 11522564};

// A tick source that reports the same count on each call.
RandomGenerator::TickSource fixedTicks(std::uint64_t ticks)
{
    return [ticks] { return ticks; };
}

TEST(RandomGenerator, FixedStartGivesTheSameSequenceEveryTime)
{
    RandomGenerator generator(fixedTicks(0));
    generator.fixedStart();
    for (const std::uint64_t raw : kRawAfterFixedStart) {
        EXPECT_EQ(generator.nextRaw(), raw);
    }
    // Reseeding and drawing between two fixed starts shows that fixedStart discards whatever state
    // came before.
    generator.reseedFromClock();
    generator.next();
    generator.fixedStart();
    for (const std::uint32_t top : kTopBitsAfterFixedStart) {
        // next() is the top 24 bits of the raw value over 2^24 (16777216), so 11852955 gives about
        // 0.7065.
        EXPECT_EQ(generator.next(), static_cast<float>(top) / 16777216.0f);
    }
}

TEST(RandomGenerator, IsTheStandardSplitMix64)
{
    // The published first output of SplitMix64 seeded with 0.
    RandomGenerator generator;
    generator.enterSeededMode(0);
    EXPECT_EQ(generator.nextRaw(), 0xe220a8397b1dcdafULL);
}

TEST(RandomGenerator, ValuesAreMultiplesOfTwoToTheMinus24BelowOne)
{
    RandomGenerator generator;
    generator.enterSeededMode(7);
    float low = 1.0f;
    float high = 0.0f;
    for (int i = 0; i < 1'000'000; ++i) {
        const float r = generator.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        const float scaled = r * 16777216.0f;
        // A whole-number product means r has no bits below 2^-24.
        ASSERT_EQ(scaled, std::floor(scaled)) << "value " << i << " is not a multiple of 2^-24";
        low = std::min(low, r);
        high = std::max(high, r);
    }
    // Over a million draws the extremes come within 1e-4 of both ends.
    EXPECT_LT(low, 1e-4f);
    EXPECT_GT(high, 1.0f - 1e-4f);
}

std::vector<float> drawsAfterReseed(RandomGenerator& generator, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        generator.reseedFromClock();
        values.push_back(generator.next());
    }
    return values;
}

TEST(RandomGenerator, ReseedMixesTheClockIntoTheState)
{
    RandomGenerator early(fixedTicks(1'000'000));
    RandomGenerator sameTime(fixedTicks(1'000'000));
    RandomGenerator later(fixedTicks(1'000'001));

    const auto earlyValues = drawsAfterReseed(early, 5);
    // Equal ticks give equal sequences; one tick later gives a different one.
    EXPECT_EQ(drawsAfterReseed(sameTime, 5), earlyValues);
    EXPECT_NE(drawsAfterReseed(later, 5), earlyValues);

    RandomGenerator unseeded(fixedTicks(0));
    std::vector<float> withoutReseed;
    for (int i = 0; i < 5; ++i) {
        withoutReseed.push_back(unseeded.next());
    }
    // Reseeding changes what a generator draws compared with drawing without reseeds.
    EXPECT_NE(withoutReseed, earlyValues);
}

TEST(RandomGenerator, SeededModeRepeatsWhateverTheClockSays)
{
    std::uint64_t clockA = 0;
    std::uint64_t clockB = 987'654'321;
    // The two tick sources differ in start and step, yet seeded draws after each reseed agree.
    RandomGenerator first([&clockA] { return clockA += 17; });
    RandomGenerator second([&clockB] { return clockB += 1'000'003; });
    first.enterSeededMode(42);
    second.enterSeededMode(42);
    ASSERT_TRUE(first.seeded());

    const auto values = drawsAfterReseed(first, 20);
    EXPECT_EQ(drawsAfterReseed(second, 20), values);

    RandomGenerator otherSeed(fixedTicks(0));
    otherSeed.enterSeededMode(43);
    EXPECT_NE(drawsAfterReseed(otherSeed, 20), values);

    // Each reseed still moves the state on, so draws after reseeds do not
    // simply continue the seed's plain sequence.
    RandomGenerator plain(fixedTicks(0));
    plain.enterSeededMode(42);
    std::vector<float> withoutReseed;
    for (int i = 0; i < 20; ++i) {
        withoutReseed.push_back(plain.next());
    }
    EXPECT_NE(withoutReseed, values);

    // The fixed start is the same in seeded mode.
    first.fixedStart();
    EXPECT_EQ(first.nextRaw(), kRawAfterFixedStart[0]);
}

TEST(RandomGenerator, ProcessGeneratorIsSharedByRand)
{
    korvex::RandomGenerator& shared = korvex::processRandom();
    // Both calls must return the same object.
    EXPECT_EQ(&shared, &korvex::processRandom());
    shared.fixedStart();
    // floor(100 * 11852955 / 2^24) + 1 and floor(100 * 16384572 / 2^24) + 1.
    EXPECT_EQ(korvex::Rand(1, 100), 71);
    EXPECT_EQ(korvex::Rand(1, 100), 98);
    shared.fixedStart();
    // Rand took its two values from this generator; resetting it brings back the first raw value.
    EXPECT_EQ(shared.nextRaw(), kRawAfterFixedStart[0]);
}

}  // namespace
