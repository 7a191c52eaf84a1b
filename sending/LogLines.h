#pragma once
// The lines that the sending routines append to the log. Widths count
// characters (UTF-8 code points); a piece longer than its width is shown
// whole, pushing the rest of the line to the right.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// One line per round row of scores sent, for example
// "Scores -  Round  1  Section  A  Table  3  Boards    7 - 9":
// round, letter and table right-aligned in 2, "low - high" right-aligned in 8.
std::string scoresLogLine(int round, std::string_view sectionLetter, int table, int lowBoard, int highBoard);

// One seat's piece of the numbers line: the number left-aligned in 8, then a
// space. Numbers of 9 digits and more (and long negative ones) are shown
// whole, so no digit is lost; the columns of that line shift instead.
std::string playerNumberPiece(std::int32_t number);

// One line per four seats, for example
// "Numbers - Section  A  Table 1    101      205      317      422      ":
// letter right-aligned in 2, table left-aligned in 3, then the pieces of the
// seats since the last line.
std::string numbersLogLine(std::string_view sectionLetter, int table, std::string_view pendingPieces);

}  // namespace korvex
