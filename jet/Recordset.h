#pragma once
// An updatable view of all rows of one table, in stored order, positioned on
// the first row: the read side of a Cursor plus Edit / AddNew, setField and
// Update.
//
//   jet::Connection db = jet::Connection::open(path);
//   jet::Recordset rs = db.openRecordset("ReceivedData");
//   rs.addNew();
//   rs.setField("Section", jet::Value::text("1"));
//   rs.setField("DateLog", jet::DateOnly{2024, 3, 15});
//   rs.update();   // in the file, durable, when it returns
//
// setField converts the value to the column's type at once (ColumnConvert.h)
// and throws, with nothing written, when it does not fit. A new row's unset
// columns take their DefaultValue where it is a literal (ColumnProperties.h),
// else Null, or their type's empty form (0, "") where a Required property or
// a primary-key / required index forbids Null; an AutoNumber its next value. update() takes the
// file lock, reads every page it needs again under it (another process may
// have changed any of them), computes every changed page in memory, checks,
// and only then writes, all or nothing (WriteTransaction.h), and unlocks.
// Its checks include the table's enforced relationships (MSysRelationships):
// a row whose related columns name no row of the referenced table is refused
// with 3201, an edit of a key that rows of another table still use with 3200.

#include "jet/CalendarValue.h"
#include "jet/Cursor.h"
#include "jet/Database.h"
#include "jet/table/Relationships.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jet {

class Recordset {
public:
    // Throws 3078 when there is no such table.
    Recordset(Database db, const std::string& table);
    ~Recordset();
    Recordset(Recordset&& other) noexcept;
    Recordset& operator=(Recordset&&) = delete;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool isOpen() const { return m_open; }
    // Drops a pending edit; later use throws 3420.
    void close();

    bool atEnd() const;
    void moveNext();
    // The current row's value, or the value set since edit()/addNew().
    Value field(const std::string& name) const;
    const TableDef& tableDef() const { return *m_def; }

    // Begins changing the current row (3021 without one).
    void edit();
    // Begins a new row; the current row stays current.
    void addNew();
    void setField(const std::string& name, const Value& value);
    void setField(const std::string& name, const DateOnly& date) { setField(name, dateValue(date)); }
    void setField(const std::string& name, const TimeOfDay& time) { setField(name, timeValue(time)); }
    // Stores the row; 3020 without edit()/addNew(). On any error nothing is
    // written and the edit stays pending (cancelUpdate drops it).
    void update();
    void cancelUpdate();

    // How long update() waits for another process's lock before failing with 3260.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }
    // Whether update() waits for the disk (the journal's flush) before it
    // returns. On by default; bulk tools may turn it off and accept that a
    // power cut loses the last rows, or damages the file (a killed process
    // loses nothing: the writes are in the OS).
    void setSyncEachUpdate(bool sync) { m_sync = sync; }
    // Pages the last update() wrote.
    std::size_t lastPageWrites() const { return m_lastWrites; }

    // The relationships this table takes part in, on either side, enforced
    // or not (Relationships.h), as this connection last read the file.
    std::vector<Relationship> relationships();

private:
    enum class Mode { None, Edit, AddNew };
    void requireOpen() const;
    void requireWritable();
    void commitAdd(const TableDef& def, class WriteBatch& batch, const std::vector<Relationship>& relationships);
    void commitEdit(const TableDef& def, WriteBatch& batch, const std::vector<Relationship>& relationships);
    const Column& column(const std::string& name) const;
    void clearPending();
    // The value set for `def`'s column i, converted for it; null when none was set.
    const Value* pendingFor(const TableDef& def, std::size_t i, Value& converted) const;

    mutable Database m_db;  // reading a field may fetch pages
    std::string m_table;
    std::shared_ptr<const TableDef> m_def;
    std::optional<Cursor> m_cursor;
    bool m_open = true;
    Mode m_mode = Mode::None;
    RowId m_editSlot;
    // Values set since edit()/addNew(), by column position in m_def; an
    // update() that finds the table's definition re-read matches them by name.
    std::vector<std::optional<Value>> m_pending;
    std::size_t m_nextColumn = 0;  // callers mostly set the columns in order
    std::optional<std::vector<std::uint8_t>> m_storedRow;  // the current row as update() left it
    std::vector<std::uint8_t> m_editBase;  // the row as it was read when edit() began
    std::chrono::milliseconds m_lockWait;
    std::size_t m_lastWrites = 0;
    bool m_sync = true;
    std::unique_ptr<RelationshipCache> m_relationships;  // read once, again only when MSysRelationships changes
    std::unique_ptr<class ColumnPropertiesCache> m_properties;  // likewise, while the table's catalog row holds
};

}  // namespace jet
