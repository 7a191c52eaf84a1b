#pragma once
// An open event database as a routine holds it: opened shared for reading and
// writing, closed when it goes out of scope (or by closeEverything). Closing
// releases the file; recordsets opened on it must be closed first, and
// closeEverything does so.

#include "jet/Database.h"
#include "jet/Recordset.h"

#include <string>

namespace jet {

class Connection {
public:
    // Throws 3024 when there is no such file, and the engine's errors for
    // files it cannot read.
    // Opened for writing, it first finishes a change that a writer killed
    // mid-way left in the journal (one line on the notice channel says so).
    static Connection open(const std::string& path, OpenMode mode = OpenMode::Shared);
    // Over a database opened some other way (tests stand a failing disk in).
    static Connection over(Database db);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_open; }
    void close();
    Database& database();
    // Positioned on the first row; 3078 when there is no such table.
    Recordset openRecordset(const std::string& table);

private:
    explicit Connection(Database db);
    Database m_db;
    bool m_open = true;
};

}  // namespace jet
