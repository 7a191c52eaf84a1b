/*
 * Checks makeMovement, which lays out a bridge movement as one Seating per table per round, for
 * Mitchell and Howell shapes. The cases are every Mitchell of 1 to 15 tables at each length up to
 * its table count, plus five Howells, and they run through two parameterised suites: one shows
 * each schedule is playable, the other that Mitchells keep the seating and board passing a
 * director expects. A last test checks the shapes makeMovement refuses with std::invalid_argument,
 * and the exact message for each.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "tools/eventmaker/Movement.h"

namespace korvex::maker {
namespace {

struct Case {
    MovementKind kind;
    int tables;
    int rounds;
    int boards;
};

// A readable label for failure messages; caseName gives the same facts without spaces, because
// gtest parameter names must be identifiers.
std::string describe(const Case& c)
{
    return std::string(c.kind == MovementKind::Mitchell ? "Mitchell " : "Howell ") + std::to_string(c.tables) +
           " tables " + std::to_string(c.rounds) + " rounds";
}

// Every Mitchell of 1 to 15 tables at every length, odd and even (skip) alike.
std::vector<Case> mitchells()
{
    std::vector<Case> cases;
    for (int tables = 1; tables <= 15; ++tables)
        for (int rounds = 1; rounds <= tables; ++rounds)
            cases.push_back(Case{MovementKind::Mitchell, tables, rounds, 1 + (tables + rounds) % 3});
    return cases;
}

std::vector<Case> shapes()
{
    std::vector<Case> cases = mitchells();
    // A full Howell plays 2 * tables - 1 rounds, so 2x3, 3x5, 7x13 and 8x15 are full and 4 tables
    // of 5 rounds is a short one.
    for (const auto& [tables, rounds] : {std::pair{2, 3}, {3, 5}, {4, 5}, {7, 13}, {8, 15}})
        cases.push_back(Case{MovementKind::Howell, tables, rounds, 2});
    return cases;
}

std::string caseName(const testing::TestParamInfo<Case>& shape)
{
    const Case& c = shape.param;
    return std::string(c.kind == MovementKind::Mitchell ? "Mitchell" : "Howell") + std::to_string(c.tables) +
           "Tables" + std::to_string(c.rounds) + "Rounds";
}

class MovementIsPlayable : public testing::TestWithParam<Case> {};

TEST_P(MovementIsPlayable, EverySeatOnceNoBoardTwiceNoOpponentTwice)
{
    const Case c = GetParam();
    const auto rows = makeMovement(c.kind, c.tables, c.rounds, c.boards);
    // One row per table per round.
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.tables * c.rounds)) << describe(c);

    // The last round of a full even-table (skip) Mitchell is its revenge round:
    // each East-West pair meets its first opponents again, on new boards.
    const bool revengeRound = c.kind == MovementKind::Mitchell && c.tables % 2 == 0 && c.rounds == c.tables;
    // seats catches a table filled twice, pairsInRound a pair seated twice in a round,
    // boardsOfPair a board played again, meetings two pairs meeting again; firstOpponent keeps
    // round 1 for the revenge check.
    std::set<std::pair<int, int>> seats;
    std::map<int, std::set<int>> boardsOfPair;
    std::map<int, std::set<int>> pairsInRound;
    std::set<std::pair<int, int>> meetings;
    std::map<int, int> firstOpponent;
    for (const Seating& s : rows) {
        EXPECT_TRUE(seats.insert(std::make_pair(s.round, s.table)).second) << describe(c) << ": table filled twice";
        EXPECT_EQ(s.highBoard - s.lowBoard + 1, c.boards);
        // Both pairs must be numbered 1 to 2 * tables and must not have played any of this row's
        // boards before.
        for (int pair : {s.nsPair, s.ewPair}) {
            EXPECT_GE(pair, 1);
            EXPECT_LE(pair, 2 * c.tables);
            EXPECT_TRUE(pairsInRound[s.round].insert(pair).second)
                << describe(c) << ": pair " << pair << " seated twice in round " << s.round;
            for (int b = s.lowBoard; b <= s.highBoard; ++b)
                EXPECT_TRUE(boardsOfPair[pair].insert(b).second)
                    << describe(c) << ": pair " << pair << " plays board " << b << " twice";
        }
        if (s.round == 1)
            firstOpponent[s.ewPair] = s.nsPair;
        if (revengeRound && s.round == c.rounds) {
            EXPECT_EQ(s.nsPair, firstOpponent[s.ewPair])
                << describe(c) << ": pair " << s.ewPair << " in round " << s.round;
            // The revenge meeting is not added to meetings, because those pairs already met in
            // round 1.
            continue;
        }
        // Ordered so that 3 against 7 and 7 against 3 count as one meeting.
        const std::pair<int, int> meeting{std::min(s.nsPair, s.ewPair), std::max(s.nsPair, s.ewPair)};
        EXPECT_TRUE(meetings.insert(meeting).second)
            << describe(c) << ": pairs " << s.nsPair << " and " << s.ewPair << " meet twice (round " << s.round << ")";
    }
    // Every table of every round must be filled.
    for (int r = 1; r <= c.rounds; ++r)
        for (int t = 1; t <= c.tables; ++t)
            EXPECT_TRUE(seats.count(std::make_pair(r, t))) << describe(c) << ": round " << r << " table " << t << " empty";

    // In a full Howell every pair meets every other: 8 tables give 16 pairs and 16 * 15 / 2 = 120
    // meetings, one per row of 8 tables over 15 rounds.
    if (c.kind == MovementKind::Howell && c.rounds == 2 * c.tables - 1) {
        const size_t pairs = static_cast<size_t>(2 * c.tables);
        EXPECT_EQ(meetings.size(), pairs * (pairs - 1) / 2) << describe(c) << ": not every pair meets";
    }
}

// What a director sets up: North-South pairs stay put, East-West pairs sit
// East-West, and each board set is at one table, passed down a table each round.
class MitchellShape : public testing::TestWithParam<Case> {};

TEST_P(MitchellShape, NorthSouthStayAndBoardsMoveDownATable)
{
    const Case c = GetParam();
    std::map<std::pair<int, int>, int> setAt;  // (round, table) -> low board
    for (const Seating& s : makeMovement(c.kind, c.tables, c.rounds, c.boards)) {
        // The North-South pair number equals its table, and East-West pairs are numbered above the
        // table count.
        EXPECT_EQ(s.nsPair, s.table) << describe(c);
        EXPECT_GT(s.ewPair, c.tables) << describe(c);
        setAt[std::make_pair(s.round, s.table)] = s.lowBoard;
    }
    for (int r = 1; r <= c.rounds; ++r) {
        std::set<int> sets;
        for (int t = 1; t <= c.tables; ++t) {
            sets.insert(setAt[std::make_pair(r, t)]);
            if (r > 1) {
                // The set at table t this round was at table t + 1 last round, wrapping at the
                // end: with 5 tables, table 5 gets table 1's set (5 % 5 + 1 = 1).
                EXPECT_EQ(setAt[std::make_pair(r, t)], setAt[std::make_pair(r - 1, t % c.tables + 1)])
                    << describe(c) << ": round " << r << " table " << t;
            }
        }
        // The low boards are distinct within the round, so no set is at two tables.
        EXPECT_EQ(sets.size(), static_cast<size_t>(c.tables)) << describe(c) << ": a set at two tables in round " << r;
    }
}

// Mitchells run in both suites; the Howells run only in the playability suite.
INSTANTIATE_TEST_SUITE_P(Shapes, MovementIsPlayable, testing::ValuesIn(shapes()), caseName);
INSTANTIATE_TEST_SUITE_P(Shapes, MitchellShape, testing::ValuesIn(mitchells()), caseName);

TEST(Movement, RefusesMoreRoundsThanItCanPlay)
{
    struct Refusal {
        MovementKind kind;
        int tables;
        int rounds;
        const char* message;
    };
    // Mitchell rounds are capped at the table count and Howell rounds at 2 * tables - 1; a Howell
    // needs 2 tables, and a zero count is refused.
    const Refusal cases[] = {
        {MovementKind::Mitchell, 8, 9, "a Mitchell of 8 tables has at most 8 rounds"},
        {MovementKind::Mitchell, 7, 8, "a Mitchell of 7 tables has at most 7 rounds"},
        {MovementKind::Mitchell, 1, 2, "a Mitchell of 1 table has at most 1 round"},
        {MovementKind::Howell, 4, 8, "a Howell of 4 tables has at most 7 rounds"},
        {MovementKind::Howell, 1, 1, "a Howell needs at least 2 tables"},
        {MovementKind::Mitchell, 0, 1, "tables, rounds and boards per round must be at least 1"},
    };
    for (const Refusal& r : cases) {
        try {
            makeMovement(r.kind, r.tables, r.rounds, 2);
            ADD_FAILURE() << r.message << ": not refused";
        } catch (const std::invalid_argument& e) {
            // The message must match exactly, including the singular "table" and "round" when the
            // count is 1.
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

}  // namespace
}  // namespace korvex::maker
