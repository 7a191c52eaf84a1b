// Every column type through addNew and through edit, read back by this
// engine and by mdb-export; long values in each storage kind.

#include "AllTypesTable.h"
#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/format/UsageMap.h"

#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

// Builds a GUID whose sixteen bytes count up from the seed, wrapping at 256; seed 3 gives bytes 3,
// 4, … 18. The same seed always gives the same GUID, so a Row stores only the seed and both setAll
// and expectRow rebuild it.
jet::Guid guidOf(std::uint8_t seed)
{
    jet::Guid g;
    for (std::size_t i = 0; i < 16; ++i)
        g.bytes[i] = static_cast<std::uint8_t>(seed + i);
    return g;
}

// One row's values for every column but ID. The OLE column is described only by its length,
// because its bytes are always 0xA5, and currencyScaled goes to Value::currency as it stands.
struct Row {
    std::uint8_t b;
    std::int16_t i;
    std::int32_t l;
    std::int64_t currencyScaled;
    float s;
    double d;
    double t;
    bool y;
    std::uint8_t guidSeed;
    std::string txt;
    std::string memo;
    std::size_t oleSize;
    jet::Blob bin;
};

// Must run between addNew or edit and update. It writes the same thirteen columns that expectRow
// checks, so a column added to one must be added to the other.
void setAll(jet::Recordset& rs, const Row& r)
{
    rs.setField("B", jet::Value::byte(r.b));
    rs.setField("I", jet::Value::int16(r.i));
    rs.setField("L", jet::Value::int32(r.l));
    rs.setField("C", jet::Value::currency(r.currencyScaled));
    rs.setField("S", jet::Value::single(r.s));
    rs.setField("D", jet::Value::dbl(r.d));
    rs.setField("T", jet::Value::dateTime(r.t));
    rs.setField("Y", jet::Value::boolean(r.y));
    rs.setField("G", jet::Value::guid(guidOf(r.guidSeed)));
    rs.setField("Txt", jet::Value::text(r.txt));
    rs.setField("M", jet::Value::text(r.memo));
    rs.setField("O", jet::Value::binary(jet::Blob(r.oleSize, 0xA5)));
    rs.setField("Bin", jet::Value::binary(r.bin));
}

// Rebuilds the GUID and the OLE blob the same way setAll made them, so any value the engine
// changed on the way through the file shows up as a mismatch.
void expectRow(const jet::Cursor& c, const Row& r)
{
    EXPECT_EQ(c.field("B"), jet::Value::byte(r.b));
    EXPECT_EQ(c.field("I"), jet::Value::int16(r.i));
    EXPECT_EQ(c.field("L"), jet::Value::int32(r.l));
    EXPECT_EQ(c.field("C"), jet::Value::currency(r.currencyScaled));
    EXPECT_EQ(c.field("S"), jet::Value::single(r.s));
    EXPECT_EQ(c.field("D"), jet::Value::dbl(r.d));
    EXPECT_EQ(c.field("T"), jet::Value::dateTime(r.t));
    EXPECT_EQ(c.field("Y"), jet::Value::boolean(r.y));
    EXPECT_EQ(c.field("G"), jet::Value::guid(guidOf(r.guidSeed)));
    EXPECT_EQ(c.field("Txt"), jet::Value::text(r.txt));
    EXPECT_EQ(c.field("M"), jet::Value::text(r.memo));
    EXPECT_EQ(c.field("O"), jet::Value::binary(jet::Blob(r.oleSize, 0xA5)));
    EXPECT_EQ(c.field("Bin"), jet::Value::binary(r.bin));
}

// Memo sizes pick the storage kinds: inline, one long-value row, a chain.
const Row kRows[] = {
    {0, -32768, -2147483647 - 1, -123456789, -1.5f, -1e300, 36526.0, true, 1, "abc", "short memo", 10, {1, 2}},
    {255, 32767, 2147483647, 123456789012, 3.25f, 2.5e-10, 45366.75, false, 2, "Łukasz Ž", std::string(300, 'x'), 3000,
     {}},
    {7, 0, 0, 0, 0.0f, 0.0, 0.5, true, 3, "", std::string(9000, 'y') + "é", 12000, jet::Blob(16, 0xEE)},
};

// An empty vector means checkDatabase found nothing. The tests compare against an empty vector so
// that a failure prints every problem found.
std::vector<std::string> problems(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return jet::checkDatabase(db);
}

