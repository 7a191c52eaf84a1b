/*
 * Appends and edits rows of one table in three steps: addNew or edit, then setField, then update.
 * Each value set is converted to its column's type at once and kept by column position. update
 * opens a WriteTransaction and fetches the table definition again. It then either builds a whole
 * new row, filling autonumbers, defaults and required checks, or overlays the set values on the
 * stored row after a conflict check. Either path checks related rows and puts the row and its
 * index entries into the batch before commit. moveNext, cancelUpdate and a successful update drop
 * pending values.
 */
#include "jet/Recordset.h"

#include "jet/table/ColumnConvert.h"
#include "jet/table/ColumnProperties.h"
#include "jet/table/FieldEncode.h"
#include "jet/io/FileLock.h"
#include "jet/index/IndexMaintenance.h"
#include "jet/table/LongValueWrite.h"
#include "jet/table/RelatedRows.h"
#include "jet/OpenObjects.h"
#include "jet/format/PutBytes.h"
#include "jet/table/RowEncode.h"
#include "jet/table/RowStore.h"
#include "jet/format/TextEncode.h"
#include "jet/format/TextCodec.h"
#include "jet/io/WriteBatch.h"
#include "jet/io/WriteTransaction.h"

#include <algorithm>
#include <random>

namespace jet {

namespace {

// A name that findColumn does not match throws 3265, naming both the field and the table.
const Column& columnNamed(const TableDef& def, const std::string& name)
{
    const Column* c = def.findColumn(name);
    if (c == nullptr)
        throw Error(err::kNoSuchField, "item not found in this collection: no field " + name + " in table " +
                                           def.name());
    return *c;
}

// Columns that a required or primary-key index keeps from being Null.
bool nullForbidden(const TableDef& def, const Column& column)
{
    // A column may not be Null when any logical index over it is the primary key, or when its real
    // index carries the required flag.
    for (const Index& x : def.indexes()) {
        const RealIndex& r = def.realIndexes()[x.realIndex];
        if (!x.isPrimaryKey() && (r.flags & idxflag::kRequired) == 0)
            continue;
        for (const IndexColumn& ic : r.columns)
            if (ic.columnNumber == column.number)
                return true;
    }
    return false;
}

// Fills a column that may not be Null when nothing was given. Text and memo get empty text, binary
// and OLE get empty bytes, and other numeric types get zero converted to the column's type.
Value emptyForm(const Column& column)
{
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: return Value::text("");
    case ColumnType::Binary:
    case ColumnType::Ole: return Value::binary({});
    case ColumnType::Guid:
    case ColumnType::Decimal:
    case ColumnType::AccessBlob:
    case ColumnType::Unknown0D: return Value::null();  // no empty form: a required index refuses it
    default: return convertForColumn(column, Value::int32(0));
    }
}

// Properties are keyed by folded column name; a column with no entry is not required.
bool requiredIn(const std::map<std::string, ColumnProperties>& properties, const Column& column)
{
    const auto it = properties.find(foldCase(column.name));
    return it != properties.end() && it->second.required;
}

// The column's default value when Access would fill it in, converted to the
// column's type; nullopt when there is none this engine can evaluate.
std::optional<Value> defaultOf(const std::map<std::string, ColumnProperties>& properties, const Column& column)
{
    const auto it = properties.find(foldCase(column.name));
    if (it == properties.end() || !it->second.defaultValue)
        return std::nullopt;
    const std::optional<Value> value = evaluateDefault(*it->second.defaultValue);
    if (!value)
        return std::nullopt;
    // A default that cannot be converted gives nullopt, so commitAdd goes on to its next fallback
    // for the column.
    try {
        return convertForColumn(column, *value);
    } catch (const Error&) {
        return std::nullopt;  // a default that does not fit is not ours to fix
    }
}

// A replication ID for a GUID autonumber column (random, version 4 layout).
Value newGuid()
{
    // One generator for the process, seeded once from random_device on first use.
    static std::mt19937_64 rng{std::random_device{}()};
    Guid g;
    // Two 64-bit draws fill the 16 bytes, lowest byte of each draw first.
    for (std::size_t i = 0; i < 16; i += 8) {
        const std::uint64_t r = rng();
        for (std::size_t k = 0; k < 8; ++k)
            g.bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    // The high nibble of byte 7 becomes 4 (version 4), and the top two bits of byte 8 become 10
    // (the standard variant).
    g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);
    g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);
    return Value::guid(g);
}

}  // namespace

