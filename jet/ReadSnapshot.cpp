#include "jet/ReadSnapshot.h"

#include "jet/Database.h"
#include "jet/io/Storage.h"

namespace jet {

namespace {

// The one place that knows where a database's lock lives. Bytes that never
// were a file have none.
std::unique_ptr<StorageLock> lockShared(Database& db, std::chrono::milliseconds wait)
{
    if (Storage* storage = db.source().storage())
        return storage->lock(LockKind::Shared, wait);
    return nullptr;
}

}  // namespace

ReadSnapshot::ReadSnapshot(Database& db, std::chrono::milliseconds wait) : m_lock(lockShared(db, wait))
{
    // Pages read before the lock may be from the middle of another program's Update.
    db.invalidate();
}

ReadSnapshot::~ReadSnapshot() = default;

}  // namespace jet
