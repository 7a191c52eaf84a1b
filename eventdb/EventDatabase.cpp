#include "eventdb/EventDatabase.h"

#include "jet/Connection.h"
#include "jet/ReadSnapshot.h"
#include "jet/Recordset.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace korvex {

namespace {

std::atomic<std::chrono::milliseconds::rep> g_lockWaitMs{jet::FileLock::kDefaultWait.count()};

jet::Value toValue(const FieldValue& value)
{
    struct Convert {
        jet::Value operator()(const std::string& v) const { return jet::Value::text(v); }
        jet::Value operator()(std::uint8_t v) const { return jet::Value::byte(v); }
        jet::Value operator()(std::int16_t v) const { return jet::Value::int16(v); }
        jet::Value operator()(std::int32_t v) const { return jet::Value::int32(v); }
        jet::Value operator()(bool v) const { return jet::Value::boolean(v); }
        jet::Value operator()(const DateOnly& v) const { return jet::dateValue(v); }
        jet::Value operator()(const TimeOfDay& v) const { return jet::timeValue(v); }
    };
    return std::visit(Convert{}, value);
}

}  // namespace

class EventRecordset::Impl {
public:
    explicit Impl(jet::Recordset rs) : rows(std::move(rs)) {}

    // The table's own spelling of a field name. The routines spell a few
    // fields in another case than the scoring program's tables do; the
    // engine finds those only by folding every column name, on every field
    // of every row, where the table's spelling is an exact match.
    const std::string& spelled(const std::string& name)
    {
        const std::vector<jet::Column>& columns = rows.tableDef().columns();
        // A routine sets the same fields in the same order row after row:
        // the one after the last is looked at first.
        auto known = m_next < m_spellings.size() && m_spellings[m_next].asked == name
                         ? m_spellings.begin() + static_cast<std::ptrdiff_t>(m_next)
                         : std::find_if(m_spellings.begin(), m_spellings.end(),
                                        [&](const Spelling& s) { return s.asked == name; });
        m_next = static_cast<std::size_t>(known - m_spellings.begin()) + 1;
        // The definition is read again after every update; a column renamed
        // or moved meanwhile is looked up afresh.
        if (known != m_spellings.end() && known->position < columns.size() &&
            columns[known->position].name == known->spelling)
            return known->spelling;
        const jet::Column* column = rows.tableDef().findColumn(name);
        if (column == nullptr)
            return name;  // the engine reports the missing field
        const Spelling found{name, column->name, static_cast<std::size_t>(column - columns.data())};
        if (known == m_spellings.end())
            known = m_spellings.insert(m_spellings.end(), found);
        else
            *known = found;
        return known->spelling;
    }

    jet::Recordset rows;

private:
    struct Spelling {
        std::string asked;
        std::string spelling;   // as the table spells it
        std::size_t position;   // in the definition's columns
    };
    std::vector<Spelling> m_spellings;
    std::size_t m_next = 0;
};

class EventDatabase::Impl {
public:
    explicit Impl(jet::Connection c) : connection(std::move(c)) {}
    jet::Connection connection;
};

EventRecordset::EventRecordset(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
EventRecordset::EventRecordset(EventRecordset&&) noexcept = default;
EventRecordset& EventRecordset::operator=(EventRecordset&&) noexcept = default;
EventRecordset::~EventRecordset() = default;

bool EventRecordset::atEnd() const { return m_impl->rows.atEnd(); }
void EventRecordset::moveNext() { m_impl->rows.moveNext(); }
jet::Value EventRecordset::field(const std::string& name) const { return m_impl->rows.field(m_impl->spelled(name)); }
void EventRecordset::edit() { m_impl->rows.edit(); }
void EventRecordset::addNew() { m_impl->rows.addNew(); }
void EventRecordset::setField(const std::string& name, const FieldValue& value)
{
    m_impl->rows.setField(m_impl->spelled(name), toValue(value));
}
void EventRecordset::update() { m_impl->rows.update(); }
void EventRecordset::close() { m_impl->rows.close(); }

EventDatabase EventDatabase::open(const std::string& path)
{
    return EventDatabase(std::make_unique<Impl>(jet::Connection::open(path)));
}

EventDatabase::EventDatabase(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
EventDatabase::EventDatabase(EventDatabase&&) noexcept = default;
EventDatabase& EventDatabase::operator=(EventDatabase&&) noexcept = default;
EventDatabase::~EventDatabase() = default;

EventRecordset EventDatabase::openRecordset(const std::string& table)
{
    jet::Recordset rows = m_impl->connection.openRecordset(table);
    rows.setLockWait(lockWait());
    return EventRecordset(std::make_unique<EventRecordset::Impl>(std::move(rows)));
}

void EventDatabase::setLockWait(std::chrono::milliseconds wait) { g_lockWaitMs = wait.count(); }
std::chrono::milliseconds EventDatabase::lockWait() { return std::chrono::milliseconds(g_lockWaitMs.load()); }

void EventDatabase::close() { m_impl->connection.close(); }

EventDatabase::ReadSnapshot::ReadSnapshot(EventDatabase& db) : ReadSnapshot(db, lockWait()) {}

EventDatabase::ReadSnapshot::ReadSnapshot(EventDatabase& db, std::chrono::milliseconds wait)
    : m_snapshot(std::make_unique<jet::ReadSnapshot>(db.m_impl->connection.database(), wait))
{
}

EventDatabase::ReadSnapshot::~ReadSnapshot() = default;

}  // namespace korvex
