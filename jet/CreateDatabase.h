#pragma once
// A new, empty Jet 4 database: the sixteen pages the Jet engine itself writes
// for "create database" (header, global usage map, the four system tables
// MSysObjects, MSysACEs, MSysQueries and MSysRelationships with their usage
// maps, index roots and rows), reproduced with the engine's own creation date
// and security identifiers, which Jet ties together. Tables are added with
// createTable (CreateTable.h).
//
// What Access adds when it first opens such a file (MSysAccessObjects, the
// Forms/Reports/Modules/... containers, database properties such as
// AccessVersion) is not written; Jet, mdbtools and Jackcess do without it.

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// The file's bytes.
std::vector<std::uint8_t> emptyDatabaseImage();

// Writes the empty database to `path`, which must not exist yet (3204
// otherwise; 3043 when it cannot be written, leaving no file behind).
void createDatabase(const std::string& path);

}  // namespace jet
