#pragma once
// Adding a table to a database: its definition, its usage maps (one data page
// of map rows, as Access lays them out), an empty root leaf per index, and its
// rows in the catalog (MSysObjects, with both catalog index entries) and in
// MSysACEs (the permissions the Tables container passes on). Everything goes
// in one write batch under the file lock, so the table appears whole or not at
// all. Rows then go in through Recordset.
//
//   jet::TableSpec t{"Players", {{"ID", jet::ColumnType::Long, 0, true},
//                                {"Name", jet::ColumnType::Text, 40}}};
//   t.indexes.push_back({"PrimaryKey", {{"ID"}}, true});
//   jet::createTable(db, t);

#include "jet/Database.h"
#include "jet/Database.h"
#include "jet/table/TableLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace jet {

struct ColumnSpec {
    std::string name{};
    ColumnType type = ColumnType::Long;
    std::uint16_t size = 0;   // Text: characters (1-255), Binary: bytes (1-255); 0 means 255
    bool autoNumber = false;  // incrementing, on one Long column
    bool compressed = true;   // Text and Memo: stored one byte a character where possible
    std::uint8_t precision = 18;  // Decimal
    std::uint8_t scale = 0;       // Decimal
};

struct IndexColumnSpec {
    std::string column{};
    bool ascending = true;
};

struct IndexSpec {
    std::string name{};
    std::vector<IndexColumnSpec> columns{};  // 1 to 10
    bool primaryKey = false;               // implies unique and required
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

struct TableSpec {
    std::string name{};
    std::vector<ColumnSpec> columns{};
    std::vector<IndexSpec> indexes{};
    std::optional<double> created{};  // catalog date (days since 1899-12-30); now when absent
};

// Checks the design and lays the table out, given the pages chosen for it: the
// definition's pages, the page of its usage-map rows, and one root page per
// index. Throws jet::Error (CreateErrors.h) for a design that cannot be built:
// bad or duplicate names, unknown types, sizes out of range, more than one
// autonumber or primary key, index columns that do not exist or of a type
// whose keys the engine does not maintain (Memo, OLE, Decimal).
TableLayout planTable(const TableSpec& design, std::uint32_t mapPage, const std::vector<std::uint32_t>& rootPages);

// Adds the table; 3010 when a table of that name (in any case) exists, 3027
// when the database is read-only. `db` sees the new table afterwards. All or
// nothing, like every change (WriteTransaction.h).
void createTable(Database& db, const TableSpec& design);

// Whether `name` may name a table, column or index: 1-64 characters, no
// control characters, none of . ! ` [ ], no leading space.
bool isValidObjectName(const std::string& name);

}  // namespace jet
