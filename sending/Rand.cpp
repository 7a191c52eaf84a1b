#include "sending/Rand.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "sending/RandomGenerator.h"

namespace korvex {

namespace {

// floor(r * n), exact for every float 0 <= r < 1 and every |n| < 2^33.
std::int64_t scaledFloor(float r, std::int64_t n)
{
    if (!(r >= 0.0f && r < 1.0f)) {
        throw std::invalid_argument("random value " + std::to_string(r) + " is outside 0 <= r < 1");
    }
    if (r == 0.0f || n == 0) {
        return 0;
    }
    // Split r into an integer significand and a power of two: r = mantissa * 2^-shift
    // with mantissa < 2^24. |n| < 2^33, so mantissa * |n| < 2^57 fits 64 bits and
    // the floor becomes an integer shift; no rounding happens anywhere.
    int exponent = 0;
    const float fraction = std::frexp(r, &exponent);  // r = fraction * 2^exponent, exponent <= 0
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    const int shift = 24 - exponent;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    const std::uint64_t product = mantissa * magnitude;
    const std::uint64_t whole = shift >= 64 ? 0 : product >> shift;
    const bool exact = shift >= 64 ? product == 0 : (product & ((std::uint64_t{1} << shift) - 1)) == 0;
    if (n > 0) {
        return static_cast<std::int64_t>(whole);
    }
    // floor of a negative product rounds away from zero unless it is whole.
    return -static_cast<std::int64_t>(whole) - (exact ? 0 : 1);
}

}  // namespace

std::int32_t Rand(RandomSource& source, std::int32_t low, std::int32_t high)
{
    // In 64 bits: High - Low + 1 ranges from -2^32 + 2 to 2^32.
    const std::int64_t count = std::int64_t{high} - low + 1;
    const std::int64_t value = scaledFloor(source.next(), count) + low;
    // count > 0 keeps value in Low..High, count <= 0 in High + 1..Low; both fit.
    return static_cast<std::int32_t>(value);
}

std::int32_t Rand(std::int32_t low, std::int32_t high)
{
    return Rand(processRandom(), low, high);
}

int drawOneTo(RandomSource& source, int n)
{
    return static_cast<int>(Rand(source, 1, n));
}

}  // namespace korvex
