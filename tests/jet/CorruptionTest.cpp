// Damaged files: every bad page, pointer or length inside the file is a clear
// error (kCorrupt), found while reading, never a crash or a hang; and an
// Update that would change a damaged page refuses, naming the page, and
// leaves the file exactly as it was.

#include "FixturePatch.h"
#include "../support/LittleEndian.h"
#include "../support/TempCopy.h"

#include "jet/Connection.h"
#include "jet/format/DataPage.h"
#include "jet/index/IndexPage.h"
#include "jet/format/UsageMap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

using Patch = jettest::FixturePatch;
using korvex::test::put16;
using korvex::test::put32;

// A page's byte offset in the file image is its page number times the fixed page size.
std::size_t pageStart(std::uint32_t page) { return std::size_t(page) * jet::kPageSize; }
// The slot table starts at byte 14 of a data page, two bytes per row, so row 3's slot is at bytes
// 20 and 21.
std::size_t slotAt(jet::RowId at) { return pageStart(at.page) + 14 + 2u * at.row; }
// A row's start and end come from jet::rowExtent on that page's bytes, turned into file offsets.
std::size_t rowStart(Patch& p, jet::RowId at)
{
    return pageStart(at.page) +
           jet::rowExtent(jet::Bytes(p.bytes().data() + pageStart(at.page), jet::kPageSize), at.row).start;
}
std::size_t rowEnd(Patch& p, jet::RowId at)
{
    return pageStart(at.page) +
           jet::rowExtent(jet::Bytes(p.bytes().data() + pageStart(at.page), jet::kPageSize), at.row).end;
}
// Opens the patched image to find a table's definition page, so each edit addresses the real page
// rather than a fixed number.
std::uint32_t tdef(Patch& p, const char* table) { return p.open().tableDef(table)->firstPage(); }

// Everything a reader does: catalog, definitions, every field of every row.
void readEverything(jet::Database& db)
{
    // Nothing is kept. Each step must either succeed or throw.
    for (const std::string& table : db.tableNames())
        for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext())
            for (const jet::Column& col : c.tableDef().columns())
                c.field(col);
}

// A named edit to an in-memory image of the reference file. The name becomes the test name.
struct Damage {
    const char* name;
    std::function<void(Patch&)> apply;
};

// Each case finds the bytes it changes through the undamaged file, so everything it does not touch
// stays as it was.
const Damage kDamages[] = {
    {"CatalogNotADefinition", [](Patch& p) { p.bytes()[pageStart(2)] = 0x01; }},
    {"DefinitionChainLoops", [](Patch& p) { const auto t = tdef(p, "Section"); put32(p.bytes(), pageStart(t) + 4, t); }},
    {"DefinitionChainToDataPage",
     [](Patch& p) { put32(p.bytes(), pageStart(tdef(p, "Section")) + 4, p.rowLocation("Section", 0).page); }},
    {"TooManyColumns", [](Patch& p) { put16(p.bytes(), pageStart(tdef(p, "Tables")) + 45, 0xFFFF); }},
    {"TooManyIndexes", [](Patch& p) { put32(p.bytes(), pageStart(tdef(p, "Tables")) + 51, 0x7FFFFFFF); }},
    {"NameRunsOffDefinition",
     [](Patch& p) {
         const auto t = tdef(p, "Section");
         const std::size_t names = pageStart(t) + 63 + 12 * 1 + 25 * 4;
         put16(p.bytes(), names, 0xFFF0);
     }},
    {"OwnedMapPastEndOfFile", [](Patch& p) { put32(p.bytes(), pageStart(tdef(p, "Tables")) + 55, 0x00FFFF00); }},
    {"OwnedMapUnknownKind",
     [](Patch& p) {
         // The owned-pages map is a row, and its first byte is overwritten with the value 7.
         const auto m = p.open().tableDef("Tables")->ownedPagesMap();
         p.bytes()[rowStart(p, {m.page, m.row})] = 7;
     }},
    {"SlotOutsidePage", [](Patch& p) { put16(p.bytes(), slotAt(p.rowLocation("RoundData", 3)), 0x0005); }},
    {"SlotCountTooLarge",
     [](Patch& p) { put16(p.bytes(), pageStart(p.rowLocation("RoundData", 0).page) + 12, 3000); }},
    {"RowColumnCountTooLarge", [](Patch& p) { put16(p.bytes(), rowStart(p, p.rowLocation("Section", 1)), 0xFFFF); }},
    {"VariableOffsetPastRow",
     [](Patch& p) {
         const auto at = p.rowLocation("Section", 0);
         const std::size_t end = rowEnd(p, at);  // mask 1 byte, v, then slot 0's start
         // Stepping back over the mask byte, v and slot 0's start from the row's end lands on slot
         // 0's two bytes.
         put16(p.bytes(), end - 1 - 2 - 2, 0x7000);
     }},
    {"VariableCountTooLarge",
     [](Patch& p) { put16(p.bytes(), rowEnd(p, p.rowLocation("Section", 0)) - 1 - 2, 0x4000); }},
    {"RelocationLoops",
     [](Patch& p) {
         const auto at = p.rowLocation("Section", 1);
         put32(p.bytes(), rowStart(p, at), jettest::rowPointer(at));
         // Marking the slot as an overflow stub makes the reader follow the pointer just written,
         // which names this same row.
         p.setSlotFlags(at, jet::slotflag::kOverflowStub);
     }},
    {"RelocationToMissingRow",
     [](Patch& p) {
         const auto at = p.rowLocation("Section", 1);
         // Row 200 of the same page is given as the forwarding target.
         put32(p.bytes(), rowStart(p, at), jettest::rowPointer({at.page, 200}));
         p.setSlotFlags(at, jet::slotflag::kOverflowStub);
     }},
    {"LongValueChainLoops",
     [](Patch& p) {
         // Retyping CustomBoards makes its stored bytes read as a long-value header, which is then
         // replaced with a crafted one.
         p.setColumnType("RoundData", "CustomBoards", 0x0C);
         // The piece lives on a new data page given the long-value owner.
         const std::uint32_t page = p.appendDataPage(Patch::lvalOwner());
         const jet::RowId piece{page, 0};
         const std::uint32_t self = jettest::rowPointer(piece);
         // The piece begins with the low three bytes of its own row pointer and then a zero, so
         // its next link leads back to itself.
         p.addRow(page, {static_cast<std::uint8_t>(self), static_cast<std::uint8_t>(self >> 8),
                         static_cast<std::uint8_t>(self >> 16), 0, 'a', 'b'});
         // The header claims 100000 bytes, which the single piece that points at itself never
         // supplies.
         p.replaceVarColumn("RoundData", 0, "CustomBoards", jettest::longValueHeader(100000, 0x00, self));
     }},
    {"LongValueLongerThanItsRow",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0C);
         const std::uint32_t page = p.appendDataPage(Patch::lvalOwner());
         p.addRow(page, {'a', 0, 'b', 0});
         // The header claims 0x3FFFFFFF bytes, while the row it points to holds four.
         p.replaceVarColumn("RoundData", 0, "CustomBoards",
                            jettest::longValueHeader(0x3FFFFFFF, 0x40, jettest::rowPointer({page, 0})));
     }},
    {"InlineLongValuePastItsField",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0B);
         // The header claims 50 inline bytes, but only 10 follow it.
         auto stored = jettest::longValueHeader(50, 0x80, 0);
         stored.resize(stored.size() + 10, 'x');
         p.replaceVarColumn("RoundData", 0, "CustomBoards", stored);
     }},
    {"LongValueHeaderCut",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0C);
         // Three bytes stand where a whole header is read.
         p.replaceVarColumn("RoundData", 0, "CustomBoards", {1, 2, 3});
     }},
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class CorruptionTest : public testing::TestWithParam<Damage> {};

// A read that finishes fails the test. So does any exception other than jet::Error, which escapes
// the try.
TEST_P(CorruptionTest, IsReportedAsDamage)
{
    Patch patch("event-numeric.bws");
    GetParam().apply(patch);
    try {
        jet::Database db = patch.open();
        readEverything(db);
        FAIL() << "the damage went unnoticed";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::err::kCorrupt) << e.description();
        // The description must contain "damaged" as well as carrying kCorrupt.
        EXPECT_NE(e.description().find("damaged"), std::string::npos) << e.description();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorruptionTest, testing::ValuesIn(kDamages),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CorruptionTest, ReferenceFilesReadCleanly)
{
    // The same full read of the undamaged files throws nothing, so each failure above comes from
    // its damage.
    for (const char* file : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        jet::Database db = Patch(file).open();
        EXPECT_NO_THROW(readEverything(db)) << file;
    }
}

// Damage that reading alone never meets: it lies on the pages an Update is
// about to change. Each case damages a copy and returns the page whose damage
// the refusal must name, and the table being changed.
struct WriteDamage {
    const char* name;
    std::function<std::uint32_t(Patch&)> apply;
    std::function<void(jet::Connection&)> change;
    const char* table;
};

std::uint32_t indexRoot(Patch& p, const char* table)
{
    // The root page of the table's first real index.
    return p.open().tableDef(table)->realIndexes().at(0).rootPage;
}

