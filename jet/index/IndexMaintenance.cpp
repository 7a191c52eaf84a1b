/*
 * Derives each row's key in every real index of a table from its stored fields, and inserts or
 * replaces the row's entry in each index tree through a write batch. BatchIndexStore adapts the
 * batch to the tree's page store, so pages the tree allocates or releases also join or leave that
 * index's usage map. addColumn builds the key column by column, in the order the index lists its
 * columns. The rules come from the real index's flags, raised by any primary key that uses it.
 * Each tree operation runs inside inTable with the table's name.
 */
#include "jet/index/IndexMaintenance.h"

#include "jet/index/IndexPageStore.h"
#include "jet/table/RowDecoder.h"
#include "jet/format/TextEncode.h"
#include "jet/format/UsageMapEdit.h"

namespace jet {

namespace {

// An index's pages in the batch: new pages join the index's usage map.
class BatchIndexStore : public IndexPageStore {
public:
    BatchIndexStore(WriteBatch& batch, RowPointer usageMap) : m_batch(batch), m_map(usageMap) {}

    IndexPageImage read(uint32_t page) override { return m_batch.read(page); }
    const IndexPageImage* lend(uint32_t page) override { return &m_batch.view(page); }
    void write(uint32_t page, const IndexPageImage& image) override
    {
        // Replaces the batch's whole copy of the page and marks it as index data.
        m_batch.modify(page, WriteRole::Index) = image;
    }
    uint32_t allocate() override
    {
        // Allocation and the usage-map entry happen together, so every page the tree takes is
        // listed as this index's.
        const std::uint32_t page = allocatePage(m_batch, Page{});
        addToUsageMap(m_batch, m_map, page);
        return page;
    }
    void release(uint32_t page) override
    {
        // The page leaves the usage map before it is freed, the reverse order of allocate.
        removeFromUsageMap(m_batch, m_map, page);
        freePage(m_batch, page);
    }

private:
    WriteBatch& m_batch;
    RowPointer m_map;
};

// A Boolean column's presence flag is its value, so it is keyed before the null check and never
// enters the key as null. For other columns, an absent field adds a null flag. A present field is
// decoded from its stored bytes and passed to the matching typed adder.
void addColumn(IndexKey& key, const Column& c, const FieldBytes& f, KeyDirection dir)
{
    if (c.type == ColumnType::Boolean) {
        key.addYesNo(f.present, dir);
        return;
    }
    if (!f.present) {
        key.addNull(dir);
        return;
    }
    const Value v = decodeStored(c, Bytes(f.bytes.data(), f.bytes.size()));
    switch (c.type) {
    case ColumnType::Byte: key.addByte(static_cast<uint8_t>(v.asInteger()), dir); return;
    case ColumnType::Integer: key.addInteger(static_cast<int16_t>(v.asInteger()), dir); return;
    case ColumnType::Long: key.addLong(static_cast<int32_t>(v.asInteger()), dir); return;
    case ColumnType::Currency: key.addCurrency(v.asCurrency().scaled, dir); return;
    case ColumnType::Single: key.addSingle(static_cast<float>(v.asDouble()), dir); return;
    case ColumnType::Double: key.addDouble(v.asDouble(), dir); return;
    case ColumnType::DateTime: key.addDateTime(v.asDateTime().days, dir); return;
    case ColumnType::Text: key.addText(utf16FromUtf8(v.asText()), dir); return;
    case ColumnType::Guid: key.addGuid(v.asGuid().bytes, dir); return;
    case ColumnType::Binary: key.addBinary(v.asBinary(), dir); return;
    // Any other column type throws before this column adds anything, so the edit fails rather than
    // writing an entry with a wrong key.
    default:
        throw Error(err::kUnsupported, std::string("cannot update: the index on field ") + c.name + " (" +
                                        columnTypeName(c.type) + ") is of a kind this engine does not maintain");
    }
}

// The root an index's definition gives, checked before the tree is read so
// that a bad one is reported against the definition that holds it.
std::uint32_t rootOf(WriteBatch& batch, const TableDef& def, const RealIndex& index)
{
    // A root of zero, or one at or past the batch's page count after its allocations, names no
    // page of the file. It is reported against the definition's first page.
    if (index.rootPage == 0 || index.rootPage >= batch.pageCountAfter())
        throwCorruptPage(def.firstPage(), "page " + std::to_string(def.firstPage()) + ": the definition of table " + def.name() +
                     " gives an index root page " + std::to_string(index.rootPage) + ", outside the file");
    return index.rootPage;
}

}  // namespace

IndexKey indexKeyOf(const TableDef& def, const RealIndex& index, const std::vector<FieldBytes>& fields)
{
    IndexKey key;
    for (const IndexColumn& ic : index.columns) {
        // fields is parallel to def.columns(), so the column is found by number and its position
        // is reused as the field's index. fields must therefore hold one entry per column.
        std::size_t i = 0;
        while (i < def.columns().size() && def.columns()[i].number != ic.columnNumber)
            ++i;
        if (i == def.columns().size())
            throwCorrupt("an index of table " + def.name() + " names a column the table does not have");
        addColumn(key, def.columns()[i], fields[i], ic.ascending ? KeyDirection::Ascending : KeyDirection::Descending);
    }
    return key;
}

IndexRules indexRulesOf(const TableDef& def, std::size_t realIndex)
{
    const RealIndex& r = def.realIndexes()[realIndex];
    IndexRules rules;
    rules.unique = (r.flags & idxflag::kUnique) != 0;
    rules.ignoreNulls = (r.flags & idxflag::kIgnoreNulls) != 0;
    rules.required = (r.flags & idxflag::kRequired) != 0;
    // A primary key among the logical indexes sharing this real index makes it unique and
    // required, whatever its flags say.
    for (const Index& x : def.indexes())
        if (x.realIndex == realIndex && x.isPrimaryKey())
            rules.unique = rules.required = true;
    return rules;
}

void addIndexEntries(WriteBatch& batch, const TableDef& def, RowId row, const std::vector<FieldBytes>& fields)
{
    for (std::size_t i = 0; i < def.realIndexes().size(); ++i) {
        const RealIndex& r = def.realIndexes()[i];
        // A fresh store for each real index, so new pages join that index's own usage map.
        BatchIndexStore store(batch, r.usageMap);
        inTable(def.name(), [&] {
            IndexTree(store, rootOf(batch, def, r)).insert(indexKeyOf(def, r, fields), row.page, row.row, indexRulesOf(def, i));
        });
    }
}

void updateIndexEntries(WriteBatch& batch, const TableDef& def, RowId row, const std::vector<FieldBytes>& before,
                        const std::vector<FieldBytes>& after)
{
    for (std::size_t i = 0; i < def.realIndexes().size(); ++i) {
        const RealIndex& r = def.realIndexes()[i];
        // An index none of whose columns changed is left alone, so that an
        // edit never depends on keys it does not touch.
        bool changed = false;
        // Key columns are matched by number, as in indexKeyOf, and compared by presence and stored
        // bytes.
        for (const IndexColumn& ic : r.columns)
            for (std::size_t k = 0; k < def.columns().size(); ++k)
                if (def.columns()[k].number == ic.columnNumber &&
                    (before[k].present != after[k].present || before[k].bytes != after[k].bytes))
                    changed = true;
        if (!changed)
            continue;
        inTable(def.name(), [&] {
            const IndexKey oldKey = indexKeyOf(def, r, before);
            const IndexKey newKey = indexKeyOf(def, r, after);
            // Fields that differ in stored bytes can still give equal key bytes; then the entry
            // stays where it is.
            if (oldKey.bytes() == newKey.bytes())
                return;
            BatchIndexStore store(batch, r.usageMap);
            // The row keeps its pointer, so the entry moves from the old key to the new one with
            // the same page and row.
            IndexTree(store, rootOf(batch, def, r)).replace(oldKey, row.page, row.row, newKey, row.page, row.row, indexRulesOf(def, i));
        });
    }
}

}  // namespace jet
