#pragma once
// Changes to a data page image in memory (rows of tables, long values and
// usage maps all live on such pages). Each change keeps what every reader
// relies on: rows packed from the end of the page in slot order with no gaps,
// each slot's flag bits, the slot count and the free-space field
// (4082 - sum of row lengths - 2 per slot).
//
// A page read from the file is checked (checkDataPage) before any of these
// touch it: its offsets are untrusted, and an edit computed from a bad offset
// would move or write bytes outside the rows, or outside the page image. The
// edits check again themselves, so that no input ever makes them do that.

#include "jet/io/PageSource.h"

#include <cstdint>
#include <optional>
#include <span>

namespace jet {

inline constexpr std::uint16_t kMaxRowsPerPage = 255;
inline constexpr std::uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL" in the owner field
// What a row may be at most, so that it always fits an empty page with room to spare.
inline constexpr std::size_t kMaxRowLength = 4060;

// Throws kCorrupt naming page `number` unless `page` is a data page whose
// slot table holds: the table ends inside the page, and every row lies
// between the table's end and the start of the row before it (slot 0 ends at
// 4096). Deleted, moved and empty rows obey the same rule. The free-space
// field is not checked: every edit recomputes it.
void checkDataPage(const Page& page, std::uint32_t number);

// An empty data page of `owner` (a TDEF page number, kLongValueOwner, or 0 for usage maps).
void initDataPage(Page& page, std::uint32_t owner);
std::uint16_t pageFreeSpace(const Page& page);
std::uint16_t pageSlotCount(const Page& page);
// A row's extent; throws kCorrupt for a slot the page does not have.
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