// Decodes the page, edits the decoded form and encodes it back in place. Only the edited property
// is wrong, and the page is otherwise well formed.
void editIndexPage(Patch& p, std::uint32_t page, const std::function<void(jet::IndexPage&)>& edit)
{
    std::uint8_t* image = p.bytes().data() + pageStart(page);
    jet::IndexPage decoded = jet::IndexPage::decode(std::span<const std::uint8_t>(image, jet::kPageSize), page);
    edit(decoded);
    const jet::IndexPageImage encoded = decoded.encode(page);
    std::copy(encoded.begin(), encoded.end(), image);
}

// The page a new row of the table goes to: the last of its free-space map.
std::uint32_t appendPage(Patch& p, const char* table)
{
    jet::Database db = p.open();
    return jet::readUsageMap(db.pages(), db.tableDef(table)->freeSpaceMap()).pages.back();
}

std::uint16_t slotCountOf(Patch& p, std::uint32_t page)
{
    // Bytes 12 and 13 of a data page hold its slot count, low byte first.
    return static_cast<std::uint16_t>(p.bytes()[pageStart(page) + 12] | (p.bytes()[pageStart(page) + 13] << 8));
}

// Where the map row's bitmap starts, and its first page.
std::size_t mapRowStart(Patch& p, jet::RowPointer map) { return rowStart(p, {map.page, map.row}); }

// Each change opens a recordset and ends in update(), the step the damaged cases expect to refuse.
void addRoundData(jet::Connection& db)
{
    jet::Recordset rs = db.openRecordset("RoundData");
    rs.addNew();
    rs.setField("Section", jet::Value::int32(9));
    rs.setField("Table", jet::Value::int32(9));
    rs.setField("Round", jet::Value::int32(9));
    rs.update();
}

void addSection(jet::Connection& db)
{
    jet::Recordset rs = db.openRecordset("Section");
    rs.addNew();
    rs.setField("ID", jet::Value::int32(99));
    rs.setField("Letter", jet::Value::text("Z"));
    rs.update();
}

void editSectionId(jet::Connection& db)
{
    jet::Recordset rs = db.openRecordset("Section");
    rs.edit();
    rs.setField("ID", jet::Value::int32(98));
    rs.update();
}

// Grows the first RoundData row on its page, so the rows below it move.
void editRoundData(jet::Connection& db)
{
    jet::Recordset rs = db.openRecordset("RoundData");
    rs.edit();
    rs.setField("CustomBoards", jet::Value::text("1-2-3-4-5-6-7-8-9-10-11-12"));
    rs.update();
}

const WriteDamage kWriteDamages[] = {
    {"IndexEntriesOutOfOrder",
     [](Patch& p) {
         const auto root = indexRoot(p, "RoundData");
         // Swapping entries 2 and 3 breaks the index's order, and adding a RoundData row must
         // insert into that index.
         editIndexPage(p, root, [](jet::IndexPage& x) { std::swap(x.entries.at(2), x.entries.at(3)); });
         return root;
     },
     addRoundData, "RoundData"},
    {"IndexEntryRepeatedOnEdit",
     [](Patch& p) {
         const auto root = indexRoot(p, "Section");
         // The last entry now appears twice, and editing Section's ID must update that index.
         editIndexPage(p, root, [](jet::IndexPage& x) { x.entries.push_back(x.entries.back()); });
         return root;
     },
     editSectionId, "Section"},
    {"IndexNextLinkNotReturned",
     [](Patch& p) {
         const auto root = indexRoot(p, "Section");
         const auto other = indexRoot(p, "PlayerNames");  // a leaf whose previous page is none
         // Section's root now names as its next page one whose previous link does not point back.
         editIndexPage(p, root, [&](jet::IndexPage& x) { x.nextPage = other; });
         return root;
     },
     addSection, "Section"},
    {"IndexPrevLinkToADataPage",
     [](Patch& p) {
         const auto root = indexRoot(p, "RoundData");
         const auto data = p.rowLocation("RoundData", 0).page;
         // The root's previous link now points at a page holding RoundData rows instead of an
         // index page.
         editIndexPage(p, root, [&](jet::IndexPage& x) { x.prevPage = data; });
         return root;
     },
     addRoundData, "RoundData"},
    {"RowOffsetInsideSlotTable",
     [](Patch& p) {
         const auto page = appendPage(p, "RoundData");
         // The last slot on the append page now points at byte 5, ahead of byte 14, where the
         // slots begin.
         put16(p.bytes(), slotAt({page, static_cast<std::uint8_t>(slotCountOf(p, page) - 1)}), 0x0005);
         return page;
     },
     addRoundData, "RoundData"},
    {"LastRowOffsetPastPage",
     [](Patch& p) {
         const auto page = appendPage(p, "RoundData");
         put16(p.bytes(), slotAt({page, static_cast<std::uint8_t>(slotCountOf(p, page) - 1)}), 0x1FF0);
         return page;
     },
     addRoundData, "RoundData"},
    {"EditNextToRowOffsetPastPage",
     [](Patch& p) {
         const auto at = p.rowLocation("RoundData", 0);
         // The damaged slot is the last one on the page that holds the first RoundData row.
         // editRoundData grows that row, so the rows after it move and the bad offset is met.
         put16(p.bytes(), slotAt({at.page, static_cast<std::uint8_t>(slotCountOf(p, at.page) - 1)}), 0x1FF0);
         return at.page;
     },
     editRoundData, "RoundData"},
    {"FreeSpaceMapHoldsPagePastEnd",
     [](Patch& p) {
         const auto map = p.open().tableDef("RoundData")->freeSpaceMap();
         // The map row holds a kind byte, then the first page, read here from bytes 1 and 2, then
         // the bitmap from byte 5.
         const std::size_t row = mapRowStart(p, map);
         const std::uint32_t first = p.bytes()[row + 1] | (p.bytes()[row + 2] << 8);
         const std::uint32_t past = static_cast<std::uint32_t>(p.bytes().size() / jet::kPageSize) + 3 - first;
         // Sets the bit for page number count + 3, beyond the file's last page. With a 100-page
         // file and first page 1, past is 102: byte row + 5 + 12, bit 6.
         p.bytes()[row + 5 + past / 8] |= static_cast<std::uint8_t>(1u << (past % 8));
         return map.page;
     },
     addRoundData, "RoundData"},
    {"FreeSpaceMapListsNonBitmapPage",
     [](Patch& p) {
         const auto map = p.open().tableDef("RoundData")->freeSpaceMap();
         const std::size_t row = mapRowStart(p, map);
         p.bytes()[row] = 1;       // a reference map
         put32(p.bytes(), row + 1, 2);  // whose first bitmap page is the catalog's definition
         return map.page;
     },
     addRoundData, "RoundData"},
};

