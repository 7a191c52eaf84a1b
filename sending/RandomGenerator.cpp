#include "sending/RandomGenerator.h"

#include <chrono>
#include <utility>

namespace korvex {

namespace {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;

std::uint64_t finalize(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Wall-clock and monotonic ticks together: either alone may be coarse on some
// systems, and two reseeds a few microseconds apart must still differ.
std::uint64_t clockTicks()
{
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(wall) ^ finalize(static_cast<std::uint64_t>(steady));
}

}  // namespace

RandomGenerator::RandomGenerator() : RandomGenerator(clockTicks) {}

RandomGenerator::RandomGenerator(TickSource clockTicks) : m_clockTicks(std::move(clockTicks)) {}

std::uint64_t RandomGenerator::nextRaw()
{
    m_state += kGoldenGamma;
    return finalize(m_state);
}

float RandomGenerator::next()
{
    // 24 bits fit a float's significand exactly; the scale is a power of two,
    // so the product is exact as well.
    return static_cast<float>(nextRaw() >> 40) * 0x1p-24f;
}

void RandomGenerator::reseedFromClock()
{
    const std::uint64_t entropy = m_seeded ? m_seed + m_reseeds : m_clockTicks();
    ++m_reseeds;
    m_state = finalize(m_state ^ finalize(entropy));
}

void RandomGenerator::fixedStart()
{
    m_state = kFixedSeed;
}

void RandomGenerator::enterSeededMode(std::uint64_t seed)
{
    m_seeded = true;
    m_seed = seed;
    m_reseeds = 0;
    m_state = seed;
}

RandomGenerator& processRandom()
{
    static RandomGenerator generator;
    return generator;
}

}  // namespace korvex
