/*
 * Each row's named values are converted and turned into stored field bytes, then encoded, inserted
 * and indexed through the batch. Once all rows are placed, the definition page's row count is
 * raised by the number of rows. Every page goes through the same batch, so nothing is written
 * until commit.
 */
#include "jet/table/BatchRowAppend.h"

#include "jet/table/ColumnConvert.h"
#include "jet/Error.h"
#include "jet/table/FieldEncode.h"
#include "jet/index/IndexMaintenance.h"
#include "jet/table/LongValueWrite.h"
#include "jet/format/PutBytes.h"
#include "jet/table/RowEncode.h"
#include "jet/table/RowStore.h"
#include "jet/format/TextEncode.h"

namespace jet {

std::vector<RowId> appendRowsInBatch(WriteBatch& batch, const TableDef& def, const std::vector<RowValues>& rows)
{
    std::vector<RowId> placed;
    for (const RowValues& values : rows) {
        std::vector<FieldBytes> fields(def.columns().size());
        for (const auto& [name, value] : values) {
            const Column* column = def.findColumn(name);
            if (column == nullptr)
                throw Error(err::kNoSuchField, "item not found in this collection: no field " + name +
                                                   " in table " + def.name());
            // The column's index comes from its pointer's offset within def.columns(). If a name
            // is given twice, the later value's bytes replace the earlier ones.
            fields[static_cast<std::size_t>(column - def.columns().data())] = storedFieldBytes(batch, *column, convertForColumn(*column, value));
        }
        const std::vector<std::uint8_t> row = encodeRow(def, fields);
        const RowId id = insertRow(batch, def, row);
        addIndexEntries(batch, def, id, fields);
        placed.push_back(id);
    }
    // TableDefinition is the first role written at commit. With no rows, the count is rewritten
    // unchanged, but the page still joins the batch.
    Page& definition = batch.modify(def.firstPage(), WriteRole::TableDefinition);
    put32(definition.data() + tdef::kRowCount, def.rowCount() + static_cast<std::uint32_t>(rows.size()));
    return placed;
}

}  // namespace jet
