#pragma once
// The checks of a database that go past reading every row (Check.h runs them
// too):
//  - every index tree walks cleanly (entries in key order, leaf chain, node
//    entries equal to their child's last entry, tails, pages of the table),
//    holds exactly one entry per live row with that row's key (none for an
//    all-null key where the index ignores nulls) and no entry without its row,
//    a unique index no two equal keys, and its usage map lists exactly the
//    pages of the tree;
//  - a table's last AutoNumber is at least the highest number its rows hold;
//  - a table's owned-pages map lists exactly the data pages that name the
//    table as their owner;
//  - every relocated row image (slot flag 0x8000) is pointed to by exactly
//    one stub of its table;
//  - the global map marks in use every page that a table, index or
//    definition uses, and marks free every page past the end of the file.
// Indexes on key types this engine does not encode are skipped.

#include "jet/Database.h"

#include <string>
#include <vector>

namespace jet {

std::vector<std::string> checkStructure(Database& db);

}  // namespace jet
