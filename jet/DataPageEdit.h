#pragma once
// Changes to a data page image in memory (rows of tables, long values and
// usage maps all live on such pages). Each change keeps what every reader
// relies on: rows packed from the end of the page in slot order with no gaps,
// each slot's flag bits, the slot count and the free-space field
// (4082 - sum of row lengths - 2 per slot).

#include "jet/PageSource.h"

#include <cstdint>
#include <optional>
#include <span>

namespace jet {

inline constexpr std::uint16_t kMaxRowsPerPage = 255;
inline constexpr std::uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL" in the owner field
// What a row may be at most, so that it always fits an empty page with room to spare.
inline constexpr std::size_t kMaxRowLength = 4060;

// An empty data page of `owner` (a TDEF page number, kLongValueOwner, or 0 for usage maps).
void initDataPage(Page& page, std::uint32_t owner);
std::uint16_t pageFreeSpace(const Page& page);
std::uint16_t pageSlotCount(const Page& page);
std::uint16_t rowLength(const Page& page, std::uint16_t slot);
std::uint16_t rowStart(const Page& page, std::uint16_t slot);

// Whether a new row of `length` bytes fits (a slot of its own included).
bool rowFits(const Page& page, std::size_t length);
// Adds a row as the next slot; nullopt when it does not fit.
std::optional<std::uint16_t> appendRow(Page& page, std::span<const std::uint8_t> row, std::uint16_t flags = 0);
// Replaces row `slot` by `row`, moving the rows below it so that the page stays
// packed; false (page unchanged) when the page has no room for the growth.
bool replaceRow(Page& page, std::uint16_t slot, std::span<const std::uint8_t> row);
void setSlotFlags(Page& page, std::uint16_t slot, std::uint16_t flags);

}  // namespace jet
