/*
 * Wraps a Database in an owning object that registers itself with openobjects when built and
 * deregisters when destroyed, closing the database first. Opening for writing finishes any
 * journalled change before the object exists. The m_open flag makes close a no-op after the first
 * call and makes database() throw afterwards.
 */
#include "jet/Connection.h"

#include "jet/OpenObjects.h"
#include "jet/io/WriteTransaction.h"

namespace jet {

Connection Connection::open(const std::string& path, OpenMode mode) { return over(Database::open(path, mode)); }

Connection Connection::over(Database db)
{
    // A writer that died mid-change left it in the journal: finished before
    // anything else reads or writes the file.
    if (!db.readOnly() && db.source().storage() != nullptr)
        WriteTransaction::recoverIfNeeded(db);
    return Connection(std::move(db));
}

Connection::Connection(Database db) : m_db(std::move(db)) { openobjects::add(this); }

Connection::Connection(Connection&& other) noexcept : m_db(other.m_db), m_open(other.m_open)
{
    // The moved-from object is marked closed so that its destructor does not close the file the
    // new object now holds.
    other.m_open = false;
    openobjects::add(this);
}

Connection::~Connection()
{
    // Close failures are swallowed so that destruction during unwinding does not terminate the
    // program.
    try {
        close();
    } catch (...) {
    }
    openobjects::remove(this);
}

void Connection::close()
{
    if (!m_open)
        return;
    // Cleared first, so a throw from invalidate or close does not lead to a second close attempt.
    m_open = false;
    m_db.invalidate();
    m_db.source().close();
}

Database& Connection::database()
{
    if (!m_open)
        throw Error(err::kObjectClosed, "object invalid or no longer set: the database is closed");
    return m_db;
}

Recordset Connection::openRecordset(const std::string& table) { return Recordset(database(), table); }

}  // namespace jet
