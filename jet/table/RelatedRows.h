#pragma once
// Referential integrity for one Update, as Access keeps it for enforced
// relationships (Relationships.h). Both checks run inside the Update's write
// transaction, after its re-read under the lock and before the row is placed,
// so that what another program wrote a moment earlier counts and a refusal
// leaves nothing to undo. Rows are looked up by an index on exactly the
// relationship's columns where the table has one, else by a scan; values
// match as that index's keys do (text without regard to case).

#include "jet/Database.h"
#include "jet/io/WriteBatch.h"
#include "jet/table/Relationships.h"
#include "jet/table/RowEncode.h"

#include <vector>

namespace jet {

// Refuses with 3201 a row of `def` (its fields as they will be stored) whose
// columns in an enforced relationship on the referencing side are all
// non-Null and held by no row of the referenced table. For an edit, `before`
// is the row as stored, and relationships whose columns keep their key are
// not checked again.
void requireReferencedRows(Database& db, WriteBatch& batch, const TableDef& def,
                           const std::vector<Relationship>& relationships, const std::vector<FieldBytes>& fields,
                           const std::vector<FieldBytes>* before = nullptr);

// Refuses with 3200 an edit of a row of `def` that changes the key of an
// enforced relationship on the referenced side while rows of the referencing
// table hold the old key. With cascading updates set it refuses too (this
// engine does not cascade), and says so.
void requireNoReferencingRows(Database& db, WriteBatch& batch, const TableDef& def,
                              const std::vector<Relationship>& relationships, const std::vector<FieldBytes>& before,
                              const std::vector<FieldBytes>& after);

}  // namespace jet
