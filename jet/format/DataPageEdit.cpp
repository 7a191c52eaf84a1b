/*
 * Edits data page images in place and keeps rows packed downward from the page's end in slot
 * order. slotTableDamage walks the slot table once and reports the first fault. checkDataPage
 * turns that fault into an error naming the page, and requireSound and requireSlot repeat the walk
 * before each edit, so no offset read from the page can send a copy outside the image. Edits that
 * change rows or the slot count end with refreshFreeSpace, which derives the free-space field from
 * the lowest row and the table's end rather than adjusting the stored value.
 */
#include "jet/format/DataPageEdit.h"

#include "jet/format/DataPage.h"
#include "jet/format/PutBytes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace jet {

namespace {

std::uint8_t* slotAt(Page& page, std::uint16_t slot) { return page.data() + kDataPageHeader + 2u * slot; }
std::uint16_t slotValue(const Page& page, std::size_t slot)
{
    return get16(page.data() + kDataPageHeader + 2u * slot);
}

struct SlotDamage {
    const char* what = nullptr;  // nullptr: the slot table holds
    std::size_t slot = 0;
    std::size_t offset = 0;
};

// One pass over the slot table, in slot order: each row must start at or
// after the table's end and no later than the start of the row before it.
SlotDamage slotTableDamage(const Page& page)
{
    if (page[pagehdr::kType] != kDataPageType)
        return {"it is not a data page"};
    const std::size_t count = get16(page.data() + datapage::kSlotCount);
    const std::size_t tableEnd = kDataPageHeader + 2u * count;
    if (tableEnd > kPageSize)
        return {"its row count is larger than the page can hold", count, count};
    // end starts at the page's end because slot 0's row ends there; each later slot must then
    // start no higher than the one before it.
    std::size_t end = kPageSize;
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t start = slotValue(page, s) & datapage::kSlotOffsetMask;
        if (start > end)
            return {"a row offset lies past the end of its row", s, start};
        if (start < tableEnd)
            return {"a row offset lies inside the page's header or row offset table", s, start};
        end = start;
    }
    return {};
}

std::string describe(const SlotDamage& d)
{
    std::string text = d.what;
    // A fault at slot 0 and offset 0 prints no detail, and neither does the not-a-data-page case,
    // which leaves both fields at zero.
    if (d.offset != 0 || d.slot != 0)
        text += " (row " + std::to_string(d.slot) + ", offset " + std::to_string(d.offset) + ")";
    return text;
}

// The edits' own guard: callers name the page through checkDataPage first,
// so this fires only for a caller that skipped it.
void requireSound(const Page& page)
{
    const SlotDamage d = slotTableDamage(page);
    if (d.what != nullptr)
        throwCorrupt("a data page about to be changed is damaged: " + describe(d));
}

void requireSlot(const Page& page, std::uint16_t slot)
{
    requireSound(page);
    if (slot >= get16(page.data() + datapage::kSlotCount))
        throwCorrupt("a data page about to be changed has no row " + std::to_string(slot));
}

std::uint16_t startOf(const Page& page, std::uint16_t slot) { return slotValue(page, slot) & datapage::kSlotOffsetMask; }
std::uint16_t endOf(const Page& page, std::uint16_t slot)
{
    return slot == 0 ? static_cast<std::uint16_t>(kPageSize) : startOf(page, static_cast<std::uint16_t>(slot - 1));
}

// The start of the lowest row (the page's end when it has none); the page is sound.
std::uint16_t lowestRow(const Page& page)
{
    const std::uint16_t count = get16(page.data() + datapage::kSlotCount);
    // The highest slot holds the lowest row, because each appended row is placed below all the
    // others.
    return count == 0 ? static_cast<std::uint16_t>(kPageSize) : startOf(page, static_cast<std::uint16_t>(count - 1));
}

void refreshFreeSpace(Page& page)
{
    const std::size_t tableEnd = kDataPageHeader + 2u * get16(page.data() + datapage::kSlotCount);
    // Example: one 100-byte row puts the lowest row at 3996 and the table end at 16, leaving 3980
    // free, which matches 4082 - 100 - 2.
    put16(page.data() + datapage::kFreeSpace, static_cast<std::uint16_t>(lowestRow(page) - tableEnd));
}

}  // namespace

void checkDataPage(const Page& page, std::uint32_t number)
{
    const SlotDamage d = slotTableDamage(page);
    if (d.what != nullptr)
        throwCorruptPage(number, "page " + std::to_string(number) + ": " + describe(d));
}

