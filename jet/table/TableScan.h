#pragma once
// All live rows of a table in stored order: the pages of its owned-pages map in
// ascending order, each page's slots in slot order. Deleted slots and overflow
// targets are skipped; an overflow stub is followed to the row's data.

#include "jet/format/DataPage.h"
#include "jet/table/TableDef.h"

#include <vector>

namespace jet {

struct RowId {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    bool operator==(const RowId&) const = default;
};

struct ScannedRow {
    RowId id;            // the slot the row is listed under
    RowId dataLocation;  // where its bytes are (differs after relocation)
    RowBytes data;
};

class TableScan {
public:
    TableScan(PageCache& pages, const TableDef& def);

    // Advances to the next live row; false when there is none.
    bool next(ScannedRow& out);
    // Pages in the owned-pages map that are not data pages of this table (skipped).
    const std::vector<std::uint32_t>& skippedPages() const { return m_skipped; }
    const std::vector<std::uint32_t>& pages() const { return m_pageList; }

private:
    PageCache& m_pages;
    std::uint32_t m_tdefPage;
    std::vector<std::uint32_t> m_pageList;
    std::vector<std::uint32_t> m_skipped;
    std::size_t m_pageIndex = 0;
    PagePtr m_page;
    std::uint16_t m_slotCount = 0;
    std::uint16_t m_slot = 0;
};

// Follows an overflow stub to the row's data (a bounded number of hops).
RowBytes followOverflow(PageCache& pages, const RowBytes& stub, RowId& location);

}  // namespace jet
