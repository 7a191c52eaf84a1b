#pragma once
// Appending whole rows to a table inside a write batch that also does other
// work: the rows of a new database's system tables, and a new table's catalog
// and permission rows, which must land in the same batch as the table's pages
// so that no reader ever sees one without the other. Index entries are added
// and the table's row count raised; values are converted as on assignment.
// Everyday row writing goes through Recordset.

#include "jet/table/TableDef.h"
#include "jet/table/TableScan.h"
#include "jet/Value.h"
#include "jet/io/WriteBatch.h"

#include <string>
#include <utility>
#include <vector>

namespace jet {

using RowValues = std::vector<std::pair<std::string, Value>>;  // column name, value; others Null

// `def` is the table as it stands before the first of these rows.
std::vector<RowId> appendRowsInBatch(WriteBatch& batch, const TableDef& def, const std::vector<RowValues>& rows);

}  // namespace jet
