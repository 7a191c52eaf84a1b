/*
 * Reads column values out of one stored Jet 4 row. The RowView constructor locates the null mask
 * and the variable-column table from the row's end and checks that they fit. fieldBytes then cuts
 * a column's bytes from the fixed area or through its variable slot. decodeStored turns those
 * bytes into a Value by column type, and decodeField adds Booleans read from the mask and memo or
 * OLE data fetched through readLongValue.
 */
#include "jet/table/RowDecoder.h"

#include "jet/table/LongValue.h"
#include "jet/format/TextCodec.h"

#include <cstring>

namespace jet {

RowView::RowView(const TableDef& def, Bytes row) : m_row(row)
{
    m_columns = row.u16(rowlayout::kColumnCount, "a row's column count");
    // One mask bit per column, rounded up to whole bytes: 10 columns need a 2-byte mask.
    const std::size_t maskLength = (static_cast<std::size_t>(m_columns) + 7) / 8;
    if (row.size() < rowlayout::kFixedArea + maskLength)
        throwCorrupt("a row is shorter than its null mask");
    m_maskStart = row.size() - maskLength;
    m_dataEnd = m_maskStart;
    m_hasVarTable = def.varColumns() > 0;
    if (m_hasVarTable) {
        if (m_maskStart < rowlayout::kFixedArea + rowlayout::kVarCountFromMask)
            throwCorrupt("a row is too short for its variable-column table");
        m_vars = row.u16(m_maskStart - rowlayout::kVarCountFromMask, "a row's variable-column count");
        // v slot starts plus the entry that marks the end of the variable data; for example, 3
        // slots take 8 bytes.
        const std::size_t tableBytes = 2u * m_vars + 2u;
        // The table must end after the fixed area's start, or it would overlap the column count.
        if (m_maskStart - rowlayout::kVarCountFromMask < tableBytes + rowlayout::kFixedArea)
            throwCorrupt("a row's variable-column table does not fit the row");
        m_dataEnd = m_maskStart - rowlayout::kVarCountFromMask - tableBytes;
    }
}

bool RowView::nullBit(std::uint16_t columnNumber) const
{
    // A column numbered past this row's column count reads as null, so fieldBytes gives nullopt
    // and a Boolean reads false.
    if (columnNumber >= m_columns)
        return false;
    // Column k is bit k%8 of mask byte k/8, counting from the low bit: column 9 is bit 1 of byte
    // 1.
    return (m_row.data()[m_maskStart + columnNumber / 8] >> (columnNumber % 8)) & 1;
}

std::optional<Bytes> RowView::fieldBytes(const Column& column) const
{
    if (!nullBit(column.number))
        return std::nullopt;
    if (column.isFixed()) {
        const std::size_t start = rowlayout::kFixedArea + column.fixedOffset;
        const std::size_t size = fixedSize(column);
        // Compares size with the room left rather than adding, so a large offset cannot overflow
        // the check.
        if (start > m_dataEnd || size > m_dataEnd - start)
            throwCorrupt("a fixed-length value lies outside its row");
        return m_row.sub(start, size);
    }
    // A slot index at or past this row's slot count reads as null.
    if (!m_hasVarTable || column.varIndex >= m_vars)
        return std::nullopt;
    // Slot i starts at L-m-4-2i; the end of slot i is the start of slot i+1,
    // and the entry after the last slot is the end of the variable data.
    const std::size_t entry = m_maskStart - rowlayout::kVarTableFromMask - 2u * column.varIndex;
    const std::uint16_t start = m_row.u16(entry);
    const std::uint16_t end = m_row.u16(entry - 2);
    if (start > end || end > m_dataEnd || start < rowlayout::kFixedArea)
        throwCorrupt("a variable-length value lies outside its row");
    return m_row.sub(start, static_cast<std::size_t>(end - start));
}

Value decodeStored(const Column& column, Bytes b)
{
    auto need = [&](std::size_t n) {
        if (b.size() < n)
            throwCorrupt("a value of column " + column.name + " is shorter than its type");
    };
    switch (column.type) {
    // Booleans have no data, so a present field is simply true.
    case ColumnType::Boolean: return Value::boolean(true);
    case ColumnType::Byte: need(1); return Value::byte(b.u8(0));
    case ColumnType::Integer: need(2); return Value::int16(static_cast<std::int16_t>(b.u16(0)));
    case ColumnType::Long: need(4); return Value::int32(static_cast<std::int32_t>(b.u32(0)));
    case ColumnType::Currency: need(8); return Value::currency(static_cast<std::int64_t>(b.u64(0)));
    case ColumnType::Single: {
        need(4);
        const std::uint32_t bits = b.u32(0);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return Value::single(f);
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        need(8);
        const std::uint64_t bits = b.u64(0);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return column.type == ColumnType::Double ? Value::dbl(d) : Value::dateTime(d);
    }
    case ColumnType::Text: return Value::text(decodeText(b));
    case ColumnType::Guid: {
        need(16);
        Guid g;
        std::memcpy(g.bytes.data(), b.data(), 16);
        return Value::guid(g);
    }
    case ColumnType::Decimal: {
        need(17);
        Decimal d;
        // The sign is the top bit of byte 0, and four u32 magnitude words follow from offset 1.
        // The scale comes from the column, not from the stored bytes.
        d.negative = (b.u8(0) & 0x80) != 0;
        for (std::size_t i = 0; i < 4; ++i)
            d.magnitude[i] = b.u32(1 + 4 * i);
        d.scale = column.scale;
        return Value::decimal(d);
    }
    case ColumnType::Memo:
    case ColumnType::Ole:
    case ColumnType::Binary:
    case ColumnType::Unknown0D:
    case ColumnType::AccessBlob: break;
    }
    // Memo and OLE arrive here as their raw long-value header bytes, returned as binary;
    // decodeField resolves them.
    return Value::binary(Blob(b.data(), b.data() + b.size()));
}

Value decodeField(PageCache& pages, const Column& column, const RowView& row)
{
    // For a Boolean the null-mask bit is the value, so the result is never Null.
    if (column.type == ColumnType::Boolean)
        return Value::boolean(row.nullBit(column.number));
    const std::optional<Bytes> stored = row.fieldBytes(column);
    if (!stored)
        return Value::null();
    if (column.type == ColumnType::Memo)
        return Value::text(decodeText(Bytes(readLongValue(pages, *stored))));
    if (column.type == ColumnType::Ole)
        return Value::binary(readLongValue(pages, *stored));
    return decodeStored(column, *stored);
}

}  // namespace jet
