#pragma once
// Whole numbers drawn from the generator's values.

#include <cstdint>

#include "sending/RandomSource.h"

namespace korvex {

// The whole part (floor) of (High - Low + 1) * r, plus Low, for the next value
// r of the source: every integer from Low to High with equal odds, and Low when
// High is one below Low. The product is computed exactly, never in floating
// point, so r just below 1 can never round up to High + 1, and the extreme
// 32-bit bounds cannot overflow. With High further below Low the same formula
// gives a value from High + 1 to Low.
// Throws std::invalid_argument when the source breaks its contract (r outside
// 0 <= r < 1).
std::int32_t Rand(RandomSource& source, std::int32_t low, std::int32_t high);

// The same with the process-wide generator.
std::int32_t Rand(std::int32_t low, std::int32_t high);

// d(n): an integer from 1 to n with equal odds, the whole part of (r * n + 1).
// n must be at least 1.
int drawOneTo(RandomSource& source, int n);

// floor(r * n), exact for every float 0 <= r < 1 and every |n| < 2^33.
std::int64_t scaledFloor(float r, std::int64_t n);

}  // namespace korvex
