#pragma once
// Reads a table of a file back through the engine, for checking what a
// routine wrote: one map from column name to the value's text per row.

#include <map>
#include <string>
#include <vector>

#include "jet/Database.h"

namespace korvex::test {

using Row = std::map<std::string, std::string>;

inline std::vector<Row> tableRows(const std::string& path, const std::string& table)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    std::vector<Row> rows;
    for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext()) {
        Row row;
        for (const jet::Column& column : c.tableDef().columns()) {
            const jet::Value v = c.field(column);
            row[column.name] = v.isNull() ? "NULL" : v.toText();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace korvex::test
