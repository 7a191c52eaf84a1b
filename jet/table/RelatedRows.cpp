/*
 * Checks one Update's row against the enforced relationships it takes part in.
 * requireReferencedRows looks for a parent row that holds a child's key, and
 * requireNoReferencingRows looks for child rows that still hold a parent's old key. Each call maps
 * the relationship's column names to field positions and restates the row's values as the other
 * table's fields, converted to the target columns' types. anyRowHolds then searches that table,
 * through an index on exactly those columns read from the batch's pages, or by a scan when no such
 * index can serve. Values are matched by comparing index keys where keys can be built, and by
 * comparing decoded values otherwise.
 */
#include "jet/table/RelatedRows.h"

#include "jet/format/Bytes.h"
#include "jet/index/IndexErrors.h"
#include "jet/index/IndexMaintenance.h"
#include "jet/index/IndexPageStore.h"
#include "jet/table/ColumnConvert.h"
#include "jet/table/FieldEncode.h"
#include "jet/table/RowDecoder.h"
#include "jet/table/TableScan.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace jet {

namespace {

// Index pages as the Update's batch leaves them, for lookups only.
class LookupStore : public IndexPageStore {
public:
    explicit LookupStore(WriteBatch& batch) : m_batch(batch) {}
    IndexPageImage read(uint32_t page) override { return m_batch.read(page); }
    // Reads go through the batch, so index pages changed earlier in the same Update are seen. Any
    // attempt to modify the tree throws logic_error, because a lookup must never write.
    void write(uint32_t, const IndexPageImage&) override { throw std::logic_error("an index lookup wrote a page"); }
    uint32_t allocate() override { throw std::logic_error("an index lookup allocated a page"); }
    void release(uint32_t) override { throw std::logic_error("an index lookup released a page"); }

private:
    WriteBatch& m_batch;
};

// Where a relationship's column sits in a table's fields.
std::size_t fieldOf(const TableDef& def, const std::string& name, const Relationship& rel)
{
    // Names compare without regard to case and the first match wins. A name the table lacks means
    // the relationship rows are damaged, so the error names MSysRelationships.
    for (std::size_t i = 0; i < def.columns().size(); ++i)
        if (sameObjectName(def.columns()[i].name, name))
            return i;
    throw Error(err::kCorrupt, "the database file is damaged: relationship " + rel.name + " names a column " + name +
                                   " that table " + def.name() + " does not have")
        .withTable(kRelationshipsTable);
}

// Positions keep the order of the names, so entry k pairs with the k-th column on the other side
// of the relationship.
std::vector<std::size_t> fieldsOf(const TableDef& def, const std::vector<std::string>& names, const Relationship& rel)
{
    std::vector<std::size_t> out;
    for (const std::string& n : names)
        out.push_back(fieldOf(def, n, rel));
    return out;
}

bool isLongValue(const Column& c) { return c.type == ColumnType::Memo || c.type == ColumnType::Ole; }

void requireShortColumn(const Column& c, const Relationship& rel)
{
    // A memo or OLE field holds only a long-value header in the row, so there is no short value to
    // compare; refuses with kUnsupported.
    if (isLongValue(c))
        throw Error(err::kUnsupported, "relationship " + rel.name + " is on the memo or OLE field " + c.name +
                                           ", which this engine does not compare");
}

Value valueOf(const Column& c, const FieldBytes& f)
{
    // A Boolean's value is its presence bit, so it never reads as Null and never makes a probe
    // HasNull.
    if (c.type == ColumnType::Boolean)
        return Value::boolean(f.present);
    if (!f.present)
        return Value::null();
    return decodeStored(c, Bytes(f.bytes.data(), f.bytes.size()));
}

// The values of some columns of one row, restated as the columns of another
// table, in that table's field order (the other fields absent).
struct Probe {
    // One entry per column of the target table, and only the relationship's columns are filled.
    std::vector<FieldBytes> fields;
    // The target field positions that carry the probe's values, used later to pick a matching
    // index.
    std::vector<std::size_t> at;
};

// Ready: the probe is filled. HasNull: a column was Null, so no check applies. Impossible: a value
// cannot be converted to the target column's type.
enum class Restated { Ready, HasNull, Impossible };

Restated restate(const TableDef& from, const std::vector<std::size_t>& fromAt, const std::vector<FieldBytes>& row,
                 const TableDef& to, const std::vector<std::size_t>& toAt, const Relationship& rel, Probe& out)
{
    // Resets every field to absent so that only the relationship's columns carry values into key
    // building or comparison.
    out.fields.assign(to.columns().size(), FieldBytes{});
    out.at = toAt;
    for (std::size_t k = 0; k < fromAt.size(); ++k) {
        const Column& source = from.columns()[fromAt[k]];
        const Column& target = to.columns()[toAt[k]];
        requireShortColumn(source, rel);
        requireShortColumn(target, rel);
        const Value v = valueOf(source, row[fromAt[k]]);
        // Returns at the first Null and leaves the probe partly filled; callers skip a probe in
        // this state.
        if (v.isNull())
            return Restated::HasNull;
        Value converted;
        try {
            converted = convertForColumn(target, v);
        } catch (const Error&) {
            return Restated::Impossible;  // no row of `to` can hold a value its column cannot
        }
        FieldBytes& f = out.fields[toAt[k]];
        // Like a stored row, a Boolean carries its value in the presence flag and has no bytes.
        if (target.type == ColumnType::Boolean) {
            f.present = converted.asBool();
        } else {
            f.present = true;
            f.bytes = encodeField(target, converted);
        }
    }
    return Restated::Ready;
}

// An ascending index over the given fields, for keys where the table has none.
RealIndex keyOver(const TableDef& def, const std::vector<std::size_t>& at)
{
    RealIndex r;
    for (std::size_t i : at)
        r.columns.push_back({def.columns()[i].number, def.columns()[i].name, true});
    return r;
}

// These two errors mean that no key can be built for these values, so the caller falls back. Any
// other error propagates.
bool keyUnbuildable(const Error& e) { return e.number() == err::kUnsupported || e.number() == err::kIndexCharacter; }

// Whether two rows hold the same values in the given fields: equal keys where
// keys can be built (text without regard to case), else equal values.
bool sameValues(const TableDef& def, const std::vector<std::size_t>& at, const std::vector<FieldBytes>& a,
                const std::vector<FieldBytes>& b)
{
    try {
        const RealIndex r = keyOver(def, at);
        // Because the keys compare without regard to case, "Smith" and "SMITH" count as the same
        // values here.
        return indexKeyOf(def, r, a).bytes() == indexKeyOf(def, r, b).bytes();
    } catch (const Error& e) {
        if (!keyUnbuildable(e))
            throw;
    }
    // The fallback compares decoded Values field by field and needs every field to be equal.
    return std::all_of(at.begin(), at.end(), [&](std::size_t i) {
        return valueOf(def.columns()[i], a[i]) == valueOf(def.columns()[i], b[i]);
    });
}

bool sameColumnSet(const TableDef& def, const RealIndex& index, const std::vector<std::size_t>& at)
{
    // The index must cover exactly these columns, in any order: the counts match, and each field's
    // column number appears in the index.
    if (index.columns.size() != at.size())
        return false;
    return std::all_of(at.begin(), at.end(), [&](std::size_t i) {
        return std::any_of(index.columns.begin(), index.columns.end(),
                           [&](const IndexColumn& ic) { return ic.columnNumber == def.columns()[i].number; });
    });
}

// Whether any row of `def` holds the probe's values.
bool anyRowHolds(Database& db, WriteBatch& batch, const TableDef& def, const Probe& probe)
{
    // Only the first index whose column set matches is used. It either answers or breaks out of
    // the loop to the scan, and later indexes are not tried.
    for (const RealIndex& index : def.realIndexes()) {
        if (!sameColumnSet(def, index, probe.at))
            continue;
        std::optional<IndexKey> key;
        try {
            key = indexKeyOf(def, index, probe.fields);
        } catch (const Error& e) {
            // kIndexCharacter means the value holds a character this index cannot key. No row
            // stored in the index can match, so the answer is no.
            if (e.number() == err::kIndexCharacter)
                return false;  // the index could hold no such key
            if (e.number() != err::kUnsupported)
                throw;
            break;  // keys of this kind are not built here: scan
        }
        // A root page of 0, or one at or beyond the page count the batch will leave, cannot be an
        // index root, so the table definition is damaged.
        if (index.rootPage == 0 || index.rootPage >= batch.pageCountAfter())
            throwCorruptPage(def.firstPage(), "page " + std::to_string(def.firstPage()) + ": the definition of table " +
                                                  def.name() + " gives an index root page " +
                                                  std::to_string(index.rootPage) + ", outside the file");
        LookupStore store(batch);
        return inTable(def.name(), [&] { return !IndexTree(store, index.rootPage).lookup(*key).empty(); });
    }
    // Without a usable index, every row is decoded to fields and compared with sameValues.
    TableScan scan(db.pages(), def);
    ScannedRow row;
    while (scan.next(row)) {
        const std::vector<FieldBytes> fields = fieldsOfRow(def, RowView(def, row.data.bytes));
        if (sameValues(def, probe.at, fields, probe.fields))
            return true;
    }
    return false;
}

std::shared_ptr<const TableDef> tableOf(Database& db, const std::string& name, const Relationship& rel)
{
    // Checks the catalog first so that a missing table is reported as damage to MSysRelationships.
    if (db.catalog().findTable(name) == nullptr)
        throw Error(err::kCorrupt, "the database file is damaged: relationship " + rel.name + " names a table " + name +
                                       " the database does not have")
            .withTable(kRelationshipsTable);
    return db.tableDef(name);
}

}  // namespace

