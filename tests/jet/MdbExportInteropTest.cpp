// The engine against mdb-export (mdbtools), an independent reader: every table
// of every reference file, row by row, and patched files with deleted rows, a
// relocated row and memos. Two differences are known and shown on purpose:
// mdb-export prints an empty text as NULL, and it lists a relocated row where
// its data physically lies (and skips the slot that points to it), while the
// file lists the row at its original place.

#include "FixturePatch.h"
#include "support/MdbTools.h"

#include "jet/ValueText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

// The engine's value as mdb-export prints it.
std::string asMdbExport(const jet::Value& v)
{
    switch (v.type()) {
    case jet::ValueType::Null: return "\\N";
    case jet::ValueType::Boolean: return v.asBool() ? "1" : "0";
    case jet::ValueType::Text: return v.asText().empty() ? "\\N" : escape(v.asText());  // known difference
    default: return v.toText();
    }
}

Rows engineRows(jet::Database& db, const std::string& table)
{
    jet::Cursor c = db.openCursor(table);
    Rows rows(1);
    for (const auto& col : c.tableDef().columns())
        rows[0].push_back(col.name);
    for (; !c.atEnd(); c.moveNext()) {
        rows.emplace_back();
        for (const auto& col : c.tableDef().columns())
            rows.back().push_back(asMdbExport(c.field(col)));
    }
    return rows;
}

class TempFile {
public:
    explicit TempFile(const jettest::FixturePatch& patch)
    {
        char tmpl[] = "/tmp/jet-interop-XXXXXX";
        const int fd = ::mkstemp(tmpl);
        ::close(fd);
        m_path = tmpl;
        patch.save(m_path);
    }
    ~TempFile() { std::filesystem::remove(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void expectSameRows(const Rows& engine, const Rows& mdb, const std::string& where)
{
    ASSERT_EQ(engine.size(), mdb.size()) << where;
    for (std::size_t r = 0; r < engine.size(); ++r)
        EXPECT_EQ(engine[r], mdb[r]) << where << " row " << r;
}

class MdbExportInterop : public testing::Test {
protected:
    void SetUp() override
    {
        if (!korvex::test::haveMdbTools())
            GTEST_SKIP() << "mdb-export is not installed";
    }
};

TEST_F(MdbExportInterop, EveryTableOfEveryReferenceFile)
{
    int emptyTexts = 0;
    for (const char* file : {"event-numeric.bws", "event-text.bws", "BMPlayerDB.mdb"}) {
        jet::Database db = jettest::FixturePatch(file).open();
        for (const std::string& table : db.tableNames()) {
            const auto mdb = korvex::test::mdbExport(jettest::fixturePath(file), table);
            expectSameRows(engineRows(db, table), mdb, std::string(file) + " " + table);
            for (jet::Cursor c = db.openCursor(table); !c.atEnd(); c.moveNext())
                for (const auto& col : c.tableDef().columns())
                    emptyTexts += c.field(col).type() == jet::ValueType::Text && c.field(col).asText().empty();
        }
    }
    // The empty-text difference is really exercised: PlayerNumbers.Name and friends.
    EXPECT_GT(emptyTexts, 0);
}

TEST_F(MdbExportInterop, DeletedRowsAndMemos)
{
    jettest::FixturePatch patch("event-numeric.bws");
    patch.setSlotFlags(patch.rowLocation("PlayerNames", 4), 0xC000);
    patch.setSlotFlags(patch.rowLocation("PlayerNames", 20), 0xC000);
    patch.setColumnType("RoundData", "CustomBoards", 0x0C);
    std::u16string text;
    for (int i = 0; i < 2500; ++i)
        text += static_cast<char16_t>(u"Board\té\\x\n"[i % 10]);
    const auto payload = jettest::compressedText(text);
    auto inlineValue = jettest::longValueHeader(6, 0x80, 0);
    for (std::uint8_t b : jettest::compressedText(u"abcd"))
        inlineValue.push_back(b);
    patch.replaceVarColumn("RoundData", 1, "CustomBoards", inlineValue);
    const std::uint32_t page = patch.appendDataPage(jettest::FixturePatch::lvalOwner());
    const std::uint8_t row = patch.addRow(page, payload);
    patch.replaceVarColumn("RoundData", 2, "CustomBoards",
                           jettest::longValueHeader(static_cast<std::uint32_t>(payload.size()), 0x40,
                                                    jettest::rowPointer({page, row})));
    const TempFile file(patch);
    jet::Database db = patch.open();

    expectSameRows(engineRows(db, "PlayerNames"), korvex::test::mdbExport(file.path(), "PlayerNames"), "PlayerNames");
    EXPECT_EQ(engineRows(db, "PlayerNames").size(), 59u);

    // The memo rows were relocated to carry their longer data, so mdb-export
    // lists them last; compare them as sets of rows.
    Rows engine = engineRows(db, "RoundData");
    Rows mdb = korvex::test::mdbExport(file.path(), "RoundData");
    ASSERT_EQ(engine.size(), mdb.size());
    EXPECT_EQ(engine[2], mdb[mdb.size() - 2]);
    EXPECT_EQ(engine[3], mdb[mdb.size() - 1]);
    EXPECT_EQ(engine[3].back().size(), 2500u + 250 * 4);  // three escapes and the two-byte é per ten
    std::sort(engine.begin() + 1, engine.end());
    std::sort(mdb.begin() + 1, mdb.end());
    EXPECT_EQ(engine, mdb);
}

TEST_F(MdbExportInterop, DefinitionOverSeveralPages)
{
    jettest::FixturePatch patch("event-text.bws");
    patch.growDefinition("Tables", 40);
    const TempFile file(patch);
    jet::Database db = patch.open();
    ASSERT_GE(db.tableDef("Tables")->pages().size(), 2u);
    const Rows engine = engineRows(db, "Tables");
    EXPECT_EQ(engine[0].size(), 49u);
    expectSameRows(engine, korvex::test::mdbExport(file.path(), "Tables"), "Tables");
}

TEST_F(MdbExportInterop, RelocatedRowIsListedWhereTheFileSays)
{
    jettest::FixturePatch patch("event-text.bws");
    patch.relocate("Section", 0);
    const TempFile file(patch);
    jet::Database db = patch.open();
    const Rows engine = engineRows(db, "Section");
    const Rows mdb = korvex::test::mdbExport(file.path(), "Section");
    ASSERT_EQ(engine.size(), 4u);
    ASSERT_EQ(mdb.size(), 4u);
    // The file lists section "1" first; mdb-export reads it on the page it was moved to, after the others.
    EXPECT_EQ(engine[1][2], "1");
    EXPECT_EQ(mdb[3], engine[1]);
    EXPECT_EQ(mdb[1], engine[2]);
    EXPECT_EQ(mdb[2], engine[3]);
}

}  // namespace
