/*
 * Checks the exact fixed-column text of the log lines. scoresLogLine pads the round, section,
 * table and board numbers to set widths, but prints longer values whole instead of cutting them.
 * playerNumberPiece and numbersLogLine build the numbers line, which takes a string of pending
 * pieces after its section and table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "sending/LogLines.h"

namespace {

using korvex::numbersLogLine;
using korvex::playerNumberPiece;
using korvex::scoresLogLine;

TEST(LogLines, ScoresLineLinesUpItsColumns)
{
    EXPECT_EQ(scoresLogLine(1, "A", 3, 7, 9), "Scores -  Round  1  Section  A  Table  3  Boards    7 - 9");
    EXPECT_EQ(scoresLogLine(1, "A", 1, 1, 3), "Scores -  Round  1  Section  A  Table  1  Boards    1 - 3");
    EXPECT_EQ(scoresLogLine(12, "AB", 15, 25, 27), "Scores -  Round 12  Section AB  Table 15  Boards  25 - 27");
    // Low above high is shown as it stands.
    EXPECT_EQ(scoresLogLine(2, "B", 4, 9, 7), "Scores -  Round  2  Section  B  Table  4  Boards    9 - 7");
}

TEST(LogLines, ScoresLineShowsLongPiecesWhole)
{
    EXPECT_EQ(scoresLogLine(255, "ABC", 255, 100, 255),
              "Scores -  Round 255  Section ABC  Table 255  Boards 100 - 255");
    EXPECT_EQ(scoresLogLine(3, "", 2, 10, 12), "Scores -  Round  3  Section     Table  2  Boards  10 - 12");
    // Alignment counts characters, not bytes.
    EXPECT_EQ(scoresLogLine(1, "\xC3\x84", 1, 1, 1), "Scores -  Round  1  Section  \xC3\x84  Table  1  Boards    1 - 1");
}

TEST(LogLines, PlayerNumberPieceIsEightWideAndNeverCut)
{
    // Each piece is the number padded on the right to eight characters, plus one space. "101"
    // becomes 3 + 5 + 1 = 9 characters, and a nine-digit number keeps its digits whole and still
    // gains the space.
    EXPECT_EQ(playerNumberPiece(101), "101      ");
    EXPECT_EQ(playerNumberPiece(0), "0        ");
    EXPECT_EQ(playerNumberPiece(12345678), "12345678 ");
    EXPECT_EQ(playerNumberPiece(123456789), "123456789 ");
    EXPECT_EQ(playerNumberPiece(std::numeric_limits<std::int32_t>::max()), "2147483647 ");
    EXPECT_EQ(playerNumberPiece(std::numeric_limits<std::int32_t>::min()), "-2147483648 ");
}

TEST(LogLines, NumbersLineCarriesThePendingPieces)
{
    const std::string pending =
        playerNumberPiece(101) + playerNumberPiece(205) + playerNumberPiece(317) + playerNumberPiece(422);
    EXPECT_EQ(numbersLogLine("A", 1, pending), "Numbers - Section  A  Table 1    101      205      317      422      ");
    EXPECT_EQ(numbersLogLine("B", 12, "7        "), "Numbers - Section  B  Table 12   7        ");
    // Empty pending text leaves the line ending in the padding after the table number.
    EXPECT_EQ(numbersLogLine("", 1234, ""), "Numbers - Section     Table 1234  ");
}

}  // namespace