void requireReferencedRows(Database& db, WriteBatch& batch, const TableDef& def,
                           const std::vector<Relationship>& relationships, const std::vector<FieldBytes>& fields,
                           const std::vector<FieldBytes>* before)
{
    for (const Relationship& rel : relationships) {
        // Only relationships where this table is the referencing side are checked here.
        if (!rel.enforcedHere() || !sameObjectName(rel.table, def.name()))
            continue;
        const std::vector<std::size_t> at = fieldsOf(def, rel.columns, rel);
        // For an edit whose relationship columns keep their key, no lookup is made.
        if (before != nullptr && sameValues(def, at, *before, fields))
            continue;
        const std::shared_ptr<const TableDef> parent = tableOf(db, rel.referencedTable, rel);
        Probe probe;
        // Restates the child's values as the parent table's fields, taken in referencedColumns
        // order.
        const Restated r = restate(def, at, fields, *parent, fieldsOf(*parent, rel.referencedColumns, rel), rel, probe);
        if (r == Restated::HasNull)
            continue;
        // A value the parent's column cannot hold is treated like a missing parent, since no
        // parent row can hold it.
        if (r == Restated::Impossible || !anyRowHolds(db, batch, *parent, probe))
            throw Error(err::kRelatedRecordRequired,
                        "You cannot add or change a record because a related record is required in table '" +
                            parent->name() + "'.");
    }
}