Recordset::Recordset(Database db, const std::string& table)
    : m_db(std::move(db)), m_table(table), m_lockWait(FileLock::kDefaultWait),
      m_relationships(std::make_unique<RelationshipCache>()),
      m_properties(std::make_unique<ColumnPropertiesCache>())
{
    // The definition, canonical name and cursor are obtained inside inTable, so a failure such as
    // 3078 names the table. Since lookup is case-insensitive, m_table takes the name as the
    // catalog spells it.
    inTable(table, [&] {
        m_def = m_db.tableDef(table);
        m_table = m_def->name();
        m_cursor.emplace(m_db.openCursor(m_table));
    });
    // The recordset is registered only after everything above succeeded, so a constructor that
    // throws leaves nothing in the open-object list.
    openobjects::add(this);
}

// m_db is copied, sharing its state, while the cursor, pending values and caches move. The source
// is marked closed, and both objects stay registered until their own destructors run.
Recordset::Recordset(Recordset&& other) noexcept
    : m_db(other.m_db), m_table(std::move(other.m_table)), m_def(std::move(other.m_def)),
      m_cursor(std::move(other.m_cursor)), m_open(other.m_open), m_mode(other.m_mode), m_editSlot(other.m_editSlot),
      m_pending(std::move(other.m_pending)), m_nextColumn(other.m_nextColumn), m_storedRow(std::move(other.m_storedRow)), m_editBase(std::move(other.m_editBase)), m_lockWait(other.m_lockWait),
      m_lastWrites(other.m_lastWrites), m_sync(other.m_sync), m_relationships(std::move(other.m_relationships)),
      m_properties(std::move(other.m_properties))
{
    other.m_open = false;
    other.m_cursor.reset();
    openobjects::add(this);
}

Recordset::~Recordset() { openobjects::remove(this); }

// Drops the cursor, pending values and stored row. The object stays registered until destroyed,
// and methods that call requireOpen then throw 3420.
void Recordset::close()
{
    m_open = false;
    m_mode = Mode::None;
    m_pending.clear();
    m_cursor.reset();
    m_storedRow.reset();
}

const Column& Recordset::column(const std::string& name) const
{
    const std::vector<Column>& columns = m_def->columns();
    // Fast path for setting fields in column order: m_nextColumn is just past the last column set,
    // so a matching name needs no search. The comparison is exact, so any other spelling goes
    // through findColumn.
    if (m_nextColumn < columns.size() && columns[m_nextColumn].name == name)
        return columns[m_nextColumn];
    return columnNamed(*m_def, name);
}

void Recordset::clearPending()
{
    m_pending.clear();
    m_nextColumn = 0;
}

// Returns the value set for column i of def, or nullptr when none was set; converted is
// caller-owned storage for a value that must be converted anew.
const Value* Recordset::pendingFor(const TableDef& def, std::size_t i, Value& converted) const
{
    const Column& c = def.columns()[i];
    // Same definition the values were set against, so the value at position i is used as it is.
    if (&def == m_def.get())
        return i < m_pending.size() && m_pending[i] ? &*m_pending[i] : nullptr;
    // The definition was read again under the lock: what was set for a column
    // of the same name is converted anew for the column as it is now, unless
    // the column is as it was when the value was set (the usual case).
    const std::vector<Column>& set = m_def->columns();
    if (i < set.size() && i < m_pending.size() && set[i].name == c.name) {
        if (!m_pending[i])
            return nullptr;
        const Column& was = set[i];
        if (was.type == c.type && was.length == c.length && was.flags == c.flags && was.extraFlags == c.extraFlags &&
            was.precision == c.precision && was.scale == c.scale)
            return &*m_pending[i];
    }
    // Otherwise the value is found by name in the old definition and converted for the column as
    // it is now; that conversion may throw inside the transaction.
    for (std::size_t k = 0; k < set.size() && k < m_pending.size(); ++k)
        if (m_pending[k] && set[k].name == c.name) {
            converted = convertForColumn(c, *m_pending[k]);
            return &converted;
        }
    return nullptr;
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw Error(err::kObjectClosed, "object invalid or no longer set: the recordset is closed");
}

