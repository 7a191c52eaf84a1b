// The writes the program makes into an event file, in both column layouts:
// every PlayerNumbers row edited (a 32-bit number into Number, whatever its
// type, and Processed false), results appended, the resend request cleared.

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"

#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

// The parameter is the fixture file name, and the suite is instantiated for both layouts.
class EventWrites : public ::testing::TestWithParam<const char*> {};

TEST_P(EventWrites, NumbersResultsAndResendRequest)
{
    TempCopy file(GetParam());
    // Counts the PlayerNumbers rows so the read-only pass can confirm it sees the same number.
    int seats = 0;
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset numbers = db.openRecordset("PlayerNumbers");
        for (; !numbers.atEnd(); numbers.moveNext(), ++seats) {
            numbers.edit();
            // Row n gets 50000 + n, so the first row holds 50000, which the mdb-export check
            // expects.
            numbers.setField("Number", jet::Value::int32(50000 + seats));
            numbers.setField("Processed", jet::Value::boolean(false));
            numbers.update();
        }
        jet::Recordset results = db.openRecordset("ReceivedData");
        // Appends three rows. Boards 1 and 2 carry a played contract, while board 3 has empty
        // texts and only a Remarks value.
        for (std::uint8_t board = 1; board <= 3; ++board) {
            results.addNew();
            results.setField("Section", jet::Value::text("1"));
            results.setField("Table", jet::Value::byte(1));
            results.setField("Round", jet::Value::byte(1));
            results.setField("Board", jet::Value::byte(board));
            results.setField("PairNS", jet::Value::int16(1));
            results.setField("PairEW", jet::Value::int16(2));
            results.setField("Declarer", jet::Value::int16(1));
            results.setField("NS/EW", jet::Value::text(board == 3 ? "" : "W"));
            results.setField("Contract", jet::Value::text(board == 3 ? "" : "4 S x"));
            results.setField("Result", jet::Value::text(board == 3 ? "" : "-2"));
            results.setField("LeadCard", jet::Value::text(board == 3 ? "" : "H10"));
            results.setField("Remarks", jet::Value::text(board == 3 ? "Ave+" : ""));
            results.setField("DateLog", jet::DateOnly{2024, 3, 15});
            results.setField("TimeLog", jet::TimeOfDay{19, 5, 30});
            // All six flag columns are set false explicitly.
            for (const char* flag : {"Processed", "Processed1", "Processed2", "Processed3", "Processed4", "Erased"})
                results.setField(flag, jet::Value::boolean(false));
            results.update();
        }
        // Edits only the first Tables row.
        jet::Recordset tables = db.openRecordset("Tables");
        tables.edit();
        tables.setField("UpdateFromRound", jet::Value::int16(0));
        tables.update();
    }
    // The scope above closed the writing connection before the file is reopened read-only here.
    jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    EXPECT_EQ(jet::checkDatabase(db), std::vector<std::string>{});
    int seat = 0;
    // Reads back in cursor order, which must match the order the recordset edited in.
    for (jet::Cursor c = db.openCursor("PlayerNumbers"); !c.atEnd(); c.moveNext(), ++seat) {
        EXPECT_EQ(c.field("Number").toInt32(), 50000 + seat);
        EXPECT_EQ(c.field("Processed"), jet::Value::boolean(false));
    }
    EXPECT_EQ(seat, seats);
    // Exactly three rows after three appends, so the fixture's ReceivedData starts empty.
    EXPECT_EQ(db.tableDef("ReceivedData")->rowCount(), 3u);

    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const auto rows = korvex::test::mdbExportAsStored(file.path(), "ReceivedData");
    // The header plus the three appended rows, which the checks below take in the order they were
    // appended.
    ASSERT_EQ(rows.size(), 4u);
    const auto& h = rows[0];
    // Finds a column's index in the header by name.
    auto col = [&](const char* name) { return static_cast<std::size_t>(std::find(h.begin(), h.end(), name) - h.begin()); };
    EXPECT_EQ(rows[1][col("Contract")], "4 S x");
    EXPECT_EQ(rows[1][col("LeadCard")], "H10");
    EXPECT_EQ(rows[3][col("Remarks")], "Ave+");
    EXPECT_EQ(rows[3][col("Board")], "3");
    // A time-only value comes out of mdb-export on the 1899-12-30 base day.
    EXPECT_EQ(rows[2][col("TimeLog")], "1899-12-30 19:05:30");
    // Number of the first PlayerNumbers row, read as the text mdb-export prints.
    const auto numbers = korvex::test::mdbExportAsStored(file.path(), "PlayerNumbers");
    EXPECT_EQ(numbers[1][static_cast<std::size_t>(std::find(numbers[0].begin(), numbers[0].end(), "Number") -
                                                   numbers[0].begin())],
              "50000");
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, EventWrites, ::testing::Values("event-numeric.bws", "event-text.bws"));

}  // namespace
