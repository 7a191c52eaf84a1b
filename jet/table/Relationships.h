#pragma once
// Relationships between tables, as MSysRelationships lists them: one row per
// column pair, all rows of one relationship sharing its name.
//
//   szRelationship      Text  the relationship's name
//   grbit               Long  flags (relflag below)
//   ccolumn             Long  how many column pairs the relationship has
//   icolumn             Long  this pair's place among them, from 0
//   szObject, szColumn  Text  the referencing ("many") table and its column
//   szReferencedObject, szReferencedColumn
//                       Text  the referenced table (a primary key or unique
//                             index on those columns) and its column
//
// A relationship is enforced unless grbit holds kNotEnforced. A referencing
// row with a Null in any of the relationship's columns is not checked.

#include "jet/Database.h"
#include "jet/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jet {

namespace relflag {
inline constexpr std::uint32_t kOneToOne = 0x00000001;
inline constexpr std::uint32_t kNotEnforced = 0x00000002;  // no referential integrity
inline constexpr std::uint32_t kInherited = 0x00000004;    // between linked tables
inline constexpr std::uint32_t kCascadeUpdates = 0x00000100;
inline constexpr std::uint32_t kCascadeDeletes = 0x00001000;
inline constexpr std::uint32_t kCascadeNull = 0x00002000;
}  // namespace relflag

inline constexpr const char* kRelationshipsTable = "MSysRelationships";

struct Relationship {
    std::string name;
    std::uint32_t flags = 0;
    std::string table;                           // szObject: the referencing side
    std::vector<std::string> columns;            // szColumn, in icolumn order
    std::string referencedTable;                 // szReferencedObject
    std::vector<std::string> referencedColumns;  // szReferencedColumn, paired with columns

    bool enforced() const { return (flags & relflag::kNotEnforced) == 0; }
    // Between linked tables the other database keeps the rule, not this one.
    bool enforcedHere() const { return enforced() && (flags & relflag::kInherited) == 0; }
    bool cascadesUpdates() const { return (flags & relflag::kCascadeUpdates) != 0; }
};

// One row of MSysRelationships; a Null text is empty, a Null number -1.
struct RelationshipRow {
    std::string name;
    std::int64_t flags = 0;
    std::int64_t columnCount = -1;
    std::int64_t columnIndex = -1;
    std::string table;
    std::string column;
    std::string referencedTable;
    std::string referencedColumn;
};

// Whether two object names (tables, columns) are the same to Access: without
// regard to case.
bool sameObjectName(const std::string& a, const std::string& b);

// The relationships that `table` takes part in, on either side, from the
// rows of MSysRelationships. Throws kCorrupt (naming MSysRelationships) when
// the rows of one of them disagree: a count that differs from row to row or
// from the rows there are, a place given twice or out of range, tables that
// change from row to row, an empty name.
std::vector<Relationship> relationshipsOf(const std::vector<RelationshipRow>& rows, const std::string& table);

// Reads MSysRelationships through `pages` (without long values: its columns
// are short texts and numbers). Empty when the database has no such table.
std::vector<RelationshipRow> readRelationshipRows(Database& db);

// The relationships of one table, read once and read again only when a page
// they were read from (MSysRelationships's definition, usage map, data pages)
// has changed: an Update asks on every row, under its lock, after its re-read.
class RelationshipCache {
public:
    const std::vector<Relationship>& of(Database& db, const std::string& table);

private:
    bool current(Database& db) const;

    bool m_read = false;
    std::string m_table;
    std::shared_ptr<const TableDef> m_source;  // null when the database has no MSysRelationships
    PageLog m_pages;
    std::vector<Relationship> m_relationships;
};

}  // namespace jet
