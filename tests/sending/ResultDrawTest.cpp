/*
 * Checks drawResult, which reseeds a random source once and then draws values in a fixed order to
 * build a bridge score: direction, contract, result and opening lead, or an adjusted-score remark
 * instead. The case table scripts exactly the values each path takes, built with valueFor so each
 * lands in the middle of its intended share. The source's call log proves the order and count of
 * draws. A statistical test then runs a seeded real generator many times and checks that each
 * outcome's share matches its odds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ScriptedRandom.h"
#include "sending/RandomGenerator.h"
#include "sending/ResultDraw.h"

namespace {

using korvex::ResultDraw;
using korvex::test::ScriptedRandom;
using korvex::test::valueFor;

// The largest float below one, which gives the top value n of any d(n).
const float kBelowOne = std::nextafter(1.0f, 0.0f);

// One scripted path: the values drawn and the fields expected from them. In the cases, direction
// d(4) runs N, E, S, W; strain d(5) runs C, D, H, S, NT; and lead suit d(4) runs C, D, H, S. An
// undoubled contract keeps its trailing space.
struct DrawCase {
    std::string name;
    std::vector<float> values;  // in draw order
    ResultDraw expected;        // direction, contract, result, lead, remarks
};

// The values below are named by the d(n) they stand for: valueFor(k, n) makes
// d(n) = k, so a draw with the wrong n or out of order lands elsewhere.
// Draw order: adjusted d(500), direction d(4), level d(7), strain d(5),
// doubling d(14), result d(15 - level), lead suit d(4), lead rank d(13).
std::vector<DrawCase> drawCases()
{
    // Read from the cases: a d(500) of 496 to 500 gives one of five remarks and stops. Doubling
    // d(14) of 1 to 9 is undoubled, 10 to 12 doubled, 13 redoubled and 14 a pass, which stops
    // after five values. The result d(15 - level) reads 1 as made, 2 to 8 as down 1 to 7, and
    // higher values as overtricks, so at level 1 a d(14) of 14 is +6. Lead rank d(13) of k names
    // card k + 1 up to 10, then J, Q, K and A.
    return {
        {"AdjustedFiftyFifty", {valueFor(496, 500)}, {"", "", "", "", "50%-50%"}},
        {"AdjustedFortySixty", {valueFor(497, 500)}, {"", "", "", "", "40%-60%"}},
        {"AdjustedSixtyForty", {valueFor(498, 500)}, {"", "", "", "", "60%-40%"}},
        {"AdjustedSixtySixty", {valueFor(499, 500)}, {"", "", "", "", "60%-60%"}},
        {"AdjustedArbitral", {valueFor(500, 500)}, {"", "", "", "", "Arb"}},
        {"AllValuesJustBelowOneIsArbitral", {kBelowOne}, {"", "", "", "", "Arb"}},
        {"LastUnadjustedLowestOfEverything",
         {valueFor(495, 500), valueFor(1, 4), valueFor(1, 7), valueFor(1, 5), valueFor(9, 14), valueFor(1, 14),
          valueFor(1, 4), valueFor(1, 13)},
         {"N", "1 C ", "=", "C2", ""}},
        {"AllValuesZero", {0, 0, 0, 0, 0, 0, 0, 0}, {"N", "1 C ", "=", "C2", ""}},
        {"FirstDoubledDownSeven",
         {valueFor(1, 500), valueFor(2, 4), valueFor(2, 7), valueFor(2, 5), valueFor(10, 14), valueFor(8, 13),
          valueFor(2, 4), valueFor(9, 13)},
         {"E", "2 D x", "-7", "D10", ""}},
        {"LastDoubledFirstOvertrick",
         {valueFor(250, 500), valueFor(3, 4), valueFor(3, 7), valueFor(3, 5), valueFor(12, 14), valueFor(9, 12),
          valueFor(3, 4), valueFor(10, 13)},
         {"S", "3 H x", "+1", "HJ", ""}},
        {"RedoubledTopOfLevelFour",
         {valueFor(495, 500), valueFor(4, 4), valueFor(4, 7), valueFor(4, 5), valueFor(13, 14), valueFor(11, 11),
          valueFor(4, 4), valueFor(13, 13)},
         {"W", "4 S xx", "+3", "SA", ""}},
        {"UndoubledNoTrumpEndsInASpace",
         {valueFor(100, 500), valueFor(1, 4), valueFor(3, 7), valueFor(5, 5), valueFor(5, 14), valueFor(2, 12),
          valueFor(1, 4), valueFor(12, 13)},
         {"N", "3 NT ", "-1", "CK", ""}},
        {"LevelOneMakesSixOvertricks",
         {valueFor(10, 500), valueFor(2, 4), valueFor(1, 7), valueFor(4, 5), valueFor(1, 14), valueFor(14, 14),
          valueFor(3, 4), valueFor(11, 13)},
         {"E", "1 S ", "+6", "HQ", ""}},
        {"LevelOneGoesDownSevenAtMost",
         {valueFor(2, 500), valueFor(3, 4), valueFor(1, 7), valueFor(3, 5), valueFor(11, 14), valueFor(8, 14),
          valueFor(4, 4), valueFor(1, 13)},
         {"S", "1 H x", "-7", "S2", ""}},
        {"LevelOneFirstOvertrick",
         {valueFor(3, 500), valueFor(4, 4), valueFor(1, 7), valueFor(2, 5), valueFor(1, 14), valueFor(9, 14),
          valueFor(1, 4), valueFor(5, 13)},
         {"W", "1 D ", "+1", "C6", ""}},
        {"LevelSevenMadeExactly",
         {valueFor(400, 500), valueFor(1, 4), valueFor(7, 7), valueFor(1, 5), valueFor(9, 14), valueFor(1, 8),
          valueFor(3, 4), valueFor(7, 13)},
         {"N", "7 C ", "=", "H8", ""}},
        {"LevelSevenTopIsDownSeven",
         {valueFor(495, 500), valueFor(4, 4), valueFor(7, 7), valueFor(5, 5), valueFor(13, 14), kBelowOne,
          valueFor(2, 4), valueFor(8, 13)},
         {"W", "7 NT xx", "-7", "D9", ""}},
        {"PassedOutKeepsDirection",
         {valueFor(495, 500), valueFor(3, 4), valueFor(7, 7), valueFor(5, 5), valueFor(14, 14)},
         {"S", "PASS", "", "", ""}},
        {"PassedOutAfterLowestDraws",
         {valueFor(1, 500), valueFor(1, 4), valueFor(1, 7), valueFor(1, 5), kBelowOne},
         {"N", "PASS", "", "", ""}},
    };
}

// Prints only the name, so a failure names its case.
void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResultDrawCases : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ResultDrawCases, ReseedsThenDrawsInOrder)
{
    const DrawCase& c = GetParam();
    // Fails the test if drawResult asks for more values than are listed.
    ScriptedRandom source(c.values);
    const ResultDraw draw = korvex::drawResult(source);
    EXPECT_EQ(draw.direction, c.expected.direction);
    EXPECT_EQ(draw.contract, c.expected.contract);
    EXPECT_EQ(draw.result, c.expected.result);
    EXPECT_EQ(draw.lead, c.expected.lead);
    EXPECT_EQ(draw.remarks, c.expected.remarks);
    // One reseed before any value, then exactly the scripted values.
    EXPECT_EQ(source.calls(), "R" + std::string(c.values.size(), 'n'));
}

INSTANTIATE_TEST_SUITE_P(ResultDraw, ResultDrawCases, ::testing::ValuesIn(drawCases()),
                         [](const ::testing::TestParamInfo<DrawCase>& param) { return param.param.name; });

// Over many draws of the real generator the shares come out as the odds say.
// The seed is fixed, so a failure repeats; the bounds are about five standard
// deviations wide, yet a wrong table or n moves a share far outside them.
TEST(ResultDraw, SharesFollowTheOdds)
{
    constexpr int kDraws = 100'000;
    korvex::RandomGenerator generator;
    generator.enterSeededMode(20261213);

    std::map<std::string, int> remarks;
    std::map<std::string, int> directions;
    std::map<int, std::set<std::string>> resultsByLevel;
    int adjusted = 0;
    int passed = 0;
    int doubled = 0;
    int redoubled = 0;
    int undoubled = 0;
    std::set<std::string> leads;
    for (int i = 0; i < kDraws; ++i) {
        const ResultDraw draw = korvex::drawResult(generator);
        if (!draw.remarks.empty()) {
            ++adjusted;
            ++remarks[draw.remarks];
            // An adjusted score carries no other field.
            ASSERT_TRUE(draw.direction.empty() && draw.contract.empty() && draw.result.empty() && draw.lead.empty());
            continue;
        }
        ++directions[draw.direction];
        if (draw.contract == "PASS") {
            ++passed;
            // A passed-out board keeps its direction but has no result or lead.
            ASSERT_TRUE(draw.result.empty() && draw.lead.empty());
            continue;
        }
        const std::string& contract = draw.contract;
        if (contract.ends_with(" xx")) {
            ++redoubled;
        } else if (contract.ends_with(" x")) {
            ++doubled;
        } else {
            ASSERT_TRUE(contract.ends_with(" ")) << contract;
            ++undoubled;
        }
        // The level is the contract's first character read as a digit.
        resultsByLevel[contract[0] - '0'].insert(draw.result);
        leads.insert(draw.lead);
    }

    // Adjusted scores are 5 in 500, or 1 in 100, split evenly over five remarks of 1 in 500 each.
    EXPECT_NEAR(adjusted, kDraws / 100, 160);
    ASSERT_EQ(remarks.size(), 5u);
    for (const auto& [label, count] : remarks) {
        EXPECT_NEAR(count, kDraws / 500, 75) << label;
    }
    ASSERT_EQ(directions.size(), 4u);
    const int played = kDraws - adjusted;
    for (const auto& [direction, count] : directions) {
        // Directions are counted only over played boards, a quarter each.
        EXPECT_NEAR(count, played / 4, 700) << direction;
    }
    // Doubling d(14) gives pass and redouble 1 in 14 each, double 3 in 14 and undoubled 9 in 14.
    EXPECT_NEAR(passed, played / 14, 420);
    EXPECT_NEAR(redoubled, played / 14, 420);
    EXPECT_NEAR(doubled, played * 3 / 14, 650);
    EXPECT_NEAR(undoubled, played * 9 / 14, 760);

    ASSERT_EQ(resultsByLevel.size(), 7u);
    for (const auto& [level, results] : resultsByLevel) {
        // Level L has 15 - L possible results, and each must appear: 14 at level 1 down to 8 at
        // level 7.
        EXPECT_EQ(results.size(), static_cast<std::size_t>(15 - level)) << "level " << level;
    }
    EXPECT_TRUE(resultsByLevel[1].count("+6"));
    EXPECT_FALSE(resultsByLevel[7].count("+1"));
    // 4 suits times 13 ranks, so every lead card must come up.
    EXPECT_EQ(leads.size(), 52u);
}

}  // namespace
