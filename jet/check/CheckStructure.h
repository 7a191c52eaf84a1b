#pragma once
// The checks of a database that go past reading every row (Check.h runs them
// too):
//  - every index tree walks cleanly (entries in key order, leaf chain, node
//    entries equal to their child's last entry, tails, pages of the table),
//    and its entries and the table's live rows match one to one: every row
//    has exactly one entry, holding the key its values give (none for an
//    all-null key where the index ignores nulls), and every entry points to
//    a live row. Both sides are sorted by key and row and walked together,
//    so a large table costs two sorts, not a search per row. A row whose key
//    this engine cannot build must still have exactly one entry;
//  - a unique index has no two equal keys, and its usage map lists exactly
//    the pages of the tree;
//  - a table's last AutoNumber is at least the highest number its rows hold;
//  - a table's owned-pages map lists every data page that names the table as
//    its owner, unless the global map marks the page free (a note: Access
//    leaves the owner in pages it frees);
//  - every relocated row image (slot flag 0x8000) is pointed to by exactly
//    one stub of its table;
//  - the global map marks in use every page that a table, index or
//    definition uses, and marks free every page past the end of the file.

#include "jet/Check.h"
#include "jet/Database.h"

namespace jet {

CheckReport checkStructure(Database& db);

}  // namespace jet
