#pragma once
// Helpers for the write-side tests: a private copy of a reference file in a
// temporary folder, the bytes of a file, and what mdb-export (an independent
// reader) makes of a table.

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempCopy.h"

namespace jetwrite {

using TempCopy = korvex::test::TempCopy;

std::vector<unsigned char> fileBytes(const std::string& path);

bool haveMdbTools();
// Rows of mdb-export (header line first), one vector of fields a row; fields
// as mdb-export prints them with -q '' -d '\t' and dates as %Y-%m-%d %H:%M:%S.
std::vector<std::vector<std::string>> mdbExport(const std::string& path, const std::string& table);
// What a command prints on stdout, and its exit status.
std::string runCommand(const std::string& command, int* status = nullptr);

}  // namespace jetwrite