void initDataPage(Page& page, std::uint32_t owner)
{
    page.fill(0);
    page[pagehdr::kType] = kDataPageType;
    page[pagehdr::kMarker] = pagehdr::kMarkerValue;
    // With no slots yet, every byte after the 14-byte header is free: 4082.
    put16(page.data() + datapage::kFreeSpace, static_cast<std::uint16_t>(kPageSize - kDataPageHeader));
    put32(page.data() + datapage::kOwner, owner);
}

std::uint16_t pageFreeSpace(const Page& page) { return get16(page.data() + datapage::kFreeSpace); }
std::uint16_t pageSlotCount(const Page& page) { return get16(page.data() + datapage::kSlotCount); }

std::uint16_t rowStart(const Page& page, std::uint16_t slot)
{
    requireSlot(page, slot);
    return startOf(page, slot);
}

std::uint16_t rowLength(const Page& page, std::uint16_t slot)
{
    requireSlot(page, slot);
    return static_cast<std::uint16_t>(endOf(page, slot) - startOf(page, slot));
}

bool rowFits(const Page& page, std::size_t length)
{
    requireSound(page);
    const std::uint16_t count = pageSlotCount(page);
    if (count >= kMaxRowsPerPage)
        return false;
    // The table end includes the slot the new row will need. Example: on an empty page, a
    // 4060-byte row needs 4096 >= 16 + 4060, which holds.
    const std::size_t tableEnd = kDataPageHeader + 2u * (count + 1u);
    return lowestRow(page) >= tableEnd + length;
}

std::optional<std::uint16_t> appendRow(Page& page, std::span<const std::uint8_t> row, std::uint16_t flags)
{
    if (!rowFits(page, row.size()))
        return std::nullopt;
    const std::uint16_t slot = pageSlotCount(page);
    // The row goes directly below the current lowest row. Only the top three bits of flags reach
    // the slot, so they cannot alter the offset.
    const auto start = static_cast<std::uint16_t>(lowestRow(page) - row.size());
    std::copy(row.begin(), row.end(), page.begin() + start);
    put16(slotAt(page, slot), static_cast<std::uint16_t>(start | (flags & slotflag::kMask)));
    // The count is raised before refreshFreeSpace so that the table end it computes includes the
    // new slot.
    put16(page.data() + datapage::kSlotCount, static_cast<std::uint16_t>(slot + 1));
    refreshFreeSpace(page);
    return slot;
}

bool replaceRow(Page& page, std::uint16_t slot, std::span<const std::uint8_t> row)
{
    requireSlot(page, slot);
    const std::uint16_t count = pageSlotCount(page);
    const std::uint16_t oldStart = startOf(page, slot);
    const std::uint16_t end = endOf(page, slot);
    const long growth = static_cast<long>(row.size()) - static_cast<long>(end - oldStart);
    const std::uint16_t lowest = lowestRow(page);
    const std::size_t tableEnd = kDataPageHeader + 2u * count;
    // Only growth can run out of room; a row that shrinks or keeps its length is not refused here.
    if (growth > 0 && static_cast<long>(lowest) - growth < static_cast<long>(tableEnd))
        return false;
    // The rows of higher slots lie below this one: shift them as one block.
    // The page is sound, so lowest <= oldStart <= end <= 4096 and the block
    // and the new row both stay between the table's end and the page's end.
    const auto newLowest = static_cast<std::size_t>(static_cast<long>(lowest) - growth);
    // Source and destination overlap when the row changes size, hence memmove. Example: slot 0
    // sits at 3996..4096 (100 bytes) and slot 1 at 3900..3996. Replacing slot 0 with 120 bytes
    // gives growth 20, so the 96 bytes of slot 1 move from 3900 to 3880.
    std::memmove(page.data() + newLowest, page.data() + lowest, static_cast<std::size_t>(oldStart - lowest));
    // The loop starts at the replaced slot itself, so that slot's start becomes end minus the new
    // length (3976 in the example). Each slot keeps its flags.
    for (std::uint16_t s = slot; s < count; ++s) {
        const std::uint16_t value = get16(slotAt(page, s));
        const auto moved = static_cast<std::uint16_t>(static_cast<long>(value & datapage::kSlotOffsetMask) - growth);
        put16(slotAt(page, s), static_cast<std::uint16_t>((value & slotflag::kMask) | moved));
    }
    // The new row is written after the shift and ends where the old row ended.
    std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(end - row.size()));
    refreshFreeSpace(page);
    return true;
}

void setSlotFlags(Page& page, std::uint16_t slot, std::uint16_t flags)
{
    requireSlot(page, slot);
    const std::uint16_t value = get16(slotAt(page, slot));
    // The offset bits stay, and all three flag bits are replaced, so passing 0 clears any earlier
    // stub, target or deleted mark.
    put16(slotAt(page, slot), static_cast<std::uint16_t>((value & datapage::kSlotOffsetMask) | (flags & slotflag::kMask)));
}

}  // namespace jet
