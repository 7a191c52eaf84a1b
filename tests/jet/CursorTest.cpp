// The cursor over a table's rows: stored order, values of each kind, deleted
// and relocated rows, long values in all their storage kinds.

#include "FixturePatch.h"

#include "jet/format/DataPage.h"
#include "jet/format/TextCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Collects one field of every row, in stored order, writing "<null>" for nulls so null and empty
// text stay apart. Each call opens its own cursor, so it always starts at the first row.
std::vector<std::string> column(jet::Database& db, const std::string& table, const std::string& field)
{
    std::vector<std::string> out;
    for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext())
        out.push_back(c.field(field).isNull() ? "<null>" : c.field(field).toText());
    return out;
}

TEST(CursorTest, RowCountsOfEveryTable)
{
    struct Count {
        const char* file;
        const char* table;
        std::size_t rows;
    };
    // ReceivedData has no rows, so this list also checks that a cursor on an empty table yields
    // nothing.
    const Count counts[] = {
        {"event-numeric.bws", "Section", 2},       {"event-numeric.bws", "RoundData", 32},
        {"event-numeric.bws", "PlayerNames", 60},  {"event-numeric.bws", "ReceivedData", 0},
        {"event-text.bws", "RoundData", 50},       {"event-text.bws", "PlayerNumbers", 40},
        {"BMPlayerDB.mdb", "PlayerNameDatabase", 500},
    };
    for (const Count& c : counts) {
        jet::Database db = jettest::FixturePatch(c.file).open();
        // The first column is walked, which every table has, so the count comes from the cursor
        // alone and is then matched against the count the definition stores.
        EXPECT_EQ(column(db, c.table, db.tableDef(c.table)->columns()[0].name).size(), c.rows) << c.table;
        EXPECT_EQ(db.tableDef(c.table)->rowCount(), c.rows) << c.table;
    }
}

TEST(CursorTest, ValuesOfEachKind)
{
    jet::Database numeric = jettest::FixturePatch("event-numeric.bws").open();
    EXPECT_THAT(column(numeric, "Section", "Letter"), testing::ElementsAre("A", "B"));
    EXPECT_THAT(column(numeric, "Settings", "ShowResults"), testing::ElementsAre("-1"));
    EXPECT_THAT(column(numeric, "Settings", "MemberNumbers"), testing::ElementsAre("0"));
    jet::Cursor n = numeric.openCursor("PlayerNumbers");
    EXPECT_EQ(n.field("Number").type(), jet::ValueType::Text);   // empty text, not null
    EXPECT_EQ(n.field("Number").asText(), "");
    EXPECT_TRUE(n.field("TimeLog").isNull());
    EXPECT_EQ(n.field("Processed").asBool(), true);

    jet::Database text = jettest::FixturePatch("event-text.bws").open();
    jet::Cursor t = text.openCursor("PlayerNumbers");
    EXPECT_EQ(t.field("TimeLog").toText(), "2024-03-15 19:00:00");
    EXPECT_TRUE(t.field("Number").isNull());
    EXPECT_EQ(t.field("Section").asText(), "1");
    EXPECT_TRUE(t.field("Section").equalsNumberText("1"));
    const auto names = column(text, "PlayerNames", "Name");
    // Plain UCS-2 text with letters outside Latin-1.
    EXPECT_THAT(names, testing::Contains("Łukasz Nowak"));
    EXPECT_THAT(names, testing::Contains("Zsófia Kővágó"));
    // In this file every CustomBoards value is null. In event-numeric.bws the same column holds
    // empty texts, which LongValueTest relies on.
    EXPECT_THAT(column(text, "RoundData", "CustomBoards"), testing::Each("<null>"));

    // Compressed unicode with Latin-1 letters; dates without a time.
    jet::Database players = jettest::FixturePatch("BMPlayerDB.mdb").open();
    jet::Cursor p = players.openCursor("PlayerNameDatabase");
    EXPECT_EQ(p.field("ID").toInt32(), 83695);
    EXPECT_EQ(p.field("Name").asText(), "Olsen, Claire");
    EXPECT_EQ(p.field("Joined").toText(), "2008-12-04 00:00:00");
    p.moveNext();
    EXPECT_EQ(p.field("Name").asText(), "Iversen, Søren");
}

