#pragma once
// Everything a table definition (TDEF) stores, laid out as the file keeps it:
// column numbers, variable slots and fixed offsets already assigned, usage
// maps and index roots already placed. The system tables of a new database
// are given this way directly; user tables get theirs from CreateTable.

#include "jet/table/TableDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

struct ColumnLayout {
    std::string name;
    ColumnType type = ColumnType::Long;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t length = 0;  // bytes
    std::uint8_t flags = 0;
    std::uint8_t extraFlags = 0;
    std::uint8_t precision = 0;  // decimal
    std::uint8_t scale = 0;      // decimal
    RowPointer lvOwnedMap;       // memo and OLE
    RowPointer lvFreeMap;
};

struct KeyColumnLayout {
    std::uint16_t columnNumber = 0;
    bool ascending = true;
};

struct RealIndexLayout {
    std::vector<KeyColumnLayout> columns;  // at most 10
    RowPointer usageMap;
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0x80;
    std::uint32_t statsUnique = 0;
};

struct LogicalIndexLayout {
    std::string name;
    std::uint32_t realIndex = 0;
    std::uint8_t kind = 0;  // 0 ordinary, 1 primary key
};

struct TableLayout {
    bool system = false;  // Jet's own tables: type 'S', descriptor word at 9 left zero
    std::uint32_t rowCount = 0;
    std::uint32_t autoNumber = 0;
    RowPointer ownedMap;
    RowPointer freeMap;
    std::vector<ColumnLayout> columns;  // in descriptor order
    std::vector<RealIndexLayout> realIndexes;
    std::vector<LogicalIndexLayout> indexes;  // logical number = position
};

}  // namespace jet
