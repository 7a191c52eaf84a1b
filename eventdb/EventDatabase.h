#pragma once
// Record access to an event file (or the player database), as the routines
// use it: open the file shared, walk a whole table in stored order, read
// fields, change or add a row and store it. Each handle closes what it holds
// when it goes out of scope, so a routine that fails part-way leaves nothing
// open. Every operation throws jet::Error with the engine's number.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "jet/CalendarValue.h"
#include "jet/Value.h"

namespace jet {
class ReadSnapshot;
}

namespace korvex {

// A calendar day, written with no time of day; a time of day, written on the
// day Access uses for times alone (1899-12-30).
using DateOnly = jet::DateOnly;
using TimeOfDay = jet::TimeOfDay;

// What setField takes; the engine converts it to the column's own type (a
// section identifier text into a number column, a number into a text column).
using FieldValue = std::variant<std::string, std::uint8_t, std::int16_t, std::int32_t, bool, DateOnly, TimeOfDay>;

class EventRecordset {
public:
    class Impl;
    explicit EventRecordset(std::unique_ptr<Impl> impl);
    EventRecordset(EventRecordset&&) noexcept;
    EventRecordset& operator=(EventRecordset&&) noexcept;
    ~EventRecordset();

    bool atEnd() const;
    void moveNext();
    // Matched without regard to case; 3265 when there is no such field.
    jet::Value field(const std::string& name) const;

    void edit();    // begins changing the current row (3021 without one)
    void addNew();  // begins a new row
    void setField(const std::string& name, const FieldValue& value);
    void update();  // stores the row; it is in the file when this returns
    void close();

private:
    std::unique_ptr<Impl> m_impl;
};

class EventDatabase {
public:
    class Impl;
    // Shared, for reading and writing; the scoring program keeps the file open too.
    static EventDatabase open(const std::string& path);
    EventDatabase(EventDatabase&&) noexcept;
    EventDatabase& operator=(EventDatabase&&) noexcept;
    ~EventDatabase();

    // All rows of the table in stored order, on the first row; 3078 when there is no such table.
    EventRecordset openRecordset(const std::string& table);
    void close();

    // How long an update() and a ReadSnapshot wait for another program's lock
    // before failing with 3260: the engine's 5 seconds unless changed. One
    // setting for the whole process, taken when a recordset or a snapshot is
    // made; tests shorten it to sit out a held lock quickly.
    static void setLockWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds lockWait();

    // One consistent read: while it lives no other program's update is half
    // done in what this database reads (readers share the file lock, a writer
    // waits). Take it before opening the recordsets to read; let it go before
    // an update() on this file, which locks the file for itself, and before
    // anything that waits. 3260 when a writer keeps the file past the wait
    // (lockWait() unless given).
    class ReadSnapshot {
    public:
        explicit ReadSnapshot(EventDatabase& db);
        ReadSnapshot(EventDatabase& db, std::chrono::milliseconds wait);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot&) = delete;
        ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    private:
        std::unique_ptr<jet::ReadSnapshot> m_snapshot;
    };

private:
    explicit EventDatabase(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvex
