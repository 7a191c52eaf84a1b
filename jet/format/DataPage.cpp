/*
 * Decodes a data page's row offset table. slotCount bounds the table against the page. rowExtent
 * turns one slot into flag bits, a start, and an exclusive end taken from the previous slot's
 * start. readRow fetches a page through the cache, checks its type and returns the row's bytes
 * together with the page handle that keeps them alive.
 */
#include "jet/format/DataPage.h"

#include <string>

namespace jet {

std::uint16_t slotCount(Bytes page)
{
    const std::uint16_t count = page.u16(datapage::kSlotCount);
    // Example: 2042 slots would need 14 + 4084 = 4098 bytes, more than the page holds, so the
    // count is rejected before any slot is read.
    if (kDataPageHeader + 2u * count > kPageSize)
        throwCorrupt("a data page claims more rows than it can hold");
    return count;
}

RowExtent rowExtent(Bytes page, std::uint16_t row)
{
    const std::uint16_t count = slotCount(page);
    if (row >= count)
        throwCorrupt("a pointer refers to row " + std::to_string(row) + " of a page that has only " +
                     std::to_string(count));
    const std::uint16_t slot = page.u16(kDataPageHeader + 2u * row);
    RowExtent e;
    e.flags = slot & slotflag::kMask;
    e.start = slot & datapage::kSlotOffsetMask;
    e.end = row == 0 ? static_cast<std::uint16_t>(kPageSize)
                     : static_cast<std::uint16_t>(page.u16(kDataPageHeader + 2u * (row - 1)) & datapage::kSlotOffsetMask);
    const std::size_t tableEnd = kDataPageHeader + 2u * count;
    // A row may be empty (start equal to end), but it must not begin inside the offset table or
    // after the row that precedes it.
    if (e.start < tableEnd || e.start > e.end || e.end > kPageSize)
        throwCorrupt("a row's offset on a data page points outside the page's rows");
    return e;
}

RowBytes readRow(PageCache& pages, std::uint32_t page, std::uint8_t row, const char* what)
{
    RowBytes r;
    r.page = pages.page(page);
    const Bytes b = bytesOf(r.page);
    if (b.u8(pagehdr::kType) != kDataPageType)
        throwCorrupt(std::string(what) + " points to page " + std::to_string(page) + ", which is not a data page");
    r.extent = rowExtent(b, row);
    r.bytes = b.sub(r.extent.start, static_cast<std::size_t>(r.extent.end - r.extent.start));
    return r;
}

}  // namespace jet
