#pragma once
// Keeping a table's indexes in step with its rows, through a write batch: one
// entry per row in every real index (none for an all-null key where the index
// ignores nulls), added when a row is added and moved when an edit changes a
// key column. A duplicate in a unique index, a null in a required one, a key
// column of a type whose key this engine does not build, or a text character
// the General sort order does not cover throws, and the whole Update is
// dropped with nothing written.

#include "jet/index/IndexKey.h"
#include "jet/index/IndexTree.h"
#include "jet/table/RowEncode.h"
#include "jet/table/TableScan.h"
#include "jet/io/WriteBatch.h"

namespace jet {

// The key of a row in one real index, from the row's stored fields.
IndexKey indexKeyOf(const TableDef& def, const RealIndex& index, const std::vector<FieldBytes>& fields);
IndexRules indexRulesOf(const TableDef& def, std::size_t realIndex);

void addIndexEntries(WriteBatch& batch, const TableDef& def, RowId row, const std::vector<FieldBytes>& fields);
void updateIndexEntries(WriteBatch& batch, const TableDef& def, RowId row, const std::vector<FieldBytes>& before,
                        const std::vector<FieldBytes>& after);

}  // namespace jet
