#pragma once
// A consistency check of a database: every page reachable from the catalog
// and every row of every table. Returns what is wrong, one line a problem;
// an empty list means nothing was found.

#include "jet/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace jet {

std::vector<std::string> checkDatabase(Database& db);

// What a reader must say when the journal beside the file holds a change
// the file still lacks (a writer died mid-way): the journal named, the pages
// pending, and how to finish it. Call it under a ReadSnapshot.
std::optional<std::string> unrecoveredChange(Database& db);

// The check a reader runs beside writers, under a ReadSnapshot: an
// unrecovered change named first, then the file checked as recovery will
// leave it, so that what an interrupted writer left is not taken for damage.
std::vector<std::string> checkFile(Database& db);

}  // namespace jet
