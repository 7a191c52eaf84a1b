// Appending rows: autonumber, row counts, unset columns, many pages, and
// every other reader agreeing with what was written.

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/OpenObjects.h"

#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

// Appends one row and commits it with update(). Table and board go into Byte columns through a
// uint8_t cast, so values above 255 would wrap. Pair EW is always table + 4. Remarks is set to an
// empty string, which the test later checks stays empty rather than becoming null.
void addResult(jet::Recordset& rs, int section, int table, int board, const std::string& contract)
{
    rs.addNew();
    rs.setField("Section", jet::Value::text(std::to_string(section)));
    rs.setField("Table", jet::Value::byte(static_cast<std::uint8_t>(table)));
    rs.setField("Round", jet::Value::byte(1));
    rs.setField("Board", jet::Value::byte(static_cast<std::uint8_t>(board)));
    rs.setField("pairns", jet::Value::int16(static_cast<std::int16_t>(table)));
    rs.setField("pairew", jet::Value::int16(static_cast<std::int16_t>(table + 4)));
    rs.setField("Declarer", jet::Value::int16(static_cast<std::int16_t>(table)));
    rs.setField("NS/EW", jet::Value::text("W"));
    rs.setField("Contract", jet::Value::text(contract));
    rs.setField("Result", jet::Value::text("-2"));
    rs.setField("leadcard", jet::Value::text("HK"));
    rs.setField("remarks", jet::Value::text(""));
    rs.setField("DateLog", jet::DateOnly{2024, 3, 15});
    rs.setField("TimeLog", jet::TimeOfDay{18, 30, 5});
    rs.setField("Processed", jet::Value::boolean(false));
    rs.setField("Erased", jet::Value::boolean(false));
    rs.update();
}

std::vector<std::string> problems(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return jet::checkDatabase(db);
}

class AddNew : public ::testing::TestWithParam<const char*> {};

TEST_P(AddNew, AppendedRowsReadBackEverywhere)
{
    // Each parameter, one per event file, gets its own private copy, so appends never touch the
    // shared fixture.
    TempCopy file(GetParam());
    {
        // The Connection and Recordset live in this inner block, so both are destroyed before the
        // same file is reopened read-only below.
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset("ReceivedData");
        for (int i = 0; i < 3; ++i)
            addResult(rs, 1, i + 1, i + 1, "4 S x");
    }
    jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    // A count of 3 after three appends, with IDs 1 to 3 checked below, means ReceivedData starts
    // empty in both event files.
    EXPECT_EQ(db.tableDef("ReceivedData")->rowCount(), 3u);
    EXPECT_EQ(db.tableDef("ReceivedData")->autoNumber(), 3u);
    jet::Cursor c = db.openCursor("ReceivedData");
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(c.atEnd());
        EXPECT_EQ(c.field("ID").toInt32(), i + 1);
        EXPECT_EQ(c.field("Section").toText(), "1");
        EXPECT_EQ(c.field("Table").toInt32(), i + 1);
        EXPECT_EQ(c.field("Contract").toText(), "4 S x");
        // The row was written through "remarks", so reading "Remarks" expects field lookup to
        // ignore case.
        EXPECT_EQ(c.field("Remarks").toText(), "");
        EXPECT_FALSE(c.field("Remarks").isNull());
        // A DateOnly value reads back at midnight, and a TimeOfDay value reads back on the base
        // date 1899-12-30.
        EXPECT_EQ(c.field("DateLog").toText(), "2024-03-15 00:00:00");
        EXPECT_EQ(c.field("TimeLog").toText(), "1899-12-30 18:30:05");
        EXPECT_EQ(c.field("Processed1").toText(), "0");
        c.moveNext();
    }
    EXPECT_TRUE(c.atEnd());
    // Runs the consistency check through a second read-only handle while `db` is still open.
    EXPECT_EQ(problems(file.path()), std::vector<std::string>{});

    // Skips rather than fails when mdb-export is absent; the checks above have already run by
    // then.
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const auto rows = korvex::test::mdbExportAsStored(file.path(), "ReceivedData");
    // Expects four rows: the header row plus the three appended rows.
    ASSERT_EQ(rows.size(), 4u);
    const auto& header = rows[0];
    auto col = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    EXPECT_EQ(rows[3][col("ID")], "3");
    EXPECT_EQ(rows[3][col("Contract")], "4 S x");
    EXPECT_EQ(rows[3][col("DateLog")], "2024-03-15 00:00:00");
    // mdb-count must agree with the stored row count; its output ends in a newline.
    EXPECT_EQ(korvex::test::runCommand("mdb-count '" + file.path() + "' ReceivedData"), "3\n");
}

INSTANTIATE_TEST_SUITE_P(EventFiles, AddNew, ::testing::Values("event-numeric.bws", "event-text.bws"));

TEST(CloseEverything, ClosesRecordsetsThenDatabases)
{
    TempCopy file("event-text.bws");
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("Section");
    EXPECT_EQ(jet::openRecordsetCount(), 1);
    EXPECT_EQ(jet::openConnectionCount(), 1);
    // Closes the open recordset and connection, bringing both counts to zero, while the local
    // handles stay in scope.
    jet::closeEverything();
    EXPECT_EQ(jet::openRecordsetCount(), 0);
    EXPECT_EQ(jet::openConnectionCount(), 0);
    try {
        rs.atEnd();
        FAIL() << "a closed recordset answered";
    } catch (const jet::Error& e) {
        // Any use of a handle closed this way must fail with kObjectClosed rather than touch the
        // file.
        EXPECT_EQ(e.number(), jet::err::kObjectClosed);
    }
    EXPECT_THROW(db.openRecordset("Section"), jet::Error);
}

}  // namespace
