/*
 * Reads a table definition from its page chain into a TableDef. The chain is joined into one
 * buffer and the fixed header is read. Every count is then checked against the buffer, and the
 * variable parts are parsed strictly in file order, because each part advances one shared position
 * `pos` and none carries its own offset. After parsing, columns are sorted by number, the
 * fixed-area length is computed, and index key columns get their names. The file also holds the
 * column type helpers: display names, accepted codes, long-value types and fixed sizes.
 */
#include "jet/table/TableDef.h"

#include "jet/format/TextCodec.h"

#include <algorithm>
#include <unordered_set>

namespace jet {

namespace {

constexpr std::uint8_t kTdefPageType = pagetype::kTableDef;
constexpr std::size_t kMaxDefinitionPages = 256;  // far beyond 255 columns with long names
constexpr std::size_t kColumnDescriptor = tdefcolumn::kSize;
constexpr std::size_t kRealIndexDescriptor = tdefrealindex::kSize;
constexpr std::size_t kLogicalIndexDescriptor = tdefindex::kSize;
constexpr std::size_t kIndexStats = tdef::kStatsLength;
constexpr std::size_t kIndexKeyColumns = tdefrealindex::kMaxColumns;

// Collects the logical definition buffer: the whole first page, then bytes
// 8.. of each continuation page in chain order.
std::vector<std::uint8_t> readChain(PageCache& pages, std::uint32_t first, std::vector<std::uint32_t>& chain)
{
    std::vector<std::uint8_t> buffer;
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t next = first;
    while (next != 0) {
        // The seen set stops a chain that loops. The page limit stops a chain that is long but has
        // no loop.
        if (!seen.insert(next).second)
            throwCorrupt("the definition pages of a table form a loop");
        if (seen.size() > kMaxDefinitionPages)
            throwCorrupt("a table definition has too many pages");
        const PagePtr page = pages.page(next);
        const Bytes b = bytesOf(page);
        if (b.u8(pagehdr::kType) != kTdefPageType)
            throwCorruptPage(next, "page " + std::to_string(next) + " should hold a table definition but does not");
        chain.push_back(next);
        // The first page is copied from byte 0 so that the tdef header offsets apply directly to
        // the buffer; later pages skip their own header.
        const std::size_t from = buffer.empty() ? 0 : tdef::kContinuationData;
        buffer.insert(buffer.end(), page->begin() + static_cast<std::ptrdiff_t>(from), page->end());
        next = b.u32(tdef::kNextPage);
    }
    return buffer;
}

// Reads [u16 byte length][UCS-2] names, advancing pos.
std::string readName(Bytes b, std::size_t& pos)
{
    // The length counts bytes, not characters. A name of three UCS-2 characters stores 6 and
    // advances pos by 8.
    const std::uint16_t length = b.u16(pos, "a name in a table definition");
    const Bytes text = b.sub(pos + 2, length, "a name in a table definition");
    pos += 2u + length;
    return decodeUcs2(text);
}

}  // namespace

const char* columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean: return "Yes/No";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Integer";
    case ColumnType::Long: return "Long";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "Date/Time";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Unknown0D: return "Binary(0x0D)";
    case ColumnType::Guid: return "GUID";
    case ColumnType::Decimal: return "Decimal";
    case ColumnType::AccessBlob: return "Blob(0x11)";
    }
    return "Unknown";
}

bool isKnownColumnType(std::uint8_t code)
{
    // Codes 0x01 to 0x0D, 0x0F, 0x10 and 0x11 are accepted; 0x00, 0x0E and anything above 0x11 are
    // rejected.
    return (code >= 0x01 && code <= 0x0D) || code == 0x0F || code == 0x10 || code == 0x11;
}

bool isLongValueType(ColumnType type) { return type == ColumnType::Memo || type == ColumnType::Ole; }

std::uint16_t fixedSize(const Column& column)
{
    // Types whose size the format fixes return that size. Booleans return 0 because their value
    // lives in the null mask, and every other type falls back to the descriptor's length.
    switch (column.type) {
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long:
    case ColumnType::Single: return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Decimal: return 17;
    default: return column.length;
    }
}

