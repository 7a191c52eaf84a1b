/*
 * Checks Rand, which turns one value r in [0, 1) from a random source into a whole number between
 * low and high. Cases sit at the edges of r and of the int32 range, cover reversed ranges, and
 * include r outside [0, 1). Each case scripts a single value and checks that none is left over, so
 * Rand must draw exactly once. drawOneTo is checked at both ends of 1..n.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "ScriptedRandom.h"
#include "sending/Rand.h"

namespace {

using korvex::test::ScriptedRandom;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
const float kBelowOne = std::nextafter(1.0f, 0.0f);  // 1 - 2^-24
const float kBelowHalf = std::nextafter(0.5f, 0.0f);
// The smallest positive float, a subnormal.
const float kTiniest = std::numeric_limits<float>::denorm_min();

struct RandCase {
    std::string name;
    float r;
    std::int32_t low;
    std::int32_t high;
    std::int32_t expected;
};

// Prints only the case name, so a failure names its case.
void PrintTo(const RandCase& c, std::ostream* os)
{
    *os << c.name;
}

class RandCases : public ::testing::TestWithParam<RandCase> {};

TEST_P(RandCases, GivesWholePartOfCountTimesRPlusLow)
{
    const RandCase& c = GetParam();
    ScriptedRandom source({c.r});
    EXPECT_EQ(korvex::Rand(source, c.low, c.high), c.expected);
    EXPECT_EQ(source.unused(), 0u);
}

// Traced for the full range just below one: the count 2^32 times 1 - 2^-24 is exactly 2^32 - 256,
// and adding kMin gives kMax - 255. For low 5 and high 0 the count is 0 - 5 + 1 = -4; with r at
// 0.3 the product -1.2 is floored to -2, giving 3.
INSTANTIATE_TEST_SUITE_P(
    Rand, RandCases,
    ::testing::Values(
        RandCase{"ZeroGivesLow", 0.0f, 1, 500, 1},
        RandCase{"JustBelowOneGivesHigh", kBelowOne, 1, 500, 500},
        // Worked in single precision, 4 * (1 - 2^-24) + 1 rounds to 5 (as it
        // does for every power of two): a fifth direction or lead suit.
        RandCase{"JustBelowOneNeverPassesHighOfFour", kBelowOne, 1, 4, 4},
        RandCase{"JustBelowOneNeverPassesHighOfSixteen", kBelowOne, 1, 16, 16},
        RandCase{"HalfIsTheUpperShareOfTwo", 0.5f, 1, 2, 2},
        RandCase{"BelowHalfIsTheLowerShareOfTwo", kBelowHalf, 1, 2, 1},
        RandCase{"NegativeBounds", 0.5f, -10, -1, -5},
        RandCase{"HighOneBelowLowGivesLow", kBelowOne, 1, 0, 1},
        RandCase{"HighOneBelowLowAtZero", 0.0f, 1, 0, 1},
        RandCase{"SingleValue", kBelowOne, 9, 9, 9},
        RandCase{"FullRangeAtZero", 0.0f, kMin, kMax, kMin},
        RandCase{"FullRangeJustBelowOne", kBelowOne, kMin, kMax, kMax - 255},
        RandCase{"FullRangeAtHalf", 0.5f, kMin, kMax, 0},
        RandCase{"TopEndJustBelowOne", kBelowOne, kMax - 1, kMax, kMax},
        RandCase{"BottomEndAtZero", 0.0f, kMin, kMin + 1, kMin},
        RandCase{"TiniestValueOverFullRange", kTiniest, kMin, kMax, kMin},
        // High further below Low: the same formula, counting down from Low.
        RandCase{"ReversedRangeWholeProduct", 0.25f, 5, 0, 4},
        RandCase{"ReversedRangeRoundsDown", 0.3f, 5, 0, 3},
        RandCase{"ReversedFullRange", kBelowOne, kMax, kMin, kMin + 256}),
    [](const ::testing::TestParamInfo<RandCase>& param) { return param.param.name; });

TEST(Rand, ValueOutsideUnitIntervalIsRefused)
{
    // 1.0 itself, a negative value and NaN all throw instead of giving a number.
    for (const float bad : {1.0f, -0.25f, std::numeric_limits<float>::quiet_NaN()}) {
        ScriptedRandom source({bad});
        EXPECT_THROW(korvex::Rand(source, 1, 10), std::invalid_argument) << bad;
    }
}

TEST(Rand, DrawOneToCoversOneToN)
{
    ScriptedRandom source({0.0f, kBelowOne, 0.0f, kBelowOne});
    EXPECT_EQ(korvex::drawOneTo(source, 13), 1);
    EXPECT_EQ(korvex::drawOneTo(source, 13), 13);
    // With n of 1, both ends of [0, 1) give 1.
    EXPECT_EQ(korvex::drawOneTo(source, 1), 1);
    EXPECT_EQ(korvex::drawOneTo(source, 1), 1);
}

}  // namespace
