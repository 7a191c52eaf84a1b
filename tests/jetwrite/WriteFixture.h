#pragma once
// Helpers for the write-side tests: a private copy of a reference file in a
// temporary folder, and the bytes of a file. What mdbtools makes of a file
// comes from support/MdbTools.h.

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempCopy.h"

namespace jetwrite {

using TempCopy = korvex::test::TempCopy;

std::vector<unsigned char> fileBytes(const std::string& path);

}  // namespace jetwrite
