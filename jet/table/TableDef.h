#pragma once
// A table definition (TDEF): columns, indexes and the locations a reader and a
// writer need (definition pages, usage maps, index roots). Definitions may run
// over several pages; they are read as one logical buffer.

#include "jet/format/PageHeader.h"
#include "jet/io/PageCache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Unknown0D = 0x0D,
    Guid = 0x0F,
    Decimal = 0x10,
    AccessBlob = 0x11,
};

// A table definition, read as one buffer: the whole first page, then each
// continuation page from kContinuationData on. The fixed header comes first;
// then per real index its statistics, the column descriptors, the column
// names, the real index descriptors, the logical index descriptors, their
// names, and the long-value maps up to FF FF.
namespace tdef {
inline constexpr std::size_t kFreeSpace = 2;         // u16, of the page
inline constexpr std::size_t kNextPage = 4;          // u32: the next definition page, 0 for none
inline constexpr std::size_t kLength = 8;            // u32: bytes of the definition
inline constexpr std::size_t kConstant = 12;         // u32: kTableDefConstant
inline constexpr std::size_t kRowCount = 16;         // u32
inline constexpr std::size_t kAutoNumber = 20;       // u32: the last AutoNumber given
inline constexpr std::size_t kAutoNumberFlag = 24;   // u8
inline constexpr std::size_t kTableType = 40;        // u8: 0x4E user, 0x53 system
inline constexpr std::size_t kMaxColumns = 41;       // u16
inline constexpr std::size_t kVarColumns = 43;       // u16
inline constexpr std::size_t kColumnCount = 45;      // u16
inline constexpr std::size_t kIndexCount = 47;       // u32: logical indexes
inline constexpr std::size_t kRealIndexCount = 51;   // u32
inline constexpr std::size_t kOwnedMap = 55;         // u32 row pointer: the table's pages
inline constexpr std::size_t kFreeMap = 59;          // u32 row pointer: its pages with room
inline constexpr std::size_t kHeaderLength = 63;
inline constexpr std::size_t kContinuationData = 8;  // where a continuation page's bytes start
inline constexpr std::uint8_t kTableTypeUser = 0x4E;
inline constexpr std::uint8_t kTableTypeSystem = 0x53;

// Per real index, before the columns.
inline constexpr std::size_t kStatsUnique = 4;       // u32
inline constexpr std::size_t kStatsLength = 12;
}  // namespace tdef

// A column descriptor.
namespace tdefcolumn {
inline constexpr std::size_t kType = 0;          // u8
inline constexpr std::size_t kNumber = 5;        // u16
inline constexpr std::size_t kVarIndex = 7;      // u16
inline constexpr std::size_t kPrecision = 11;    // u8, decimal
inline constexpr std::size_t kScale = 12;        // u8, decimal
inline constexpr std::size_t kSortOrder = 11;    // u16, text and memo
inline constexpr std::size_t kFlags = 15;        // u8
inline constexpr std::size_t kExtraFlags = 16;   // u8
inline constexpr std::size_t kFixedOffset = 21;  // u16
inline constexpr std::size_t kLength = 23;       // u16
inline constexpr std::size_t kSize = 25;
}  // namespace tdefcolumn

// A real index (an index tree) descriptor.
namespace tdefrealindex {
inline constexpr std::size_t kColumns = 4;      // per key column: u16 number (FF FF: none), u8 ascending
inline constexpr std::size_t kColumnEntry = 3;
inline constexpr std::size_t kMaxColumns = 10;
inline constexpr std::size_t kUsageMap = 34;    // u32 row pointer
inline constexpr std::size_t kRootPage = 38;    // u32
inline constexpr std::size_t kFlags = 46;       // u8
inline constexpr std::size_t kSize = 52;
}  // namespace tdefrealindex

// A logical index descriptor.
namespace tdefindex {
inline constexpr std::size_t kNumber = 4;            // u32
inline constexpr std::size_t kRealIndex = 8;         // u32
inline constexpr std::size_t kFkRole = 12;           // u8
inline constexpr std::size_t kFkRelatedIndex = 13;   // u32
inline constexpr std::size_t kFkRelatedTable = 17;   // u32
inline constexpr std::size_t kCascadeUpdates = 21;   // u8
inline constexpr std::size_t kCascadeDeletes = 22;   // u8
inline constexpr std::size_t kKind = 23;             // u8
inline constexpr std::size_t kSize = 28;
}  // namespace tdefindex

// A long-value column's maps, after the index names.
namespace tdeflvmaps {
inline constexpr std::size_t kColumnNumber = 0;  // u16; FF FF ends the list
inline constexpr std::size_t kOwnedMap = 2;      // u32 row pointer
inline constexpr std::size_t kFreeMap = 6;       // u32 row pointer
inline constexpr std::size_t kSize = 10;
inline constexpr std::uint16_t kEnd = 0xFFFF;
}  // namespace tdeflvmaps

const char* columnTypeName(ColumnType type);
bool isKnownColumnType(std::uint8_t code);
bool isLongValueType(ColumnType type);

// A page-row pointer as stored in the file: (page << 8) | row.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    static RowPointer fromRaw(std::uint32_t raw) { return {raw >> 8, static_cast<std::uint8_t>(raw & 0xFF)}; }
    std::uint32_t raw() const { return (page << 8) | row; }
    bool operator==(const RowPointer&) const = default;
};

