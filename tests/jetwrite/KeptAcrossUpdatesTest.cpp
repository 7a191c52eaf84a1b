// What an Update keeps from the one before (the table definition, the column
// properties, its buffers) must never hide a change another handle made in
// between, and a reused buffer must never leak old bytes into the journal.

#include "WriteFixture.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/io/Journal.h"

#include "PropertyBlob.h"

#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

// A property blob giving one column a text DefaultValue.
jet::Blob defaultBlob(const std::string& column, const std::string& expression)
{
    return jetwrite::propertyBlob({{column.c_str(), 1, 0x0A, jetwrite::ucs2(expression)}});
}

void setProperties(const std::string& path, const jet::Blob& blob)
{
    jet::Connection db = jet::Connection::open(path);
    jet::Recordset objects = db.openRecordset("MSysObjects");
    for (; !objects.atEnd(); objects.moveNext())
        if (objects.field("Name").toText() == "ReceivedData")
            break;
    ASSERT_FALSE(objects.atEnd());
    objects.edit();
    objects.setField("LvProp", jet::Value::binary(blob));
    objects.update();
}

void addRow(jet::Recordset& rs, std::int32_t section)
{
    rs.addNew();
    rs.setField("Section", jet::Value::int32(section));
    rs.update();
}

std::vector<std::int32_t> column(jet::Database db, const std::string& name)
{
    std::vector<std::int32_t> out;
    for (jet::Cursor c = db.openCursor("ReceivedData"); !c.atEnd(); c.moveNext())
        out.push_back(c.field(name).isNull() ? -1 : c.field(name).toInt32());
    return out;
}

TEST(KeptAcrossUpdates, AnotherHandlesAppendsMoveTheCountersThisHandleUses)
{
    TempCopy file("event-numeric.bws");
    jet::Connection mine = jet::Connection::open(file.path());
    jet::Connection other = jet::Connection::open(file.path());
    jet::Recordset rs = mine.openRecordset("ReceivedData");
    jet::Recordset theirs = other.openRecordset("ReceivedData");
    const std::size_t before = column(mine.database(), "ID").size();

    addRow(rs, 1);
    addRow(theirs, 2);
    addRow(theirs, 3);
    addRow(rs, 4);

    const std::vector<std::int32_t> ids = column(mine.database(), "ID");
    ASSERT_EQ(ids.size(), before + 4);
    const std::vector<std::int32_t> added(ids.end() - 4, ids.end());
    EXPECT_EQ(added[1], added[0] + 1);
    EXPECT_EQ(added[2], added[0] + 2);
    EXPECT_EQ(added[3], added[0] + 3);  // not a number the other handle gave
    EXPECT_EQ(mine.database().tableDef("ReceivedData")->rowCount(), before + 4);
    EXPECT_EQ(mine.database().tableDef("ReceivedData")->autoNumber(), static_cast<std::uint32_t>(added[3]));
    EXPECT_EQ(jet::checkDatabase(mine.database()), std::vector<std::string>{});
}

TEST(KeptAcrossUpdates, PropertiesAnotherHandleChangesApplyToTheNextRow)
{
    TempCopy file("event-numeric.bws");
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("ReceivedData");
    addRow(rs, 1);  // reads the properties: none for Round
    setProperties(file.path(), defaultBlob("Round", "7"));
    addRow(rs, 1);
    setProperties(file.path(), defaultBlob("Round", "9"));
    addRow(rs, 1);

    const std::vector<std::int32_t> rounds = column(db.database(), "Round");
    ASSERT_GE(rounds.size(), 3u);
    EXPECT_EQ(rounds[rounds.size() - 3], -1);
    EXPECT_EQ(rounds[rounds.size() - 2], 7);
    EXPECT_EQ(rounds[rounds.size() - 1], 9);
}

// The journal buffer is reused from one Update to the next: a record written
// over old bytes must come out exactly as one written into fresh zeros.
TEST(KeptAcrossUpdates, ARecordWrittenOverOldBytesIsTheRecordWrittenFresh)
{
    jet::Page a;
    a.fill(0x5A);
    jet::Page b;
    b.fill(0x00);
    const std::vector<jet::JournalPageRef> pages = {{7, 0x1234, &a}, {90, 0, &b}};
    std::vector<std::uint8_t> fresh;
    jet::appendJournalRecord(fresh, 3, 12, 100, 101, pages);
    std::vector<std::uint8_t> reused(fresh.size(), 0xEE);
    jet::encodeJournalRecord(reused.data(), 3, 12, 100, 101, pages);
    EXPECT_EQ(reused, fresh);
}

}  // namespace