void PrintTo(const WriteDamage& c, std::ostream* os) { *os << c.name; }

// The file as it stands on disk, for a byte-for-byte comparison.
std::vector<std::uint8_t> fileBytes(const std::string& path) { return jettest::readFile(path); }

// "page N" with nothing more to the number.
bool namesPage(const std::string& text, std::uint32_t page)
{
    const std::string wanted = "page " + std::to_string(page);
    // Tries every occurrence. Looking for page 12, "page 123" is passed over because a digit
    // follows, while "page 12," or "page 12" at the very end matches.
    for (std::size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
        const std::size_t after = at + wanted.size();
        if (after == text.size() || !std::isdigit(static_cast<unsigned char>(text[after])))
            return true;
    }
    return false;
}

class CorruptionWriteTest : public testing::TestWithParam<WriteDamage> {};

TEST_P(CorruptionWriteTest, UpdateRefusesAndWritesNothing)
{
    Patch patch("event-numeric.bws");
    // The damage is made in memory first and then saved over a fresh copy. The saved file must
    // equal the patched image before any change is tried.
    const std::uint32_t page = GetParam().apply(patch);
    korvex::test::TempCopy copy("event-numeric.bws");
    patch.save(copy.path());
    const std::vector<std::uint8_t> before = fileBytes(copy.path());
    ASSERT_EQ(before, patch.bytes());
    {
        // The connection lives only in this block, so it is closed before the file is compared
        // below.
        jet::Connection db = jet::Connection::open(copy.path());
        try {
            GetParam().change(db);
            ADD_FAILURE() << "the damage went unnoticed";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::err::kCorrupt) << e.description();
            EXPECT_TRUE(namesPage(e.description(), page)) << "page " << page << ": " << e.description();
            // The error must carry the page and the table as fields too, not only in its text.
            EXPECT_EQ(e.page(), page) << e.description();
            EXPECT_EQ(e.table(), GetParam().table) << e.description();
        }
    }
    // Comparing with == inside EXPECT_TRUE makes a failure report the message rather than both
    // byte vectors.
    EXPECT_TRUE(fileBytes(copy.path()) == before) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorruptionWriteTest, testing::ValuesIn(kWriteDamages),
                         [](const auto& param) { return std::string(param.param.name); });

// The same changes on the undamaged file go through, so each refusal above
// is the damage's doing.
TEST(CorruptionWriteTest, ChangesSucceedOnTheUndamagedFile)
{
    // Each change gets its own fresh copy, so no change sees another's rows.
    for (const auto& change : {addRoundData, addSection, editSectionId, editRoundData}) {
        korvex::test::TempCopy copy("event-numeric.bws");
        jet::Connection db = jet::Connection::open(copy.path());
        EXPECT_NO_THROW(change(db));
    }
}

}  // namespace
