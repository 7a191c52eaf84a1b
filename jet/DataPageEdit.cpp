/*
 * Edits data page images in which a slot table grows upward from kDataPageHeader, two bytes per
 * slot, while rows are packed downward from the page end, slot 0 highest. Each slot entry holds
 * the row's start offset in its low 13 bits and flags above them. After every append or replace,
 * the free-space field is recomputed as the gap between the slot table's end and the lowest row.
 */
#include "jet/DataPageEdit.h"

#include "jet/DataPage.h"
#include "jet/PutBytes.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

std::uint8_t* slotAt(Page& page, std::uint16_t slot) { return page.data() + kDataPageHeader + 2u * slot; }

}  // namespace

void initDataPage(Page& page, std::uint32_t owner)
{
    page.fill(0);
    page[0] = kDataPageType;
    page[1] = 0x01;
    // An empty page has no slots and no rows, so everything after the header is free.
    put16(page.data() + 2, static_cast<std::uint16_t>(kPageSize - kDataPageHeader));
    put32(page.data() + 4, owner);
}

std::uint16_t pageFreeSpace(const Page& page) { return get16(page.data() + 2); }
std::uint16_t pageSlotCount(const Page& page) { return get16(page.data() + 12); }

std::uint16_t rowStart(const Page& page, std::uint16_t slot)
{
    return get16(page.data() + kDataPageHeader + 2u * slot) & 0x1FFF;
}

std::uint16_t rowLength(const Page& page, std::uint16_t slot)
{
    // Rows are packed downward in slot order, so a row ends where the previous slot's row starts;
    // slot 0 ends at the page end. Example: if slot 0 starts at 4050 and slot 1 at 4000, then slot
    // 1 is 50 bytes long.
    const std::uint16_t end = slot == 0 ? static_cast<std::uint16_t>(kPageSize) : rowStart(page, slot - 1);
    return static_cast<std::uint16_t>(end - rowStart(page, slot));
}

namespace {

std::uint16_t lowestRow(const Page& page)
{
    const std::uint16_t count = pageSlotCount(page);
    // The last slot holds the lowest row; with no slots, rows would begin at the page end.
    return count == 0 ? static_cast<std::uint16_t>(kPageSize) : rowStart(page, count - 1);
}

void refreshFreeSpace(Page& page)
{
    const std::size_t tableEnd = kDataPageHeader + 2u * pageSlotCount(page);
    put16(page.data() + 2, static_cast<std::uint16_t>(lowestRow(page) - tableEnd));
}

}  // namespace

bool rowFits(const Page& page, std::size_t length)
{
    const std::uint16_t count = pageSlotCount(page);
    if (count >= kMaxRowsPerPage)
        return false;
    // Counts one more slot entry, because the new row needs a slot of its own as well as its
    // bytes.
    const std::size_t tableEnd = kDataPageHeader + 2u * (count + 1u);
    return lowestRow(page) >= tableEnd + length;
}

std::optional<std::uint16_t> appendRow(Page& page, std::span<const std::uint8_t> row, std::uint16_t flags)
{
    if (!rowFits(page, row.size()))
        return std::nullopt;
    const std::uint16_t slot = pageSlotCount(page);
    // The new row goes directly below the lowest one: with the lowest at 4000, a 50-byte row
    // starts at 3950.
    const auto start = static_cast<std::uint16_t>(lowestRow(page) - row.size());
    std::copy(row.begin(), row.end(), page.begin() + start);
    put16(slotAt(page, slot), static_cast<std::uint16_t>(start | flags));
    put16(page.data() + 12, static_cast<std::uint16_t>(slot + 1));
    refreshFreeSpace(page);
    return slot;
}

bool replaceRow(Page& page, std::uint16_t slot, std::span<const std::uint8_t> row)
{
    const std::uint16_t count = pageSlotCount(page);
    const std::uint16_t oldStart = rowStart(page, slot);
    const std::uint16_t end = slot == 0 ? static_cast<std::uint16_t>(kPageSize) : rowStart(page, slot - 1);
    const long growth = static_cast<long>(row.size()) - static_cast<long>(end - oldStart);
    const std::uint16_t lowest = lowestRow(page);
    const std::size_t tableEnd = kDataPageHeader + 2u * count;
    // Only growth needs room; a shorter row always fits.
    if (growth > 0 && static_cast<long>(lowest) - growth < static_cast<long>(tableEnd))
        return false;
    // The rows of higher slots lie below this one: shift them as one block.
    const auto newLowest = static_cast<std::size_t>(static_cast<long>(lowest) - growth);
    // The source and destination overlap, hence memmove. This moves the rows of higher slots, from
    // the lowest row up to oldStart, down by growth (or up when growth is negative).
    std::memmove(page.data() + newLowest, page.data() + lowest, static_cast<std::size_t>(oldStart - lowest));
    // The replaced slot's start also moves by growth, because its end stays fixed. Example: a
    // 50-byte row at 4000 ending at 4050, replaced by 70 bytes, now starts at 3980.
    for (std::uint16_t s = slot; s < count; ++s) {
        const std::uint16_t value = get16(slotAt(page, s));
        const auto moved = static_cast<std::uint16_t>(static_cast<long>(value & 0x1FFF) - growth);
        put16(slotAt(page, s), static_cast<std::uint16_t>((value & slotflag::kMask) | moved));
    }
    std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(end - row.size()));
    refreshFreeSpace(page);
    return true;
}

void setSlotFlags(Page& page, std::uint16_t slot, std::uint16_t flags)
{
    const std::uint16_t value = get16(slotAt(page, slot));
    // Keeps the 13-bit offset and replaces only the flag bits.
    put16(slotAt(page, slot), static_cast<std::uint16_t>((value & 0x1FFF) | flags));
}

}  // namespace jet