TableDef TableDef::read(PageCache& pages, std::uint32_t page, std::string name)
{
    TableDef def;
    def.m_name = std::move(name);
    const std::vector<std::uint8_t> buffer = readChain(pages, page, def.m_pages);
    const Bytes b(buffer.data(), buffer.size());

    // The buffer starts at byte 0 of the first page, so these header offsets are page offsets.
    def.m_length = b.u32(tdef::kLength);
    def.m_rowCount = b.u32(tdef::kRowCount);
    def.m_autoNumber = b.u32(tdef::kAutoNumber);
    def.m_tableType = b.u8(tdef::kTableType);
    def.m_maxColumns = b.u16(tdef::kMaxColumns);
    def.m_varColumns = b.u16(tdef::kVarColumns);
    const std::uint16_t columnCount = b.u16(tdef::kColumnCount);
    const std::uint32_t logicalCount = b.u32(tdef::kIndexCount);
    const std::uint32_t realCount = b.u32(tdef::kRealIndexCount);
    def.m_ownedMap = RowPointer::fromRaw(b.u32(tdef::kOwnedMap));
    def.m_freeMap = RowPointer::fromRaw(b.u32(tdef::kFreeMap));

    // Counts are checked against the buffer before anything is sized by them.
    std::size_t pos = tdef::kHeaderLength;
    // Each count is checked against the buffer before resize allocates for it. The u32 counts are
    // multiplied in 64 bits so the product cannot wrap: a realCount of 2^28 needs 2^28 × 64 = 2^34
    // bytes, which is rejected.
    if (!b.fits(pos, static_cast<std::uint64_t>(realCount) * (kIndexStats + kRealIndexDescriptor)) ||
        !b.fits(pos, static_cast<std::uint64_t>(logicalCount) * kLogicalIndexDescriptor) ||
        !b.fits(pos, static_cast<std::size_t>(columnCount) * kColumnDescriptor))
        throwCorrupt("the counts in the definition of table " + def.m_name + " do not fit it");

    def.m_realIndexes.resize(realCount);
    // The statistics blocks come first, one per real index, ahead of the column descriptors; only
    // the entry and unique counts are kept.
    for (std::uint32_t i = 0; i < realCount; ++i) {
        def.m_realIndexes[i].statsEntries = b.u32(pos);
        def.m_realIndexes[i].statsUnique = b.u32(pos + tdef::kStatsUnique);
        pos += kIndexStats;
    }

    def.m_columns.resize(columnCount);
    for (std::uint16_t i = 0; i < columnCount; ++i) {
        const Bytes d = b.sub(pos, kColumnDescriptor, "a column descriptor");
        Column& c = def.m_columns[i];
        const std::uint8_t code = d.u8(tdefcolumn::kType);
        // An unknown type code is reported as an unrecognised format rather than as corruption.
        if (!isKnownColumnType(code))
            throw Error(err::kUnrecognisedFormat,
                        "table " + def.m_name + " has a column of unknown type " + std::to_string(code) +
                            " (Access 2007 and later types are not supported)");
        c.type = static_cast<ColumnType>(code);
        c.number = d.u16(tdefcolumn::kNumber);
        c.varIndex = d.u16(tdefcolumn::kVarIndex);
        // Bytes 11 and 12 hold the precision and scale for Decimal but a u16 sort order for Text
        // and Memo; other types read neither.
        if (c.type == ColumnType::Decimal) {
            c.precision = d.u8(tdefcolumn::kPrecision);
            c.scale = d.u8(tdefcolumn::kScale);
        } else if (c.type == ColumnType::Text || c.type == ColumnType::Memo) {
            c.sortOrder = d.u16(tdefcolumn::kSortOrder);
        }
        c.flags = d.u8(tdefcolumn::kFlags);
        c.extraFlags = d.u8(tdefcolumn::kExtraFlags);
        c.fixedOffset = d.u16(tdefcolumn::kFixedOffset);
        c.length = d.u16(tdefcolumn::kLength);
        // descriptorIndex keeps the file order, which the sort by number below would otherwise
        // lose.
        c.descriptorIndex = i;
        pos += kColumnDescriptor;
    }
    // The names follow all the descriptors, in the same order.
    for (Column& c : def.m_columns)
        c.name = readName(b, pos);

    for (RealIndex& r : def.m_realIndexes) {
        const Bytes d = b.sub(pos, kRealIndexDescriptor, "an index descriptor");
        // Each tree has ten three-byte key entries starting at offset 4. An entry numbered FF FF
        // is skipped, so `columns` holds only the used entries, in order.
        for (std::size_t k = 0; k < kIndexKeyColumns; ++k) {
            const std::size_t at = tdefrealindex::kColumns + tdefrealindex::kColumnEntry * k;
            const std::uint16_t number = d.u16(at);
            if (number == 0xFFFF)
                continue;
            IndexColumn ic;
            ic.columnNumber = number;
            ic.ascending = d.u8(at + 2) != 0;
            r.columns.push_back(ic);
        }
        r.usageMap = RowPointer::fromRaw(d.u32(tdefrealindex::kUsageMap));
        r.rootPage = d.u32(tdefrealindex::kRootPage);
        r.flags = d.u8(tdefrealindex::kFlags);
        pos += kRealIndexDescriptor;
    }

    def.m_indexes.resize(logicalCount);
    for (Index& x : def.m_indexes) {
        const Bytes d = b.sub(pos, kLogicalIndexDescriptor, "an index descriptor");
        x.number = d.u32(tdefindex::kNumber);
        x.realIndex = d.u32(tdefindex::kRealIndex);
        x.fkRole = d.u8(tdefindex::kFkRole);
        x.fkRelatedIndex = d.u32(tdefindex::kFkRelatedIndex);
        x.fkRelatedTable = d.u32(tdefindex::kFkRelatedTable);
        x.cascadeUpdates = d.u8(tdefindex::kCascadeUpdates);
        x.cascadeDeletes = d.u8(tdefindex::kCascadeDeletes);
        x.kind = d.u8(tdefindex::kKind);
        // A logical index must name an existing tree, so indexing realIndexes() by realIndex stays
        // in range.
        if (x.realIndex >= realCount)
            throwCorrupt("an index of table " + def.m_name + " refers to a missing index tree");
        pos += kLogicalIndexDescriptor;
    }
    for (Index& x : def.m_indexes)
        x.name = readName(b, pos);

    // Long-value usage maps, one entry per memo/OLE column, up to FF FF.
    for (;;) {
        // Entries are matched to columns by number, not by position. An entry whose number matches
        // no column is stepped over.
        const std::uint16_t number = b.u16(pos + tdeflvmaps::kColumnNumber, "the end of a table definition");
        if (number == tdeflvmaps::kEnd)
            break;
        const RowPointer owned = RowPointer::fromRaw(b.u32(pos + tdeflvmaps::kOwnedMap));
        const RowPointer free = RowPointer::fromRaw(b.u32(pos + tdeflvmaps::kFreeMap));
        for (Column& c : def.m_columns)
            if (c.number == number) {
                c.lvOwnedMap = owned;
                c.lvFreeMap = free;
            }
        pos += tdeflvmaps::kSize;
    }

    // The sort gives columns() its order by column number. stable_sort keeps descriptor order
    // among equal numbers.
    std::stable_sort(def.m_columns.begin(), def.m_columns.end(),
                     [](const Column& x, const Column& y) { return x.number < y.number; });
    // The fixed length is the furthest end of any fixed column, capped at 0xFFFF. For example, a
    // Long at offset 26 ends at 30.
    for (const Column& c : def.m_columns)
        if (c.isFixed())
            def.m_fixedLength = std::max<std::uint16_t>(def.m_fixedLength,
                                                        static_cast<std::uint16_t>(std::min(0xFFFF, c.fixedOffset + fixedSize(c))));
    // Key columns are named only after every column name is read. A key number that matches no
    // column keeps an empty name.
    for (RealIndex& r : def.m_realIndexes)
        for (IndexColumn& ic : r.columns)
            for (const Column& c : def.m_columns)
                if (c.number == ic.columnNumber)
                    ic.columnName = c.name;
    return def;
}

const Column* TableDef::findColumn(const std::string& name) const
{
    // Callers nearly always spell the name as the table does; column names
    // are unique without regard to case, so an exact match is the only one
    // and the folding (an allocation per column) is needed only otherwise.
    for (const Column& c : m_columns)
        if (c.name == name)
            return &c;
    const std::string folded = foldCase(name);
    for (const Column& c : m_columns)
        if (foldCase(c.name) == folded)
            return &c;
    // Neither the exact pass nor the case-folded pass found the name.
    return nullptr;
}

}  // namespace jet
