// Several processes on one file: a row is in the file when update() returns,
// concurrent appenders never lose a row, and a lock that is not released in
// time gives 3260 with nothing written.

#include "WriteFixture.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/io/FileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using jetwrite::TempCopy;

// Runs `body` in a child process; its return value is the exit status.
template <typename F>
int inChild(F&& body)
{
    // The child runs body and leaves with its return value through _exit, which skips static
    // destructors and atexit handlers, so the child never tears down state it holds as a copy of
    // the parent's; an exception from body becomes status 2.
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 3;
        try {
            rc = body();
        } catch (...) {
            rc = 2;
        }
        ::_exit(rc);
    }
    // waitpid blocks until this child ends; a child that ends by a signal rather than by exit
    // gives -1, so a crash never passes as status 0.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Same child side as inChild, but it returns at once with the child's pid so several children can
// run together; the caller must waitpid each pid itself.
template <typename F>
pid_t startChild(F&& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 3;
        try {
            rc = body();
        } catch (...) {
            rc = 2;
        }
        ::_exit(rc);
    }
    return pid;
}

// Only Section and Contract are set; update() is the call that writes the row.
void addRow(jet::Recordset& rs, const std::string& contract)
{
    rs.addNew();
    rs.setField("Section", jet::Value::int32(1));
    rs.setField("Contract", jet::Value::text(contract));
    rs.update();
}

TEST(Processes, AnotherProcessSeesEachRowRightAfterUpdate)
{
    TempCopy file("event-numeric.bws");
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("ReceivedData");
    for (int i = 1; i <= 3; ++i) {
        addRow(rs, "row " + std::to_string(i));
        // The child is forked after update() returns, so it sees i as it was then; it answers 0
        // only if it counts exactly i rows and the last row read holds "row i", else 1, or 2 if
        // opening throws.
        const int seen = inChild([&] {
            jet::Database other = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
            jet::Cursor c = other.openCursor("ReceivedData");
            std::string last;
            int rows = 0;
            for (; !c.atEnd(); c.moveNext(), ++rows)
                last = c.field("Contract").toText();
            return rows == i && last == "row " + std::to_string(i) ? 0 : 1;
        });
        EXPECT_EQ(seen, 0) << "after row " << i;
    }
    jet::Recordset settings = db.openRecordset("Tables");
    // edit() changes the row the recordset is on after opening, and the child reads the first row
    // of Tables through its cursor, expecting the new value 3.
    settings.edit();
    settings.setField("UpdateFromRound", jet::Value::int16(3));
    settings.update();
    EXPECT_EQ(inChild([&] {
                  jet::Database other = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
                  return other.openCursor("Tables").field("UpdateFromRound").toInt16() == 3 ? 0 : 1;
              }),
              0);
}

TEST(Processes, TwoAppendersAtOnceLoseNoRow)
{
    TempCopy file("event-text.bws");
    constexpr int kEach = 150;
    // Each call builds one child body; who names the writer, so Contract values A0..A149 and
    // B0..B149 are all distinct, and 300 distinct values show no row was lost or overwritten.
    auto appender = [&](const char* who) {
        return [&file, who] {
            jet::Connection db = jet::Connection::open(file.path());
            jet::Recordset rs = db.openRecordset("ReceivedData");
            for (int i = 0; i < kEach; ++i) {
                rs.addNew();
                rs.setField("Section", jet::Value::text(who));
                rs.setField("Table", jet::Value::int32(i));
                rs.setField("Contract", jet::Value::text(std::string(who) + std::to_string(i)));
                rs.update();
            }
            return 0;
        };
    };
    const pid_t a = startChild(appender("A"));
    const pid_t b = startChild(appender("B"));
    // Both children are started before either is waited on, so their appends overlap.
    for (pid_t pid : {a, b}) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    std::set<std::string> contracts;
    std::set<int> ids;
    for (jet::Cursor c = db.openCursor("ReceivedData"); !c.atEnd(); c.moveNext()) {
        contracts.insert(c.field("Contract").toText());
        // Distinct IDs also count rows: a repeated ID would shrink the set below 300.
        ids.insert(c.field("ID").toInt32());
    }
    EXPECT_EQ(contracts.size(), 2u * kEach);
    EXPECT_EQ(ids.size(), 2u * kEach);
    // 300 distinct IDs whose largest is 300 leave no gap when numbering starts at 1.
    EXPECT_EQ(*ids.rbegin(), 2 * kEach);
    // The row count kept in the table definition has to agree with the rows the cursor finds.
    EXPECT_EQ(db.tableDef("ReceivedData")->rowCount(), 2u * kEach);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
}

TEST(Processes, ALockHeldTooLongGives3260AndWritesNothing)
{
    TempCopy file("event-numeric.bws");
    const auto before = jetwrite::fileBytes(file.path());
    const int fd = ::open(file.path().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    {
        // The lock lives until the closing brace, so every write attempt inside the block meets
        // it.
        jet::FileLock held(fd);
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset("ReceivedData");
        // Wait only 100 ms for the lock before giving up, so the refusal comes quickly.
        rs.setLockWait(std::chrono::milliseconds(100));
        rs.addNew();
        rs.setField("Section", jet::Value::int32(1));
        try {
            rs.update();
            ADD_FAILURE() << "update went through a held lock";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kRowLocked);
        }
        // A byte-for-byte match shows the refused update left nothing behind, not even part of a
        // row.
        EXPECT_EQ(jetwrite::fileBytes(file.path()), before);
    }
    // Once the lock is free an update goes in.
    jet::Connection db = jet::Connection::open(file.path());
    // held has been destroyed at the brace above, so this update is expected to go through; fd
    // stays open until after it.
    jet::Recordset rs = db.openRecordset("ReceivedData");
    rs.addNew();
    rs.setField("Section", jet::Value::int32(1));
    rs.update();
    ::close(fd);
    EXPECT_NE(jetwrite::fileBytes(file.path()), before);
}

}  // namespace
