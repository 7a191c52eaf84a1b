#include "tools/eventmaker/Movement.h"

#include "tools/eventmaker/Counted.h"

#include <stdexcept>
#include <string>

namespace korvex::maker {

namespace {

int mod(int a, int n)
{
    return ((a % n) + n) % n;
}

Seating seat(int table, int round, int ns, int ew, int set, int boardsPerRound)
{
    const int low = set * boardsPerRound + 1;
    return Seating{table, round, ns, ew, low, low + boardsPerRound - 1};
}

std::vector<Seating> mitchell(int tables, int rounds, int boardsPerRound)
{
    if (rounds > tables)
        throw std::invalid_argument("a Mitchell of " + counted(tables, "table", "tables") + " has at most " +
                                    counted(tables, "round", "rounds"));
    const bool even = tables % 2 == 0;
    std::vector<Seating> rows;
    for (int r = 0; r < rounds; ++r) {
        // East-West pair e sits at table e + r (+1 after the skip) and plays set
        // e + 2r (+1): with T even, 2r repeats after T/2 rounds, and the skip
        // moves the second half onto the sets of the other parity.
        const int skip = even && r >= tables / 2 ? 1 : 0;
        for (int t = 0; t < tables; ++t) {
            const int ew = tables + mod(t - r - skip, tables) + 1;
            const int set = mod(t + r, tables);
            rows.push_back(seat(t + 1, r + 1, t + 1, ew, set, boardsPerRound));
        }
    }
    return rows;
}

std::vector<Seating> howell(int tables, int rounds, int boardsPerRound)
{
    const int pairs = 2 * tables;
    const int n = pairs - 1;  // the rotating pairs, 0..n-1; the fixed pair is n
    if (rounds > n)
        throw std::invalid_argument("a Howell of " + counted(tables, "table", "tables") + " has at most " +
                                    counted(n, "round", "rounds"));
    std::vector<Seating> rows;
    for (int r = 0; r < rounds; ++r) {
        const int set = mod(2 * r, n);
        rows.push_back(seat(1, r + 1, pairs, r + 1, set, boardsPerRound));
        for (int k = 1; k < tables; ++k)
            rows.push_back(seat(k + 1, r + 1, mod(r + k, n) + 1, mod(r - k, n) + 1, set, boardsPerRound));
    }
    return rows;
}

}  // namespace

std::vector<Seating> makeMovement(MovementKind kind, int tables, int rounds, int boardsPerRound)
{
    if (tables < 1 || rounds < 1 || boardsPerRound < 1)
        throw std::invalid_argument("tables, rounds and boards per round must be at least 1");
    if (kind == MovementKind::Howell && tables < 2)
        throw std::invalid_argument("a Howell needs at least 2 tables");
    return kind == MovementKind::Mitchell ? mitchell(tables, rounds, boardsPerRound)
                                          : howell(tables, rounds, boardsPerRound);
}

}  // namespace korvex::maker
