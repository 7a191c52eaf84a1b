// Date/Time values with fractions of a second: what export prints for them,
// that mdb-export reads the same instants, and that an edit of another field
// leaves their stored bytes alone.

#include "ToolRun.h"
#include "fixtures/FractionalDates.h"
#include "jet/Connection.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace {

using korvex::test::ScratchFolder;
using korvex::test::shellQuote;
using Rows = std::vector<std::vector<std::string>>;

// Splits the text into lines and each line on tabs. An empty line gives an empty row, and a
// trailing tab adds no empty field, because getline stops at the end of the stream.
Rows rowsOf(const std::string& text)
{
    Rows rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Seconds on one line through every calendar day, for "Y-M-D h:m:s[.fff]"
// (an hour of 24 is read as the next midnight).
double instantOf(const std::string& text)
{
    // All six fields start at zero, and any text that does not fill all six throws. For example,
    // "1970-01-02 00:00:01.5" gives day 1 and 1.5 seconds, so the result is 86400 + 1.5 = 86401.5.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) != 6)
        throw std::runtime_error("not a date: " + text);
    using namespace std::chrono;
    // Month and day go through unsigned because the chrono types take them that way. The hour is
    // only multiplied and added, so 24:00:00 lands on the next day's midnight.
    const sys_days day{year{y} / month{static_cast<unsigned>(mo)} / static_cast<unsigned>(d)};
    return static_cast<double>(day.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}

using StoredDates = std::vector<std::optional<std::vector<std::uint8_t>>>;

// The bytes each row stores for At, in stored order.
StoredDates storedDates(const std::filesystem::path& file)
{
    // The file is opened read-only, so reading the bytes cannot change what the edit test then
    // compares.
    jet::Database db = jet::Database::open(file.string(), jet::OpenMode::ReadOnly);
    StoredDates out;
    // The cursor walks the rows in stored order. A row whose At is Null yields nullopt rather than
    // an empty vector.
    for (jet::Cursor c = db.openCursor(fixtures::kFractionalDatesTable); !c.atEnd(); c.moveNext()) {
        const auto bytes = c.row().fieldBytes(*c.tableDef().findColumn("At"));
        // The bytes are copied into the result so they stay valid after the cursor and database
        // are gone.
        out.push_back(bytes ? std::optional(std::vector<std::uint8_t>(bytes->data(), bytes->data() + bytes->size()))
                            : std::nullopt);
    }
    return out;
}

// Each test gets a fresh scratch folder and a newly built fixture file.
class FractionalDates : public testing::Test {
protected:
    void SetUp() override { fixtures::makeFractionalDates(m_file); }
    // EXPECT rather than ASSERT, so a failed export still returns its rows and the calling test
    // goes on to report what differs.
    Rows exported()
    {
        const auto r = m_dir.bwstool("export " + shellQuote(m_file.string()) + " " + fixtures::kFractionalDatesTable);
        EXPECT_EQ(r.exit, 0) << r.err;
        return rowsOf(r.out);
    }

    ScratchFolder m_dir;
    // This must stay declared after m_dir: members are initialised in declaration order, and this
    // one needs m_dir.
    std::filesystem::path m_file = m_dir.file("dates.mdb");
};

TEST_F(FractionalDates, ExportPrintsTheTimeToTheMillisecond)
{
    const auto& dates = fixtures::fractionalDates();
    const Rows rows = exported();
    // The export holds a header, one row per fixture date and a last row whose At is Null. This is
    // an ASSERT so the indexing below stays in range.
    ASSERT_EQ(rows.size(), dates.size() + 2);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ID", "Label", "At", "Count"}));
    for (std::size_t i = 0; i < dates.size(); ++i)
        EXPECT_EQ(rows[i + 1].at(2), dates[i].text) << dates[i].days;
    EXPECT_EQ(rows.back().at(2), "\\N");
}

TEST_F(FractionalDates, MdbExportReadsTheSameInstants)
{
    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    const Rows ours = exported();
    const korvex::test::MdbRows theirs = korvex::test::mdbExport(m_file.string(), fixtures::kFractionalDatesTable);
    const auto& dates = fixtures::fractionalDates();
    ASSERT_EQ(theirs.size(), ours.size());
    std::size_t compared = 0;
    // Row 0 is the header and the last row is the Null one, so export row i is fixture date i - 1.
    for (std::size_t i = 1; i + 1 < ours.size(); ++i) {
        // mdb-export marks a value it cannot convert (any before 1899-12-30,
        // and one that rounds past 9999-12-31) with day 0 of 1900.
        if (theirs[i].at(2) == "1900-01-00 00:00:00") {
            // Only a date outside the range given above may come back as that marker.
            EXPECT_TRUE(dates[i - 1].days < 0 || dates[i - 1].days > 2958465.99999) << ours[i][2];
            continue;
        }
        // It prints the nearest whole second: the same instant within one.
        EXPECT_LT(std::fabs(instantOf(theirs[i].at(2)) - instantOf(ours[i].at(2))), 1.0)
            << "ours " << ours[i][2] << ", mdb-export " << theirs[i][2];
        ++compared;
    }
    // If most rows took the skip branch, the test would pass while comparing almost nothing, so at
    // least seven rows must be compared.
    EXPECT_GE(compared, 7u);
    EXPECT_EQ(theirs.back().at(2), "\\N");
}

TEST_F(FractionalDates, EditsLeaveTheStoredBytesAlone)
{
    const StoredDates before = storedDates(m_file);
    const auto& dates = fixtures::fractionalDates();
    ASSERT_EQ(before.size(), dates.size() + 1);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // The expected bytes are the double's bits, low byte first. For example, 1.0
        // (0x3FF0000000000000) gives 00 00 00 00 00 00 F0 3F.
        const auto bits = std::bit_cast<std::uint64_t>(dates[i].days);
        std::vector<std::uint8_t> expected;
        for (int k = 0; k < 8; ++k)
            expected.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        EXPECT_EQ(before[i], expected) << dates[i].text;
    }
    EXPECT_FALSE(before.back());

    {
        // This block ends the Connection and Recordset before storedDates reopens the file.
        jet::Connection db = jet::Connection::open(m_file.string());
        jet::Recordset rs = db.openRecordset(fixtures::kFractionalDatesTable);
        // n follows the row position from 1, so after this pass each row's Count equals its place
        // in stored order.
        for (std::int32_t n = 1; !rs.atEnd(); rs.moveNext(), ++n) {
            rs.edit();
            rs.setField("Count", jet::Value::int32(n));
            rs.update();
        }
    }
    EXPECT_EQ(storedDates(m_file), before);
    // Written back as read, a date keeps its bytes too.
    {
        jet::Connection db = jet::Connection::open(m_file.string());
        jet::Recordset rs = db.openRecordset(fixtures::kFractionalDatesTable);
        for (; !rs.atEnd(); rs.moveNext()) {
            rs.edit();
            // This writes back the value just read, unchanged, as the comment above says.
            rs.setField("At", rs.field("At"));
            rs.update();
        }
    }
    EXPECT_EQ(storedDates(m_file), before);
    const Rows rows = exported();
    // Export row i holding Count i shows that the first pass of edits was kept and the second pass
    // did not disturb it.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].at(3), std::to_string(i));
}

}  // namespace