bool Recordset::atEnd() const
{
    requireOpen();
    return m_cursor->atEnd();
}

void Recordset::moveNext()
{
    requireOpen();
    m_cursor->moveNext();
    m_storedRow.reset();
    m_mode = Mode::None;
    clearPending();
}

Value Recordset::field(const std::string& name) const
{
    requireOpen();
    const Column& column = this->column(name);
    // The column's position comes from its address within the definition's columns vector.
    const std::size_t position = static_cast<std::size_t>(&column - m_def->columns().data());
    // While adding or editing, a value set but not yet written is returned before anything stored.
    if (m_mode != Mode::None && position < m_pending.size() && m_pending[position])
        return *m_pending[position];
    // Unset fields of a new row read as Null, or False for Boolean, which is the value commitAdd
    // starts from before any fallback.
    if (m_mode == Mode::AddNew)
        return column.type == ColumnType::Boolean ? Value::boolean(false) : Value::null();
    // After an update the written row is kept, and fields are decoded from it rather than from the
    // cursor, until moveNext.
    if (m_storedRow) {
        const RowView view(*m_def, Bytes(m_storedRow->data(), m_storedRow->size()));
        return inTable(m_table, [&] { return decodeField(m_db.pages(), column, view); });
    }
    return m_cursor->field(column);
}

void Recordset::requireWritable()
{
    // A database with no storage cannot be written, just like one opened read-only.
    if (m_db.source().storage() == nullptr || m_db.readOnly())
        throw Error(err::kReadOnly, "cannot update: the database is opened read-only");
}

void Recordset::edit()
{
    requireOpen();
    requireWritable();
    m_editSlot = m_cursor->rowId();  // 3021 without a current row
    // The row as it stands now is kept as the base; commitEdit compares it with the row read
    // inside the transaction to detect another writer's change.
    if (m_storedRow) {
        m_editBase = *m_storedRow;
    } else {
        const Bytes row = m_cursor->rawRow();
        m_editBase.assign(row.data(), row.data() + row.size());
    }
    m_mode = Mode::Edit;
    clearPending();
}

void Recordset::addNew()
{
    requireOpen();
    requireWritable();
    m_mode = Mode::AddNew;
    clearPending();
}

void Recordset::setField(const std::string& name, const Value& value)
{
    requireOpen();
    if (m_mode == Mode::None)
        throw Error(err::kUpdateWithoutEdit, "update or setField without addNew or edit");
    const Column& column = this->column(name);
    // A new row may bring its own number, as an append query's row does (an
    // import keeps the numbers it read); an existing row keeps its number.
    if ((column.isAutoNumber() || (column.flags & colflag::kGuidAutoNumber) != 0) && m_mode != Mode::AddNew)
        throw Error(err::kFieldNotUpdatable, "field " + column.name + " cannot be updated: it is an AutoNumber");
    const std::size_t position = static_cast<std::size_t>(&column - m_def->columns().data());
    // Conversion happens when the value is set, so a mismatch or overflow throws here rather than
    // at update. m_pending grows to the column count on first use, and m_nextColumn primes the
    // in-order lookup in column.
    Value converted = convertForColumn(column, value);
    if (m_pending.size() < m_def->columns().size())
        m_pending.resize(m_def->columns().size());
    m_pending[position] = std::move(converted);
    m_nextColumn = position + 1;
}

