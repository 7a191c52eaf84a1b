/*
 * Converts between a decoded row and a per-column FieldBytes list, and packs such a list back into
 * a row image. fieldsOfRow reads each column's stored bytes out of an existing row; a caller may
 * then change entries; encodeRow lays them out as the zero-filled fixed area, the variable data in
 * slot order, the variable offset table written backwards, and the null mask last. Both functions
 * index the list by position in TableDef::columns(), so the vector given to encodeRow must be
 * built against the same definition.
 */
#include "jet/table/RowEncode.h"

#include "jet/format/DataPageEdit.h"
#include "jet/Error.h"
#include "jet/format/PutBytes.h"
#include "jet/table/RowDecoder.h"

#include <algorithm>
#include <cstring>

namespace jet {

std::vector<FieldBytes> fieldsOfRow(const TableDef& def, const RowView& row)
{
    std::vector<FieldBytes> fields(def.columns().size());
    for (std::size_t i = 0; i < def.columns().size(); ++i) {
        const Column& c = def.columns()[i];
        // Yes/No columns keep their value in the null-mask bit rather than in bytes, so `present`
        // carries the value itself and `bytes` stays empty.
        if (c.type == ColumnType::Boolean) {
            fields[i].present = row.nullBit(c.number);
            continue;
        }
        // A null column stored with no bytes keeps the default present = false.
        if (const auto stored = row.fieldBytes(c)) {
            fields[i].present = true;
            fields[i].bytes.assign(stored->data(), stored->data() + stored->size());
        }
    }
    return fields;
}

std::vector<std::uint8_t> encodeRow(const TableDef& def, const std::vector<FieldBytes>& fields)
{
    const std::uint16_t n = def.maxColumns();
    const std::uint16_t v = def.varColumns();
    // One mask bit per column number, rounded up to whole bytes: 9 columns give (9 + 7) / 8 = 2
    // bytes.
    const std::size_t maskLength = (n + 7u) / 8u;
    // The fixed area is zero-filled to the table's full fixed length, so fixed columns that are
    // null or short still occupy their space.
    std::vector<std::uint8_t> row(rowlayout::kFixedArea + def.fixedAreaLength(), 0);
    put16(row.data() + rowlayout::kColumnCount, n);
    std::vector<std::uint8_t> mask(maskLength, 0);
    std::vector<const FieldBytes*> varData(v, nullptr);

    for (std::size_t i = 0; i < def.columns().size(); ++i) {
        const Column& c = def.columns()[i];
        const FieldBytes& f = fields[i];
        if (!f.present)
            continue;
        // A column number at or past maxColumns would address a bit beyond the mask.
        if (c.number >= n)
            throw Error(err::kCorrupt, "the database file is damaged: column " + c.name + " lies past the row");
        mask[c.number / 8] = static_cast<std::uint8_t>(mask[c.number / 8] | (1u << (c.number % 8)));
        if (c.type == ColumnType::Boolean)
            continue;
        if (c.isFixed()) {
            // At most the column's fixed size is copied; shorter input leaves the remaining bytes
            // zero, and longer input is cut.
            const std::size_t size = std::min<std::size_t>(fixedSize(c), f.bytes.size());
            if (rowlayout::kFixedArea + c.fixedOffset + size > row.size())
                throw Error(err::kCorrupt, "the database file is damaged: page " + std::to_string(def.firstPage()) +
                                               ": column " + c.name + " lies past the row's fixed area")
                    .withPage(def.firstPage());
            std::copy_n(f.bytes.begin(), size, row.begin() + static_cast<std::ptrdiff_t>(rowlayout::kFixedArea + c.fixedOffset));
        } else if (c.varIndex < v) {
            varData[c.varIndex] = &f;
        }
    }
    if (v > 0) {
        std::vector<std::uint16_t> starts(v);
        for (std::uint16_t slot = 0; slot < v; ++slot) {
            // Each slot's start is the row size before its data is appended, so a slot with no
            // data gets the same start as the next slot and a length of zero. Offsets are clamped
            // to 0xFFFF to fit 16 bits.
            starts[slot] = static_cast<std::uint16_t>(std::min<std::size_t>(row.size(), 0xFFFF));
            if (varData[slot] != nullptr)
                row.insert(row.end(), varData[slot]->bytes.begin(), varData[slot]->bytes.end());
        }
        // The end offset closes the last slot. The starts then follow from the last slot down to
        // slot 0, and the slot count comes after them. For example, two slots starting at 30 and
        // 34 with an end of 40 are written as 40, 34, 30, 2.
        const auto end = static_cast<std::uint16_t>(std::min<std::size_t>(row.size(), 0xFFFF));
        append16(row, end);
        for (std::uint16_t slot = v; slot-- > 0;)
            append16(row, starts[slot]);
        append16(row, v);
    }
    row.insert(row.end(), mask.begin(), mask.end());
    if (row.size() > kMaxRowLength)
        throw Error(err::kRecordTooLarge, "the record is too large: " + std::to_string(row.size()) +
                                              " bytes, a page holds at most " + std::to_string(kMaxRowLength));
    return row;
}

}  // namespace jet
