#pragma once
// A consistency check of a database: every page reachable from the catalog
// and every row of every table.
//
// What it finds falls in two kinds. Problems are damage: a reader or the next
// writer would go wrong. Notes are forms that Access itself leaves in sound
// files and that differ from what this engine writes (a Memo column without
// long-value maps while all its values sit in their rows, a system table's
// stale row count, a freed data page that still names its old table); they
// are worth knowing when comparing files, never a failure.

#include "jet/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace jet {

struct CheckReport {
    std::vector<std::string> problems;  // one line each; empty: nothing is wrong
    std::vector<std::string> notes;     // one line each
};

CheckReport checkDatabaseReport(Database& db);
// The problems alone.
std::vector<std::string> checkDatabase(Database& db);

// What a reader must say when the journal beside the file holds a change
// the file still lacks (a writer died mid-way): the journal named, the pages
// pending, and how to finish it. Call it under a ReadSnapshot.
std::optional<std::string> unrecoveredChange(Database& db);

// The check a reader runs beside writers, under a ReadSnapshot: an
// unrecovered change named first (as a problem), then the file checked as
// recovery will leave it, so that what an interrupted writer left is not
// taken for damage.
CheckReport checkFile(Database& db);

}  // namespace jet
