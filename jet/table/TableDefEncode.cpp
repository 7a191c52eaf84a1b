/*
 * Turns a TableLayout into the table-definition byte stream and splits that stream across pages.
 * encodeTableDefinition builds one buffer: a zeroed header, per-real-index statistics, column
 * descriptors, column names, real-index and logical-index descriptors, index names and long-value
 * map entries, closed by an end marker. tableDefinitionPages then puts the buffer's head on the
 * first page and the rest on continuation pages, filling in the free-space and next-page fields
 * the buffer leaves zero. pageNumbers must be sized with tableDefinitionPageCount first.
 */
#include "jet/table/TableDefEncode.h"

#include "jet/format/PutBytes.h"
#include "jet/format/TextEncode.h"

#include <stdexcept>

namespace jet {

namespace {

constexpr std::size_t kHeaderLength = tdef::kHeaderLength;
// Definition bytes each continuation page holds after its own header.
constexpr std::size_t kContinuationPayload = kPageSize - tdef::kContinuationData;
constexpr std::uint16_t kGeneralSortOrder = 0x0409;

// A 16-bit byte length, then UTF-16 units: "ID" writes 4 and two units, and a character outside
// the basic plane takes two units.
void appendName(std::vector<std::uint8_t>& out, const std::string& name)
{
    const std::u16string units = utf16FromUtf8(name);
    append16(out, static_cast<std::uint16_t>(2 * units.size()));
    for (char16_t u : units)
        append16(out, static_cast<std::uint16_t>(u));
}

// Both branches of the type test write four bytes, so every descriptor is 25 bytes and descriptor
// n starts 25 * n bytes after the first.
void appendColumn(std::vector<std::uint8_t>& out, const ColumnLayout& c, bool system)
{
    out.push_back(static_cast<std::uint8_t>(c.type));
    append32(out, kTableDefConstant);
    append16(out, c.number);
    append16(out, c.varIndex);
    // The word at descriptor offset 9 stays zero for system tables and repeats the column number
    // otherwise.
    append16(out, system ? 0 : c.number);
    if (c.type == ColumnType::Decimal) {
        out.push_back(c.precision);
        out.push_back(c.scale);
        append16(out, 0);
    } else {
        // Access writes the General sort order on every column, not only on text.
        append16(out, kGeneralSortOrder);
        append16(out, 0);
    }
    out.push_back(c.flags);
    out.push_back(c.extraFlags);
    append32(out, 0);
    append16(out, c.fixedOffset);
    append16(out, c.length);
}

// Writes a 52-byte descriptor with ten fixed key slots; the throw ends the whole encode, so a bad
// layout gives no buffer at all.
void appendRealIndex(std::vector<std::uint8_t>& out, const RealIndexLayout& r)
{
    if (r.columns.empty() || r.columns.size() > 10)
        throw std::invalid_argument("an index has 1 to 10 columns");
    append32(out, kRealIndexConstant);
    for (std::size_t i = 0; i < 10; ++i) {
        if (i < r.columns.size()) {
            append16(out, r.columns[i].columnNumber);
            out.push_back(r.columns[i].ascending ? 0x01 : 0x00);
        } else {
            // Column 0 is a real column number, so empty slots are marked with 0xFFFF instead.
            append16(out, 0xFFFF);
            out.push_back(0x00);
        }
    }
    append32(out, r.usageMap.raw());
    append32(out, r.rootPage);
    append32(out, 0);
    out.push_back(r.flags);
    out.insert(out.end(), 5, 0);
}

// Writes a 28-byte descriptor; `number` is the index's position in layout.indexes.
void appendLogicalIndex(std::vector<std::uint8_t>& out, std::uint32_t number, const LogicalIndexLayout& x)
{
    append32(out, kTableDefConstant);
    append32(out, number);
    append32(out, x.realIndex);
    out.push_back(0);            // not a foreign key
    append32(out, 0xFFFFFFFFu);  // no related index
    append32(out, 0);            // no related table
    out.push_back(0x04);         // Access's values for an index without a relationship
    out.push_back(0x04);
    out.push_back(x.kind);
    append32(out, 0);
}

}  // namespace

std::vector<std::uint8_t> encodeTableDefinition(const TableLayout& layout)
{
    // maxColumns is one past the highest column number and varColumns one past the highest
    // variable slot of non-fixed columns: columns numbered 0, 1 and 4 give 5, though only three
    // are listed; with no columns both stay 0.
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    for (const ColumnLayout& c : layout.columns) {
        maxColumns = std::max<std::uint16_t>(maxColumns, static_cast<std::uint16_t>(c.number + 1));
        if ((c.flags & colflag::kFixed) == 0)
            varColumns = std::max<std::uint16_t>(varColumns, static_cast<std::uint16_t>(c.varIndex + 1));
    }

    std::vector<std::uint8_t> out(kHeaderLength, 0);
    out[pagehdr::kType] = pagetype::kTableDef;
    out[pagehdr::kMarker] = pagehdr::kMarkerValue;
    put32(out.data() + tdef::kConstant, kTableDefConstant);
    put32(out.data() + tdef::kRowCount, layout.rowCount);
    put32(out.data() + tdef::kAutoNumber, layout.autoNumber);
    out[tdef::kAutoNumberFlag] = 0x01;  // Access needs it for autonumbering
    out[tdef::kTableType] = layout.system ? tdef::kTableTypeSystem : tdef::kTableTypeUser;
    put16(out.data() + tdef::kMaxColumns, maxColumns);
    put16(out.data() + tdef::kVarColumns, varColumns);
    put16(out.data() + tdef::kColumnCount, static_cast<std::uint16_t>(layout.columns.size()));
    put32(out.data() + tdef::kIndexCount, static_cast<std::uint32_t>(layout.indexes.size()));
    put32(out.data() + tdef::kRealIndexCount, static_cast<std::uint32_t>(layout.realIndexes.size()));
    put32(out.data() + tdef::kOwnedMap, layout.ownedMap.raw());
    put32(out.data() + tdef::kFreeMap, layout.freeMap.raw());

    // One 12-byte statistics entry per real index, in the order of their descriptors further on.
    for (const RealIndexLayout& r : layout.realIndexes) {
        append32(out, 0);
        append32(out, r.statsUnique);
        append32(out, 0);
    }
    for (const ColumnLayout& c : layout.columns)
        appendColumn(out, c, layout.system);
    for (const ColumnLayout& c : layout.columns)
        appendName(out, c.name);
    for (const RealIndexLayout& r : layout.realIndexes)
        appendRealIndex(out, r);
    for (std::size_t i = 0; i < layout.indexes.size(); ++i)
        appendLogicalIndex(out, static_cast<std::uint32_t>(i), layout.indexes[i]);
    for (const LogicalIndexLayout& x : layout.indexes)
        appendName(out, x.name);
    // Only long-value columns get a 10-byte entry (number and two usage maps); kEnd is written
    // even when none qualifies.
    for (const ColumnLayout& c : layout.columns) {
        if (!isLongValueType(c.type))
            continue;
        append16(out, c.number);
        append32(out, c.lvOwnedMap.raw());
        append32(out, c.lvFreeMap.raw());
    }
    append16(out, tdeflvmaps::kEnd);
    // Written last because the length covers every byte appended above.
    put32(out.data() + tdef::kLength, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Rounded up: with P the payload, kPageSize + P bytes give 1 + (2P - 1) / P = 2 pages, and
// kPageSize + P + 1 give 3.
std::size_t tableDefinitionPageCount(std::size_t length)
{
    if (length <= kPageSize)
        return 1;
    return 1 + (length - kPageSize + kContinuationPayload - 1) / kContinuationPayload;
}

std::vector<Page> tableDefinitionPages(const std::vector<std::uint8_t>& buffer,
                                       const std::vector<std::uint32_t>& pageNumbers)
{
    const std::size_t count = tableDefinitionPageCount(buffer.size());
    if (pageNumbers.size() != count)
        throw std::invalid_argument("a table definition needs one page number per page");
    std::vector<Page> pages(count);
    std::size_t taken = std::min(buffer.size(), kPageSize);
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken), pages[0].begin());
    // Free space is recorded only when the definition fits on one page with 8 bytes to spare; a
    // multi-page definition reports 0 on its first page.
    const bool roomy = count == 1 && buffer.size() + 8 <= kPageSize;
    put16(pages[0].data() + tdef::kFreeSpace, roomy ? static_cast<std::uint16_t>(kPageSize - buffer.size() - 8) : 0);
    for (std::size_t i = 1; i < count; ++i) {
        Page& page = pages[i];
        const std::size_t n = std::min(buffer.size() - taken, kContinuationPayload);
        page[pagehdr::kType] = pagetype::kTableDef;
        page[pagehdr::kMarker] = pagehdr::kMarkerValue;
        // Counts from the end of this page's n data bytes, less the same 8 bytes.
        put16(page.data() + tdef::kFreeSpace, static_cast<std::uint16_t>(kPageSize - tdef::kContinuationData - n - 8));
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(taken),
                  buffer.begin() + static_cast<std::ptrdiff_t>(taken + n),
                  page.begin() + static_cast<std::ptrdiff_t>(tdef::kContinuationData));
        taken += n;
        // Each page holds the next one's number, so the last page's next-page field keeps its
        // initial value.
        put32(pages[i - 1].data() + tdef::kNextPage, pageNumbers[i]);
    }
    return pages;
}

}  // namespace jet