TEST(CursorTest, FieldNamesWithoutRegardToCaseAndMissingFields)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    // The table name is matched without regard to case, as are the field names below.
    jet::Cursor c = db.openCursor("roundDATA");
    EXPECT_EQ(c.field("nspair").toInt16(), 1);
    EXPECT_EQ(c.field("EWPAIR").toInt16(), 5);
    // A misspelled field throws kNoSuchField; FAIL is reached only if nothing is thrown.
    try {
        c.field("pairns");
        FAIL();
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kNoSuchField);
    }
}

TEST(CursorTest, NoCurrentRowAtEndAndOnEmptyTable)
{
    jet::Database db = jettest::FixturePatch("event-numeric.bws").open();
    jet::Cursor empty = db.openCursor("ReceivedData");
    EXPECT_TRUE(empty.atEnd());
    jet::Cursor section = db.openCursor("Section");
    section.moveNext();
    section.moveNext();
    ASSERT_TRUE(section.atEnd());
    // Both an empty table and a cursor past its last row have no current row, so each of field,
    // moveNext and rowId must throw kNoCurrentRow.
    for (jet::Cursor* c : {&empty, &section}) {
        for (const std::function<void()>& op : std::vector<std::function<void()>>{
                 [&] { c->field("ID"); }, [&] { c->moveNext(); }, [&] { c->rowId(); }}) {
            try {
                op();
                // ADD_FAILURE rather than FAIL, so the loop still checks the remaining operations.
                ADD_FAILURE();
            } catch (const jet::Error& e) {
                EXPECT_EQ(e.number(), jet::err::kNoCurrentRow);
            }
        }
    }
}

TEST(CursorTest, DeletedRowsAreSkipped)
{
    jettest::FixturePatch patch("event-numeric.bws");
    jet::Database original = patch.open();
    const auto before = column(original, "PlayerNames", "ID");
    // rowLocation reads the current bytes, so deleted rows no longer count. After row 0 is
    // deleted, index 9 is original row 10; after that too, index 57 is original row 59, the last
    // of 60.
    patch.setSlotFlags(patch.rowLocation("PlayerNames", 0), jet::slotflag::kDeleted);
    patch.setSlotFlags(patch.rowLocation("PlayerNames", 9), jet::slotflag::kDeleted);   // was the 11th
    patch.setSlotFlags(patch.rowLocation("PlayerNames", 57), jet::slotflag::kDeleted);  // was the last
    jet::Database db = patch.open();
    auto expected = before;
    // Erased from the highest index down, so the earlier positions stay valid.
    expected.erase(expected.begin() + 59);
    expected.erase(expected.begin() + 10);
    expected.erase(expected.begin());
    EXPECT_EQ(column(db, "PlayerNames", "ID"), expected);
}

TEST(CursorTest, RelocatedRowIsReadWhereItIsListed)
{
    jettest::FixturePatch patch("event-numeric.bws");
    // Taken before the move: the slot where row 5 is listed, which relocate turns into a stub
    // pointing at target.
    const jet::RowId listed = patch.rowLocation("RoundData", 5);
    const jet::RowId target = patch.relocate("RoundData", 5);
    jet::Database db = patch.open();
    jet::Cursor c = db.openCursor("RoundData");
    std::vector<std::string> order;
    for (; !c.atEnd(); c.moveNext()) {
        order.push_back(c.field("Table").toText() + "/" + c.field("Round").toText());
        // The sixth row visited is index 5, the relocated one. rowId must still give its listed
        // slot, while dataLocation gives the page it moved to.
        if (order.size() == 6) {
            EXPECT_EQ(c.rowId(), listed);
            EXPECT_EQ(c.dataLocation(), target);
        }
    }
    EXPECT_EQ(order.size(), 32u);
    EXPECT_EQ(order[4], "1/2");
    EXPECT_EQ(order[5], "2/2");  // the moved row, in its listed place
    EXPECT_EQ(order[6], "3/2");
}

// One case: the column type to set, the storage kind written into the header, and the number of
// characters in the text.
struct LongValueCase {
    const char* name;
    std::uint8_t type;  // memo or OLE
    int kind;           // 0x80 inline, 0x40 one row, 0x00 chain
    std::size_t length;
};

void PrintTo(const LongValueCase& c, std::ostream* os) { *os << c.name; }

class LongValueTest : public testing::TestWithParam<LongValueCase> {};

