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

std::string describe(const Case& c)
{
    return std::string(c.kind == MovementKind::Mitchell ? "Mitchell " : "Howell ") +
           std::to_string(c.tables) + " tables " + std::to_string(c.rounds) + " rounds";
}

class MovementIsPlayable : public testing::TestWithParam<Case> {};

TEST_P(MovementIsPlayable, EverySeatOnceNoBoardTwiceNoOpponentTwice)
{
    const Case c = GetParam();
    const auto rows = makeMovement(c.kind, c.tables, c.rounds, c.boards);
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.tables * c.rounds)) << describe(c);

    std::set<std::pair<int, int>> seats;
    std::map<int, std::set<int>> boardsOfPair;
    std::map<std::pair<int, int>, std::set<int>> pairsInRound;
    std::set<std::pair<int, int>> meetings;
    for (const Seating& s : rows) {
        EXPECT_TRUE(seats.insert(std::make_pair(s.round, s.table)).second) << describe(c) << ": table filled twice";
        EXPECT_EQ(s.highBoard - s.lowBoard + 1, c.boards);
        for (int pair : {s.nsPair, s.ewPair}) {
            EXPECT_GE(pair, 1);
            EXPECT_LE(pair, 2 * c.tables);
            EXPECT_TRUE(pairsInRound[std::make_pair(s.round, 0)].insert(pair).second)
                << describe(c) << ": pair " << pair << " seated twice in round " << s.round;
            for (int b = s.lowBoard; b <= s.highBoard; ++b)
                EXPECT_TRUE(boardsOfPair[pair].insert(b).second)
                    << describe(c) << ": pair " << pair << " plays board " << b << " twice";
        }
        const std::pair<int, int> meeting{std::min(s.nsPair, s.ewPair), std::max(s.nsPair, s.ewPair)};
        EXPECT_TRUE(meetings.insert(meeting).second)
            << describe(c) << ": pairs " << s.nsPair << " and " << s.ewPair << " meet twice";
    }
    for (int r = 1; r <= c.rounds; ++r)
        for (int t = 1; t <= c.tables; ++t)
            EXPECT_TRUE(seats.count(std::make_pair(r, t))) << describe(c) << ": round " << r << " table " << t << " empty";

    if (c.kind == MovementKind::Howell && c.rounds == 2 * c.tables - 1) {
        const size_t pairs = static_cast<size_t>(2 * c.tables);
        EXPECT_EQ(meetings.size(), pairs * (pairs - 1) / 2) << describe(c) << ": not every pair meets";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MovementIsPlayable,
                         testing::Values(Case{MovementKind::Mitchell, 7, 7, 3},
                                         Case{MovementKind::Mitchell, 8, 7, 2},
                                         Case{MovementKind::Mitchell, 4, 3, 4},
                                         Case{MovementKind::Mitchell, 15, 13, 2},
                                         Case{MovementKind::Mitchell, 1, 1, 1},
                                         Case{MovementKind::Howell, 2, 3, 2},
                                         Case{MovementKind::Howell, 3, 5, 3},
                                         Case{MovementKind::Howell, 7, 13, 2},
                                         Case{MovementKind::Howell, 4, 5, 3}));

TEST(Movement, RefusesMoreRoundsThanItCanPlay)
{
    EXPECT_THROW(makeMovement(MovementKind::Mitchell, 8, 8, 2), std::invalid_argument);
    EXPECT_THROW(makeMovement(MovementKind::Mitchell, 7, 8, 2), std::invalid_argument);
    EXPECT_THROW(makeMovement(MovementKind::Howell, 4, 8, 2), std::invalid_argument);
    EXPECT_THROW(makeMovement(MovementKind::Howell, 1, 1, 2), std::invalid_argument);
    EXPECT_THROW(makeMovement(MovementKind::Mitchell, 0, 1, 2), std::invalid_argument);
}

}  // namespace
}  // namespace korvex::maker