void requireNoReferencingRows(Database& db, WriteBatch& batch, const TableDef& def,
                              const std::vector<Relationship>& relationships, const std::vector<FieldBytes>& before,
                              const std::vector<FieldBytes>& after)
{
    for (const Relationship& rel : relationships) {
        // Only relationships where this table is the referenced side are checked here.
        if (!rel.enforcedHere() || !sameObjectName(rel.referencedTable, def.name()))
            continue;
        const std::vector<std::size_t> at = fieldsOf(def, rel.referencedColumns, rel);
        // If the key is unchanged, no referencing row can lose its parent.
        if (sameValues(def, at, before, after))
            continue;
        const std::shared_ptr<const TableDef> child = tableOf(db, rel.table, rel);
        Probe probe;
        // The probe is built from `before`, because referencing rows hold the old key.
        if (restate(def, at, before, *child, fieldsOf(*child, rel.columns, rel), rel, probe) != Restated::Ready)
            continue;  // an old key with a Null, or one the other table cannot hold: nothing refers to it
        if (!anyRowHolds(db, batch, *child, probe))
            continue;
        std::string text = "The record cannot be deleted or changed because table '" + child->name() +
                           "' includes related records.";
        // With cascading updates set, the edit is still refused, and the message says why.
        if (rel.cascadesUpdates())
            text += " Relationship " + rel.name +
                    " cascades updates to them, which this engine does not do: change or remove those records first.";
        throw Error(err::kRelatedRecordsExist, text);
    }
}

}  // namespace jet
