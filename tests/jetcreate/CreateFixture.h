#pragma once
// Shared pieces of the create tests: a temporary folder removed afterwards,
// and a table with a column of every type the reader knows and several kinds
// of index.

#include "jet/CreateTable.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <string>

namespace jetcreate {

using TempFolder = korvex::test::TempFolder;

// Columns: ID AutoNumber, Flag Yes/No, B Byte, I Integer, L Long, C Currency,
// S Single, D Double, T Date/Time, Bin Binary(16), Txt Text(40) compressed,
// Plain Text(10) uncompressed, Ole OLE, M Memo, G GUID, Dec Decimal(10,2).
// Indexes: PrimaryKey (ID); TxtL (Txt asc, L desc) unique; D (D); FlagT
// (Flag, T desc) ignoring nulls; C (C) required.
jet::TableSpec allTypesSpec(const std::string& name = "AllTypes");

std::string bwstool();

}  // namespace jetcreate