namespace colflag {
inline constexpr std::uint8_t kFixed = 0x01;
inline constexpr std::uint8_t kUpdatable = 0x02;
inline constexpr std::uint8_t kAutoNumber = 0x04;
inline constexpr std::uint8_t kGuidAutoNumber = 0x40;
inline constexpr std::uint8_t kHyperlink = 0x80;
}  // namespace colflag

struct Column {
    std::string name;
    ColumnType type = ColumnType::Binary;
    std::uint16_t number = 0;        // bit in the null mask; the column order
    std::uint16_t varIndex = 0;      // slot in the variable offset table (variable columns)
    std::uint16_t fixedOffset = 0;   // inside the fixed area (fixed columns)
    std::uint16_t length = 0;        // maximum bytes (text: 2 per character)
    std::uint8_t flags = 0;
    std::uint8_t extraFlags = 0;
    std::uint8_t precision = 0;      // decimal
    std::uint8_t scale = 0;          // decimal
    std::uint16_t sortOrder = 0;     // text and memo
    std::size_t descriptorIndex = 0; // position among the descriptors (display order)
    RowPointer lvOwnedMap;           // memo and OLE: the column's long-value pages
    RowPointer lvFreeMap;

    bool isFixed() const { return (flags & colflag::kFixed) != 0; }
    bool isAutoNumber() const { return (flags & colflag::kAutoNumber) != 0; }
    bool compressedUnicode() const { return (extraFlags & 0x01) != 0; }
};

struct IndexColumn {
    std::uint16_t columnNumber = 0;
    std::string columnName;
    bool ascending = true;
};

namespace idxflag {
inline constexpr std::uint8_t kUnique = 0x01;
inline constexpr std::uint8_t kIgnoreNulls = 0x02;
inline constexpr std::uint8_t kRequired = 0x08;
}  // namespace idxflag

// A physical B-tree.
struct RealIndex {
    std::vector<IndexColumn> columns;
    RowPointer usageMap;
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0;
    std::uint32_t statsEntries = 0;
    std::uint32_t statsUnique = 0;
};

// What the user sees: a name and a kind, over one real index.
struct Index {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    std::uint8_t kind = 0;  // 0 ordinary, 1 primary key, 2 foreign key
    std::uint8_t fkRole = 0;
    std::uint32_t fkRelatedIndex = 0xFFFFFFFF;
    std::uint32_t fkRelatedTable = 0;
    std::uint8_t cascadeUpdates = 0;
    std::uint8_t cascadeDeletes = 0;

    bool isPrimaryKey() const { return kind == 1; }
    bool isForeignKey() const { return kind == 2; }
};

class TableDef {
public:
    // Reads the definition starting at `page`. Throws kCorrupt on anything
    // inconsistent (wrong page type, a loop in the page chain, lengths that run
    // outside the definition).
    static TableDef read(PageCache& pages, std::uint32_t page, std::string name);
    // The same definition with the two counters every added row changes, so
    // that an append need not parse the definition again for them.
    TableDef withCounters(std::uint32_t rowCount, std::uint32_t autoNumber) const
    {
        TableDef d = *this;
        d.m_rowCount = rowCount;
        d.m_autoNumber = autoNumber;
        return d;
    }

    const std::string& name() const { return m_name; }
    std::uint32_t firstPage() const { return m_pages.front(); }
    const std::vector<std::uint32_t>& pages() const { return m_pages; }
    std::uint32_t definitionLength() const { return m_length; }
    std::uint32_t rowCount() const { return m_rowCount; }
    std::uint32_t autoNumber() const { return m_autoNumber; }
    std::uint8_t tableType() const { return m_tableType; }
    std::uint16_t maxColumns() const { return m_maxColumns; }
    std::uint16_t varColumns() const { return m_varColumns; }
    RowPointer ownedPagesMap() const { return m_ownedMap; }
    RowPointer freeSpaceMap() const { return m_freeMap; }

    // Columns ordered by column number.
    const std::vector<Column>& columns() const { return m_columns; }
    // Case-insensitive; null when there is none.
    const Column* findColumn(const std::string& name) const;
    const std::vector<RealIndex>& realIndexes() const { return m_realIndexes; }
    const std::vector<Index>& indexes() const { return m_indexes; }

    // Bytes an index entry needs to know the column (the sum of the fixed area).
    std::uint16_t fixedAreaLength() const { return m_fixedLength; }

private:
    std::string m_name;
    std::vector<std::uint32_t> m_pages;
    std::uint32_t m_length = 0;
    std::uint32_t m_rowCount = 0;
    std::uint32_t m_autoNumber = 0;
    std::uint8_t m_tableType = 0;
    std::uint16_t m_maxColumns = 0;
    std::uint16_t m_varColumns = 0;
    std::uint16_t m_fixedLength = 0;
    RowPointer m_ownedMap;
    RowPointer m_freeMap;
    std::vector<Column> m_columns;
    std::vector<RealIndex> m_realIndexes;
    std::vector<Index> m_indexes;
};

// Size in the fixed area of a fixed column of this type (0 for booleans).
std::uint16_t fixedSize(const Column& column);

}  // namespace jet
