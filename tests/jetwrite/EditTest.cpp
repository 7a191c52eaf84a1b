// Editing rows: growth inside the page, relocation when the page is full,
// index entries following edited key columns, and refusals that leave the
// file untouched.

#include "WriteFixture.h"
#include "support/MdbTools.h"

#include "jet/Check.h"
#include "jet/Connection.h"
#include "jet/format/DataPage.h"
#include "jet/index/IndexErrors.h"

#include <gtest/gtest.h>

namespace {

using jetwrite::TempCopy;

// Opens the file read-only and returns everything checkDatabase reports; the tests compare the
// result with an empty vector, so any reported problem fails the test and prints the messages.
std::vector<std::string> problems(const std::string& path)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    return jet::checkDatabase(db);
}

// A row counts when its rowId and its dataLocation differ, meaning the row is read from somewhere
// other than where its id points; the first test takes this as the row having moved off its page.
int stubCount(const std::string& path, const std::string& table)
{
    jet::Database db = jet::Database::open(path, jet::OpenMode::ReadOnly);
    int stubs = 0;
    jet::Cursor c = db.openCursor(table);
    for (; !c.atEnd(); c.moveNext())
        stubs += c.rowId() == c.dataLocation() ? 0 : 1;
    return stubs;
}

// Starts with "r<row>:" and pads with letters picked by the current length mod 26, so each row's
// text is distinct. For example, boardsText(3, 10) gives "r3:defghij". If the prefix is already
// longer than `length`, the prefix alone is returned.
std::string boardsText(int row, std::size_t length)
{
    std::string s = "r" + std::to_string(row) + ":";
    while (s.size() < length)
        s += static_cast<char>('a' + s.size() % 26);
    return s;
}

TEST(Edit, TextGrowsUntilTheRowMovesAndOtherReadersAgree)
{
    TempCopy file("event-text.bws");  // no compression: 2 bytes a character
    std::vector<std::string> expected;
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset("RoundData");
        // Each full CustomBoards adds 510 bytes; the page (2132 free bytes)
        // takes four, the rest must move.
        for (int row = 0; !rs.atEnd(); ++row, rs.moveNext()) {
            // Only the first eight rows are edited, each three times with growing lengths, so only
            // the 255-character value remains.
            if (row < 8) {
                for (std::size_t length : {10u, 100u, 255u}) {
                    rs.edit();
                    rs.setField("CustomBoards", jet::Value::text(boardsText(row, length)));
                    rs.update();
                }
            }
            // Every row's final value is recorded in recordset order, including the rows that were
            // not edited, so the later reads can be compared position by position.
            expected.push_back(rs.field("CustomBoards").toText());
        }
    }
    // This is only a lower bound, because the number of grown rows that still fit on the page
    // decides the exact count.
    EXPECT_GE(stubCount(file.path(), "RoundData"), 3);
    EXPECT_EQ(problems(file.path()), std::vector<std::string>{});

    // Shrink and grow a moved row again: it keeps its place in the table.
    {
        jet::Connection db = jet::Connection::open(file.path());
        jet::Recordset rs = db.openRecordset("RoundData");
        // Steps to the eighth row (index 7), the last one the first pass grew.
        for (int row = 0; row < 7; ++row)
            rs.moveNext();
        // Shrinks the row to 5 characters, grows it back to 255, then leaves it at 40.
        for (std::size_t length : {5u, 255u, 40u}) {
            rs.edit();
            rs.setField("CustomBoards", jet::Value::text(boardsText(7, length)));
            rs.update();
        }
        expected[7] = boardsText(7, 40);
    }
    EXPECT_EQ(problems(file.path()), std::vector<std::string>{});

    jet::Database db = jet::Database::open(file.path(), jet::OpenMode::ReadOnly);
    jet::Cursor c = db.openCursor("RoundData");
    std::vector<std::string> seen;
    for (; !c.atEnd(); c.moveNext())
        seen.push_back(c.field("CustomBoards").toText());
    // The cursor must give the same sequence as the recordset did, so a moved row is still read at
    // its old position.
    EXPECT_EQ(seen, expected);

    if (!korvex::test::haveMdbTools())
        GTEST_SKIP() << "mdb-export is not installed";
    const auto rows = korvex::test::mdbExportAsStored(file.path(), "RoundData");
    // The first exported row is the header, hence the +1.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    const auto& h = rows[0];
    const auto col = static_cast<std::size_t>(std::find(h.begin(), h.end(), "CustomBoards") - h.begin());
    // The export order is not compared: the multiset checks only the values, with repeats counted.
    std::multiset<std::string> exported;
    for (std::size_t i = 1; i < rows.size(); ++i)
        exported.insert(rows[i][col]);
    EXPECT_EQ(exported, std::multiset<std::string>(expected.begin(), expected.end()));
}

TEST(Edit, IndexFollowsAnEditedKeyAndRefusalsWriteNothing)
{
    TempCopy file("event-text.bws");
    jet::Connection db = jet::Connection::open(file.path());
    jet::Recordset rs = db.openRecordset("PlayerNumbers");  // primary key (Section, Table, Direction)
    // Changes a primary-key column of the first row; the clean check afterwards shows the index
    // entry moved with the key.
    rs.edit();
    rs.setField("Direction", jet::Value::text("X"));
    rs.update();
    EXPECT_EQ(problems(file.path()), std::vector<std::string>{});

    // This snapshot of the whole file is compared after each refusal, so a refused update must
    // leave every byte unchanged.
    const auto before = jetwrite::fileBytes(file.path());
    struct Refusal {
        const char* field;
        jet::Value value;
        int error;
    };
    const Refusal refusals[] = {
        {"Direction", jet::Value::text("E"), jet::err::kDuplicateKey},         // row 2 is (1, 1, E)
        {"Direction", jet::Value::text("\xF0\x9F\x98\x80"), jet::err::kIndexCharacter},  // U+1F600: no key beyond the Basic Multilingual Plane
        {"Section", jet::Value::null(), jet::err::kIndexNull},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.field);
        rs.edit();
        rs.setField(r.field, r.value);
        try {
            rs.update();
            // Reached only if update did not throw; ADD_FAILURE records the failure and the loop
            // goes on.
            ADD_FAILURE() << "update accepted a refused value";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), r.error) << e.description();
        }
        // Drops the pending edit so the next refusal starts from the stored row, not from this
        // rejected value.
        rs.cancelUpdate();
        EXPECT_EQ(jetwrite::fileBytes(file.path()), before);
    }
    // A new row whose key matches an existing one except for letter case is refused as well, and
    // the failed insert also writes nothing.
    rs.addNew();
    rs.setField("Section", jet::Value::text("1"));
    rs.setField("Table", jet::Value::int32(1));
    rs.setField("Direction", jet::Value::text("e"));  // case-only difference: the same key
    EXPECT_THROW(rs.update(), jet::Error);
    rs.cancelUpdate();
    EXPECT_EQ(jetwrite::fileBytes(file.path()), before);
}

}  // namespace