void Recordset::cancelUpdate()
{
    requireOpen();
    // Only the pending values and the mode are dropped; the cursor stays on its row.
    m_mode = Mode::None;
    clearPending();
}

void Recordset::update()
{
    requireOpen();
    if (m_mode == Mode::None)
        throw Error(err::kUpdateWithoutEdit, "update without addNew or edit");
    requireWritable();
    inTable(m_table, [&] {
        // commitAdd and commitEdit only put pages into this transaction's batch; the result of
        // commit is kept in m_lastWrites.
        WriteTransaction transaction(m_db, m_lockWait, m_sync);
        // The definition is fetched again inside the transaction instead of reusing m_def; where
        // the two differ, pendingFor carries values across by column name.
        std::shared_ptr<const TableDef> def = m_db.tableDef(m_table);
        const std::vector<Relationship>& relationships = m_relationships->of(m_db, def->name());
        if (m_mode == Mode::AddNew)
            commitAdd(*def, transaction.batch(), relationships);
        else
            commitEdit(*def, transaction.batch(), relationships);
        m_lastWrites = transaction.commit();
        m_def = def;
    });
    // Reached only when commit succeeded: after a throw, the mode and pending values remain, so
    // the update can be retried or cancelled.
    m_mode = Mode::None;
    clearPending();
}

std::vector<Relationship> Recordset::relationships()
{
    requireOpen();
    return inTable(m_table, [&] { return m_relationships->of(m_db, m_def->name()); });
}

// Gives each column of the new row a value, taking the first that applies: a value set, a new
// autonumber, a new GUID, the column default, the empty form for a column that may not be Null,
// and otherwise Null (False for Boolean).
void Recordset::commitAdd(const TableDef& def, WriteBatch& batch, const std::vector<Relationship>& relationships)
{
    const std::map<std::string, ColumnProperties>& properties = m_properties->of(m_db, def.name());
    std::vector<FieldBytes> fields(def.columns().size());
    // This is a local copy of the table's counter. It is raised by each number handed out or given
    // above it, and written back to the definition page at the end.
    std::uint32_t autoNumber = def.autoNumber();
    for (std::size_t i = 0; i < def.columns().size(); ++i) {
        const Column& c = def.columns()[i];
        Value value = c.type == ColumnType::Boolean ? Value::boolean(false) : Value::null();
        Value converted;
        const Value* given = pendingFor(def, i, converted);
        // A Null set on an autonumber is ignored, so the column still gets a fresh number.
        if (given != nullptr && !(given->isNull() && c.isAutoNumber())) {
            value = *given;
            // The counter moves past a number given, so the next row's cannot collide with it.
            if (c.isAutoNumber() && c.type == ColumnType::Long && value.asInteger() > 0 &&
                static_cast<std::uint32_t>(value.asInteger()) > autoNumber)
                autoNumber = static_cast<std::uint32_t>(value.asInteger());
        }
        else if (c.isAutoNumber() && c.type == ColumnType::Long) {
            // Numbers stop at 0x7FFFFFFF, the largest positive Long. With the counter at
            // 0x7FFFFFFE the next row gets 0x7FFFFFFF, and the one after throws 6.
            if (autoNumber >= 0x7FFFFFFFu)
                throw Error(err::kOverflow, "overflow: the AutoNumber of table " + def.name() + " is exhausted");
            value = Value::int32(static_cast<std::int32_t>(++autoNumber));
        }
        else if ((c.flags & colflag::kGuidAutoNumber) != 0 && c.type == ColumnType::Guid)
            value = newGuid();
        else if (const auto d = defaultOf(properties, c))
            value = *d;
        else if ((nullForbidden(def, c) || requiredIn(properties, c)) && c.type != ColumnType::Boolean)
            value = emptyForm(c);
        // Required is checked after every fallback, so a required text column gets empty text. A
        // required column fails only when it has no value, no usable default and no empty form,
        // such as a GUID or decimal column.
        if (value.isNull() && requiredIn(properties, c))
            throw Error(err::kRequiredNull, "field " + def.name() + "." + c.name + " cannot contain a Null value");
        fields[i] = storedFieldBytes(batch, c, value);
    }
    // Related rows are checked before anything is inserted, and the row, its index entries and the
    // definition's counters then go into the same batch.
    requireReferencedRows(m_db, batch, def, relationships, fields);
    const std::vector<std::uint8_t> row = encodeRow(def, fields);
    const RowId placed = insertRow(batch, def, row);
    addIndexEntries(batch, def, placed, fields);
    // Row count and counter are stored in the definition's first page. The count written is the
    // count of the definition fetched inside the transaction plus one.
    Page& definition = batch.modify(def.firstPage(), WriteRole::TableDefinition);
    put32(definition.data() + tdef::kRowCount, def.rowCount() + 1);
    put32(definition.data() + tdef::kAutoNumber, autoNumber);
}

