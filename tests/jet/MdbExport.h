#pragma once
// Runs mdb-export (mdbtools), the independent reader the engine is compared with.

#include <optional>
#include <string>
#include <vector>

namespace jettest {

bool mdbExportAvailable();
// Rows as fields, header first; NULL as \N, text with \\ \t \r \n escapes,
// dates as YYYY-MM-DD HH:MM:SS, binary as hex. nullopt when it fails.
std::optional<std::vector<std::vector<std::string>>> mdbExport(const std::string& file, const std::string& table);

}  // namespace jettest
