// A Database keeps its catalog and table definitions across invalidate() and
// uses them again only while the pages they were read from are unchanged:
// another program's new table or new rows must show at the next look.

#include <gtest/gtest.h>

#include "jet/Connection.h"
#include "jet/CreateTable.h"
#include "jet/Database.h"
#include "support/TempCopy.h"

#include <filesystem>
#include <string>

namespace {

using korvex::test::TempCopy;

void appendRow(const std::string& path)
{
    jet::Connection other = jet::Connection::open(path);
    jet::Recordset rs = other.openRecordset("ReceivedData");
    rs.addNew();
    rs.setField("Section", jet::Value::text("1"));
    rs.setField("Table", jet::Value::byte(1));
    rs.setField("Round", jet::Value::byte(1));
    rs.setField("Board", jet::Value::byte(9));
    rs.update();
}

TEST(RememberedReads, UnchangedPagesGiveBackWhatWasRead)
{
    TempCopy file("event-numeric.bws");
    jet::Database db = jet::Database::open(file.path());
    const jet::Catalog* catalog = &db.catalog();
    const auto def = db.tableDef("ReceivedData");
    db.invalidate();
    EXPECT_EQ(&db.catalog(), catalog);
    EXPECT_EQ(db.tableDef("ReceivedData"), def);
}

TEST(RememberedReads, AnotherProgramsRowsAndTablesShowAfterInvalidate)
{
    TempCopy file("event-numeric.bws");
    jet::Database db = jet::Database::open(file.path());
    const std::uint32_t rows = db.tableDef("ReceivedData")->rowCount();
    ASSERT_EQ(db.catalog().findTable("Extra"), nullptr);

    appendRow(file.path());
    {
        jet::Database other = jet::Database::open(file.path());
        jet::createTable(other, {"Extra", {{"ID", jet::ColumnType::Long}}, {}});
    }
    // Until invalidate() the reader keeps what it read, as before.
    EXPECT_EQ(db.tableDef("ReceivedData")->rowCount(), rows);
    db.invalidate();
    EXPECT_EQ(db.tableDef("ReceivedData")->rowCount(), rows + 1);
    EXPECT_NE(db.catalog().findTable("Extra"), nullptr);
    EXPECT_EQ(db.tableNames().back(), "Extra");
}

// A program that opens the file for every look (the resend poll) must see
// at each opening what changed since the last one closed.
TEST(RememberedReads, AHandleOpenedAfreshSeesWhatChangedSinceTheLastClosed)
{
    TempCopy file("event-numeric.bws");
    std::uint32_t rows = 0;
    {
        jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
        rows = db.tableDef("ReceivedData")->rowCount();
        ASSERT_EQ(db.catalog().findTable("Extra"), nullptr);
    }
    appendRow(file.path());
    {
        jet::Database other = jet::Database::open(file.path());
        jet::createTable(other, {"Extra", {{"ID", jet::ColumnType::Long}}, {}});
    }
    jet::Database again = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    EXPECT_EQ(again.tableDef("ReceivedData")->rowCount(), rows + 1);
    EXPECT_NE(again.catalog().findTable("Extra"), nullptr);

    // The same path holding another file altogether.
    std::filesystem::copy_file(std::filesystem::path(TEST_DATA_DIR) / "event-text.bws", file.path(),
                               std::filesystem::copy_options::overwrite_existing);
    jet::Database replaced = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    jet::Database text = jet::Database::open(std::string(TEST_DATA_DIR) + "/event-text.bws", jet::OpenMode::ReadOnly);
    EXPECT_EQ(replaced.catalog().findTable("Extra"), nullptr);
    EXPECT_EQ(replaced.tableDef("ReceivedData")->rowCount(), text.tableDef("ReceivedData")->rowCount());
    EXPECT_EQ(replaced.tableDef("ReceivedData")->columns().front().name,
              text.tableDef("ReceivedData")->columns().front().name);
}

TEST(RememberedReads, UpdatesOfTwoConnectionsKeepTheRowCountRight)
{
    TempCopy file("event-numeric.bws");
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("ReceivedData");
    const std::uint32_t rows = rs.tableDef().rowCount();
    const std::uint32_t autoNumber = rs.tableDef().autoNumber();
    for (int i = 0; i < 3; ++i) {
        appendRow(file.path());  // changes the definition page under this connection
        rs.addNew();
        rs.setField("Section", jet::Value::text("2"));
        rs.setField("Table", jet::Value::byte(2));
        rs.setField("Round", jet::Value::byte(1));
        rs.setField("Board", jet::Value::byte(static_cast<std::uint8_t>(i + 1)));
        rs.update();
    }
    jet::Database fresh = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    EXPECT_EQ(fresh.tableDef("ReceivedData")->rowCount(), rows + 6);
    EXPECT_EQ(fresh.tableDef("ReceivedData")->autoNumber(), autoNumber + 6);
}

}  // namespace