TEST_P(LongValueTest, ReadsEveryStorageKind)
{
    const LongValueCase& lv = GetParam();
    std::u16string text;
    // Cycles through ten letters, including é, with a newline at every fiftieth character: i = 49
    // gives '\n' and i = 53 gives 'd'. é keeps the text within Latin-1, so the compressed form can
    // hold it.
    for (std::size_t i = 0; i < lv.length; ++i)
        text += static_cast<char16_t>(i % 50 == 49 ? u'\n' : u"abcdéfghij"[i % 10]);
    // Type 0x0C is memo. The other cases use OLE, whose payload is the raw UCS-2 bytes and is read
    // back as binary.
    const bool memo = lv.type == 0x0C;
    const std::vector<std::uint8_t> payload = memo ? jettest::compressedText(text) : jettest::ucs2Text(text);

    jettest::FixturePatch patch("event-numeric.bws");
    patch.setColumnType("RoundData", "CustomBoards", lv.type);
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::vector<std::uint8_t> stored;
    if (lv.kind == 0x80) {
        stored = jettest::longValueHeader(length, 0x80, 0);
        stored.insert(stored.end(), payload.begin(), payload.end());
    } else if (lv.kind == 0x40) {
        // The whole payload goes into a single row on a new long-value page, for example 3002
        // bytes for MemoOneRow.
        const std::uint32_t page = patch.appendDataPage(jettest::FixturePatch::lvalOwner());
        const std::uint8_t row = patch.addRow(page, payload);
        stored = jettest::longValueHeader(length, 0x40, jettest::rowPointer({page, row}));
    } else {
        // Three pieces on two pages; the first piece is stored last.
        const std::uint32_t p1 = patch.appendDataPage(jettest::FixturePatch::lvalOwner());
        const std::uint32_t p2 = patch.appendDataPage(jettest::FixturePatch::lvalOwner());
        const std::size_t cut1 = 4000;  // fills p1; the other two pieces share p2
        const std::size_t cut2 = payload.size() - 100;
        // Each piece is a row: a 4-byte little-endian pointer to the next piece, then the payload
        // bytes [from, to). The last piece gets pointer 0.
        auto piece = [&](std::uint32_t next, std::size_t from, std::size_t to) {
            std::vector<std::uint8_t> row{static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),
                                          static_cast<std::uint8_t>(next >> 16), static_cast<std::uint8_t>(next >> 24)};
            row.insert(row.end(), payload.begin() + static_cast<std::ptrdiff_t>(from),
                       payload.begin() + static_cast<std::ptrdiff_t>(to));
            return row;
        };
        // Pieces are added from the end back, because each one needs the row number of the piece
        // after it.
        const std::uint8_t last = patch.addRow(p2, piece(0, cut2, payload.size()));
        const std::uint8_t middle = patch.addRow(p2, piece(jettest::rowPointer({p2, last}), cut1, cut2));
        const std::uint8_t first = patch.addRow(p1, piece(jettest::rowPointer({p2, middle}), 0, cut1));
        stored = jettest::longValueHeader(length, 0x00, jettest::rowPointer({p1, first}));
    }
    // Row 3 is the fourth row; rows 0 to 2 keep the fixture's values and are checked below.
    patch.replaceVarColumn("RoundData", 3, "CustomBoards", stored);

    jet::Database db = patch.open();
    jet::Cursor c = db.openCursor("RoundData");
    // The loop's step calls moveNext, so the cursor is left on row 3 after the three unchanged
    // rows are checked.
    for (int i = 0; i < 3; ++i, c.moveNext()) {
        EXPECT_FALSE(c.field("CustomBoards").isNull());  // the fixture's empty texts read as empty values
        EXPECT_EQ(c.field("CustomBoards").toText(), "");
    }
    const jet::Value v = c.field("CustomBoards");
    if (memo) {
        std::string expected;
        for (char16_t ch : text)
            jet::appendUtf8(expected, ch);
        EXPECT_EQ(v.asText(), expected);
    } else {
        EXPECT_EQ(v.asBinary(), payload);
    }
    EXPECT_EQ(c.field("HighBoard").toInt32(), 12);  // the rest of the row is intact
}

// MemoEmptyInline's payload is only the two leading bytes from compressedText. The last argument
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(Kinds, LongValueTest,
                         testing::Values(LongValueCase{"MemoInline", 0x0C, 0x80, 40},
                                         LongValueCase{"MemoEmptyInline", 0x0C, 0x80, 0},
                                         LongValueCase{"MemoOneRow", 0x0C, 0x40, 3000},
                                         LongValueCase{"MemoChain", 0x0C, 0x00, 7000},
                                         LongValueCase{"OleInline", 0x0B, 0x80, 20},
                                         LongValueCase{"OleChain", 0x0B, 0x00, 3000}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
