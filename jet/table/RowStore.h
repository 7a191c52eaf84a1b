#pragma once
// Placing rows of a table on its data pages, through a write batch.
//
// A new row goes to the table's last page with free space (the highest page
// of its free-space map, as Jet does) when it fits, else to a new data page
// that joins both of the table's usage maps; a page found too full leaves the
// free-space map.
//
// A changed row is rewritten where its data lies, the rows below it moved to
// keep the page packed. When its page has no room for the growth the row
// moves the way Jet moves it: its new image becomes a row of its own on
// another page, flagged 0x8000 (overflow target), and the original slot keeps
// the row's identity as a stub (flag 0x4000) whose first four bytes point to
// the image. A stub moved again is re-pointed and the image it left flagged
// deleted, so that no reader shows a stale copy. Index entries, which name the
// slot, stay valid.

#include "jet/table/TableDef.h"
#include "jet/table/TableScan.h"
#include "jet/io/WriteBatch.h"

#include <span>

namespace jet {

RowId insertRow(WriteBatch& batch, const TableDef& def, std::span<const std::uint8_t> row,
                std::uint16_t flags = 0, WriteRole role = WriteRole::Row);

// Where the row listed under `slot` keeps its data (itself, or its overflow
// target); throws 3167 when the slot is deleted.
RowId rowDataLocation(WriteBatch& batch, RowId slot);

void updateRow(WriteBatch& batch, const TableDef& def, RowId slot, std::span<const std::uint8_t> row);

}  // namespace jet
