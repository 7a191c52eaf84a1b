/*
 * Builds the TableLayout of each system table for a newly created database, using fixed page
 * numbers for index roots and addressing every usage map as a row of the shared map page. Each
 * helper fills one ColumnLayout or RealIndexLayout. The four table functions list every column
 * with its number and either its fixed offset or its variable slot. mapRowPages says which pages
 * each map row marks. The map-row numbers passed to mapRow here must agree with the cases of
 * mapRowPages; for example, the objects table's maps at rows 0x00 and 0x01 both mark
 * kObjectsDataPage.
 */
#include "jet/table/SystemTableLayouts.h"

namespace jet::systables {

namespace {

constexpr std::uint8_t kSysFixed = 0x13;
constexpr std::uint8_t kSysVariable = 0x12;
constexpr std::uint8_t kSysBinary = 0x32;
constexpr std::uint16_t kTextBytes = 510;

// Every usage map of these tables lives on kMapPage. The row number is narrowed to 8 bits, which
// covers the kMapRows rows in use.
RowPointer mapRow(std::uint16_t row) { return RowPointer{kMapPage, static_cast<std::uint8_t>(row)}; }

ColumnLayout fixedColumn(const char* name, ColumnType type, std::uint16_t number, std::uint16_t offset,
                         std::uint16_t length)
{
    ColumnLayout c;
    c.name = name;
    c.type = type;
    c.number = number;
    c.fixedOffset = offset;
    c.length = length;
    // kSysFixed has the colflag::kFixed bit set, while kSysVariable and kSysBinary do not, so this
    // bit alone separates fixed columns from variable ones.
    c.flags = kSysFixed;
    return c;
}

ColumnLayout variableColumn(const char* name, ColumnType type, std::uint16_t number, std::uint16_t slot,
                            std::uint8_t flags = kSysVariable)
{
    ColumnLayout c;
    c.name = name;
    c.type = type;
    c.number = number;
    c.varIndex = slot;
    // Memo and OLE columns get length 0, and every other variable column gets kTextBytes.
    c.length = isLongValueType(type) ? 0 : kTextBytes;
    c.flags = flags;
    return c;
}

ColumnLayout longValueColumn(const char* name, ColumnType type, std::uint16_t number, std::uint16_t slot,
                             std::uint16_t ownedRow)
{
    ColumnLayout c = variableColumn(name, type, number, slot);
    // The owned map sits at row ownedRow and the free map at the next row. For example, ownedRow
    // 0x02 gives rows 0x02 and 0x03, which is why the long-value columns of objects step their
    // rows by two.
    c.lvOwnedMap = mapRow(ownedRow);
    c.lvFreeMap = mapRow(static_cast<std::uint16_t>(ownedRow + 1));
    return c;
}

RealIndexLayout realIndex(std::vector<std::uint16_t> columns, std::uint16_t mapRowNumber, std::uint32_t root,
                          std::uint8_t flags, std::uint32_t unique)
{
    RealIndexLayout r;
    // Every key column is made ascending. The map row, root page, flags and unique count all come
    // from the caller.
    for (std::uint16_t c : columns)
        r.columns.push_back({c, true});
    r.usageMap = mapRow(mapRowNumber);
    r.rootPage = root;
    r.flags = flags;
    r.statsUnique = unique;
    return r;
}

}  // namespace

TableLayout objects()
{
    TableLayout t;
    t.system = true;
    t.ownedMap = mapRow(0x00);
    t.freeMap = mapRow(0x01);
    // Fixed columns are packed back to back in the fixed area: Id at 0-3, ParentId at 4-7, Type at
    // 8-9, the two dates at 10-25 and Flags at 26-29. Variable columns take slots 0 to 10 in
    // column order.
    t.columns = {
        fixedColumn("Id", ColumnType::Long, 0, 0, 4),
        fixedColumn("ParentId", ColumnType::Long, 1, 4, 4),
        variableColumn("Name", ColumnType::Text, 2, 0),
        fixedColumn("Type", ColumnType::Integer, 3, 8, 2),
        fixedColumn("DateCreate", ColumnType::DateTime, 4, 10, 8),
        fixedColumn("DateUpdate", ColumnType::DateTime, 5, 18, 8),
        variableColumn("Owner", ColumnType::Binary, 6, 1, kSysBinary),
        fixedColumn("Flags", ColumnType::Long, 7, 26, 4),
        longValueColumn("Database", ColumnType::Memo, 8, 2, 0x02),
        longValueColumn("Connect", ColumnType::Memo, 9, 3, 0x04),
        variableColumn("ForeignName", ColumnType::Text, 10, 4),
        variableColumn("RmtInfoShort", ColumnType::Binary, 11, 5),
        longValueColumn("RmtInfoLong", ColumnType::Ole, 12, 6, 0x06),
        longValueColumn("Lv", ColumnType::Ole, 13, 7, 0x08),
        longValueColumn("LvProp", ColumnType::Ole, 14, 8, 0x0A),
        longValueColumn("LvModule", ColumnType::Ole, 15, 9, 0x0C),
        longValueColumn("LvExtra", ColumnType::Ole, 16, 10, 0x0E),
    };
    // The two trees are rooted at pages 7 and 8, with their maps at rows 0x10 and 0x11, which
    // mapRowPages sends to the same pages.
    t.realIndexes = {realIndex({1, 2}, 0x10, 7, 0x81, 8), realIndex({0}, 0x11, 8, 0x81, 8)};
    t.indexes = {{"ParentIdName", 0, 0}, {"Id", 1, 1}};
    return t;
}

TableLayout aces()
{
    TableLayout t;
    t.system = true;
    t.ownedMap = mapRow(0x12);
    t.freeMap = mapRow(0x13);
    t.columns = {
        fixedColumn("ObjectId", ColumnType::Long, 0, 0, 4),
        variableColumn("SID", ColumnType::Binary, 1, 0, kSysBinary),
        fixedColumn("ACM", ColumnType::Long, 2, 4, 4),
        fixedColumn("FInheritable", ColumnType::Boolean, 3, 0, 1),
    };
    t.realIndexes = {realIndex({0}, 0x14, 9, 0x88, 8)};
    t.indexes = {{"ObjectId", 0, 0}};
    return t;
}

TableLayout queries()
{
    TableLayout t;
    t.system = true;
    t.ownedMap = mapRow(0x15);
    t.freeMap = mapRow(0x16);
    // The fixed offsets follow the sizes: ObjectId at 0-3, Attribute at 4, Flag at 5-6 and LvExtra
    // at 7-10. Expression takes map rows 0x17 and 0x18.
    t.columns = {
        fixedColumn("ObjectId", ColumnType::Long, 0, 0, 4),
        fixedColumn("Attribute", ColumnType::Byte, 1, 4, 1),
        variableColumn("Order", ColumnType::Binary, 2, 0),
        variableColumn("Name1", ColumnType::Text, 3, 1),
        variableColumn("Name2", ColumnType::Text, 4, 2),
        longValueColumn("Expression", ColumnType::Memo, 5, 3, 0x17),
        fixedColumn("Flag", ColumnType::Integer, 6, 5, 2),
        fixedColumn("LvExtra", ColumnType::Long, 7, 7, 4),
    };
    // One tree over columns 0, 1 and 2, rooted at page 10.
    t.realIndexes = {realIndex({0, 1, 2}, 0x19, 10, 0x81, 0)};
    t.indexes = {{"ObjectIdAttribute", 0, 1}};
    return t;
}

TableLayout relationships()
{
    TableLayout t;
    t.system = true;
    t.ownedMap = mapRow(0x1A);
    t.freeMap = mapRow(0x1B);
    // This table has no long-value columns. Its three Long columns sit at offsets 0, 4 and 8, and
    // its text columns take slots 0 to 4.
    t.columns = {
        variableColumn("szRelationship", ColumnType::Text, 0, 0),
        fixedColumn("grbit", ColumnType::Long, 1, 0, 4),
        fixedColumn("ccolumn", ColumnType::Long, 2, 4, 4),
        fixedColumn("icolumn", ColumnType::Long, 3, 8, 4),
        variableColumn("szObject", ColumnType::Text, 4, 1),
        variableColumn("szColumn", ColumnType::Text, 5, 2),
        variableColumn("szReferencedObject", ColumnType::Text, 6, 3),
        variableColumn("szReferencedColumn", ColumnType::Text, 7, 4),
    };
    // The three trees are rooted at pages 11 to 13, with their maps at rows 0x1C to 0x1E.
    t.realIndexes = {realIndex({0}, 0x1C, 11, 0x82, 0), realIndex({4}, 0x1D, 12, 0x82, 0),
                     realIndex({6}, 0x1E, 13, 0x82, 0)};
    t.indexes = {{"szRelationship", 0, 0}, {"szObject", 1, 0}, {"szReferencedObject", 2, 0}};
    return t;
}

std::vector<std::uint32_t> mapRowPages(std::uint16_t row)
{
    // The owned and free maps of objects both mark page 14, and those of aces both mark page 15.
    // Rows not listed, such as 0x15, 0x16, 0x1A and 0x1B, and the long-value rows, return an empty
    // list.
    switch (row) {
    case 0x00:
    case 0x01: return {kObjectsDataPage};
    case 0x10: return {7};
    case 0x11: return {8};
    case 0x12:
    case 0x13: return {kAcesDataPage};
    case 0x14: return {9};
    case 0x19: return {10};
    case 0x1C: return {11};
    case 0x1D: return {12};
    case 0x1E: return {13};
    default: return {};
    }
}

}  // namespace jet::systables
