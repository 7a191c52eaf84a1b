#pragma once
// The score that the players of one board would have entered, drawn at random.

#include <string>

#include "sending/RandomSource.h"

namespace korvex {

// Five texts, written to ReceivedData as they stand.
struct ResultDraw {
    std::string direction;  // NS/EW: "N", "E", "S", "W", or empty when adjusted
    std::string contract;   // Contract: "4 S x", "3 NT " (undoubled ends in a space), "PASS", or empty
    std::string result;     // Result: "=", "-1".."-7", "+1".."+6", or empty
    std::string lead;       // leadcard: suit letter and rank ("C2", "H10", "SA"), or empty
    std::string remarks;    // remarks: the adjusted-score label, or empty

    bool operator==(const ResultDraw&) const = default;
};

// Reseeds the source from the clock, then draws d(500): 496 to 500 give an
// adjusted score (1 board in 100) and nothing else. Otherwise, in this order:
// direction d(4), level d(7), strain d(5), doubling d(14) (14 passes the board
// out, keeping the direction), result d(15 - level) from "=", "-1".."-7",
// "+1".."+6", lead suit d(4) and lead rank d(13). The order and the odds are
// what the scoring program under test receives, so they must not change.
ResultDraw drawResult(RandomSource& source);

}  // namespace korvex
