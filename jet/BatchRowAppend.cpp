/*
 * Appends rows to one table inside a WriteBatch. Each row's named values are converted for their
 * column and encoded into per-column field bytes, Memo and OLE values being written to long-value
 * storage first; the row is then encoded, inserted and given its index entries. The table
 * definition page's row count is raised once, after all rows, by the number appended. The returned
 * row ids follow the input order.
 */
#include "jet/BatchRowAppend.h"

#include "jet/ColumnConvert.h"
#include "jet/Error.h"
#include "jet/FieldEncode.h"
#include "jet/IndexMaintenance.h"
#include "jet/LongValueWrite.h"
#include "jet/PutBytes.h"
#include "jet/RowEncode.h"
#include "jet/RowStore.h"
#include "jet/TextEncode.h"

namespace jet {

namespace {

FieldBytes storedField(WriteBatch& batch, const Column& column, const Value& given)
{
    const Value value = convertForColumn(column, given);
    FieldBytes f;
    if (column.type == ColumnType::Boolean) {
        // A Boolean stores no bytes of its own: null and false both leave it not present.
        f.present = !value.isNull() && value.asBool();
        return f;
    }
    if (value.isNull())
        return f;
    f.present = true;
    if (column.type == ColumnType::Memo)
        f.bytes = writeLongValue(batch, column, encodeText(utf16FromUtf8(value.asText()), column.compressedUnicode()));
    else if (column.type == ColumnType::Ole)
        f.bytes = writeLongValue(batch, column, value.asBinary());
    else
        f.bytes = encodeField(column, value);
    return f;
}

}  // namespace

std::vector<RowId> appendRowsInBatch(WriteBatch& batch, const TableDef& def, const std::vector<RowValues>& rows)
{
    std::vector<RowId> placed;
    for (const RowValues& values : rows) {
        // Columns the row does not name keep a default FieldBytes, that is, not present.
        std::vector<FieldBytes> fields(def.columns().size());
        for (const auto& [name, value] : values) {
            const Column* column = def.findColumn(name);
            if (column == nullptr)
                throw Error(err::kNoSuchField, "item not found in this collection: no field " + name +
                                                   " in table " + def.name());
            // The slot is the column's position found from its address in the columns array; a
            // name given twice in one row keeps the later value.
            fields[static_cast<std::size_t>(column - def.columns().data())] = storedField(batch, *column, value);
        }
        const std::vector<std::uint8_t> row = encodeRow(def, fields);
        const RowId id = insertRow(batch, def, row);
        addIndexEntries(batch, def, id, fields);
        placed.push_back(id);
    }
    Page& tdef = batch.modify(def.firstPage(), WriteRole::TableDefinition);
    // Offset 16 of the definition page holds the row count; the new total is the count def held
    // when passed in plus rows.size(), e.g. 8 plus 8 catalog rows gives 16.
    put32(tdef.data() + 16, def.rowCount() + static_cast<std::uint32_t>(rows.size()));
    return placed;
}

}  // namespace jet
