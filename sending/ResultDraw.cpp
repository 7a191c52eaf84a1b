/*
 * Draws the score for one board as text from a RandomSource, where each step maps one d(n) draw to
 * an entry of a fixed table. drawResult reseeds first and then takes its draws in a set order, so
 * the same source values always give the same ResultDraw. An adjusted score ends the draws after
 * the first one, and a passed-out board ends them after the doubling draw.
 */
#include "sending/ResultDraw.h"

#include <array>
#include <string_view>

#include "sending/Rand.h"

namespace korvex {

namespace {

constexpr int kAdjustedOdds = 500;
// Draws 496 to 500 index entries 0 to 4 of kAdjustedLabels, so 498 gives "60%-40%"; these 5 values
// out of 500 make the 1-in-100 odds.
constexpr int kFirstAdjusted = 496;
constexpr std::array<std::string_view, 5> kAdjustedLabels = {"50%-50%", "40%-60%", "60%-40%", "60%-60%", "Arb"};

constexpr std::array<std::string_view, 4> kDirections = {"N", "E", "S", "W"};
constexpr int kLevels = 7;
// Each strain carries its own spaces, so "4" + " S " + "x" reads "4 S x", and an undoubled
// contract keeps the trailing space.
constexpr std::array<std::string_view, 5> kStrains = {" C ", " D ", " H ", " S ", " NT "};

// d(14): 1..9 undoubled, 10..12 doubled, 13 redoubled, 14 passed out.
constexpr int kDoublingOdds = 14;
constexpr int kFirstDoubled = 10;
constexpr int kRedoubled = 13;
constexpr int kPassedOut = 14;

// A contract of level L has 15 - L outcomes: the first 8 entries (made
// exactly, down 1 to 7) and then 7 - L overtricks.
constexpr std::array<std::string_view, 14> kResults = {"=",  "-1", "-2", "-3", "-4", "-5", "-6",
                                                        "-7", "+1", "+2", "+3", "+4", "+5", "+6"};

constexpr std::array<std::string_view, 4> kSuits = {"C", "D", "H", "S"};
constexpr std::array<std::string_view, 13> kRanks = {"2", "3", "4", "5",  "6", "7", "8",
                                                      "9", "10", "J", "Q", "K", "A"};

template <std::size_t N>
std::string_view pick(RandomSource& source, const std::array<std::string_view, N>& texts)
{
    // drawOneTo gives 1 to N, and minus 1 turns that into an index from 0 to N-1, so every entry
    // has equal odds and the index never passes the end of the array.
    return texts[static_cast<std::size_t>(drawOneTo(source, static_cast<int>(N)) - 1)];
}

}  // namespace

ResultDraw drawResult(RandomSource& source)
{
    ResultDraw draw;
    source.reseedFromClock();

    const int adjusted = drawOneTo(source, kAdjustedOdds);
    if (adjusted >= kFirstAdjusted) {
        draw.remarks = kAdjustedLabels[static_cast<std::size_t>(adjusted - kFirstAdjusted)];
        return draw;
    }

    draw.direction = pick(source, kDirections);
    // Direction, level and strain are all drawn before the doubling draw, so a passed-out board
    // uses up the same draws and still keeps its direction.
    const int level = drawOneTo(source, kLevels);
    const std::string_view strain = pick(source, kStrains);
    const int doubling = drawOneTo(source, kDoublingOdds);
    if (doubling == kPassedOut) {
        draw.contract = "PASS";
        return draw;
    }
    draw.contract = std::to_string(level);
    draw.contract += strain;
    if (doubling == kRedoubled) {
        draw.contract += "xx";
    } else if (doubling >= kFirstDoubled) {
        draw.contract += "x";
    }

    // Level L allows at most 7 - L overtricks: level 7 gives d(8), which covers "=" to "-7" only,
    // and level 1 gives d(14), which reaches "+6".
    const int outcome = drawOneTo(source, 15 - level);
    draw.result = kResults[static_cast<std::size_t>(outcome - 1)];

    draw.lead = pick(source, kSuits);
    draw.lead += pick(source, kRanks);
    return draw;
}

}  // namespace korvex
