/*
 * Walks a table's rows over the owned-pages list read once at construction. next keeps a cursor of
 * page index, loaded page and slot, moves to the next page when the slots run out, skips pages of
 * another type or owner, and resolves overflow stubs through followOverflow.
 */
#include "jet/table/TableScan.h"

#include "jet/format/DataPage.h"
#include "jet/format/UsageMap.h"

namespace jet {

namespace {
constexpr int kMaxOverflowHops = 8;
}

TableScan::TableScan(PageCache& pages, const TableDef& def)
    : m_pages(pages), m_tdefPage(def.firstPage()), m_pageList(readUsageMap(pages, def.ownedPagesMap()).pages)
{
}

// Updates location at each hop so the caller ends with the address of the returned bytes; a
// deleted target, or a stub still found after the last hop, is corrupt.
RowBytes followOverflow(PageCache& pages, const RowBytes& stub, RowId& location)
{
    RowBytes current = stub;
    for (int hop = 0; hop < kMaxOverflowHops; ++hop) {
        const RowPointer to = RowPointer::fromRaw(current.bytes.u32(rowstub::kTarget, "a relocated row's pointer"));
        current = readRow(pages, to.page, to.row, "a relocated row");
        location = RowId{to.page, to.row};
        if (current.extent.deleted())
            throwCorrupt("a relocated row points to a deleted row");
        if (!current.extent.overflowStub())
            return current;
    }
    throwCorrupt("a relocated row's pointers form a loop");
}

bool TableScan::next(ScannedRow& out)
{
    for (;;) {
        if (!m_page || m_slot >= m_slotCount) {
            if (m_pageIndex >= m_pageList.size())
                return false;
            const std::uint32_t number = m_pageList[m_pageIndex++];
            m_page = m_pages.page(number);
            const Bytes b = bytesOf(m_page);
            if (b.u8(pagehdr::kType) != kDataPageType || b.u32(datapage::kOwner) != m_tdefPage) {
                m_skipped.push_back(number);
                m_page.reset();
                continue;
            }
            m_slotCount = slotCount(b);
            m_slot = 0;
            continue;
        }
        // m_pageIndex was advanced on loading, so the current page is the one before it.
        const std::uint32_t pageNumber = m_pageList[m_pageIndex - 1];
        const auto row = static_cast<std::uint8_t>(m_slot);
        const Bytes b = bytesOf(m_page);
        const RowExtent extent = rowExtent(b, m_slot++);
        // The row number must fit RowId's 8-bit row.
        if (m_slot > 256)
            throwCorrupt("a data page has more than 256 rows");
        // Targets are reached through their stub, so each relocated row is reported once, under
        // the stub's slot.
        if (extent.deleted() || extent.overflowTarget())
            continue;
        out.id = RowId{pageNumber, row};
        out.dataLocation = out.id;
        RowBytes here{m_page, extent, b.sub(extent.start, static_cast<std::size_t>(extent.end - extent.start))};
        out.data = extent.overflowStub() ? followOverflow(m_pages, here, out.dataLocation) : here;
        return true;
    }
}

}  // namespace jet
