// Damaged files: every bad page, pointer or length inside the file is a clear
// error (kCorrupt), found while reading, never a crash or a hang.

#include "FixturePatch.h"

#include "jet/DataPage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Patch = jettest::FixturePatch;

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::size_t pageStart(std::uint32_t page) { return std::size_t(page) * jet::kPageSize; }
std::size_t slotAt(jet::RowId at) { return pageStart(at.page) + 14 + 2u * at.row; }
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
std::uint32_t tdef(Patch& p, const char* table) { return p.open().tableDef(table)->firstPage(); }

// Everything a reader does: catalog, definitions, every field of every row.
void readEverything(jet::Database& db)
{
    for (const std::string& table : db.tableNames())
        for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext())
            for (const jet::Column& col : c.tableDef().columns())
                c.field(col);
}

struct Damage {
    const char* name;
    std::function<void(Patch&)> apply;
};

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
         put16(p.bytes(), end - 1 - 2 - 2, 0x7000);
     }},
    {"VariableCountTooLarge",
     [](Patch& p) { put16(p.bytes(), rowEnd(p, p.rowLocation("Section", 0)) - 1 - 2, 0x4000); }},
    {"RelocationLoops",
     [](Patch& p) {
         const auto at = p.rowLocation("Section", 1);
         put32(p.bytes(), rowStart(p, at), jettest::rowPointer(at));
         p.setSlotFlags(at, jet::slotflag::kOverflowStub);
     }},
    {"RelocationToMissingRow",
     [](Patch& p) {
         const auto at = p.rowLocation("Section", 1);
         put32(p.bytes(), rowStart(p, at), jettest::rowPointer({at.page, 200}));
         p.setSlotFlags(at, jet::slotflag::kOverflowStub);
     }},
    {"LongValueChainLoops",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0C);
         const std::uint32_t page = p.appendDataPage(Patch::lvalOwner());
         const jet::RowId piece{page, 0};
         const std::uint32_t self = jettest::rowPointer(piece);
         p.addRow(page, {static_cast<std::uint8_t>(self), static_cast<std::uint8_t>(self >> 8),
                         static_cast<std::uint8_t>(self >> 16), 0, 'a', 'b'});
         p.replaceVarColumn("RoundData", 0, "CustomBoards", jettest::longValueHeader(100000, 0x00, self));
     }},
    {"LongValueLongerThanItsRow",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0C);
         const std::uint32_t page = p.appendDataPage(Patch::lvalOwner());
         p.addRow(page, {'a', 0, 'b', 0});
         p.replaceVarColumn("RoundData", 0, "CustomBoards",
                            jettest::longValueHeader(0x3FFFFFFF, 0x40, jettest::rowPointer({page, 0})));
     }},
    {"InlineLongValuePastItsField",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0B);
         auto stored = jettest::longValueHeader(50, 0x80, 0);
         stored.resize(stored.size() + 10, 'x');
         p.replaceVarColumn("RoundData", 0, "CustomBoards", stored);
     }},
    {"LongValueHeaderCut",
     [](Patch& p) {
         p.setColumnType("RoundData", "CustomBoards", 0x0C);
         p.replaceVarColumn("RoundData", 0, "CustomBoards", {1, 2, 3});
     }},
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class CorruptionTest : public testing::TestWithParam<Damage> {};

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
        EXPECT_NE(e.description().find("damaged"), std::string::npos) << e.description();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorruptionTest, testing::ValuesIn(kDamages),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CorruptionTest, ReferenceFilesReadCleanly)
{
    for (const char* file : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        jet::Database db = Patch(file).open();
        EXPECT_NO_THROW(readEverything(db)) << file;
    }
}

}  // namespace