TEST(RoundTrip, EveryTypeThroughAddNewAndEdit)
{
    TempCopy file("event-numeric.bws");
    jetwrite::makeAllTypesTable(file.path());
    {
        // The braces end this connection and recordset before the file is opened again read-only,
        // so the read below sees what was written.
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset(jetwrite::kAllTypesTable);
        for (const Row& r : kRows) {
            rs.addNew();
            setAll(rs, r);
            rs.update();
        }
    }
    {
        jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
        jet::Cursor c = db.openCursor(jetwrite::kAllTypesTable);
        for (std::size_t k = 0; k < std::size(kRows); ++k, c.moveNext()) {
            SCOPED_TRACE(k);
            ASSERT_FALSE(c.atEnd());
            // The first row read must have ID 1 and the rest must follow in insertion order; row k
            // carries ID k+1.
            EXPECT_EQ(c.field("ID").toInt32(), static_cast<int>(k + 1));
            expectRow(c, kRows[k]);
        }
    }
    EXPECT_EQ(problems(file.path()), std::vector<std::string>{});

    // Edit each row into the next one's values: every field changes, long
    // values move between storage kinds, the row grows and shrinks.
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset(jetwrite::kAllTypesTable);
        // Walks the recordset from its first row. Row k takes kRows[(k+1)%3], so row 0 gets the
        // 300-character memo, row 1 gets the 9001-character memo, and row 2 wraps round to "short
        // memo".
        for (std::size_t k = 0; k < std::size(kRows); ++k, rs.moveNext()) {
            rs.edit();
            setAll(rs, kRows[(k + 1) % std::size(kRows)]);
            rs.update();
            // Read back through the same recordset right after update, before the file is
            // reopened.
            EXPECT_EQ(rs.field("Txt").toText(), kRows[(k + 1) % std::size(kRows)].txt);
        }
    }
    {
        jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
        jet::Cursor c = db.openCursor(jetwrite::kAllTypesTable);
        for (std::size_t k = 0; k < std::size(kRows); ++k, c.moveNext()) {
            SCOPED_TRACE(k);
            ASSERT_FALSE(c.atEnd());
            EXPECT_EQ(c.field("ID").toInt32(), static_cast<int>(k + 1));
            expectRow(c, kRows[(k + 1) % std::size(kRows)]);
        }
        // After three moves the cursor must be at the end, so the edits added no rows; rowCount
        // below checks the same thing from the table definition.
        EXPECT_TRUE(c.atEnd());
        const auto def = db.tableDef(jetwrite::kAllTypesTable);
        EXPECT_EQ(def->rowCount(), 3u);
        // The long-value pages are in their column's maps, and are LVAL pages.
        for (const char* name : {"M", "O"}) {
            const jet::Column* column = def->findColumn(name);
            // Every page in the column's owned map must be a long-value page, shown by the four
            // bytes at offset 4 reading "LVAL".
            const auto owned = jet::readUsageMap(db.pages(), column->lvOwnedMap).pages;
            EXPECT_FALSE(owned.empty()) << name;
            for (std::uint32_t p : owned)
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(db.pages().page(p)->data() + 4), 4), "LVAL");
            // Each page in the free map must also be in the owned map.
            const auto free = jet::readUsageMap(db.pages(), column->lvFreeMap).pages;
            for (std::uint32_t p : free)
                EXPECT_TRUE(std::find(owned.begin(), owned.end(), p) != owned.end()) << name << " page " << p;
        }
    }
    EXPECT_EQ(problems(file.path()), std::vector<std::string>{});

    // The checks made through this engine have already run when the mdb-export part is skipped.
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const auto rows = korvex::test::mdbExportAsStored(file.path(), jetwrite::kAllTypesTable);
    // One header row followed by the three data rows, in the order they are stored.
    ASSERT_EQ(rows.size(), 4u);
    const auto& h = rows[0];
    auto col = [&](const char* name) { return static_cast<std::size_t>(std::find(h.begin(), h.end(), name) - h.begin()); };
    // After the edits, the first data row holds kRows[1]'s values and the last holds kRows[0]'s;
    // the stored T value 36526.0 is shown as 2000-01-01 00:00:00, and true is shown as "1".
    EXPECT_EQ(rows[1][col("I")], "32767");
    EXPECT_EQ(rows[1][col("L")], "2147483647");
    EXPECT_EQ(rows[1][col("Txt")], "Łukasz Ž");
    EXPECT_EQ(rows[1][col("M")], std::string(300, 'x'));
    EXPECT_EQ(rows[2][col("M")], std::string(9000, 'y') + "é");
    EXPECT_EQ(rows[3][col("M")], "short memo");
    EXPECT_EQ(rows[3][col("T")], "2000-01-01 00:00:00");
    EXPECT_EQ(rows[3][col("Y")], "1");
}

}  // namespace
