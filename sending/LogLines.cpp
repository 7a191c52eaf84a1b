/*
 * Builds the fixed-width log lines for scores and player numbers by padding pieces with spaces,
 * counting characters rather than bytes.
 */
#include "sending/LogLines.h"

#include <cstddef>

namespace korvex {

namespace {

// Counts bytes that are not continuation bytes, so "é" (two bytes) counts once.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// "7 - 9" has 5 characters and gets 3 leading spaces for width 8; a text at or beyond the width is
// returned unpadded.
std::string rightAligned(std::string_view text, std::size_t width)
{
    const std::size_t count = characterCount(text);
    std::string padded(count < width ? width - count : 0, ' ');
    padded += text;
    return padded;
}

std::string leftAligned(std::string_view text, std::size_t width)
{
    const std::size_t count = characterCount(text);
    std::string padded(text);
    padded.append(count < width ? width - count : 0, ' ');
    return padded;
}

}  // namespace

std::string scoresLogLine(int round, std::string_view sectionLetter, int table, int lowBoard, int highBoard)
{
    const std::string boards = std::to_string(lowBoard) + " - " + std::to_string(highBoard);
    // The two literals together put two spaces between "-" and "Round".
    return "Scores - " + std::string(" Round ") + rightAligned(std::to_string(round), 2) + "  Section " +
           rightAligned(sectionLetter, 2) + "  Table " + rightAligned(std::to_string(table), 2) + "  Boards " +
           rightAligned(boards, 8);
}

std::string playerNumberPiece(std::int32_t number)
{
    return leftAligned(std::to_string(number), 8) + " ";
}

std::string numbersLogLine(std::string_view sectionLetter, int table, std::string_view pendingPieces)
{
    return "Numbers - Section " + rightAligned(sectionLetter, 2) + "  Table " +
           leftAligned(std::to_string(table), 3) + "  " + std::string(pendingPieces);
}

}  // namespace korvex
