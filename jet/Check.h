#pragma once
// A consistency check of a database: every page reachable from the catalog
// and every row of every table. Returns what is wrong, one line a problem;
// an empty list means nothing was found.

#include "jet/Database.h"

#include <string>
#include <vector>

namespace jet {

std::vector<std::string> checkDatabase(Database& db);

}  // namespace jet
