#pragma once
// The tables of an event file as scoring programs lay them out, in two
// shapes: numeric section identifiers (Long, text stored compressed), and
// text identifiers (Text(4), plain UTF-16 text, every table's columns in
// another order). Both carry the same indexes. Also the player database's
// one table.

#include "jet/CreateTable.h"

#include <vector>

namespace korvex::maker {

// In the order they are created.
std::vector<jet::TableSpec> eventTables(bool textIdentifiers);

// PlayerNameDatabase: ID (unique), Name, Club, Grade, Joined.
jet::TableSpec playerDatabaseTable();

}  // namespace korvex::maker
