#pragma once
// Movements for generated events: who sits where and which boards each table
// plays, round by round, in the shape of the RoundData table.

#include <string>
#include <vector>

namespace korvex::maker {

struct Seating {
    int table = 0;
    int round = 0;
    int nsPair = 0;
    int ewPair = 0;
    int lowBoard = 0;
    int highBoard = 0;
};

enum class MovementKind { Mitchell, Howell };

// Rows by round, then table. Throws std::invalid_argument when the movement
// cannot be played with these numbers (see the limits below).
//
// Mitchell: North-South pair t stays at table t; East-West pairs T+1..2T move
// up a table each round and the board sets move down a table, so both meet a
// new set every round, for up to T rounds. With an even number of tables the
// East-West pairs would meet their first set again after half the rounds, so
// there they skip a table (move up two) after round T/2: they never play a set
// twice and never meet the North-South pair they skip. A full skip Mitchell's
// last round (round T) brings each East-West pair back to the table it started
// at, against the same pair with new boards (the "revenge round"); before that
// round no two pairs meet twice.
//
// Howell: 2T pairs, and up to 2T-1 rounds in which every pair meets every
// other pair once (the circle method: pair 2T stays at table 1, the others
// rotate). The pairs p and q play board set (p + q) mod (2T-1), with pair 2T
// counting as p, which gives every pair each set once; in one round every
// table plays the same set, as with duplicated boards.
std::vector<Seating> makeMovement(MovementKind kind, int tables, int rounds, int boardsPerRound);

}  // namespace korvex::maker
