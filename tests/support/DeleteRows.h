#pragma once
// Marks rows of a table deleted in a copy of a file, the way Access leaves a
// deleted row: the slot's two top bits set in its data page's slot table
// (which starts at byte 14, two bytes a slot). The engine has no delete, and
// tests need tables with fewer rows than the reference files have.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "jet/Database.h"
#include "support/TempCopy.h"

namespace korvex::test {

// Deletes the rows at the given positions in stored order (all rows when empty).
inline void deleteRows(const TempCopy& copy, const std::string& table, const std::vector<int>& positions = {})
{
    std::vector<jet::RowId> rows;
    std::vector<std::uint8_t> highBytes;
    {
        jet::Database db = jet::Database::open(copy.path(), jet::OpenMode::ReadOnly);
        int position = 0;
        for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext(), ++position) {
            if (!positions.empty() && std::find(positions.begin(), positions.end(), position) == positions.end())
                continue;
            const jet::RowId id = c.rowId();
            const jet::PagePtr page = db.pages().page(id.page);
            rows.push_back(id);
            highBytes.push_back(static_cast<std::uint8_t>((*page)[14 + 2 * size_t{id.row} + 1] | 0xC0));
        }
    }
    for (size_t i = 0; i < rows.size(); ++i)
        copy.patch(std::uint64_t{rows[i].page} * jet::kPageSize + 14 + 2 * size_t{rows[i].row} + 1, &highBytes[i], 1);
}

}  // namespace korvex::test
