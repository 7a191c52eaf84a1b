#pragma once
// Whole numbers drawn from the generator's values.

#include <cstdint>

#include "sending/RandomSource.h"

namespace korvex {

// The whole part (floor) of (High - Low + 1) * r, plus Low, for the next value
// r of the source: every integer from Low to High with equal odds, and Low when
// High is one below Low. With High further below Low the same formula gives a
// value from High + 1 to Low.
// The product is computed exactly in 64-bit integers, never in floating point:
// worked in single precision, (1 - 2^-24) * 4 + 1 already rounds up to 5 (and
// so for every power of two), which would give a fifth direction or suit. The
// extreme 32-bit bounds cannot overflow either.
// Throws std::invalid_argument when the source breaks its contract (r outside
// 0 <= r < 1).
std::int32_t Rand(RandomSource& source, std::int32_t low, std::int32_t high);

// The same with the process-wide generator.
std::int32_t Rand(std::int32_t low, std::int32_t high);

// d(n): an integer from 1 to n with equal odds, the whole part of (r * n + 1).
// n must be at least 1.
int drawOneTo(RandomSource& source, int n);

}  // namespace korvex
