#pragma once
// One consistent read of a database another process may be writing. While a
// ReadSnapshot lives, the file lock is held shared: readers go on together,
// and no Update (which holds it exclusive across all the pages it writes) can
// be half done. Taking it drops every page read before, so what is read under
// it is all of one moment.
//
//   jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
//   {
//       jet::ReadSnapshot snapshot(db);   // 3260 when a writer keeps the file
//       for (jet::Cursor c = db.openCursor("ReceivedData"); !c.atEnd(); c.moveNext()) ...
//   }
//
// Hold it for one set of reads only, never across a wait for the operator or
// a sleep (writers wait for it), and never across an Update of the same
// file: through another handle the Update waits on it until 3260, through
// the same one it takes the lock over and lets it go with the snapshot still
// in use.
// A database that never was a file (MemoryPageSource) takes no lock.

#include "jet/io/FileLock.h"

#include <chrono>
#include <memory>

namespace jet {

class Database;
class StorageLock;

class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db, std::chrono::milliseconds wait = FileLock::kDefaultWait);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    std::unique_ptr<StorageLock> m_lock;
};

}  // namespace jet
