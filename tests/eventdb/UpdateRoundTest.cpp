/*
 * Checks UpdateRound, which reads the UpdateFromRound request from the Tables table, returns it as
 * a round number and clears it to 0, reporting failures on a RecordingView. setRequest writes a
 * request into a chosen row through EventDatabase, and request reads the stored text back after
 * each call, so a test sees whether the request was taken. The lock tests shorten EventDatabase's
 * lock wait with ShortLockWait and hold the file through another descriptor, showing that a
 * request a call cannot clear stays for the next call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include "eventdb/EventDatabase.h"
#include "eventdb/UpdateRound.h"
#include "jet/io/FileLock.h"
#include "support/DeleteRows.h"
#include "support/RecordingView.h"
#include "support/TableRows.h"
#include "support/TempCopy.h"

namespace korvex {
namespace {

// Moves forward row times from the first row before editing, so row 0 is the first; each call
// opens and closes its own EventDatabase.
void setRequest(const std::string& path, int row, std::int32_t value)
{
    EventDatabase db = EventDatabase::open(path);
    EventRecordset rows = db.openRecordset("Tables");
    for (int i = 0; i < row; ++i)
        rows.moveNext();
    rows.edit();
    rows.setField("UpdateFromRound", value);
    rows.update();
}

// The value comes back as stored text, so tests compare strings such as "0" and "3".
std::string request(const std::string& path, size_t row)
{
    return test::tableRows(path, "Tables").at(row).at("UpdateFromRound");
}

// A lock held through the whole wait ends the same after 100 ms as after the
// 5 s a running program waits.
class ShortLockWait {
public:
    // Saves EventDatabase's lock wait and sets 100 ms; the destructor puts the saved wait back,
    // also when an assertion ends the test.
    ShortLockWait() : m_saved(EventDatabase::lockWait()) { EventDatabase::setLockWait(std::chrono::milliseconds(100)); }
    ~ShortLockWait() { EventDatabase::setLockWait(m_saved); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    std::chrono::milliseconds m_saved;
};

TEST(UpdateRound, TakesTheRequestOnceAsARoundNumber)
{
    // Stored 259 returns 3 and 256 returns 0, so only the low byte becomes the round (259 = 256 +
    // 3); these are all cleared to 0. A negative request overflows, is reported, and is left in
    // place.
    const struct {
        std::int32_t stored;
        int returned;
        const char* left;
        int reportNumber;  // 0: no report
    } cases[] = {
        {3, 3, "0", 0},
        {259, 3, "0", 0},
        {256, 0, "0", 0},
        {0, 0, "0", 0},
        {-1, 0, "-1", jet::err::kOverflow},  // left in place: the next call fails again
    };
    for (const auto& c : cases) {
        test::TempCopy copy("event-text.bws");  // UpdateFromRound is a Long there
        setRequest(copy.path(), 0, c.stored);
        test::RecordingView view;
        EXPECT_EQ(UpdateRound(view, copy.path()), c.returned) << "stored " << c.stored;
        EXPECT_EQ(request(copy.path(), 0), c.left) << "stored " << c.stored;
        if (c.reportNumber == 0) {
            EXPECT_TRUE(view.messages.empty()) << view.messages.front();
        } else {
            ASSERT_EQ(view.messages.size(), 1u);
            EXPECT_EQ(view.messages[0].rfind("Error " + std::to_string(c.reportNumber) + " (", 0), 0u)
                << view.messages[0];
            EXPECT_NE(view.messages[0].find(") in procedure UpdateRound of Form frmKorvex"), std::string::npos);
        }
    }
}

TEST(UpdateRound, LooksOnlyAtTheFirstRow)
{
    test::TempCopy copy("event-numeric.bws");
    // Only the second row gets a request; the first still holds 0, so UpdateRound returns 0 and
    // the second row keeps its 2.
    setRequest(copy.path(), 1, 2);
    test::RecordingView view;
    EXPECT_EQ(UpdateRound(view, copy.path()), 0);
    EXPECT_EQ(request(copy.path(), 1), "2");
    EXPECT_TRUE(view.messages.empty());
}

TEST(UpdateRound, AnEmptyTablesTableFailsOnEveryCall)
{
    test::TempCopy copy("event-numeric.bws");
    // With no rows in Tables each call returns 0 and reports 3021, so two calls leave two
    // messages.
    test::deleteRows(copy, "Tables");
    test::RecordingView view;
    EXPECT_EQ(UpdateRound(view, copy.path()), 0);
    EXPECT_EQ(UpdateRound(view, copy.path()), 0);
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1].rfind("Error 3021 (", 0), 0u) << view.messages[1];
}

TEST(UpdateRound, WhenTheFileStaysLockedTheRequestStaysForTheNextCall)
{
    const struct {
        const char* holder;
        jet::LockKind kind;
        int returned;  // a reader locks out only the clear, a writer the read too
    } cases[] = {
        {"another program's read", jet::LockKind::Shared, 3},
        {"another program's update", jet::LockKind::Exclusive, 0},
    };
    // Checked before ShortLockWait changes it: a running program waits 5 s.
    EXPECT_EQ(EventDatabase::lockWait(), std::chrono::seconds(5)) << "what a running program waits";
    const ShortLockWait shortWait;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        test::TempCopy copy("event-numeric.bws");
        setRequest(copy.path(), 0, 3);
        test::RecordingView view;
        // A descriptor of the test's own, standing for another program.
        const int fd = ::open(copy.path().c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        {
            // Held through the whole call: under a shared lock the request is read (3 returned)
            // but not cleared; under an exclusive one even the read fails (0 returned).
            jet::FileLock other(fd, jet::FileLock::kDefaultWait, c.kind);
            EXPECT_EQ(UpdateRound(view, copy.path()), c.returned);
        }
        ::close(fd);
        // Either way there is one 3260 report, and the stored request is still 3.
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].rfind("Error 3260 (", 0), 0u) << view.messages[0];
        EXPECT_EQ(request(copy.path(), 0), "3");

        // With the lock gone, the next call takes the request, clears it and adds no message.
        EXPECT_EQ(UpdateRound(view, copy.path()), 3);
        EXPECT_EQ(request(copy.path(), 0), "0");
        EXPECT_EQ(view.messages.size(), 1u);
    }
}

}  // namespace
}  // namespace korvex