// Rewrites the row at m_editSlot. It reads the row as stored now, refuses with 3197 when that no
// longer matches the base taken at edit, and then overlays each value set onto the stored field
// bytes.
void Recordset::commitEdit(const TableDef& def, WriteBatch& batch, const std::vector<Relationship>& relationships)
{
    // rowDataLocation resolves the slot to the page and row where the row's bytes actually lie.
    const RowId data = rowDataLocation(batch, m_editSlot);
    const Page& page = batch.read(data.page);
    const RowExtent extent = rowExtent(Bytes(page.data(), page.size()), data.row);
    const std::vector<std::uint8_t> oldRow(page.begin() + extent.start, page.begin() + extent.end);
    const RowView view(def, Bytes(oldRow.data(), oldRow.size()));
    const std::vector<FieldBytes> before = fieldsOfRow(def, view);
    // The values read before the lock must still be the row's: otherwise
    // another program changed it meanwhile, and writing now would silently
    // undo that change (a request it posted, a number it entered).
    const std::vector<FieldBytes> read = fieldsOfRow(def, RowView(def, Bytes(m_editBase.data(), m_editBase.size())));
    // Fields match only when both presence and bytes are equal. The four-iterator equal also fails
    // when the two rows have different field counts, so a changed column count counts as a
    // conflict.
    const auto same = [](const FieldBytes& a, const FieldBytes& b) { return a.present == b.present && a.bytes == b.bytes; };
    if (!std::equal(read.begin(), read.end(), before.begin(), before.end(), same))
        throw Error(err::kWriteConflict, "another program changed the row of " + def.name() +
                                             " since it was read; nothing was written");
    std::vector<FieldBytes> fields = before;
    static const std::map<std::string, ColumnProperties> kNone;
    // Column properties are read only when some pending value is Null, the only case the required
    // check needs. Otherwise the empty map makes every column count as not required.
    const std::map<std::string, ColumnProperties>& properties =
        std::any_of(m_pending.begin(), m_pending.end(), [](const auto& p) { return p && p->isNull(); })
            ? m_properties->of(m_db, def.name())
            : kNone;
    for (std::size_t i = 0; i < def.columns().size(); ++i) {
        const Column& c = def.columns()[i];
        Value converted;
        if (const Value* given = pendingFor(def, i, converted)) {
            if (given->isNull() && requiredIn(properties, c))
                throw Error(err::kRequiredNull, "field " + def.name() + "." + c.name + " cannot contain a Null value");
            fields[i] = storedFieldBytes(batch, c, *given);
        }
    }
    // Both checks receive the old fields, so they can compare the keys before and after the
    // change.
    requireReferencedRows(m_db, batch, def, relationships, fields, &before);
    requireNoReferencingRows(m_db, batch, def, relationships, before, fields);
    const std::vector<std::uint8_t> row = encodeRow(def, fields);
    updateRow(batch, def, m_editSlot, row);
    updateIndexEntries(batch, def, m_editSlot, before, fields);
    // The written row becomes m_storedRow, so field() and a later edit on this row see the new
    // values without reading the page again.
    m_storedRow = row;
}

}  // namespace jet
