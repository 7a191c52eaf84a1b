// The file lock between readers and writers: readers share it, a writer has
// it alone, and a wait that runs out ends in 3260.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "eventdb/EventDatabase.h"
#include "jet/Connection.h"
#include "jet/io/FileLock.h"
#include "jet/ReadSnapshot.h"
#include "support/TempCopy.h"

namespace korvex {
namespace {

using namespace std::chrono_literals;

// A descriptor of its own: another open file, as another process would hold.
class OpenFile {
public:
    // Opens a descriptor of its own; a failed open leaves m_fd at -1, which the tests check with
    // ASSERT_GE before use.
    OpenFile(const std::string& path, int flags) : m_fd(::open(path.c_str(), flags)) {}
    ~OpenFile() { ::close(m_fd); }
    // Not copyable, so only the one owner closes the descriptor.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// A lockout is expected as kRowLocked with a description naming another process, for file locks
// and snapshots alike.
void expectLockedOut(const jet::Error& e)
{
    EXPECT_EQ(e.number(), jet::err::kRowLocked);
    EXPECT_NE(e.description().find("locked by another process"), std::string::npos) << e.description();
}

// Reads UpdateFromRound from the row a new cursor on Tables starts at, through whatever pages db
// has cached.
std::int32_t storedRequest(jet::Database& db)
{
    return db.openCursor("Tables").field("UpdateFromRound").toInt32();
}

TEST(FileLock, ReadersShareAWriterHasItAlone)
{
    using jet::LockKind;
    // Only shared with shared is taken; every pairing that involves an exclusive lock is refused.
    const struct {
        LockKind held;
        LockKind wanted;
        bool taken;
    } cases[] = {
        {LockKind::Shared, LockKind::Shared, true},
        {LockKind::Shared, LockKind::Exclusive, false},
        {LockKind::Exclusive, LockKind::Shared, false},
        {LockKind::Exclusive, LockKind::Exclusive, false},
    };
    test::TempCopy copy("event-numeric.bws");
    // A reader's descriptor is read-only: the shared lock must not need more.
    auto flagsFor = [](LockKind kind) { return kind == LockKind::Shared ? O_RDONLY : O_RDWR; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held == LockKind::Shared ? "shared" : "exclusive") + " held, " +
                     (c.wanted == LockKind::Shared ? "shared" : "exclusive") + " wanted");
        // Two descriptors on one file stand for two processes: a lock taken through one is tested
        // against the other.
        OpenFile holder(copy.path(), flagsFor(c.held));
        OpenFile taker(copy.path(), flagsFor(c.wanted));
        ASSERT_GE(holder.fd(), 0);
        ASSERT_GE(taker.fd(), 0);
        {
            // A wait of 0 ms suffices: nothing else holds the file when the holder locks it.
            jet::FileLock held(holder.fd(), 0ms, c.held);
            try {
                // Waits up to 50 ms; when the lock cannot be had the constructor throws, so no
                // lock object exists afterwards.
                jet::FileLock wanted(taker.fd(), 50ms, c.wanted);
                EXPECT_TRUE(c.taken);
            } catch (const jet::Error& e) {
                EXPECT_FALSE(c.taken);
                expectLockedOut(e);
            }
        }
        // Let go with the holder's scope: taken at once now.
        EXPECT_NO_THROW(jet::FileLock(taker.fd(), 0ms, c.wanted));
    }
}

TEST(ReadSnapshot, AWriterWaitsForItThenEndsWith3260AndSucceedsOnceItIsGone)
{
    test::TempCopy copy("event-numeric.bws");
    // The reader opens through EventDatabase and the writer through a connection of its own, as
    // two programs would.
    EventDatabase reader = EventDatabase::open(copy.path());
    jet::Connection writer = jet::Connection::open(copy.path());
    jet::Recordset rows = writer.openRecordset("Tables");
    // The edit is staged before the snapshot and written only by update, so the write falls inside
    // the snapshot's lock.
    rows.edit();
    rows.setField("UpdateFromRound", jet::Value::int32(5));
    // The update may wait up to 200 ms for the lock; the elapsed-time check below measures that
    // wait.
    rows.setLockWait(200ms);
    {
        // The snapshot holds the reader's lock until the end of this block.
        EventDatabase::ReadSnapshot snapshot(reader);
        const auto start = std::chrono::steady_clock::now();
        try {
            rows.update();
            ADD_FAILURE() << "the update went through a held read snapshot";
        } catch (const jet::Error& e) {
            expectLockedOut(e);
        }
        // At least 200 ms elapsed shows the update waited its whole lock wait rather than failing
        // at once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "it gave up without waiting";
    }
    rows.update();  // the edit stayed pending
    jet::Database check = jet::Database::open(copy.path(), jet::OpenMode::ReadOnly);
    // A fresh read-only open shows that the pending 5 was written once the snapshot was gone.
    EXPECT_EQ(storedRequest(check), 5);
}

TEST(ReadSnapshot, EndsWith3260WhileAWriterHoldsTheFile)
{
    test::TempCopy copy("event-numeric.bws");
    jet::Database db = jet::Database::open(copy.path(), jet::OpenMode::ReadOnly);
    EventDatabase eventDb = EventDatabase::open(copy.path());
    OpenFile other(copy.path(), O_RDWR);
    {
        // Taken through another descriptor, this lock stands for a writer holding the file; both
        // snapshot kinds must then fail.
        jet::FileLock writing(other.fd());
        for (int wrapper = 0; wrapper < 2; ++wrapper) {
            SCOPED_TRACE(wrapper ? "EventDatabase::ReadSnapshot" : "jet::ReadSnapshot");
            try {
                // optional lets one try block build either kind; emplace throws before ADD_FAILURE
                // runs when the lock is refused.
                std::optional<jet::ReadSnapshot> s1;
                std::optional<EventDatabase::ReadSnapshot> s2;
                if (wrapper)
                    s2.emplace(eventDb, 50ms);
                else
                    s1.emplace(db, 50ms);
                ADD_FAILURE() << "read while a writer held the file";
            } catch (const jet::Error& e) {
                expectLockedOut(e);
            }
        }
    }
    // Once the writer's lock is released with its scope, a snapshot is had at once.
    EXPECT_NO_THROW(jet::ReadSnapshot(db, 0ms));
}

TEST(ReadSnapshot, ReadsEveryPageAfreshUnderTheLock)
{
    test::TempCopy copy("event-numeric.bws");
    jet::Database db = jet::Database::open(copy.path(), jet::OpenMode::ReadOnly);
    ASSERT_EQ(storedRequest(db), 0);  // the page is in the cache now

    jet::Connection writer = jet::Connection::open(copy.path());
    jet::Recordset rows = writer.openRecordset("Tables");
    rows.edit();
    rows.setField("UpdateFromRound", jet::Value::int32(7));
    // The change goes through a different connection, so the page db cached still holds 0.
    rows.update();

    // Taking the snapshot makes db read its pages again, so the new 7 is seen rather than the
    // cached 0.
    jet::ReadSnapshot snapshot(db);
    EXPECT_EQ(storedRequest(db), 7);
}

}  // namespace
}  // namespace korvex
