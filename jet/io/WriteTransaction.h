#pragma once
// One change to a database, from lock to flush. Every writer (an Update, a
// new table, the system rows of a new database) goes through it, and nothing
// else writes to a database file:
//
//   WriteTransaction tx(db, wait);   // exclusive lock; an interrupted change
//                                    // left in the journal is finished first;
//                                    // every page is read afresh
//   ... build the change in tx.batch(), run every check ...
//   tx.commit();                     // journal record, flushed: the commit
//                                    // point; then the pages, in WriteBatch
//                                    // order; the record marked applied; now
//                                    // and then a checkpoint
//
// All or nothing: a failure before the commit point leaves the database and
// the journal as they were; a failure writing the pages puts the old pages
// back and takes the record out. If even that fails, this Database refuses
// further writes (3909) and the next writer finishes the change from the
// journal. A kill at any moment leaves a journal that the next writer uses
// to finish the change, or that shows it never reached its commit point.

#include "jet/Database.h"
#include "jet/OpenObjects.h"
#include "jet/io/Journal.h"
#include "jet/io/Storage.h"
#include "jet/io/WriteBatch.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace jet {

class WriteTransaction {
public:
    // Throws 3027 for a read-only database, 3909 after an undone commit
    // failed, 3260 when another writer keeps the lock for `wait`.
    WriteTransaction(Database& db, std::chrono::milliseconds wait, bool flush = true);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    WriteBatch& batch() { return *m_batch; }
    // Writes the batch all or nothing; returns the database pages written.
    std::size_t commit();

    // Finishes an interrupted change, if the journal holds one, before a
    // program starts writing. Returns false, doing nothing, when another
    // writer holds the lock (its own transaction recovers first anyway).
    static bool recoverIfNeeded(Database& db, std::chrono::milliseconds wait = std::chrono::milliseconds(200));
    // Flushes the database and empties the journal (removing it when
    // `remove`). Call with no transaction open on this Database.
    static void checkpoint(Database& db, bool remove, std::chrono::milliseconds wait);
    // Under a reader's shared lock: what is wrong when the journal holds a
    // change the database lacks (a writer died), or nothing.
    static std::optional<std::string> unrecoveredChange(Database& db);
    // Under a reader's shared lock: the file's bytes as recovery will leave
    // them, so that a check can look past an interrupted change.
    static std::vector<std::uint8_t> imageAfterRecovery(Database& db);

    // Records before a checkpoint empties the journal.
    static constexpr std::uint64_t kCheckpointRecords = 64;
    static constexpr std::uint64_t kCheckpointBytes = 4u << 20;

private:
    void recover();
    void rollBack(const std::vector<WriteBatch::PageWrite>& writes, std::uint32_t pagesBefore,
                  std::uint64_t recordStart, bool fresh);
    void forget(std::uint64_t recordStart, bool fresh);
    // Flushes the database, then writes a new header's place over the old:
    // every record it held is in the file for good.
    void emptyJournal();

    Database& m_db;
    Storage& m_storage;
    bool m_flush;
    std::unique_ptr<StorageLock> m_lock;
    std::unique_ptr<DiskFile> m_journal;
    JournalTail m_tail;
    std::optional<WriteBatch> m_batch;
    bool m_committed = false;
};


}  // namespace jet
