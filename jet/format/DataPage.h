#pragma once
// Data pages (type 0x01): the row offset table and the implicit row extents.
// Rows are packed from the end of the page: slot 0 ends at 4096, slot i ends
// where slot i-1 begins. The top bits of a slot are flags.

#include "jet/format/PageHeader.h"
#include "jet/io/PageCache.h"

#include <cstdint>

namespace jet {

// The header of a data page; the row offset table follows it.
namespace datapage {
inline constexpr std::size_t kFreeSpace = 2;   // u16: bytes between the offset table and the lowest row
inline constexpr std::size_t kOwner = 4;       // u32: the table definition's page (LVAL pages: "LVAL")
inline constexpr std::size_t kSlotCount = 12;  // u16: entries in the row offset table
inline constexpr std::size_t kSlots = 14;      // u16 per row: the row's start and flags
inline constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;
}  // namespace datapage

inline constexpr std::uint8_t kDataPageType = pagetype::kData;
inline constexpr std::size_t kDataPageHeader = datapage::kSlots;

namespace slotflag {
inline constexpr std::uint16_t kOverflowStub = 0x4000;   // row moved; first 4 bytes point to it
inline constexpr std::uint16_t kOverflowTarget = 0x8000; // the moved data of another slot's row
inline constexpr std::uint16_t kDeleted = 0xC000;        // both bits
inline constexpr std::uint16_t kMask = 0xE000;
}  // namespace slotflag

// The row a kOverflowStub slot keeps: where the row went.
namespace rowstub {
inline constexpr std::size_t kTarget = 0;  // u32 row pointer
inline constexpr std::size_t kLength = 4;
}  // namespace rowstub

struct RowExtent {
    std::uint16_t start = 0;
    std::uint16_t end = 0;  // exclusive
    std::uint16_t flags = 0;
    bool deleted() const { return (flags & slotflag::kDeleted) == slotflag::kDeleted; }
    bool overflowStub() const { return (flags & slotflag::kDeleted) == slotflag::kOverflowStub; }
    bool overflowTarget() const { return (flags & slotflag::kDeleted) == slotflag::kOverflowTarget; }
    bool live() const { return (flags & slotflag::kDeleted) == 0; }
};

// Number of slots; throws kCorrupt when the table would not fit the page.
std::uint16_t slotCount(Bytes page);
// Extent of one row; throws kCorrupt when the slot points outside the page or
// overlaps its neighbour.
RowExtent rowExtent(Bytes page, std::uint16_t row);

// The bytes of row (page, row) on any data page (rows, long values, usage maps).
struct RowBytes {
    PagePtr page;  // keeps the bytes alive
    RowExtent extent;
    Bytes bytes;
};
RowBytes readRow(PageCache& pages, std::uint32_t page, std::uint8_t row, const char* what);

}  // namespace jet
